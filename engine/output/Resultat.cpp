#include "engine/output/Resultat.h"

// Page results are not dumped yet: a page made current again shows no earlier result.
void SauveFichierTemporaireResultat(int16_t /*indexPage*/) {}

void ChargeFichierTemporaireResultat(int16_t /*indexPage*/) {}
