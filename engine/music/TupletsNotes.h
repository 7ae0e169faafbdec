// Tuplets and fingering over the beam groups of a staff.
//
// Public functions: TraiteTupletsPortee, TraiteFingerPortee.
#pragma once

/// Marks the tuplets of the current staff. \return false when the user asked for a break.
bool TraiteTupletsPortee();
/// Reads the fingering of the current staff. \return false when the user asked for a break.
bool TraiteFingerPortee();
