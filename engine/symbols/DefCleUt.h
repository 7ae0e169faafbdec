// C clef recogniser.
//
// Each recogniser scores one shape graph for its kind: 0 when absent, else a probability on the
// kind's own scale, with `pos` the reference point of the occurrence (row, column) in strip
// coordinates.
#pragma once
#include <cstdint>

#include "engine/records/GraphElt.h"
#include "toolbox/Types.h"

/// pos = (the row of the clef's vertical middle, which marks the line of middle C, and its left
/// column).
int16_t DetermineProbPresenceCleUt(GraphElt* graphe, float interligne, Point* pos);
