#include "engine/symbols/DefAlterations.h"

// Not recognised yet: no occurrence.
int16_t DetermineProbPresenceDiese(GraphElt* /*graphe*/, float /*interligne*/, Point* /*pos*/) { return 0; }
int16_t DetermineProbPresenceBecarre(GraphElt* /*graphe*/, float /*interligne*/, Point* /*pos*/) { return 0; }
int16_t DetermineProbPresenceBemol(GraphElt* /*graphe*/, float /*interligne*/, Point* /*pos*/) { return 0; }
int16_t DetermineProbPresencePetitDiese(GraphElt* /*graphe*/, float /*interligne*/, Point* /*pos*/) { return 0; }
int16_t DetermineProbPresencePetitBecarre(GraphElt* /*graphe*/, float /*interligne*/, Point* /*pos*/) { return 0; }
int16_t DetermineProbPresencePetitBemol(GraphElt* /*graphe*/, float /*interligne*/, Point* /*pos*/) { return 0; }
