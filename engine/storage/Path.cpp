/*
 * Finds or creates the folders a run uses, and gives each absolute, normalised folder path an
 * identifier: its position plus one in a table that only grows, with 0 meaning none. InitChemins
 * must run first. It takes the current folder as the application folder, then sets up the
 * preferences folder, the user folder chain, the cleared temporary folder and the optional program
 * folders, and stores their identifiers in the globals. Moving between folders goes through these
 * identifiers. PreservePath and RestorePath save and restore one current folder at a time, without
 * nesting. FixeResultatsPrives and LibereResultatsPrives swap PathOutput to and from a per-process
 * folder.
 */
#include "engine/storage/Path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/storage/Messages.h"
#include "engine/storage/File.h"
#include "toolbox/Alert.h"
#include "toolbox/Folders.h"

// The separator is always '/'.
char separateurChemin = '/';

// Volumes are always kVolumeRacine. The folder variables hold identifiers, and 0 means not found
// or not set.
int16_t volumeApplication = kVolumeRacine;
int32_t PathApplication = 0;
int16_t volumePref = kVolumeRacine;
int32_t PathPref = 0;
int32_t PathTmp = 0;
int32_t PathDocs = 0;
int32_t PathDonnees = 0;
int16_t volumeUser = kVolumeRacine;
int32_t pathUserVesk = 0;
int32_t PathOutput = 0;
int32_t PathOutputUtilisateur = 0;
int32_t PathDocuments = 0;

namespace {

/// Absolute folder paths of the run; identifier i is entry i - 1.
std::vector<std::string> tabDossiers;

// Only one folder can be saved; calling PreservePath again before RestorePath calls Collapse.
bool cheminPreserve = false;
std::string dossierPreserve;

/// A folder path in one spelling: absolute, normalised, without a trailing separator.
std::string NormaliseChemin(const std::string& chemin) {
  // Example: "docs/./a/" with current folder /home/u gives "/home/u/docs/a". When absolute() fails
  // the input is kept as given. A lone "/" is kept.
  if (chemin.empty()) return {};
  std::error_code erreur;
  std::filesystem::path absolu = std::filesystem::absolute(chemin, erreur);
  if (erreur) absolu = chemin;
  std::string texte = absolu.lexically_normal().string();
  while (texte.size() > 1 && texte.back() == '/') texte.pop_back();
  return texte;
}

/// The home under which the preferences and the user documents are looked for.
std::string Maison() {
  // The program's own home variable takes precedence over HOME.
  const std::string orvella = EnvironmentValue("ORVELLA_HOME");
  if (!orvella.empty()) return orvella;
  return EnvironmentValue("HOME");
}

/// The system's preferences folder ($XDG_CONFIG_HOME, else ~/.config).
std::string DossierPreferencesSysteme() {
  // XDG_CONFIG_HOME is used only when the home override is unset, so setting the override moves
  // the preferences under it.
  if (EnvironmentValue("ORVELLA_HOME").empty()) {
    const std::string xdg = EnvironmentValue("XDG_CONFIG_HOME");
    if (!xdg.empty()) return xdg;
  }
  return JoinPath(Maison(), ".config");
}

/// The system's documents folder ($XDG_DOCUMENTS_DIR, else ~/Documents).
std::string DossierDocumentsSysteme() {
  if (EnvironmentValue("ORVELLA_HOME").empty()) {
    const std::string xdg = EnvironmentValue("XDG_DOCUMENTS_DIR");
    if (!xdg.empty()) return xdg;
  }
  return JoinPath(Maison(), "Documents");
}

/// The preferences folder: the one found by InitChemins, else where it would be.
std::string DossierPreferences() {
  // Before InitChemins, PathPref is 0 and CheminDossier gives "", so the expected location is
  // built instead.
  const std::string trouve = CheminDossier(PathPref);
  if (!trouve.empty()) return trouve;
  return JoinPath(DossierPreferencesSysteme(), kNomDossierPref);
}

bool DossierAccessible(const std::string& chemin) {
  // The folder must exist and allow search (X_OK on a directory).
  return !chemin.empty() && FolderExists(chemin) && access(chemin.c_str(), X_OK) == 0;
}

/// The folder named in "PathUser.cfg" (512 raw bytes), "" when the file is missing.
std::string DossierPathUser() {
  std::FILE* fichier = OuvreFichierPref(kNomFichierPathUser, "rb");
  if (fichier == nullptr) return {};
  // The buffer is one byte longer than the read and zero-filled, so the text always ends in a
  // zero. Trailing CR and LF characters are then removed.
  char tampon[kTailleCheminDossier + 1] = {};
  const size_t lus = std::fread(tampon, 1, kTailleCheminDossier, fichier);
  std::fclose(fichier);
  tampon[lus] = '\0';
  // The path ends at its terminating zero, or at the end of the 512 bytes.
  std::string chemin(tampon, std::strlen(tampon));
  while (!chemin.empty() && (chemin.back() == '\n' || chemin.back() == '\r')) chemin.pop_back();
  return chemin;
}

/// Creates the subfolder `nom` of `parent` (when missing) and gives its identifier; 0 after the
/// alert "Can't create folder '%s'".
int32_t TrouveOuCreeDossier(const std::string& parent, const char* nom) {
  const std::string chemin = CreateSubfolder(parent, nom);
  if (chemin.empty()) {
    // The alert names the full path that could not be made.
    Alerte(TexteMessage(MSG_CREATION_DOSSIER), JoinPath(parent, nom).c_str());
    return 0;
  }
  return IdentifiantDossier(chemin);
}

/// Identifier of the subfolder `nom` of `parent` when it exists; 0 otherwise.
int32_t TrouveDossier(const std::string& parent, const char* nom) {
  const std::string chemin = JoinPath(parent, nom);
  return DossierAccessible(chemin) ? IdentifiantDossier(chemin) : 0;
}

bool EntreDossier(int32_t dossier) { return SetCurrentFolder(CheminDossier(dossier)); }

bool EcritOrvellaPath() {
  // Writes three lines into the preferences folder: the volume, the application folder's path and
  // its identifier.
  const std::string chemin = CheminFichierPref(kNomFichierOrvellaPath);
  std::FILE* fichier = std::fopen(chemin.c_str(), "w");
  if (fichier == nullptr) {
    Alerte(TexteMessage(MSG_OUVERTURE_RESULTAT), chemin.c_str());
    return false;
  }
  bool ok = std::fprintf(fichier, "%d\n", volumeApplication) > 0;
  // Writing the call before "&& ok" makes every line and the fclose run even after an earlier
  // failure, which is then reported by one alert.
  ok = std::fprintf(fichier, "%s\n", CheminDossier(PathApplication).c_str()) > 0 && ok;
  ok = std::fprintf(fichier, "%ld\n", static_cast<long>(PathApplication)) > 0 && ok;
  ok = std::fclose(fichier) == 0 && ok;
  if (!ok) Alerte(TexteMessage(MSG_OUVERTURE_RESULTAT), chemin.c_str());
  return ok;
}

}  // namespace

void InitSeparateurChemin() { separateurChemin = '/'; }

std::string CheminDossier(int32_t dossier) {
  // Valid identifiers are 1..size. Zero, negative or larger values give "".
  if (dossier <= 0 || static_cast<size_t>(dossier) > tabDossiers.size()) return {};
  return tabDossiers[static_cast<size_t>(dossier) - 1];
}

int32_t IdentifiantDossier(const std::string& chemin) {
  // Different spellings of one folder get one identifier. For example, "/a" and "/a/" both give 1
  // on an empty table. Entries are never removed, so identifiers stay valid for the whole run.
  const std::string normal = NormaliseChemin(chemin);
  if (normal.empty()) return 0;
  for (size_t index = 0; index < tabDossiers.size(); ++index) {
    if (tabDossiers[index] == normal) return static_cast<int32_t>(index + 1);
  }
  tabDossiers.push_back(normal);
  return static_cast<int32_t>(tabDossiers.size());
}

bool InitChemins() {
  InitSeparateurChemin();
  // Identifiers are reset first, so after a failure the folders not yet reached read as 0.
  PathApplication = PathPref = PathTmp = PathDocs = PathDonnees = 0;
  pathUserVesk = PathOutput = PathDocuments = 0;

  // Application folder: the folder current at start-up.
  const std::string application = GetCurrentFolder();
  if (application.empty()) {
    Alerte("PBHGetVol : error# %d", errno);
    return false;
  }
  // Entering the folder confirms it can be used before it is registered.
  if (!SetCurrentFolder(application)) {
    Alerte("Can't set application path : err %d", errno);
    return false;
  }
  volumeApplication = kVolumeRacine;
  PathApplication = IdentifiantDossier(application);

  // Preferences folder.
  const std::string systeme = DossierPreferencesSysteme();
  // CreateSubfolder gives the existing or newly made path, or "" on failure.
  const std::string pref = CreateSubfolder(systeme, kNomDossierPref);
  if (pref.empty() || !DossierAccessible(pref)) {
    Alerte("Can't set preference path : err %d", errno);
    return false;
  }
  volumePref = kVolumeRacine;
  PathPref = IdentifiantDossier(pref);

  // User folders: the root named in "PathUser.cfg" when it can be entered, else the system's.
  std::string racine = DossierPathUser();
  // An empty or unreachable path from PathUser.cfg falls back to the system documents folder.
  if (!DossierAccessible(racine)) racine = DossierDocumentsSysteme();
  volumeUser = kVolumeRacine;
  // The chain is root, user folder, then the results and documents folders. Each step alerts on
  // failure, and a failure stops InitChemins.
  const int32_t documentsOrvella = TrouveOuCreeDossier(racine, kNomDossierUtilisateur);
  if (documentsOrvella == 0) return false;
  pathUserVesk = TrouveOuCreeDossier(CheminDossier(documentsOrvella), kNomDossierVesk);
  if (pathUserVesk == 0) return false;
  PathOutput = TrouveOuCreeDossier(CheminDossier(pathUserVesk), kNomDossierResultats);
  PathDocuments = TrouveOuCreeDossier(CheminDossier(pathUserVesk), kNomDossierDocuments);
  if (PathOutput == 0 || PathDocuments == 0) return false;

  // Temporary folder, cleared of the files left by instances that ended.
  PathTmp = TrouveOuCreeDossier(pref, kNomDossierTmp);
  if (PathTmp == 0) return false;
  // The temporary folder is set before the purge, so the purge acts on this folder.
  FixeDossierTemporaire(CheminDossier(PathTmp));
  PurgeFichiersTemporaires();

  // The program's own folders are found, not made: the application folder is not ours to fill.
  PathDocs = TrouveDossier(application, kNomDossierDocs);
  PathDonnees = TrouveDossier(application, kNomDossierDonnees);

  const bool ok = EcritOrvellaPath();
  // The current folder is set back to the application folder even when the preferences file
  // failed. In that case the result is still false.
  if (!SetPathApplication()) {
    Alerte("Can't set application path : err %d", errno);
    return false;
  }
  return ok;
}

namespace {

/// The run's private results folder, "" when PathOutput is the user's.
std::string dossierResultatsPrive;

}  // namespace

bool FixeResultatsPrives() {
  // Calling this again keeps the existing folder. The name is the temporary prefix, the process id
  // and "-results.tmp"; for example, id 4242 gives prefix4242-results.tmp. It is created with mode
  // 0700.
  if (!dossierResultatsPrive.empty()) return true;
  const std::string tmp = CheminDossier(PathTmp);
  if (tmp.empty()) return false;
  const std::string dossier =
      JoinPath(tmp, std::string(kPrefixeFichierTemporaire) + std::to_string(static_cast<long>(getpid())) + "-results.tmp");
  // A folder of this name can only be left by an ended process that had the same id.
  std::error_code erreur;
  std::filesystem::remove_all(dossier, erreur);
  if (mkdir(dossier.c_str(), 0700) != 0) return false;
  dossierResultatsPrive = dossier;
  // The user's results folder is kept here so that LibereResultatsPrives can restore it.
  PathOutputUtilisateur = PathOutput;
  PathOutput = IdentifiantDossier(dossier);
  return true;
}

void LibereResultatsPrives() {
  // Deletes the private folder and its contents, then puts the user's results folder back.
  if (dossierResultatsPrive.empty()) return;
  std::error_code erreur;
  std::filesystem::remove_all(dossierResultatsPrive, erreur);
  dossierResultatsPrive.clear();
  PathOutput = PathOutputUtilisateur;
  PathOutputUtilisateur = 0;
}

bool SetPathPref() { return EntreDossier(PathPref); }
bool SetPathTmp() { return EntreDossier(PathTmp); }
bool SetPathOutput() { return EntreDossier(PathOutput); }
bool SetPathApplication() { return EntreDossier(PathApplication); }

void PreservePath() {
  // Only one saved folder is held at a time.
  if (cheminPreserve) Collapse("PreservePath");
  dossierPreserve = GetCurrentFolder();
  cheminPreserve = true;
}

void RestorePath() {
  // Without a saved folder nothing is changed after Collapse.
  if (!cheminPreserve) {
    Collapse("RestorePath");
    return;
  }
  SetCurrentFolder(dossierPreserve);
  cheminPreserve = false;
  dossierPreserve.clear();
}

void SaisitChemin(int16_t& volume, char* chemin, int32_t& dossier, size_t tailleChemin) {
  const std::string courant = GetCurrentFolder();
  volume = kVolumeRacine;
  dossier = IdentifiantDossier(courant);
  // The copied path ends in the separator and is cut to tailleChemin - 1 characters.
  if (chemin != nullptr) GetNomCheminCourant(chemin, tailleChemin);
}

bool FixeCheminVesk(int16_t volume, const char* chemin, int32_t dossier) {
  // The path is tried first, and the identifier is the fallback.
  if (chemin != nullptr && chemin[0] != '\0' && SetCurrentFolder(chemin)) return true;
  return FixeVolPath(volume, dossier);
}

bool FixeVolPath(int16_t /*volume*/, int32_t dossier) { return EntreDossier(dossier); }

bool SetPath(const char* chemin, int32_t dossier) {
  // The identifier is tried first when it is known, and the path is the fallback.
  if (!CheminDossier(dossier).empty()) return EntreDossier(dossier);
  return chemin != nullptr && chemin[0] != '\0' && SetCurrentFolder(chemin);
}

int FixeCheminRelatif(int16_t /*volume*/, int32_t dossier, const char* nom) {
  const std::string parent = CheminDossier(dossier);
  if (parent.empty() || nom == nullptr) return ENOENT;
  // Returns 0 on success, otherwise errno, or ENOENT when errno is 0.
  if (!SetCurrentFolder(JoinPath(parent, nom))) return errno != 0 ? errno : ENOENT;
  return 0;
}

bool CreeRepertoire(const char* nom, int32_t& identifiant) {
  identifiant = 0;
  if (nom == nullptr || nom[0] == '\0') return false;
  // The folder is made under the current folder.
  const std::string chemin = CreateSubfolder(GetCurrentFolder(), nom);
  if (chemin.empty()) return false;
  identifiant = IdentifiantDossier(chemin);
  return true;
}

void GetNomCheminCourant(char* buffer, size_t taille) {
  std::string courant = GetCurrentFolder();
  if (courant.empty() || courant.back() != separateurChemin) courant += separateurChemin;
  CopieChamp(buffer, taille, courant.c_str());
}

bool FileExist(const char* nom) { return nom != nullptr && FileExists(nom); }

std::string CheminFichierPref(const char* nom) { return JoinPath(DossierPreferences(), nom != nullptr ? nom : ""); }

std::FILE* OuvreFichierPref(const char* nom, const char* mode) {
  if (nom == nullptr || nom[0] == '\0') return nullptr;
  return std::fopen(CheminFichierPref(nom).c_str(), mode);
}

std::string ajoute_extension(const std::string& nom, const char* extension) {
  // Only a dot after the last '/' counts. For example, "dir.v/page" with "tif" gives
  // "dir.v/page.tif", and "a.bmp" gives "a.tif". ".profile" gives ".tif".
  const size_t debutNom = nom.find_last_of('/');
  const size_t point = nom.find_last_of('.');
  const bool aExtension = point != std::string::npos && (debutNom == std::string::npos || point > debutNom);
  return (aExtension ? nom.substr(0, point) : nom) + "." + extension;
}

void CopieChamp(char* champ, size_t taille, const char* source) {
  if (champ == nullptr || taille == 0) return;
  // The text is cut to taille - 1 bytes and always ends in a zero. A null source gives "".
  const size_t longueur = source ? std::min(std::strlen(source), taille - 1) : 0;
  if (longueur > 0) std::memcpy(champ, source, longueur);
  champ[longueur] = '\0';
}
