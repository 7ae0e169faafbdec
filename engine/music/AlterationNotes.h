// Accidentals of the notes of a staff: the one just left of each head while the head is added,
// then a second pass that gives the accidentals left over to the nearest head on their right.
//
// Public functions: CalculeAlteration, CalculeAlterationAppogiature, TraiteAlterationsNotes.
#pragma once
#include <cstdint>

#include "toolbox/Types.h"

/// Accidental of the head at (x, y) of staff `portee`: a sharp, flat or natural up to two
/// interlines left of it on the same row, and inside the staff on the head's staff position
/// `posInterligne`. The found probability goes to *prob even when nothing
/// is attached; the accidental's whole graph is spent and its graph goes to *idGraphe.
/// \return the alteration (ALTERATION_DIESE, ALTERATION_BEMOL, ALTERATION_BECARRE) or
///         PAS_D_ALTERATION.
int16_t CalculeAlteration(int16_t portee, int16_t x, int16_t y, int16_t posInterligne, int16_t* prob,
                          int16_t* idGraphe);

/// The same for a grace note: a small accidental up to one interline left of it; inside the staff
/// it must stand on the grace note's own staff position. Only the candidate itself is spent.
int16_t CalculeAlterationAppogiature(int16_t portee, int16_t x, int16_t y, int16_t posInterligne, int16_t* prob,
                                     int16_t* idGraphe);

/// Second pass over the current staff: every accidental still in `zone` goes to the nearest head
/// without accidental on its right, on its row and less than three interlines away.
/// \return false when the user asked for a break.
bool TraiteAlterationsNotes(Rect zone);
