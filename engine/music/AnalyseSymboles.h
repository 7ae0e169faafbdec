// Music of a staff: the passes that turn the staff's candidate characters into notes and marks.
//
// Public functions: TraiteSymbolesPortee.
#pragma once

/// Runs the passes over the current staff in order: notes, tuplets, fingering, dots, turns,
/// effects, dynamics. \return false at the first pass that fails.
bool TraiteSymbolesPortee();
