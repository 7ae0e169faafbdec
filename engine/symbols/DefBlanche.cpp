#include "engine/symbols/DefBlanche.h"

int32_t nbTestsRonde = 0;

// Not recognised yet: no interior, no occurrence.
int16_t RechercheCorpsVides(GraphElt* /*graphe*/, float /*interligne*/, bool /*ronde*/, CorpsVide* /*corps*/) {
  return 0;
}
int16_t DetermineProbPresenceCorpsBlanche(GraphElt* /*graphe*/, float /*interligne*/, Point* /*pos*/) { return 0; }
int16_t DetermineProbPresenceCorpsRonde(GraphElt* /*graphe*/, float /*interligne*/, Point* /*pos*/) { return 0; }
