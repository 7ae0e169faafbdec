// Slurs and ties of a staff.
#pragma once
#include <cstdint>

/// Releases the slur table of staff `portee` and sets its count to 0.
void LibereTabLiaisonPortee(int16_t portee);
