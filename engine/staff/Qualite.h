// Page quality: how well a page suits recognition, from 0 to 1000, as the smallest of four
// partial scores taken from the staff search (mean staff space, line thickness, straightness,
// cleanliness), with a ten-word scale and a rating cached per page in the page list.
//
// Public functions: CalculeNotesQualitePage, EvalueQualitePageEtLibereOffscreen,
// GetQualitePageCourante, GetLibQualitePageCourante, RazQualitePagePageCourante, LibelleQualite.
#pragma once
#include <cstdint>

#include "engine/records/PageScan.h"
#include "engine/storage/Offscreen.h"

/// The four partial scores and the general quality (the smallest of them, within 0..1000).
struct NotesQualite {
  int16_t interligne = 0;     // best at a mean staff space of 14 pixels
  int16_t epaisseur = 0;      // best at staff lines 2 pixels thick
  int16_t horizontalite = 0;  // straight, level staves
  int16_t proprete = 0;       // no isolated pixels
  int16_t generale = 0;
};

/// The scores of the staff search that has just run into `page` (into pageScan).
NotesQualite CalculeNotesQualitePage(const PageScan& page);
NotesQualite CalculeNotesQualitePage();

/// Releases the page's result (staves, staff strips, candidate table), runs the staff search on
/// *offscreen (which it releases and sets to null) and returns the scores; a page without staves
/// rates by its scores (usually 0).
NotesQualite EvalueQualitePageEtLibereOffscreen(OffscreenPtr* offscreen);
/// The same into the page record `page` with the parameters `param`; the caller releases `page`.
NotesQualite EvalueQualitePageEtLibereOffscreen(OffscreenPtr* offscreen, PageScan& page, const ParamCalcul& param);

/// The cached rating of the current page, computed and cached when missing and a page bitmap is
/// loaded. The page bitmap and the page's recognised result are left as they were. -1 when there
/// is no current page, no page bitmap, or the page could not be swapped out for the rating.
int16_t GetQualitePageCourante();

/// The quality word of the current page ("..." when it has no rating).
const char* GetLibQualitePageCourante();

/// Forgets the current page's rating (after the page was edited).
void RazQualitePagePageCourante();

/// Quality word of `qualite` in `langue` (0 German, 3 French, others English); "..." for a
/// negative quality.
const char* LibelleQualite(int16_t langue, int16_t qualite);
