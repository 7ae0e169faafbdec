// Paths: the named folders of the program and the operations that switch the current folder.
//
// The engine opens files by name relative to the current folder, which it switches between the
// application folder, the preferences folder, the temporary folder, the user's result folder and
// the user's documents folder. A folder is known by a volume number and a folder identifier; on
// this system the identifier is a key into a table of absolute paths kept for the run (0 is "no
// folder") and the volume is always kVolumeRacine.
//
// Where the folders are:
// - preferences: "Brannholt Didoro" in $XDG_CONFIG_HOME (default ~/.config), "Temporary" inside;
// - user documents root: the folder named in "PathUser.cfg" (preferences folder) when it can be
//   entered, else $XDG_DOCUMENTS_DIR, else ~/Documents; inside it "Orvella Documents"/"OrvellaScan"
//   with "Results" and "Documents";
// - application: the folder current at start-up, with "Docs" and "Data".
// When ORVELLA_HOME is set, the preferences folder and the user documents root are looked for
// under it ($ORVELLA_HOME/.config and $ORVELLA_HOME/Documents) instead of the real home.
//
// Public functions: InitSeparateurChemin, InitChemins, CheminDossier, IdentifiantDossier,
// FixeResultatsPrives, LibereResultatsPrives, SetPathPref, SetPathTmp, SetPathOutput, SetPathApplication, PreservePath, RestorePath,
// SaisitChemin, FixeCheminVesk, FixeVolPath, SetPath, FixeCheminRelatif, CreeRepertoire,
// GetNomCheminCourant, FileExist, OuvreFichierPref, CheminFichierPref, ajoute_extension,
// CopieChamp.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

/// Size of a text path field, terminating zero included.
inline constexpr int kTailleCheminDossier = 512;
/// The one volume of this system.
inline constexpr int16_t kVolumeRacine = 0;

/// Folder and file names of the program.
inline constexpr const char* kNomDossierPref = "Brannholt Didoro";
inline constexpr const char* kNomDossierTmp = "Temporary";
inline constexpr const char* kNomDossierDocs = "Docs";
inline constexpr const char* kNomDossierDonnees = "Data";
inline constexpr const char* kNomDossierUtilisateur = "Orvella Documents";
inline constexpr const char* kNomDossierVesk = "OrvellaScan";
inline constexpr const char* kNomDossierResultats = "Results";
inline constexpr const char* kNomDossierDocuments = "Documents";
inline constexpr const char* kNomFichierPathUser = "PathUser.cfg";
inline constexpr const char* kNomFichierOrvellaPath = "OrvellaPath.cfg";

/// Path separator of this system.
extern char separateurChemin;
void InitSeparateurChemin();

/// Folders set by InitChemins.
extern int16_t volumeApplication;
extern int32_t PathApplication;
extern int16_t volumePref;
extern int32_t PathPref;
extern int32_t PathTmp;
extern int32_t PathDocs;
extern int32_t PathDonnees;
extern int16_t volumeUser;
extern int32_t pathUserVesk;
extern int32_t PathOutput;
extern int32_t PathDocuments;

/// The user's results folder while PathOutput points at a run's private folder (FixeResultatsPrives);
/// 0 otherwise.
extern int32_t PathOutputUtilisateur;

/// Finds or creates every folder, in the order: application, preferences, the user folders,
/// temporary (then sets it as the folder of temporary files and purges the files left there),
/// "Docs", "Data"; then writes "OrvellaPath.cfg" and makes the application folder current.
/// \return false when a folder could not be found or created (after its alert).
bool InitChemins();

/// Points the results folder (PathOutput) at a folder of this process's own in the temporary folder
/// ("Vesk<process id>-results.tmp"), so that the working files of a run (page results, score
/// exchange file) never meet those of another run started beside it with the same names. The
/// user's results folder stays known as PathOutputUtilisateur. Needs InitChemins. \return false
/// when the folder cannot be made (PathOutput is then unchanged).
bool FixeResultatsPrives();
/// Removes the private results folder with everything in it and points PathOutput back at the
/// user's results folder; nothing to do when there is none.
void LibereResultatsPrives();

/// Absolute path of a folder identifier; "" when the identifier is unknown.
std::string CheminDossier(int32_t dossier);
/// Identifier of an absolute folder path (registered on first use); 0 for an empty path.
int32_t IdentifiantDossier(const std::string& chemin);

/// Make the named folder current; false when it cannot be entered.
bool SetPathPref();
bool SetPathTmp();
bool SetPathOutput();
bool SetPathApplication();

/// Saves the current folder / makes the saved folder current again. One folder is saved at a
/// time: saving twice shows the alert "PreservePath", restoring with nothing saved "RestorePath".
void PreservePath();
void RestorePath();

/// Reads the current folder: its volume, identifier and, when `chemin` is given, its text path
/// (ending with the separator) in a field of `tailleChemin` bytes, always terminated.
void SaisitChemin(int16_t& volume, char* chemin, int32_t& dossier,
                  size_t tailleChemin = kTailleCheminDossier);

/// Makes current the folder stored in a record: the text path when it can be entered, else the
/// folder identifier. True on success.
bool FixeCheminVesk(int16_t volume, const char* chemin, int32_t dossier);
/// Make a folder current by identifier (SetPath falls back to the text path when the identifier
/// is unknown to this run). True on success.
bool FixeVolPath(int16_t volume, int32_t dossier);
bool SetPath(const char* chemin, int32_t dossier);

/// Enters the subfolder `nom` of a folder; 0 on success, an error number otherwise.
int FixeCheminRelatif(int16_t volume, int32_t dossier, const char* nom);

/// Creates the subfolder `nom` of the current folder when missing and gives its identifier; the
/// current folder is unchanged. False when it cannot be created.
bool CreeRepertoire(const char* nom, int32_t& identifiant);

/// Text path of the current folder, ending with the separator, in a field of `taille` bytes
/// (always terminated).
void GetNomCheminCourant(char* buffer, size_t taille = kTailleCheminDossier);

/// True when the file (relative to the current folder, or absolute) is a regular file.
bool FileExist(const char* nom);

/// Full path of a file in the preferences folder.
std::string CheminFichierPref(const char* nom);
/// Opens a file of the preferences folder with an fopen mode; the current folder is unchanged.
std::FILE* OuvreFichierPref(const char* nom, const char* mode);

/// `nom` with its extension (from the last '.' of the file name on) replaced by `extension`
/// (given without the dot), or with `extension` added when it has none.
std::string ajoute_extension(const std::string& nom, const char* extension);

/// Copies `source` into the fixed field `champ` of `taille` bytes, cut when too long and always
/// terminated.
void CopieChamp(char* champ, size_t taille, const char* source);
