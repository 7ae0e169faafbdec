#include "engine/symbols/DefRepet.h"

// Not recognised yet: no occurrence.
int16_t DetermineProbPresenceFinRepet(GraphElt* /*graphe*/, float /*interligne*/, Point* /*pos*/) { return 0; }
int16_t DetermineProbPresenceDebutRepet(GraphElt* /*graphe*/, float /*interligne*/, Point* /*pos*/) { return 0; }
int16_t DetermineProbPresenceRepeteDerniereMesure(GraphElt* /*graphe*/, float /*interligne*/, Point* /*pos*/) { return 0; }

bool IsCarRupture(int16_t /*car*/) { return false; }
bool IsCarRepetition(int16_t /*car*/) { return false; }
