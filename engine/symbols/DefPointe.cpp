#include "engine/symbols/DefPointe.h"

// Not recognised yet: no occurrence.
int16_t DetermineProbPresencePointe(GraphElt* /*graphe*/, float /*interligne*/, Point* /*pos*/) { return 0; }
