// Stems of the notes of a staff: the vertical line a note head hangs on.
//
// Public functions: CalculePosTigeNote.
#pragma once
#include <cstdint>

/// Stem of the head at (x, y) of staff `portee` with character `car`: the position of the stem
/// (a PositionQueue value, PAS_DE_QUEUE when none), its length from the head centre, its number of
/// beams or flags and its beam group.
int16_t CalculePosTigeNote(int16_t portee, int16_t x, int16_t y, int16_t car, int16_t* hauteurQueue,
                           int16_t* nbDivDuree, int16_t* idAccroche);
