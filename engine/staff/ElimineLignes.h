// Bitmap filters that separate lines from symbols: staff-line removal on a staff strip, the
// horizontal-run filter of the staff search and the block filter of the stem search.
//
// Public functions: DoElimineLignesPortees (over the core ElimineLignesPortee),
// DoElimineLignesVerticalesOffscreen, DoElimineLignesHorizontalesEtVerticalesOffscreen,
// CalculeEpaisseurVerticale, CalculeEpaisseurVerticaleBornee, EffaceMorceauLigne.
//
// Line removal walks every column of the strip along the staff's line grid (first line and staff
// space interpolated from the staff's samples) and erases each thin, continuous piece of ink near a
// grid row; whatever is thicker than a line by two pixels, or stops within half a staff space on
// both sides, is a symbol crossing the line and stays.
#pragma once
#include <cstdint>

#include "engine/records/PorteeScan.h"
#include "engine/storage/Offscreen.h"

/// Removes the lines of staff `portee` of pageScan (and ledger lines on its line grid) from `bande`
/// in place, keeping every place where a symbol crosses a line; the tolerance is the project's
/// LigneIncertitudePosition. `option` is reserved (0).
/// \return true unless the user asked for a break (false too for a missing strip or staff).
bool DoElimineLignesPortees(int16_t portee, OffscreenPtr bande, int16_t option = 0);

/// The core of line removal on the strip `bande` of staff `portee` (whose analysis area the strip
/// is): `incertitude` is the search window in staff spaces, `epaisseurLigne` the page's mean line
/// thickness in pixels. `interrompt`, when given, is asked every 64 columns and once before the
/// final clean-up; a true answer stops the removal half done. Every pixel that is not ink becomes
/// paper except the `tolerance` rows at the top and bottom edges.
/// \return false when interrupted.
bool ElimineLignesPortee(const VueImage& bande, const PorteeScan& portee, double incertitude, double epaisseurLigne,
                         bool (*interrompt)() = nullptr);

/// Horizontal-run filter in place: a pixel stays black only where a horizontal black run of at
/// least `n` pixels begins at it. \return false when neither a copy of the bitmap nor a temporary
/// file could be made or a temporary-file write fell short (the bitmap is then unchanged), when
/// reading the temporary file back fell short (the rows read so far are filtered, the others
/// not: the bitmap is no longer a page), or when the user asked for a break.
bool DoElimineLignesVerticalesOffscreen(OffscreenPtr offscreen, int16_t n);

/// Block filter: a new bitmap (released by the caller) holding the black pixels of `offscreen`
/// that begin both a horizontal run of `h` and a vertical run of `v` black pixels; null when the
/// bitmap cannot be made. The source is unchanged.
OffscreenPtr DoElimineLignesHorizontalesEtVerticalesOffscreen(OffscreenPtr offscreen, int16_t h, int16_t v);

/// Length of the vertical run of non-white pixels through (x, y) of the environment's bitmap;
/// rows outside the bitmap count as white. *haut receives the run's top row.
int16_t CalculeEpaisseurVerticale(const uint8_t* pixels, int16_t x, int16_t y, int16_t* haut);
/// The same on `image`.
int16_t CalculeEpaisseurVerticale(const VueImage& image, int16_t x, int16_t y, int16_t* haut);
/// CalculeEpaisseurVerticale counting no further than `borne` pixels: the run's thickness when it
/// is below `borne` (its top row then in *haut), otherwise `borne`.
int16_t CalculeEpaisseurVerticaleBornee(const VueImage& image, int x, int y, int borne, int16_t* haut);

/// Erases the line piece at (x, y) of the environment's strip (painting it red) when the ink
/// continues as a line and is thin enough. \return true when erased (or nothing to erase).
bool EffaceMorceauLigne(uint8_t* pixels, int16_t x, int16_t y, double interligne);
/// The same on `image`, for lines `epaisseurLigne` pixels thick on average.
bool EffaceMorceauLigne(const VueImage& image, int16_t x, int16_t y, double interligne, double epaisseurLigne);
