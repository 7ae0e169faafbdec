// Measure tables of the staves.
#pragma once
#include <cstdint>

/// Releases the measure table of staff `portee` and sets its count to 0.
void LibereTabMesurePortee(int16_t portee);

/// Builds the measure table of the current staff from its bar lines.
/// \return false when the user asked for a break.
bool TransformeLignesVerticalesEnBarreMesures();

/// Checks the systems of the page and places the notes of every staff into its measures.
/// \return false when the system check fails.
bool DistribueNotesSurMesures();
