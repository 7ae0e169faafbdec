// C clef recogniser.
//
// Each recogniser scores one shape graph for its kind: 0 when absent, else a probability on the
// kind's own scale, with `pos` the reference point of the occurrence (row, column) in strip
// coordinates.
#pragma once
#include <cstdint>

#include "engine/records/GraphElt.h"
#include "toolbox/Types.h"

/// C clef: the graph and the pieces around it (bars, bows) merged, sized against the staff space
/// and compared by silhouette with the font's C clefs. The probability is 500 for the weakest
/// silhouette taken (the clef threshold's default) up to 1000 for a perfect one; 0 when the pieces
/// do not make a clef. The graph and the pieces merged with it become inactive in every case. On a
/// clef pos = (the row of the clef's vertical middle, which marks the line of middle C, its left
/// column); otherwise pos is left untouched.
int16_t DetermineProbPresenceCleUt(GraphElt* graphe, float interligne, Point* pos);
