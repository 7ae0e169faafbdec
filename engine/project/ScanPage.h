// The scan command: one page from the scanner (GetImageTwain) into the temporary file "Scan.tmp",
// checked as the preferences ask, copied to the image file the user names and added to the project
// as a page.
//
// Public functions: FixeVueScan, DoScannePage, ConfirmeQualitePageScanEtLibereOffscreen,
// NomPageScanneeProposee, DossierPagesScannees, FixeDossierPagesScannees, CopieFichierScan,
// CheminFichierScanTemporaire.
#pragma once
#include <string>

#include "engine/staff/Qualite.h"
#include "engine/storage/Offscreen.h"

/// The scanned image, in the temporary folder, while the command runs.
inline constexpr const char* kNomFichierScanTemporaire = "Scan.tmp";
/// Proposed image name of a project that has no name yet.
inline constexpr const char* kNomPageScanneeSansProjet = "Seite";

/// Answers of the quality check after a scan.
enum ReponseQualiteScan : int {
  QUALITE_SCAN_REFUSE = 0,    // the page is not kept and the command ends
  QUALITE_SCAN_GARDE = 1,     // the page is kept
  QUALITE_SCAN_RESCANNE = 2,  // the page is not kept and scanned again
};

/// The user interface as the scan command sees it. The defaults suit a front end without dialogs:
/// every question is answered "go on", and the proposed image file is taken as it is.
class VueScan {
 public:
  virtual ~VueScan() = default;
  /// The preference TwainAssist warns about a scan that is not black and white; `message` is the
  /// warning and the question. False ends the command.
  virtual bool ConfirmeScanCouleur(const std::string& /*message*/) { return true; }
  /// The quality dialog after scanning, showing `notes`: a ReponseQualiteScan.
  virtual int ConfirmeQualite(const NotesQualite& /*notes*/) { return QUALITE_SCAN_GARDE; }
  /// The image save dialog, opened in `dossier` with the proposed name `nom`; both receive the
  /// choice. False when the user cancels.
  virtual bool DialogueSauveImage(std::string& /*dossier*/, std::string& /*nom*/) { return true; }
  /// Shows the arrow cursor again.
  virtual void CurseurFleche() {}
};

/// Installs the view (null: the defaults). The caller keeps ownership.
void FixeVueScan(VueScan* vue);

/// The scan command, repeated while the quality check asks to scan again:
/// 1. the current folder is saved; the first scan of the run takes it as the folder for scanned
///    pages (unless FixeDossierPagesScannees chose one);
/// 2. "Scan.tmp" of the temporary folder is deleted and one image acquired into it;
/// 3. with TwainAssist, an image that is not 1 bit per pixel asks VueScan::ConfirmeScanCouleur;
/// 4. with AfficheQualiteNllePage, "Scan.tmp" is prepared as a new page (thresholding on above 1
///    bit per pixel) and rated (ConfirmeQualitePageScanEtLibereOffscreen);
/// 5. the save dialog proposes NomPageScanneeProposee in the folder for scanned pages, and
///    "Scan.tmp" is copied to the chosen file;
/// 6. the file is added as a page (AjoutePageListeFichierScan) with thresholding on when the image
///    has 2 bits per pixel or more, put at the top of the recent files as an image, and the
///    project is marked modified.
/// At the end "Scan.tmp" is deleted, the saved folder made current again and the arrow cursor shown.
/// A failed acquisition, a refusal, a cancelled dialog or a copy that fails adds no page.
/// \return true when the scanned page is in the project (added, or the page of that file replaced).
bool DoScannePage();

/// Rates the freshly scanned page `*offscreen` (released and set to null) on a page record of its
/// own, so the current page's result is untouched, and asks VueScan::ConfirmeQualite.
/// \return the ReponseQualiteScan.
int ConfirmeQualitePageScanEtLibereOffscreen(OffscreenPtr* offscreen);

/// The proposed image name: the project file's name without its extension ("Seite" for an
/// unnamed project), "-" and the page count + 1, and ".bmp": "Song-4.bmp".
std::string NomPageScanneeProposee();

/// The folder the save dialog opens in ("" before the first scan).
const std::string& DossierPagesScannees();
/// Chooses that folder ("" lets the next scan take the current folder).
void FixeDossierPagesScannees(const std::string& dossier);

/// Path of "Scan.tmp" in the temporary folder ("" when the temporary folder is not set up).
std::string CheminFichierScanTemporaire();

/// Copies `source` byte for byte to `cible` (written whole, then renamed over it). A source that
/// does not open gives "Can't open '%s' for reading"; a target that cannot be written, "Can't copy
/// file '%s' to '%s'" after the system's reason. \return true when `cible` holds the copy; false
/// leaves it as it was.
bool CopieFichierScan(const std::string& source, const std::string& cible);
