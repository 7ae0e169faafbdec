// Ornaments, articulations, turns and dynamics of the notes of a staff, each looked for among the
// staff's candidates in a rectangle placed from the note head and its stem.
//
// Public functions: TraiteGroupetto, TraiteEffetsNotes, TraiteVolume.
#pragma once
#include <cstdint>

/// Reads the turn over each note (neither grace note nor rest) of the current staff into its
/// groupetto. \return false on a user break.
bool TraiteGroupetto();
/// Reads the ornament or articulation at each note (neither grace note nor rest) of the current
/// staff into its effet. \return false on a user break.
bool TraiteEffetsNotes();
/// Reads the dynamic under each note (neither grace note nor rest) of the current staff into its
/// volume, when the configuration allows dynamics; `mode` is unused. \return false on a user break.
bool TraiteVolume(int16_t mode);
