#include "engine/symbols/DefCleFa.h"

// Not recognised yet: no occurrence.
int16_t DetermineProbPresenceCleFa(GraphElt* /*graphe*/, float /*interligne*/, Point* /*pos*/) { return 0; }
