// Vertical lines of a staff strip: every vertical stroke left once the staff lines are removed
// (stems, bar lines, the vertical parts of other signs) is traced once and recorded in the
// staff's vertical-line table, in order of discovery.
//
// Public functions: DoRechercheLignesVerticales (over the core RechercheLignesVerticales),
// SetTypeLigneVert, SetTypeLigneVertZoneX, LibereTabLigneVertPortee.
//
// The scan walks a working copy of the strip row by row from the top. From each black pixel a
// trace follows the ink up and down, bridging short gaps and stepping one column aside where the
// stroke leans, and stops at a row wider than a line may be (a note head, a beam seen end-on).
// A line long enough is recorded, or merged into an earlier line whose tolerance zone it meets
// (a broken bar line, a double bar line), and painted white in the copy so that the scan does not
// meet it again.
#pragma once
#include <cstdint>

#include "engine/records/Parametres.h"
#include "engine/records/PorteeScan.h"
#include "engine/storage/Offscreen.h"

/// Releases the vertical-line table of staff `portee` and sets its count to 0.
void LibereTabLigneVertPortee(int16_t portee);

/// Traces the vertical lines of the current staff (pageScan.indexPortee) on a copy of
/// pageScan.offscreenPortee into the staff's table; the strip itself is unchanged.
/// \return false only when the working copy of the strip cannot be made (no strip, no staff, or
///         no memory).
bool DoRechercheLignesVerticales();

/// The core of the trace: scans `copie`, a working copy of the strip of staff `portee`, and
/// appends its vertical lines to the staff's table (lengths and tolerances from `param`, scaled by
/// the staff's interligne). Every recorded line is painted white in `copie`. Pixels outside the
/// view count as white.
/// \return false when the table cannot grow (the lines found so far stay recorded).
bool RechercheLignesVerticales(const VueImage& copie, PorteeScan& portee, const ParamCalcul& param);

/// Records the line (x, haut, longueur, epaisseur) in the table of `portee`: merged into the first
/// line whose tolerance zone meets its own (the union of both spans; the older width stays), or
/// appended with type 0. `derive` is the number of columns the trace stepped across between its
/// ends; a merged line keeps the larger drift of the two. \return false when the table cannot grow.
bool EnregistreLigneVerticale(PorteeScan& portee, int16_t x, int16_t haut, int16_t longueur, int16_t epaisseur,
                              float toleranceX, float toleranceY, int16_t derive = 0);

/// Sets the type of line `index` of staff `portee`; an index (or a staff) outside the tables
/// changes nothing and raises the alert "SetTypeLigneVert".
void SetTypeLigneVert(int16_t portee, int16_t index, int16_t type);

/// Sets the type of every line of staff `portee` whose column lies in xMin .. xMax inclusive.
void SetTypeLigneVertZoneX(int16_t portee, int16_t xMin, int16_t xMax, int16_t type);
