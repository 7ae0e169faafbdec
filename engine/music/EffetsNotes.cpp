#include "engine/music/EffetsNotes.h"

// Ornaments, articulations and dynamics are not read yet.
bool TraiteGroupetto() { return true; }

bool TraiteEffetsNotes() { return true; }

bool TraiteVolume(int16_t /*mode*/) { return true; }
