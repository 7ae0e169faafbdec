// Flags on an upward stem: one analysis counts the flags beside the graph's stem.
#pragma once
#include <cstdint>

#include "engine/records/GraphElt.h"
#include "toolbox/Types.h"

/// The probability of `nbCroches` flags (1 to 4) on the graph's stem; 0 when another number of
/// flags (or none) is found.
/// The probability is the mean score of the flags counted beside the stem (the graph merged with
/// every graph in its box), read down from the top and up from the bottom of columns a quarter to
/// three quarters of a staff space either side of the stem: 333 for a black stretch that is either
/// at most a staff space high or a quarter space away from the previous one, 666 for both, 133 more
/// when flag and gap together are a staff space, 200 more for each regular gap; above 1000 for
/// closely regular flags. The walk up from the head's end passes the bare stem (a long white
/// stretch beside it) to reach flags at the far end of a long stem.
/// `pos` is cleared first; it receives the middle column of the merged graph and the row of the
/// flags found (the first row of the merged graph when none), or stays cleared without a stem.
/// The graph is made inactive once read.
int16_t DetermineProbPresenceCrocheMont(GraphElt* graphe, float interligne, Point* pos, int16_t nbCroches);
