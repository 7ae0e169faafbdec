// Vertical lines of a staff strip.
#pragma once
#include <cstdint>

/// Releases the vertical-line table of staff `portee` and sets its count to 0.
void LibereTabLigneVertPortee(int16_t portee);

/// Traces the vertical lines of the current staff into its table.
/// \return false only when the working copy of the strip cannot be made.
bool DoRechercheLignesVerticales();
