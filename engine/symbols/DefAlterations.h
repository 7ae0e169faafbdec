// Accidental recognisers: sharp, natural and flat, and their small forms for grace notes.
//
// Each recogniser scores one shape graph for its kind: 0 when absent, else a probability on the
// kind's own scale, with `pos` the reference point of the occurrence (row, column) in strip
// coordinates.
#pragma once
#include <cstdint>

#include "engine/records/GraphElt.h"
#include "toolbox/Types.h"

int16_t DetermineProbPresenceDiese(GraphElt* graphe, float interligne, Point* pos);
int16_t DetermineProbPresenceBecarre(GraphElt* graphe, float interligne, Point* pos);
int16_t DetermineProbPresenceBemol(GraphElt* graphe, float interligne, Point* pos);
int16_t DetermineProbPresencePetitDiese(GraphElt* graphe, float interligne, Point* pos);
int16_t DetermineProbPresencePetitBecarre(GraphElt* graphe, float interligne, Point* pos);
int16_t DetermineProbPresencePetitBemol(GraphElt* graphe, float interligne, Point* pos);

/// The working copy of a flat (owned by the caller, freed with LibereGraphe): a copy of `graphe`,
/// and when that is one thin vertical bar, the shapes found up to an interline right of it merged
/// in, each once. Null for a null graph or a failed copy.
GraphElt* ConstruitCopieBemol(GraphElt* graphe, float interligne);
