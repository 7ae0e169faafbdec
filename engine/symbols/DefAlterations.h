// Accidental recognisers: sharp, natural and flat, their small forms for grace notes, double sharp
// and double flat.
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
/// Double sharp: a square x about a staff space wide whose rows and columns both read two knobs,
/// the crossing, two knobs; or, when the line removal cut it at its crossing, the graph is its left
/// half (a >, one run down each row) and a < faces it just right at the same height. The
/// probability is 700 for a square whole x, 650 for a square cut one, down by up to 150 as width
/// and height part; 0 for any other shape. The graph becomes inactive once it has the size of a
/// double sharp, or of a left half with its right half beside it. On a double sharp pos = centre
/// of the x's rectangle (both halves); otherwise pos is left untouched.
int16_t DetermineProbPresenceDoubleDiese(GraphElt* graphe, float interligne, Point* pos);
/// Double flat: two flats side by side in one shape, two upright stems from the top (the left one
/// on the border) with a belly at the bottom right of each. The probability is 500 plus the share
/// in percent of the lowest rows each belly fills, plus 100 for stems of equal length (680 to
/// 800); 0 for any other shape. The graph becomes inactive once it has the size of a double flat.
/// On a double flat pos = (half a staff space above its bottom, its centre column), as for a flat;
/// otherwise pos is left untouched.
int16_t DetermineProbPresenceDoubleBemol(GraphElt* graphe, float interligne, Point* pos);

/// The working copy of a flat (owned by the caller, freed with LibereGraphe): a copy of `graphe`,
/// and when that is one thin vertical bar, the shapes found up to an interline right of it merged
/// in, each once. Null for a null graph or a failed copy.
GraphElt* ConstruitCopieBemol(GraphElt* graphe, float interligne);
