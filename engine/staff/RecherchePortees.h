// Staff search: finds every staff of a page, its band, ends, number of lines, staff space
// ("interline") and the course of its first line column by column; measures the page (mean staff
// space, mean line thickness, cleanliness and straightness scores) and cuts out each staff's
// analysis area.
//
// Public functions:
//   search:      DoRecherchePorteesEtLibereOffscreen
//   areas:       DoCalculeAiresPortees, DoCalculeAireOffscreenPortee
//   geometry:    CalculeInterlignePortee, CalculePremiereLignePortee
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
#include "toolbox/Memory.h"
#include "toolbox/Types.h"

/// Runs the staff search on the page bitmap *offscreen: filters it in place and releases it (sets
/// *offscreen to null) in every case. Fills pageScan's staves and page measures.
/// \return true when at least one staff was found, the user did not break, and the mean staff
///         space is at least 1 pixel.
bool DoRecherchePorteesEtLibereOffscreen(OffscreenPtr* offscreen);

/// Computes airePorteeDansOffscreenGeneral of every staff.
void DoCalculeAiresPortees();

/// Analysis area of staff `portee` in page coordinates; stores it in the staff's
/// airePorteeAnalyse and sets pageScan.airePorteeAnalyse to the staff's line box in the area's
/// coordinates.
Rect DoCalculeAireOffscreenPortee(int16_t portee);

/// Staff space at column x (relative to the left of the staff's airePorteeAnalyse); at least 1.
double CalculeInterlignePortee(int16_t portee, int16_t x);
/// Row of the first line at column x, relative to the top of the staff's airePorteeAnalyse.
double CalculePremiereLignePortee(int16_t portee, int16_t x);

/// Cleanliness score of a bitmap, 0..1000 (1000: no isolated pixel).
int16_t EvalueProprete(OffscreenPtr offscreen);
/// Straightness score of the page's staves, 0..1000 (0 without staves).
int16_t EvalueHorizontalitePortees();

// ---- Stages of the search, in the order the search runs them ----

/// Scans column x of the filtered page: counts long white runs into compteursBlancs (one counter
/// per page row) and appends the line series it finds to pageScan.tabSerieLigne.
/// \return the mean thickness of the column's thin black runs, 0 when it has none; -1 when the
///         series table cannot grow.
float AnalyseColonnePortee(const uint8_t* pixels, int16_t x, int32_t* compteursBlancs);
/// Cuts the row profile into staff bands at threshold `seuil` (second weaker pass at seuil / 2),
/// appending a staff record per band. \return false when the staff table cannot grow.
bool RechercheBandesPortees(const int32_t* profil, int16_t hauteur, int32_t seuil);
/// Gives every series to the nearest staff and grows the staffs' line boxes.
void AffecteSeriesAuxPortees();
/// Number of lines of every staff, from its series.
void CalculeNbLignesPortees();
/// Staff space and line-position samples of every staff. \return false when memory runs out.
bool CalculePointsLignesPortees(int16_t largeurPage);
/// Groups, merges, keeps the main group, fills and smooths the samples of every staff.
void NettoiePointsLignes();
/// Trims the empty ends of every staff's line box, on the filtered page.
void AjusteBordsPortees(const uint8_t* pixels);

/// Text of the scan-resolution advice in `langue` (0 German, 3 French, others English).
std::string TexteConseilResolution(int16_t langue, int resolution);
/// The advised resolution for a page scanned at `resolution` with mean staff space `interligne`;
/// 0 when there is no advice (unknown resolution or staff space from 12 to 16 pixels).
int ConseilResolution(int resolution, double interligne);
