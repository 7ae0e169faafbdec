// Recognition driver: runs recognition for the whole document, one page, or the staves under a
// point. For each page it runs the page pipeline (staff search with the page swapped out to a
// temporary file, the staff step on every staff, systems and measures); for each staff the staff
// step (strip read back from the swap file, staff lines removed, slurs, vertical lines, candidate
// characters, key signature and music). It reports progress through the status hooks (Status.h)
// and stops with failure on the user's break.
//
// Public functions:
//   entry points:   DoComputeDocument, UpdateDocumentProcessing, DoComputePage, CheminSxfPage, DoComputePortee,
//                   DoCommandeCalculeDocument, DoCommandeCalculePage
//   pipeline:       DoAnalysePageScan, DoTraitePortee, DoAnalysePortee, and by stage
//                   AnalysePageJusqua, TraitePorteeJusqua, AnalysePorteeJusqua
//   page readiness: PreparePageCourantePourCalcul, PageCourantePreparee, EchellePageCourante
//   hand-over list: AjouteListeFichiersTraites, EffaceListeFichiersTraites, CheminListeFichiersTraites
//   helpers:        TicksEnSecondes, FixeVueCalcul, FixeHorlogeCalcul, FixeRecherchePortees
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "engine/driver/EntreesPilote.h"
#include "engine/storage/Offscreen.h"
#include "toolbox/Types.h"

/// Threshold applied when a page is recognised without its own thresholding.
inline constexpr int32_t kSeuilCalcul = 97536;
/// Margin of free memory beyond the page size under which the page stays swapped out during the
/// staff loop.
inline constexpr int64_t kMargeMemoirePage = 0x100000;
/// Ticks of the clock per second.
inline constexpr uint32_t kTicksParSeconde = 60;

/// File of the hand-over list for a notation program, in the preferences folder.
inline constexpr const char* kNomListeFichiersTraites = "OrvellaResultats.txt";
/// Longest line of the hand-over list read when looking for a duplicate.
inline constexpr int kLongueurLigneListeTraites = 255;

/// The scan view as the driver sees it. Every method does nothing by default; the desktop front end
/// installs one that draws.
class VueCalcul {
 public:
  virtual ~VueCalcul() = default;
  /// Brings the scan view forward for a run.
  virtual void Selectionne() {}
  /// Fits the view to the page.
  virtual void AjustePage() {}
  /// Scrolls the view so that page point (v, h) is at its top-left corner.
  virtual void ViewPoint(int16_t /*v*/, int16_t /*h*/) {}
  /// Makes `portee` the selected staff and draws into the view from now on.
  virtual void SetCurPortee(int16_t /*portee*/) {}
  /// Highlights the area being analysed (strip coordinates) and removes the highlight.
  virtual void Surligne(const Rect& /*aire*/) {}
  virtual void EffaceSurlignage() {}
  /// Draws the result of staff `portee`, clipped to the view.
  virtual void DessinePortee(int16_t /*portee*/) {}
  /// Saves and restores the drawing port around a stage.
  virtual void SauvePort() {}
  virtual void RestaurePort() {}
  /// Shows the arrow cursor.
  virtual void CurseurFleche() {}
  /// Redraws the view.
  virtual void Rafraichit() {}
  /// Shows message `numero` of the program's message list in the message area.
  virtual void Message(int16_t /*numero*/) {}
};

/// Installs the view (null: none). The caller keeps ownership.
void FixeVueCalcul(VueCalcul* vue);

/// Where a document or page run keeps a copy of its collection of page results ("sxb") before deleting it;
/// an empty path (the default) keeps none. The copy lets the formatting be run again on the same
/// page results.
void FixeCopieResultatsPages(const std::string& chemin);

/// Computes every page of the document and formats them into the document's score exchange file
/// (the project name with the extension "sxf", in the output folder).
/// \return true when every page was recognised and the formatting succeeded; then the document
///         is marked up to date.
bool DoComputeDocument();

/// \return true when the document's score exchange file exists and is up to date, computing the
///         document first when it is not.
bool UpdateDocumentProcessing();

/// Computes the current page `indexPage` alone into its own score exchange file (the page file
/// name with the extension "sxf", in the output folder). The document's up-to-date flag is left
/// as it is. \return true when the page was recognised and formatted.
bool DoComputePage(int16_t indexPage);

/// Full path of the score exchange file a page run of page `indexPage` writes ("" outside the
/// list).
std::string CheminSxfPage(int16_t indexPage);

/// Finds the staves of the current page again and analyses those whose area contains `point`
/// (page coordinates). Systems and measures are not redone.
/// \return true when no analysed staff failed (also when no staff contains the point).
bool DoComputePortee(Point point);

/// The menu command that computes the document: the general key pass first, whose failure
/// (the user cancelled) cancels the command.
bool DoCommandeCalculeDocument();
/// The menu command that computes the current page: makes the page marked in the page list
/// current when none is, turns grey ink back to black, runs the general key pass, then
/// DoComputePage.
bool DoCommandeCalculePage();

/// The page pipeline on the current page bitmap, whose image file is `nomPage`.
/// \return true when it ran to its end.
bool DoAnalysePageScan(const char* nomPage);

/// The staff step on staff `portee`, reading its strip from the page swap file `fichierPage`.
/// \return true when the staff was analysed, or skipped as a tablature.
bool DoTraitePortee(int16_t portee, std::FILE* fichierPage);

/// Analyses the current staff (pageScan.indexPortee) on its strip. \return true when its music
/// was assembled.
bool DoAnalysePortee();

/// Whole seconds in `ticks`, truncated (119 ticks give 1 second, 120 give 2).
int16_t TicksEnSecondes(uint32_t ticks);

/// Full path of the hand-over list.
std::string CheminListeFichiersTraites();
/// Enters the score exchange file `nomSxf` of the output folder in the hand-over list, unless a
/// line of the list already equals the name (letter case aside).
/// \return false when the list could not be opened (alert "Can't open result file '%s'").
bool AjouteListeFichiersTraites(const char* nomSxf);
/// Deletes the hand-over list.
void EffaceListeFichiersTraites();

/// Replaces the clock of the driver (null: TickCount). For tests.
void FixeHorlogeCalcul(uint32_t (*horloge)());
/// Replaces the staff search of the driver (null: DoRecherchePorteesEtLibereOffscreen). For tests
/// that need staves a drawn page cannot give.
void FixeRecherchePortees(bool (*recherche)(OffscreenPtr* offscreen));

// ---- The page pipeline by stage (used by the entry points of EntreesPilote.h) ----

/// The page pipeline on the current page bitmap up to `etape` (DoAnalysePageScan is the whole
/// pipeline): at ETAPE_PORTEES and ETAPE_SYMBOLES the staff step stops at that stage on every
/// staff and the systems and measures are not run. `observateur` sees each staff at its last
/// step; `bilan` (optional) receives what happened.
bool AnalysePageJusqua(const char* nomPage, EtapePage etape, const ObservateurPortee& observateur, BilanPage* bilan);

/// The staff step on staff `portee` up to `etape`; `echec` (optional) receives why it failed.
bool TraitePorteeJusqua(int16_t portee, std::FILE* fichierPage, EtapePage etape, const ObservateurPortee& observateur,
                        EchecPortee* echec);

/// The staff analysis of the current staff up to `etape`; `observe` is called once the stage is
/// reached, while the candidate table exists.
bool AnalysePorteeJusqua(EtapePage etape, const std::function<void()>& observe, EchecPortee* echec);

/// Makes the current page bitmap ready for recognition (PrepareReconnaissance; `seuillee`: the
/// page was thresholded by its own settings) and keeps its reduction factor.
void PreparePageCourantePourCalcul(bool seuillee);
/// True when the current page bitmap is the one PreparePageCourantePourCalcul made ready.
bool PageCourantePreparee();
/// Image pixels per page pixel of the page made ready last.
float EchellePageCourante();
