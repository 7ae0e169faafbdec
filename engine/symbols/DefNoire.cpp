#include "engine/symbols/DefNoire.h"

// Not recognised yet: no occurrence.
int16_t DetermineProbPresenceCorpsNoire(GraphElt* /*graphe*/, float /*interligne*/, Point* /*pos*/) { return 0; }
int16_t DetermineProbPresenceCorpsAppogiature(GraphElt* /*graphe*/, float /*interligne*/, Point* /*pos*/) { return 0; }
