#include "engine/music/TigesNotes.h"

#include "engine/records/LigneVertScan.h"

// Stems are not searched yet: every head stays without a stem.
int16_t CalculePosTigeNote(int16_t /*portee*/, int16_t /*x*/, int16_t /*y*/, int16_t /*car*/, int16_t* hauteurQueue,
                           int16_t* nbDivDuree, int16_t* idAccroche) {
  *hauteurQueue = 0;
  *nbDivDuree = 0;
  *idAccroche = 0;
  return PAS_DE_QUEUE;
}
