#include "engine/symbols/DefCleUt.h"

// Not recognised yet: no occurrence.
int16_t DetermineProbPresenceCleUt(GraphElt* /*graphe*/, float /*interligne*/, Point* /*pos*/) { return 0; }
