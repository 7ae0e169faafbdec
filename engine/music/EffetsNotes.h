// Ornaments, articulations and dynamics of the notes of a staff.
//
// Public functions: TraiteGroupetto, TraiteEffetsNotes, TraiteVolume.
#pragma once
#include <cstdint>

/// Reads the turns above the notes of the current staff. \return false on a user break.
bool TraiteGroupetto();
/// Reads the ornaments and articulations of the current staff. \return false on a user break.
bool TraiteEffetsNotes();
/// Reads the dynamics of the current staff. \return false on a user break.
bool TraiteVolume(int16_t mode);
