/*
 * Rates a page for recognition from the staff search's results: four partial scores, each 1000
 * minus a penalty or taken from the page record, and their minimum as the general note. The
 * current page's rating is cached in its page-list entry. Computing it swaps the page bitmap out
 * to a temporary file, runs the search into a throwaway page record, then reads the bitmap back
 * and restores the display. Quality words come from consecutive messages indexed by hundreds.
 */
#include "engine/staff/Qualite.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/records/PageScan.h"
#include "engine/frame/Status.h"
#include "engine/staff/RecherchePortees.h"
#include "engine/storage/File.h"
#include "engine/storage/Messages.h"
#include "engine/records/ListeFichiers.h"
#include "engine/storage/Preferences.h"
#include "toolbox/Alert.h"

namespace {

constexpr double kInterligneIdeal = 14.0;
constexpr double kPenaliteInterligne = 200.0;
constexpr double kEpaisseurIdeale = 2.0;
constexpr double kPenaliteEpaisseur = 600.0;
constexpr int16_t kNoteMax = 1000;


// Clamps to the int16 range before narrowing: a staff space of 200 gives 1000 - 186 * 200 =
// -36200, which would otherwise wrap.
int16_t Tronque(double valeur) {
  return static_cast<int16_t>(std::clamp(valeur, -32768.0, 32767.0));
}

}  // namespace

NotesQualite CalculeNotesQualitePage(const PageScan& page) {
  NotesQualite notes;
  notes.interligne = Tronque(1000.0 - std::fabs(page.interligneMoyenne - kInterligneIdeal) * kPenaliteInterligne);
  notes.epaisseur =
      Tronque(1000.0 - std::fabs(page.epaisseurMoyenneLigne - kEpaisseurIdeale) * kPenaliteEpaisseur);
  notes.horizontalite = page.noteHorizontalitePortees;
  notes.proprete = std::min(page.noteProprete, kNoteMax);
  const int16_t minimum = std::min({notes.interligne, notes.epaisseur, notes.horizontalite, notes.proprete});
  // Negative partial scores become 0 here, so the general note lies in 0..1000.
  notes.generale = std::clamp<int16_t>(minimum, 0, kNoteMax);
  return notes;
}

NotesQualite CalculeNotesQualitePage() { return CalculeNotesQualitePage(pageScan); }

NotesQualite EvalueQualitePageEtLibereOffscreen(OffscreenPtr* offscreen, PageScan& page, const ParamCalcul& param) {
  LibereResultatPageScan(page);
  SetModeBreak(0);
  RecherchePorteesEtLibereOffscreen(offscreen, page, param);
  return CalculeNotesQualitePage(page);
}

NotesQualite EvalueQualitePageEtLibereOffscreen(OffscreenPtr* offscreen) {
  return EvalueQualitePageEtLibereOffscreen(offscreen, pageScan, listeFichiers.paramCalcul);
}

int16_t GetQualitePageCourante() {
  if (listeFichiers.numPage < 0 || listeFichiers.numPage >= listeFichiers.nbFichiers ||
      listeFichiers.tabFichiers == nullptr) {
    return -1;
  }
  FichierScan& entree = EntreeFichierScan(listeFichiers.numPage);
  if (entree.qualite.calculee) return entree.qualite.noteGenerale;
  if (listeFichiers.offscreenGeneral == nullptr) return -1;

  // The page leaves memory for the search; without a swap file it is not rated at all.
  std::FILE* swap = PutOffscreenToFile(listeFichiers.offscreenGeneral);
  if (swap == nullptr) return -1;
  // The search releases and nulls offscreenGeneral, so a displayed page is hidden while it is out
  // of memory and shown again after the reload.
  const bool visualise = OffscreenVisualise() == listeFichiers.offscreenGeneral;
  if (visualise) FixeOffscreenVisualise(nullptr);

  // The rating fills a page record of its own: the page's recognised result stays as it is.
  PageScan essai;
  const NotesQualite notes =
      EvalueQualitePageEtLibereOffscreen(&listeFichiers.offscreenGeneral, essai, listeFichiers.paramCalcul);
  LibereResultatPageScan(essai);

  listeFichiers.offscreenGeneral = PopOffscreen(swap);
  EffaceFichierTemporaire(swap);
  if (listeFichiers.offscreenGeneral == nullptr) {
    Alerte("GetQualitePageCourante: can't read the page back");
    return -1;
  }
  if (visualise) FixeOffscreenVisualise(listeFichiers.offscreenGeneral);
  // The rating is cached only after a successful reload.
  entree.qualite.calculee = 1;
  entree.qualite.noteGenerale = notes.generale;
  return notes.generale;
}

const char* LibelleQualite(int16_t langue, int16_t qualite) {
  if (qualite < 0) return "...";
  // Hundreds pick the word: 850 gives MSG_QUALITE_0 + 8, and 1000 is capped at 999, so 9 is the
  // highest offset.
  return TexteMessage(static_cast<NumeroMessage>(MSG_QUALITE_0 + std::min<int>(qualite, 999) / 100), langue);
}

const char* GetLibQualitePageCourante() { return LibelleQualite(LangueInterface(), GetQualitePageCourante()); }

void RazQualitePagePageCourante() {
  if (listeFichiers.numPage < 0 || listeFichiers.numPage >= listeFichiers.nbFichiers ||
      listeFichiers.tabFichiers == nullptr) {
    return;
  }
  EntreeFichierScan(listeFichiers.numPage).qualite.calculee = 0;
  FixeOffscreenVisualise(OffscreenVisualise());
}
