// Flags on an upward stem: one analysis counts the flags beside the graph's stem.
#pragma once
#include <cstdint>

#include "engine/records/GraphElt.h"
#include "toolbox/Types.h"

/// The probability of `nbCroches` flags (1 to 4) on the graph's stem; 0 when another number of
/// flags (or none) is found.
int16_t DetermineProbPresenceCrocheMont(GraphElt* graphe, float interligne, Point* pos, int16_t nbCroches);
