#include "engine/symbols/DefCleSol.h"

// Not recognised yet: no occurrence.
int16_t DetermineProbPresenceCleSol(GraphElt* /*graphe*/, float /*interligne*/, Point* /*pos*/) { return 0; }
