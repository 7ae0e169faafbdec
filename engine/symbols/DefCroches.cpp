#include "engine/symbols/DefCroches.h"

// Not recognised yet: no occurrence.
int16_t DetermineProbPresenceCrocheMont(GraphElt* /*graphe*/, float /*interligne*/, Point* /*pos*/,
                                        int16_t /*nbCroches*/) {
  return 0;
}
