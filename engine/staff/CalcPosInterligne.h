// Staff positions: a point of a staff strip as a count of half staff spaces from the top line,
// positive downwards (0 top line, 8 bottom line of a five-line staff). Outside the staff the
// ledger lines printed on the unaltered strip (pageScan.offscreenLignes) are walked and counted.
//
// Public functions: CalculePosInterligne, ComptePointsLigneSupplementaire, each as a checked entry
// on pageScan and a core on a staff record and the strip's view.
#pragma once
#include <cstdint>

#include "engine/records/PorteeScan.h"
#include "engine/storage/Offscreen.h"

/// Staff position of (x, y) in the strip of staff `portee`; with `rechercheLignesSupplementaires`
/// a point above or below the staff is measured against printed ledger lines.
/// \return true with *position, or false with a fallback position (2 for a staff space below 2
///         pixels; the top or bottom line's position for a point too far from any printed line).
bool CalculePosInterligne(int16_t portee, int16_t x, int16_t y, int16_t* position,
                          bool rechercheLignesSupplementaires);

/// Number of thin-line columns on row y around column x of `bande` (to the right from x, to the
/// left from x - 1), for a staff space `interligne`.
int16_t ComptePointsLigneSupplementaire(int16_t portee, OffscreenPtr bande, int16_t x, int16_t y,
                                        double interligne);

/// The core of CalculePosInterligne on staff `portee`, with its unaltered strip `bandeLignes` (an
/// empty view when there is none: no ledger line is then found).
bool CalculePosInterligne(const PorteeScan& portee, const VueImage& bandeLignes, int16_t x, int16_t y,
                          int16_t* position, bool rechercheLignesSupplementaires);
/// The core of ComptePointsLigneSupplementaire on `bande`; 0 on an empty view.
int16_t ComptePointsLigneSupplementaire(const VueImage& bande, int16_t x, int16_t y, double interligne);
