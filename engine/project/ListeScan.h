// The scan project in memory and on disk: the document record `listeFichiers` with its page list,
// each page an image file with its own preparation settings and command areas.
//
// Public functions:
//   view:          VueProjet, FixeVueProjet
//   page list:     RazFichierListeScan, AjoutePageListeFichierScan, SupprimePageEdite,
//                  ChangeScanCourantListe, LibereListeFichierScan, CheckDateListeFichier,
//                  ConfirmePerteListe
//   project file:  SauveListeFichierScan, ChargeListeFichierScan, FixeEmplacementProjet,
//                  CheminProjet, ProblemesLectureProjet, SaisitNouveauFichierListe,
//                  SaisitNouveauFichierScan
//   thumbnails:    FixeLargeurIcones, LargeurIcones, HauteurIcone, IdleCalculeIcones, RecalculeIcone,
//                  FixeIconesNonCalculees
//   undo:          PreserveListeFichierScan, RestaureListeFichierScan, AnnulePreserveListeFichierScan,
//                  IsPreserveListeFichierScan
//   last project:  SauvePrefDernierFichier, LitPrefDernierFichier, ChargePrefDernierFichier
//   score:         GetSxfFilepath, FixeConvertisseurSxf, SaveMusicXml, DoJoueScore, TexteErreurCommande
//
// The project file ("fsf") is tagged text: a banner, then "DebutDocument" with the document's
// figures, the configuration block and "DebutListe" with one "DebutPage" block per page (its
// command areas inside), "FinListe", "FinDocument". It is written whole to a temporary file that
// replaces the old one only when every byte was written.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/records/ListeFichiers.h"
#include "engine/storage/Offscreen.h"

/// Extension of project files.
inline constexpr const char* kExtensionProjet = "fsf";
/// Last-project memory in the preferences folder: name (255 bytes), volume (2 bytes, little-endian),
/// folder identifier (4 bytes, little-endian), folder path (512 bytes).
inline constexpr const char* kNomFichierDernierProjet = "LastFileScan.cfg";
inline constexpr size_t kTailleFichierDernierProjet = kTailleNom + 2 + 4 + kTailleChemin;
/// Kind of an undo copy that the undo command does not restore.
inline constexpr uint8_t kPreserveNonRestaurable = 2;
/// Answers of the question asked before a modified project is discarded.
inline constexpr int kReponsePerteSauve = 1;
inline constexpr int kReponsePerteAnnule = 2;

/// The user interface as the project sees it. Every method does nothing (or answers "discard" and
/// "cancel") by default; the desktop front end installs one that draws and asks.
class VueProjet {
 public:
  virtual ~VueProjet() = default;
  /// Retitles the scan window after the project's name or modified state changed.
  virtual void Retitre() {}
  /// Redraws the page list view.
  virtual void RafraichitListe() {}
  /// Brings the menus up to date.
  virtual void RafraichitMenus() {}
  /// Shows the current page in the scan view.
  virtual void AfficheScan() {}
  /// The question asked before a modified project named `nom` is discarded (the scan window is
  /// brought forward first): kReponsePerteSauve saves, kReponsePerteAnnule cancels, any other
  /// answer discards.
  virtual int QuestionPerte(const char* /*nom*/) { return 0; }
  /// The save dialog, opened in `dossier` with the proposed name `nom`; both receive the choice.
  /// False when the user cancels.
  virtual bool DialogueSauve(std::string& /*dossier*/, std::string& /*nom*/) { return false; }
  /// Discards the keyboard and mouse events that came while an outside program ran.
  virtual void VideEvenements() {}
  /// Shows the quality of the current page (a page was just added and the preferences ask for it).
  virtual void AfficheQualite() {}
};

/// Installs the view (null: none). The caller keeps ownership.
void FixeVueProjet(VueProjet* vue);

// ---- Page list --------------------------------------------------------------------------------

/// A new page list entry: a copy of the last page's settings when the list has pages, otherwise
/// the settings of a first page; in both cases automatic inversion, no cache, result, thumbnail or
/// command areas, thumbnail height 16 and the quality not computed.
FichierScan RazFichierListeScan();

/// Makes page `index` current: releases the current page bitmap, prepares the page (`rechargeForcee`
/// drops its cache first), stores it as offscreenGeneral and loads the page's last result.
/// \return true when the page bitmap is available; false (and numPage -1) outside the list.
bool ChangeScanCourantListe(int16_t index, bool rechargeForcee);

/// Adds the image file `nom` of folder `chemin` as pages, one per page of the file (the images of a
/// multi-page TIFF, the pages of a PDF: NombrePagesFichierImage, each entry's `numPage` its number),
/// and makes the first one current; when a page of the same folder and file name (letter case
/// aside) exists, makes that page current instead. A folder path of 512 bytes or more, a name of
/// 255 bytes or more, a name with a double quote (the project file cannot hold it), a file whose
/// pages cannot be counted or pass the page budget, and pages past the 32767th are refused with an
/// alert and add nothing. The caller marks the project modified.
/// \return true when every added page's bitmap is available.
bool AjoutePageListeFichierScan(int16_t volume, int32_t dossier, const char* chemin, const char* nom);

/// Removes the current page with its bitmap, cache, result file, thumbnail and command areas, marks
/// the project modified and makes the previous page current (the first when the first page went).
/// Without a current page nothing happens. \return true when a page was removed.
bool SupprimePageEdite();

/// Empties the project: releases every page's thumbnail, cache file, result file and command
/// areas, the page list and the current page bitmap, and resets the record and its parameters.
void LibereListeFichierScan();

/// Reloads the pages whose image file changed on disk since their prepared page was cached: their
/// cache and result file are deleted and each such page is made current with a forced reload.
/// \return the number of pages reloaded.
int CheckDateListeFichier();

/// Asks before a modified project is discarded (VueProjet::QuestionPerte). \return true when the
/// caller may go on: the project is not modified, the user discards it, or it was saved.
bool ConfirmePerteListe();

// ---- Project file -----------------------------------------------------------------------------

/// Makes `dossier`/`nom` the project's file ("fsf" is not added here). A folder path of 512 bytes
/// or more or a name of 255 bytes or more is refused with an alert and changes nothing.
bool FixeEmplacementProjet(const std::string& dossier, const std::string& nom);
/// Full path of the project file; "" for an unsaved project.
std::string CheminProjet();

/// Writes the project file. Without a name, or when `demandeNom`, the save dialog chooses it first
/// (proposing the first page's name with the extension "fsf"). The file is written whole to a
/// temporary file that then replaces the old one: on any failure the old file stays, the alert
/// "Can't open '%s' for writing" (or the system's reason) is shown and the project stays modified.
/// \return true when the whole file was written.
bool SauveListeFichierScan(bool demandeNom);

/// Reads the project file `nom` of the folder (`chemin`, or the identifier `dossier`). A missing
/// file gives "File '%s', not found" when `signaleAbsent`; a file without "DebutDocument" gives
/// "'%s' ist keine Orvella Scan - Datei". Otherwise the project is replaced by what the file holds:
/// whatever cannot be read (the file ends early, a page whose path or name is too long for its
/// field, an area with an unknown command, pages past 32767, a current page outside the list) is
/// left out, with one alert naming the problems. The thumbnails are marked not computed and the
/// current page of the file is made current. \return true when the file was a project file.
bool ChargeListeFichierScan(int16_t volume, int32_t dossier, const char* chemin, const char* nom, bool signaleAbsent);
/// What the last ChargeListeFichierScan left out; empty when it read the whole file.
const std::vector<std::string>& ProblemesLectureProjet();

/// A project chosen in the open dialog (folder `dossier`, file `nom`): the undo copy is discarded,
/// the project is loaded reporting a missing file, and on success the last-project memory is
/// written and the file goes to the top of the recent files as a project. \return the load's result.
bool SaisitNouveauFichierListe(const std::string& dossier, const std::string& nom);
/// An image chosen in the open dialog: added as a page (AjoutePageListeFichierScan), put at the top
/// of the recent files as an image, its quality shown when the preference AfficheQualiteNllePage
/// is set and the page has a bitmap, and the project marked modified.
/// \return true when the page's bitmap is available.
bool SaisitNouveauFichierScan(const std::string& dossier, const std::string& nom);

// ---- Thumbnails -------------------------------------------------------------------------------

/// Width of the thumbnails of the page list view (0: no thumbnails are made).
void FixeLargeurIcones(int16_t largeur);
int16_t LargeurIcones();
/// Height of the thumbnail of a `largeurPage` x `hauteurPage` page at the list view's width:
/// page height x thumbnail width / page width (integer division), at least 16; 32 without a page
/// (a side not positive).
int16_t HauteurIcone(int16_t largeurPage, int16_t hauteurPage);
/// Idle time: computes the thumbnail of the first page not marked computed (the page is marked
/// first, so a page that cannot be loaded is not tried again). \return true when a page was marked.
bool IdleCalculeIcones();
/// Makes the current page's thumbnail from the current page bitmap.
void RecalculeIcone();
/// Marks every thumbnail not computed and rescales each thumbnail height to the current width,
/// keeping the old thumbnail's proportions; a page without a thumbnail keeps its height.
void FixeIconesNonCalculees();

// ---- Undo -------------------------------------------------------------------------------------

/// Keeps a copy of the project (the record and the page list with their command areas; no page
/// bitmap, cache, thumbnail or result file) of kind `type`, replacing an older copy.
void PreserveListeFichierScan(uint8_t type);
/// The undo command: when a copy exists and its kind is not kPreserveNonRestaurable, the project
/// becomes the copy, its saved current page is made current and the copy is gone.
/// \return true when the project was restored.
bool RestaureListeFichierScan();
/// Discards the copy.
void AnnulePreserveListeFichierScan();
bool IsPreserveListeFichierScan();

// ---- Last project -----------------------------------------------------------------------------

struct DernierProjet {
  int16_t volume = 0;
  int32_t dossier = 0;
  char chemin[kTailleChemin] = {};
  char nom[kTailleNom] = {};
};

/// Writes "LastFileScan.cfg" whole (the old one stays on failure). A path or name too long for its
/// field is refused. \return true when written.
bool SauvePrefDernierFichier(int16_t volume, int32_t dossier, const char* chemin, const char* nom);
/// Reads "LastFileScan.cfg". False when it is missing, shorter than its size, or a text field holds
/// no terminating zero.
bool LitPrefDernierFichier(DernierProjet& dernier);
/// Loads the last project (start-up, when the preference asks for it) without reporting a missing
/// file; nothing when the stored name is empty. \return true when a project was loaded.
bool ChargePrefDernierFichier();

// ---- Score file, MusicXML and playback --------------------------------------------------------

/// Full path of the project's score exchange file: the output folder and the project name with
/// the extension "sxf".
std::string GetSxfFilepath();

/// The converter of score exchange files to MusicXML (the Scorebridge library's export): its
/// result 1 means success.
using ConvertisseurSxf = int (*)(const char* sxfPath, const char* xmlPath);
/// Installs the converter (null: none; SaveMusicXml then fails with 0).
void FixeConvertisseurSxf(ConvertisseurSxf convertisseur);
/// Converts the project's score exchange file to MusicXML at `xmlPath`. \return the converter's
/// result (1 success), 0 without a converter.
int SaveMusicXml(const char* xmlPath);

/// Text of the warning of a failed outside command, with its error code, in the interface language.
std::string TexteErreurCommande(const std::string& code);
/// The play command: after `metAJour` (the document's score brought up to date; none: taken as
/// is) returns true, converts the score to MusicXML in a new temporary file "gz_..." of the system's
/// temporary folder and runs the playback tool on it, waiting for it to end:
///   <launcher> -jar "<jar>" "OSCAN" "PLAY" "<MusicXML file>" ""
/// where the launcher and jar come from the preferences (default "java" and "OrvellaScan.jar" in
/// the application folder). Without a playback tool the alert says so. Other failures give the
/// warning of TexteErreurCommande with the code "1E" (no temporary file), "%dF" (the converter's
/// result), "2E" (the tool could not be started) or "%dR" (the tool's non-zero exit status).
/// \return true when the tool ran and ended with status 0.
bool DoJoueScore(const std::function<bool()>& metAJour = {});
/// The argument line of the playback tool for `xmlPath`, as DoJoueScore passes it (for display).
std::vector<std::string> ArgumentsLecture(const std::string& xmlPath);
