// Repeat barlines and the measure-repeat sign.
//
// Each recogniser scores one shape graph for its kind: 0 when absent, else a probability on the
// kind's own scale, with `pos` the reference point of the occurrence (row, column) in strip
// coordinates.
#pragma once
#include <cstdint>

#include "engine/records/GraphElt.h"
#include "toolbox/Types.h"

int16_t DetermineProbPresenceFinRepet(GraphElt* graphe, float interligne, Point* pos);
int16_t DetermineProbPresenceDebutRepet(GraphElt* graphe, float interligne, Point* pos);
int16_t DetermineProbPresenceRepeteDerniereMesure(GraphElt* graphe, float interligne, Point* pos);

/// True for the kinds that break a measure: the thick barline and the repeat and end signs.
bool IsCarRupture(int16_t car);
/// True for the measure-repeat sign.
bool IsCarRepetition(int16_t car);
