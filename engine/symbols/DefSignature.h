// Time-signature signs C and C with a stroke.
//
// Each recogniser scores one shape graph for its kind: 0 when absent, else a probability on the
// kind's own scale, with `pos` the reference point of the occurrence (row, column) in strip
// coordinates.
#pragma once
#include <cstdint>

#include "engine/records/GraphElt.h"
#include "toolbox/Types.h"

int16_t DetermineProbPresenceC(GraphElt* graphe, float interligne, Point* pos);
int16_t DetermineProbPresenceCBarre(GraphElt* graphe, float interligne, Point* pos);
