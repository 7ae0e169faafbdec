#include "engine/symbols/DefSignature.h"

#include <algorithm>
#include <iterator>

#include "engine/symbols/DefToolKit.h"
#include "engine/symbols/ExtraitFormes.h"
#include "engine/symbols/ModelesSilhouettes.h"
#include "engine/symbols/Silhouette.h"

namespace {

// Profiles of the C: left and right contours over 60 rows, every sample weighing the same.
const int16_t kGaucheC[] = {14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 13, 12, 8,  8,  6,  6,  4,  3,
                              3,  2,  2,  2,  2,  2,  0,  0,  0,  0,  0,  0,  0,  0,  0,  2,  2,  2,  2,  2,
                              3,  3,  4,  6,  6,  8,  9,  10, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14};
const int16_t kDroiteC[] = {15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 10, 7,  5,  4,  3,  2,  1,  1,
                              0,  0,  0,  0,  0,  0,  1,  2,  3,  15, 15, 15, 15, 15, 0,  0,  0,  0,  1,  1,
                              2,  2,  3,  4,  5,  6,  8,  11, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15};
const int16_t kPoidsC[] = {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100,
                             100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100,
                             100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100,
                             100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100};

// Profiles of the C with a stroke over 35 rows: the stroke crossing the right side weighs most on
// the right, the stroke's ends above and below the C weigh least on the left.
const int16_t kGaucheCBarre[] = {13, 10, 9, 7, 7, 5, 4, 3, 3, 3, 3, 2, 2, 0, 0, 0, 0, 0,
                                   0,  0,  0, 0, 2, 2, 2, 2, 3, 3, 3, 5, 6, 7, 8, 8, 10};
const int16_t kDroiteCBarre[] = {10, 7,  5,  4,  2, 1, 1, 0, 0, 0, 0, 0, 1, 1, 2, 4, 21, 21,
                                   21, 21, 21, 21, 0, 0, 0, 0, 1, 1, 2, 2, 3, 4, 5, 6, 7};
const int16_t kPoidsGaucheCBarre[] = {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100,
                                        100, 100, 100, 10,  10,  10,  1,   1,   1,   10,  10,  10,
                                        10,  10,  10,  100, 100, 100, 100, 100, 100, 100, 100};
const int16_t kPoidsDroiteCBarre[] = {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100,
                                        100, 100, 100, 100, 100, 400, 500, 600, 600, 600, 600, 500,
                                        400, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100};

static_assert(std::size(kGaucheC) == 60 && std::size(kDroiteC) == 60 && std::size(kPoidsC) == 60);
static_assert(std::size(kGaucheCBarre) == 35 && std::size(kDroiteCBarre) == 35 &&
              std::size(kPoidsGaucheCBarre) == 35 && std::size(kPoidsDroiteCBarre) == 35);

const EntreeModeleSilhouette kModeleC{{60, 14, kGaucheC}, {60, 15, kDroiteC}, kPoidsC, kPoidsC};
const EntreeModeleSilhouette kModeleCBarre{
    {35, 13, kGaucheCBarre}, {35, 21, kDroiteCBarre}, kPoidsGaucheCBarre, kPoidsDroiteCBarre};

/// Silhouette score of `graphe` against `modele` (1000 for a perfect match); 0 when the profiles
/// cannot be made.
int32_t ScoreSilhouette(const GraphElt* graphe, const EntreeModeleSilhouette& modele, float interligne) {
  int16_t* gauche = nullptr;
  int16_t* droite = nullptr;
  HistogrammeGrapheHorizontal(graphe, &gauche, &droite);
  int32_t score = 0;
  if (gauche != nullptr && droite != nullptr) {
    StandardiseSilhouette(gauche, droite, graphe->nbLignes);
    score = CompareSilhouette(gauche, droite, graphe->nbLignes,
                              static_cast<int16_t>(graphe->bound.right - graphe->bound.left), modele.gauche,
                              modele.droite, modele.poidsGauche, modele.poidsDroite, interligne);
  }
  delete[] gauche;
  delete[] droite;
  return score;
}

/// The C signs: whatever lies between the second and the fourth staff line within two staff spaces
/// of the graph's left is merged (and consumed) and must be 0.5 to 2.5 staff spaces wide and
/// hauteurMin to hauteurMax staff spaces high (strict, heights truncated to pixels).
int16_t ProbPresenceSignatureC(GraphElt* graphe, float f, Point* pos, float hauteurMin, float hauteurMax,
                               const EntreeModeleSilhouette& modele) {
  if (graphe == nullptr || graphe->table == nullptr || graphe->portee == nullptr) return 0;
  GraphElt* fusion = FusionneZoneMilieuPortee(graphe, f);
  if (fusion == nullptr) return 0;

  int32_t prob = 0;
  const float minH = static_cast<float>(static_cast<int32_t>(hauteurMin * f));
  const float maxH = static_cast<float>(static_cast<int32_t>(hauteurMax * f));
  if (VerifieTailleGraphe(fusion, 0.5f * f, 2.5f * f, minH, maxH)) {
    const int32_t s = ScoreSilhouette(fusion, modele, f);
    // A very poor match would fall below nothing: it is simply absent.
    prob = std::clamp<int32_t>(500 + (s - 300) * 500 / 700, 0, 1000);
    if (prob != 0) {
      pos->v = static_cast<int16_t>((fusion->bound.top + fusion->bound.bottom) / 2);
      pos->h = static_cast<int16_t>((fusion->bound.left + fusion->bound.right) / 2);
    }
  }
  LibereGraphe(fusion);
  graphe->actif = 0;
  return static_cast<int16_t>(prob);
}

}  // namespace

int16_t DetermineProbPresenceC(GraphElt* graphe, float interligne, Point* pos) {
  return ProbPresenceSignatureC(graphe, interligne, pos, 1.8f, 2.4f, kModeleC);
}

int16_t DetermineProbPresenceCBarre(GraphElt* graphe, float interligne, Point* pos) {
  return ProbPresenceSignatureC(graphe, interligne, pos, 2.2f, 4.0f, kModeleCBarre);
}
