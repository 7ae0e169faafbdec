// Bitmap filters that separate lines from symbols: staff-line removal on a staff strip, the
// horizontal-run filter of the staff search and the block filter of the stem search.
//
// Public functions: DoElimineLignesPortees, DoElimineLignesVerticalesOffscreen,
// DoElimineLignesHorizontalesEtVerticalesOffscreen, CalculeEpaisseurVerticale, EffaceMorceauLigne.
#pragma once
#include <cstdint>

#include "engine/storage/Offscreen.h"

/// Removes the lines of staff `portee` (and ledger lines on its line grid) from `bande` in place,
/// keeping every place where a symbol crosses a line. `option` is reserved (0).
/// \return true unless the user asked for a break.
bool DoElimineLignesPortees(int16_t portee, OffscreenPtr bande, int16_t option = 0);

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

/// Erases the line piece at (x, y) of the environment's strip (painting it red) when the ink
/// continues as a line and is thin enough. \return true when erased (or nothing to erase).
bool EffaceMorceauLigne(uint8_t* pixels, int16_t x, int16_t y, double interligne);
