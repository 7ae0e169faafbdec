// Silhouette profiles of a graph (left and right contours row by row) and their comparison with
// the models of the rests, digits, C signs and C clefs.
//
// Public functions: HistogrammeGrapheHorizontal, StandardiseSilhouette, CompareSilhouette.
#pragma once
#include <cstdint>

#include "engine/records/GraphElt.h"

/// A silhouette model: L samples with their largest value (not used by the comparison).
struct ModeleSilhouette {
  int16_t nbEchantillons = 0;
  int16_t valeurMax = 0;
  const int16_t* echantillons = nullptr;
};

/// Two new arrays of nbLignes values (caller frees them with delete[]): the leftmost and rightmost
/// column of each row, -1 for a row without runs. On allocation failure what was got comes back
/// unfilled (possibly null).
void HistogrammeGrapheHorizontal(const GraphElt* graphe, int16_t** gauche, int16_t** droite);
/// Turns the contours into distances from the shape's extreme edges.
void StandardiseSilhouette(int16_t* gauche, int16_t* droite, int16_t n);
/// Sum of the scores of both profiles against their models (500 each for a perfect match).
int32_t CompareSilhouette(const int16_t* gauche, const int16_t* droite, int16_t n, int16_t largeur,
                          const ModeleSilhouette& modeleGauche, const ModeleSilhouette& modeleDroite,
                          const int16_t* poidsGauche, const int16_t* poidsDroite, float interligne);
