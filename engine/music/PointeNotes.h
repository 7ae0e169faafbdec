// Augmentation dots of the notes of a staff.
//
// Public functions: TraitePointeNotes.
#pragma once

/// Counts the dots of every note of the current staff. \return false when it could not be done.
bool TraitePointeNotes();
