// Augmentation dots of the notes of a staff.
//
// Public functions: TraitePointeNotes, ZonePointeNote.
#pragma once
#include <cstdint>

#include "engine/records/NoteScan.h"
#include "toolbox/Types.h"

/// Where the dots of `note` are looked for: right of the head, or for a quarter rest right of it at
/// the height of the middle of the staff (`premiereLigne`: row of the first line at the note's x),
/// with the local interline `il` and the width `largeur` of the note's character.
Rect ZonePointeNote(const NoteScan& note, double il, int largeur, double premiereLigne);

/// Counts the dots (0, 1 or 2) of every valid note and rest of the current staff; grace notes and
/// rejected notes take none. \return false when the user asked for a break.
bool TraitePointeNotes();
