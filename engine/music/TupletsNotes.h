// Tuplets and fingering over the beam groups of a staff, and the stem geometry of a note that
// the passes placing marks around a note share.
//
// Public functions: TraiteTupletsPortee, TraiteFingerPortee, QueueEnHaut, BoutQueue, BoutBrasCrochet.
#pragma once
#include <cstdint>

#include "engine/records/NoteScan.h"
#include "engine/storage/Offscreen.h"

/// Marks the tuplets of the current staff: a digit over a beam group gives it to the group; a
/// digit in the gap of a bracket over notes that share no beam gives it to the notes and rests
/// under the bracket. \return false when the user asked for a break.
bool TraiteTupletsPortee();
/// Reads the fingering of the current staff. \return false when the user asked for a break.
bool TraiteFingerPortee();

/// True when the note's stem rises (on the right or on the left of the head).
bool QueueEnHaut(const NoteScan& note);
/// Row of the far end of the note's stem: hauteurQueue above the head with the stem up, below
/// otherwise.
int BoutQueue(const NoteScan& note);

/// Column where the arm of a tuplet bracket ends, followed in strip `bande` from the digit whose
/// centre is `centre` toward `sens` (+1 right, -1 left), `il` the staff space: a thin stroke level
/// with the digit starting close to it, at least one and a half spaces long, ending in a hook that
/// points toward `vers` (+1 down, over the notes; -1 up, under them). -1 when there is no such arm.
int BoutBrasCrochet(const VueImage& bande, Point centre, int sens, int vers, double il);
