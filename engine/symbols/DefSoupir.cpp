#include "engine/symbols/DefSoupir.h"

// Not recognised yet: no occurrence.
int16_t DetermineProbPresencePause(GraphElt* /*graphe*/, float /*interligne*/, Point* /*pos*/) { return 0; }
int16_t DetermineProbPresenceDemiPause(GraphElt* /*graphe*/, float /*interligne*/, Point* /*pos*/) { return 0; }
int16_t DetermineProbPresenceSoupir(GraphElt* /*graphe*/, float /*interligne*/, Point* /*pos*/) { return 0; }
int16_t DetermineProbPresenceDemiSoupir(GraphElt* /*graphe*/, float /*interligne*/, Point* /*pos*/) { return 0; }
int16_t DetermineProbPresenceQuartSoupir(GraphElt* /*graphe*/, float /*interligne*/, Point* /*pos*/) { return 0; }
int16_t DetermineProbPresenceHuitiemeSoupir(GraphElt* /*graphe*/, float /*interligne*/, Point* /*pos*/) { return 0; }
int16_t DetermineProbPresenceSeiziemeSoupir(GraphElt* /*graphe*/, float /*interligne*/, Point* /*pos*/) { return 0; }
