// Tuplets and fingering over the beam groups of a staff, and the stem geometry of a note that
// the passes placing marks around a note share.
//
// Public functions: TraiteTupletsPortee, TraiteFingerPortee, QueueEnHaut, BoutQueue.
#pragma once
#include <cstdint>

#include "engine/records/NoteScan.h"

/// Marks the tuplets of the current staff. \return false when the user asked for a break.
bool TraiteTupletsPortee();
/// Reads the fingering of the current staff. \return false when the user asked for a break.
bool TraiteFingerPortee();

/// True when the note's stem rises (on the right or on the left of the head).
bool QueueEnHaut(const NoteScan& note);
/// Row of the far end of the note's stem: hauteurQueue above the head with the stem up, below
/// otherwise.
int BoutQueue(const NoteScan& note);
