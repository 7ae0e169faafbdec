/*
 * Runs the scan command. DoScannePage repeats one attempt for as long as the quality answer asks
 * to scan again; each attempt acquires an image into the temporary file, and GardePageScannee
 * takes it through the optional colour warning, the optional rating, the save dialog and the copy
 * before adding it as a page. Every question goes through `vue`, which FixeVueScan swaps and which
 * otherwise answers every question with "go on". The folder for scanned pages lives in one
 * file-level string that persists between commands.
 */
#include "engine/project/ScanPage.h"

#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/frame/Scan.h"
#include "engine/frame/Twain.h"
#include "engine/project/ListeScan.h"
#include "engine/records/ListeFichiers.h"
#include "engine/records/PageScan.h"
#include "engine/storage/LastFichiers.h"
#include "engine/storage/Messages.h"
#include "engine/storage/Path.h"
#include "engine/storage/Preferences.h"
#include "toolbox/Alert.h"
#include "toolbox/FichierSur.h"
#include "toolbox/Folders.h"

namespace {

VueScan vueParDefaut;
// Never null: FixeVueScan maps null back to the default object, so callers use `vue` without a
// check.
VueScan* vue = &vueParDefaut;
std::string dossierPagesScannees;

/// True when the current page is the image file `nom` of `dossier`.
bool PageCouranteEst(const std::string& dossier, const std::string& nom) {
  // EntreeFichierScan does no bounds check, so an index of -1 (no current page) or one past the
  // list must be rejected here.
  if (listeFichiers.numPage < 0 || listeFichiers.numPage >= listeFichiers.nbFichiers) return false;
  const FichierScan& page = EntreeFichierScan(listeFichiers.numPage);
  // The folder must match exactly, but the file name is compared without regard to case.
  return dossier == page.libPath && strcasecmp(nom.c_str(), page.nom) == 0;
}

/// Steps 3 to 6 of one attempt on the image in "Scan.tmp". \return the quality answer that
/// decides what follows: QUALITE_SCAN_GARDE when the page is in the project, QUALITE_SCAN_RESCANNE
/// to scan again, QUALITE_SCAN_REFUSE when the command ends without a page.
int GardePageScannee(const std::string& dossierTmp, const std::string& cheminTmp, int16_t bits) {
  if (VeskPref.TwainAssist && bits != 1) {
    const std::string message =
        FormatMessage(TexteMessage(MSG_SCAN_PAS_NOIR_BLANC), bits) + "\r" + TexteMessage(MSG_SCAN_GARDER);
    if (!vue->ConfirmeScanCouleur(message)) return QUALITE_SCAN_REFUSE;
  }

  if (VeskPref.AfficheQualiteNllePage) {
    // The temporary image is described as a page entry of its own, never stored in the list, so
    // only this rating sees it.
    FichierScan entree = RazFichierListeScan();
    entree.volRefNum = kVolumeRacine;
    entree.vRefNum = IdentifiantDossier(dossierTmp);
    CopieChamp(entree.libPath, sizeof entree.libPath, dossierTmp.c_str());
    CopieChamp(entree.nom, sizeof entree.nom, kNomFichierScanTemporaire);
    entree.numPage = 1;
    entree.forceEchellePdf = 0.0f;
    entree.isSeuillage = bits > 1 ? 1 : 0;
    OffscreenPtr page = AppliqueOperationsFichier(entree);
    const int reponse = ConfirmeQualitePageScanEtLibereOffscreen(&page);
    // Only a keep answer goes on to the save dialog.
    if (reponse == QUALITE_SCAN_REFUSE || reponse == QUALITE_SCAN_RESCANNE) return reponse;
  }

  // These are copies because the dialog writes the user's choice back into them, so the stored
  // folder stays as it was for the next scan.
  std::string dossier = dossierPagesScannees;
  std::string nom = NomPageScanneeProposee();
  if (!vue->DialogueSauveImage(dossier, nom)) return QUALITE_SCAN_REFUSE;
  if (!CopieFichierScan(cheminTmp, JoinPath(dossier, nom))) return QUALITE_SCAN_REFUSE;

  const int32_t identifiant = IdentifiantDossier(dossier);
  AjoutePageListeFichierScan(kVolumeRacine, identifiant, dossier.c_str(), nom.c_str());
  // Success is judged by whether the named file became the current page, not by a returned value.
  if (!PageCouranteEst(dossier, nom)) return QUALITE_SCAN_REFUSE;  // refused, after its alert
  // The page is prepared again with the switch that suits the image (and, for a page whose file
  // was replaced by the scan, from the new image).
  EntreeFichierScan(listeFichiers.numPage).isSeuillage = bits >= 2 ? 1 : 0;
  ChangeScanCourantListe(listeFichiers.numPage, true);
  AjouteFichierMenu(FICHIER_RECENT_IMAGE, kVolumeRacine, identifiant, dossier.c_str(), nom.c_str());
  FixeListeModifie();
  return QUALITE_SCAN_GARDE;
}

}  // namespace

// Passing null restores the default view.
void FixeVueScan(VueScan* nouvelle) { vue = nouvelle != nullptr ? nouvelle : &vueParDefaut; }

const std::string& DossierPagesScannees() { return dossierPagesScannees; }

void FixeDossierPagesScannees(const std::string& dossier) { dossierPagesScannees = dossier; }

std::string CheminFichierScanTemporaire() {
  const std::string dossier = CheminDossier(PathTmp);
  // An empty result makes DoScannePage give up before scanning.
  return dossier.empty() ? std::string() : JoinPath(dossier, kNomFichierScanTemporaire);
}

std::string NomPageScanneeProposee() {
  std::string base = listeFichiers.nom;
  if (base.empty()) {
    base = kNomPageScanneeSansProjet;
  } else if (const size_t point = base.rfind('.'); point != std::string::npos && point > 0) {
    base.resize(point);
  }
  return FormatMessage("%s-%d.bmp", base.c_str(), listeFichiers.nbFichiers + 1);
}

bool CopieFichierScan(const std::string& source, const std::string& cible) {
  std::FILE* lecture = std::fopen(source.c_str(), "rb");
  if (lecture == nullptr) {
    Alerte("Can't open '%s' for reading", source.c_str());
    return false;
  }
  FichierSur ecriture;
  bool copie = ecriture.Ouvre(cible);
  std::vector<char> tampon(64 * 1024);
  // The loop only runs if the target opened. A short read ends it, and ferror tells a read error
  // from the end of the file.
  while (copie) {
    const size_t lu = std::fread(tampon.data(), 1, tampon.size(), lecture);
    if (lu > 0 && !ecriture.Ecrit(tampon.data(), lu)) copie = false;
    if (lu < tampon.size()) {
      if (std::ferror(lecture)) copie = false;
      break;
    }
  }
  const bool erreurLecture = std::ferror(lecture) != 0;
  std::fclose(lecture);
  if (copie && !erreurLecture && ecriture.Valide()) return true;
  // On any failure the partly written target is dropped.
  ecriture.Abandonne();
  if (!ecriture.Raison().empty()) Alerte("%s", ecriture.Raison().c_str());
  else if (erreurLecture) Alerte("Can't open '%s' for reading", source.c_str());
  // This general alert always follows the specific reason, if there was one.
  Alerte("Can't copy file '%s' to '%s'", source.c_str(), cible.c_str());
  return false;
}

int ConfirmeQualitePageScanEtLibereOffscreen(OffscreenPtr* offscreen) {
  NotesQualite notes;
  // With no image, default notes go straight to the view.
  if (offscreen != nullptr && *offscreen != nullptr) {
    PageScan essai;
    notes = EvalueQualitePageEtLibereOffscreen(offscreen, essai, listeFichiers.paramCalcul);
    // The result computed on `essai` is only needed for the notes and is freed here.
    LibereResultatPageScan(essai);
    DisposeOffscreen(offscreen);
  }
  return vue->ConfirmeQualite(notes);
}

bool DoScannePage() {
  // Paired with RestorePath below. No path returns early between them, so the folder is always
  // restored.
  PreservePath();
  if (dossierPagesScannees.empty()) dossierPagesScannees = GetCurrentFolder();
  const std::string cheminTmp = CheminFichierScanTemporaire();
  const std::string dossierTmp = CheminDossier(PathTmp);
  bool garde = false;
  if (cheminTmp.empty()) {
    Collapse("DoScannePage: no temporary folder");
  } else {
    for (;;) {
      // Deleted before each attempt, so an image from a previous attempt is never taken for a new
      // one.
      DeleteFile(cheminTmp);
      int16_t bits = -1;
      int16_t dpi = -1;
      // A failed acquisition ends the command without a page.
      if (!GetImageTwain(cheminTmp.c_str(), bits, dpi)) break;
      const int reponse = GardePageScannee(dossierTmp, cheminTmp, bits);
      if (reponse == QUALITE_SCAN_RESCANNE) continue;
      garde = reponse == QUALITE_SCAN_GARDE;
      break;
    }
    // Runs after every outcome, including a kept page, because the page was copied to its own
    // file.
    DeleteFile(cheminTmp);
  }
  RestorePath();
  vue->CurseurFleche();
  return garde;
}
