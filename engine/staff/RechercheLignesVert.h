// Vertical lines of a staff strip.
#pragma once
#include <cstdint>

/// Releases the vertical-line table of staff `portee` and sets its count to 0.
void LibereTabLigneVertPortee(int16_t portee);
