// Rest recognisers: whole and half rests, the quarter rest and the rests with flags.
//
// Each recogniser scores one shape graph for its kind: 0 when absent, else a probability on the
// kind's own scale, with `pos` the reference point of the occurrence (row, column) in strip
// coordinates.
#pragma once
#include <cstdint>

#include "engine/records/GraphElt.h"
#include "toolbox/Types.h"

int16_t DetermineProbPresencePause(GraphElt* graphe, float interligne, Point* pos);
int16_t DetermineProbPresenceDemiPause(GraphElt* graphe, float interligne, Point* pos);
int16_t DetermineProbPresenceSoupir(GraphElt* graphe, float interligne, Point* pos);
int16_t DetermineProbPresenceDemiSoupir(GraphElt* graphe, float interligne, Point* pos);
int16_t DetermineProbPresenceQuartSoupir(GraphElt* graphe, float interligne, Point* pos);
int16_t DetermineProbPresenceHuitiemeSoupir(GraphElt* graphe, float interligne, Point* pos);
int16_t DetermineProbPresenceSeiziemeSoupir(GraphElt* graphe, float interligne, Point* pos);
