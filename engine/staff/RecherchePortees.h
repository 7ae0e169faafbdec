// Staff search: finds every staff of a page, its band, ends, number of lines, staff space
// ("interline") and the course of its first line column by column; measures the page (mean staff
// space, mean line thickness, cleanliness and straightness scores) and cuts out each staff's
// analysis area.
//
// Public functions:
//   search:      DoRecherchePorteesEtLibereOffscreen
//   core:        RecherchePortees (image view, page record, parameters; no global)
//   areas:       CalculeAiresPortees, DoCalculeAiresPortees, CalculeAireOffscreenPortee,
//                DoCalculeAireOffscreenPortee
//   geometry:    CalculeInterlignePortee, CalculePremiereLignePortee, CalculeLargeurCar
//   page scores: EvalueProprete, EvalueHorizontalitePortees
//   stages (used by the search, open for tests): AnalyseColonnePortee, RechercheBandesPortees,
//                AffecteSeriesAuxPortees, CalculeNbLignesPortees, CalculePointsLignesPortees,
//                NettoiePointsLignes, AjusteBordsPortees, TexteConseilResolution
//
// Staves live in pageScan.tabPortees (nbPortees records, top to bottom) from the search until the
// page result is released with LiberePorteesScan (PageScan.h).
#pragma once
#include <cstdint>
#include <string>

#include "engine/storage/Offscreen.h"
#include "engine/records/PageScan.h"
#include "engine/records/Parametres.h"
#include "toolbox/Memory.h"
#include "toolbox/Types.h"

/// What the core of the staff search did.
enum BilanRecherchePortees : int16_t {
  RECHERCHE_FAITE = 0,        // every stage ran
  RECHERCHE_INCOMPLETE = 1,   // memory ran out during the column scan: the staves are partial
  RECHERCHE_SANS_MEMOIRE = 2, // nothing was searched
};

/// Runs the staff search on the page bitmap *offscreen: filters it in place and releases it (sets
/// *offscreen to null) in every case. Fills pageScan's staves and page measures, from the
/// parameters of the project; gives the resolution advice and the status messages.
/// \return true when at least one staff was found, the user did not break, and the mean staff
///         space is at least 1 pixel.
bool DoRecherchePorteesEtLibereOffscreen(OffscreenPtr* offscreen);
/// The same into the page record `page` with the parameters `param`.
bool RecherchePorteesEtLibereOffscreen(OffscreenPtr* offscreen, PageScan& page, const ParamCalcul& param);

/// The core of the staff search, on a page already filtered to its horizontal runs: fills the
/// staves of `page` (its staff table must be empty), its mean staff space and mean line
/// thickness, and leaves no line series behind. No alert, message or global is involved.
/// \return a BilanRecherchePortees.
int16_t RecherchePortees(const VueImage& image, PageScan& page, const ParamCalcul& param);

/// Computes airePorteeDansOffscreenGeneral of every staff of `page` (of pageScan).
void CalculeAiresPortees(PageScan& page);
void DoCalculeAiresPortees();

/// Analysis area of staff `portee` (0 <= portee < nbPortees) of `page` in page coordinates; stores
/// it in the staff's airePorteeAnalyse and sets page.airePorteeAnalyse to the staff's line box in
/// the area's coordinates.
Rect CalculeAireOffscreenPortee(PageScan& page, int16_t portee);
/// The same on pageScan; Collapse and an empty area for a staff it does not have.
Rect DoCalculeAireOffscreenPortee(int16_t portee);

/// Staff space at column x (relative to the left of the staff's airePorteeAnalyse); at least 1.
double CalculeInterlignePortee(const PorteeScan& portee, int16_t x);
/// Row of the first line at column x, relative to the top of the staff's airePorteeAnalyse.
double CalculePremiereLignePortee(const PorteeScan& portee, int16_t x);
/// The same for staff `portee` of pageScan (1 and 0 for a staff it does not have).
double CalculeInterlignePortee(int16_t portee, int16_t x);
double CalculePremiereLignePortee(int16_t portee, int16_t x);
/// Width in pixels of character `car` in the music font at the staff's hauteurFonte (0 while the
/// staff has no font size, for a character the font does not draw, or without the font).
int CalculeLargeurCar(const PorteeScan& portee, int16_t car);

/// Cleanliness score of a bitmap, 0..1000 (1000: no isolated pixel).
int16_t EvalueProprete(OffscreenPtr offscreen);
/// Straightness score of the staves of `page` (of pageScan), 0..1000 (0 without staves).
int16_t EvalueHorizontalitePortees(const PageScan& page);
int16_t EvalueHorizontalitePortees();

// ---- Stages of the search, in the order RecherchePortees runs them ----

/// Scans column x of the filtered page: counts long white runs into compteursBlancs (one counter
/// per page row) and appends the line series of at least `seuilSerie` lines it finds to
/// page.tabSerieLigne.
/// \return the mean thickness of the column's thin black runs, 0 when it has none; -1 when the
///         series table cannot grow.
float AnalyseColonnePortee(const VueImage& image, PageScan& page, int16_t x, int32_t* compteursBlancs,
                           int seuilSerie);
/// Cuts the row profile into staff bands at threshold `seuil` (second weaker pass at seuil / 2),
/// appending a staff record per band. \return false when the staff table cannot grow.
bool RechercheBandesPortees(PageScan& page, const int32_t* profil, int16_t hauteur, int32_t seuil);
/// Gives every series to the nearest staff and grows the staffs' line boxes.
void AffecteSeriesAuxPortees(PageScan& page);
/// Number of lines of every staff, from its series.
void CalculeNbLignesPortees(PageScan& page);
/// Staff space and line-position samples of every staff. \return false when memory runs out.
bool CalculePointsLignesPortees(PageScan& page, int16_t largeurPage);
/// Groups, merges, keeps the main group, fills and smooths the samples of every staff.
void NettoiePointsLignes(PageScan& page);
/// Trims the empty ends of every staff's line box, on the filtered page.
void AjusteBordsPortees(const VueImage& image, PageScan& page);

/// Text of the scan-resolution advice in `langue` (0 German, 3 French, others English).
std::string TexteConseilResolution(int16_t langue, int resolution);
/// The advised resolution for a page scanned at `resolution` with mean staff space `interligne`;
/// 0 when there is no advice (unknown resolution or staff space from 12 to 16 pixels).
int ConseilResolution(int resolution, double interligne);
