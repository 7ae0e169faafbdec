#include "engine/symbols/DefSignature.h"

// Not recognised yet: no occurrence.
int16_t DetermineProbPresenceC(GraphElt* /*graphe*/, float /*interligne*/, Point* /*pos*/) { return 0; }
int16_t DetermineProbPresenceCBarre(GraphElt* /*graphe*/, float /*interligne*/, Point* /*pos*/) { return 0; }
