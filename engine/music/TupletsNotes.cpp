#include "engine/music/TupletsNotes.h"

// Tuplets and fingering are not read yet.
bool TraiteTupletsPortee() { return true; }

bool TraiteFingerPortee() { return true; }
