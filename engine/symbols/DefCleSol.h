// G clef recogniser (plain, octava and octava bassa).
//
// Each recogniser scores one shape graph for its kind: 0 when absent, else a probability on the
// kind's own scale, with `pos` the reference point of the occurrence (row, column) in strip
// coordinates.
#pragma once
#include <cstdint>

#include "engine/records/GraphElt.h"
#include "toolbox/Types.h"

/// pos = (one interline above the clef's lowest row, its left column).
int16_t DetermineProbPresenceCleSol(GraphElt* graphe, float interligne, Point* pos);
