#include "engine/music/PointeNotes.h"

// Dots are not read yet.
bool TraitePointeNotes() { return true; }
