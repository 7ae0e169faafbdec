// Music of a staff: the passes that turn the staff's candidate characters into notes and marks.
//
// Public functions: ConstruitTableauCaracteresPortee, TraiteSymbolesPortee.
#pragma once

/// Builds the candidate table of the current staff for staff space `interligne`, then cleans it:
/// black heads on flags, symbols on break signs and on measure repeats lose their candidates.
/// \return false when the user broke off (the table is then not cleaned).
bool ConstruitTableauCaracteresPortee(float interligne);

/// Runs the passes over the current staff in order: notes, tuplets, fingering, dots, turns,
/// effects, dynamics. \return false at the first pass that fails.
bool TraiteSymbolesPortee();
