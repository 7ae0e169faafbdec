#include "engine/symbols/DefSoupir.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/symbols/DefToolKit.h"
#include "engine/symbols/ExtraitFormes.h"
#include "engine/symbols/Silhouette.h"

namespace {

/// Tag of the working graphs merged by the rest recognisers: 'D', 'e', 'f', 'S'.
constexpr uint32_t kTagSoupir = (uint32_t{'D'} << 24) | (uint32_t{'e'} << 16) | (uint32_t{'f'} << 8) | uint32_t{'S'};

Point CentreGraphe(const GraphElt* graphe) {
  return Point{static_cast<int16_t>((graphe->bound.top + graphe->bound.bottom) / 2),
               static_cast<int16_t>((graphe->bound.left + graphe->bound.right) / 2)};
}

/// Whole rest (k = 1, hanging from the second line) and half rest (k = 2, on the third line).
int16_t ScorePause(GraphElt* graphe, float f, Point* pos, int k) {
  if (graphe == nullptr || graphe->actif == 0) return 0;
  const Rect& b = graphe->bound;
  const auto yRef = static_cast<int>(CalculePremiereLigneGraphe(graphe, b.left) + k * f);
  const int hauteur = graphe->nbLignes;
  const int largeur = b.right - b.left;
  if (static_cast<float>(std::abs(yRef - (b.top + b.bottom) / 2)) >= 0.5f * f) return 0;
  if (GetNbLigneHorizGraphe(graphe) >= 3) return 0;
  if (!(static_cast<float>(hauteur) > 0.4f * f && static_cast<float>(hauteur) <= 0.75f * f)) return 0;
  if (!(1.5f * static_cast<float>(hauteur) < static_cast<float>(largeur) &&
        static_cast<float>(largeur) < 3.5f * static_cast<float>(hauteur))) {
    return 0;
  }
  if (static_cast<float>(largeur) <= f) return 0;
  if (ProportionPixelAllumes(graphe) < 80) return 0;
  *pos = Point{b.bottom, b.left};
  graphe->actif = 0;
  return 500;
}

// Quarter-rest silhouette: 47 samples per side, largest value 10, every sample weighted 100.
constexpr int16_t kSoupirGauche[47] = {5, 5, 6, 7, 6, 7, 8, 8, 7, 8, 7, 8, 8, 6, 7, 6, 5, 3, 2, 1, 3, 2, 4, 4,
                                       6, 6, 6, 7, 9, 8, 10, 4, 2, 2, 1, 0, 0, 1, 1, 2, 2, 3, 3, 3, 4, 6, 7};
constexpr int16_t kSoupirDroite[47] = {9, 9, 8, 7, 6, 5, 4, 4, 3, 2, 1, 0, 0, 0, 1, 2, 3, 3, 4, 5, 5, 6, 6, 6,
                                       6, 6, 6, 5, 5, 4, 4, 3, 2, 2, 1, 0, 0, 9, 9, 10, 10, 9, 9, 9, 8, 8, 7};
constexpr int16_t kPoidsSoupir[47] = {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100,
                                      100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100,
                                      100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100,
                                      100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100};
constexpr ModeleSilhouette kModeleSoupirGauche{47, 10, kSoupirGauche};
constexpr ModeleSilhouette kModeleSoupirDroite{47, 10, kSoupirDroite};

/// Parameters of one rest with flags.
struct ParamSoupirCroches {
  float hauteurMin;  // in interlines, exclusive
  float hauteurMax;  // in interlines, exclusive
  float aspect;      // expected height / width
  int nbCroches;     // knobs and horizontal strokes
};

/// Knob terms of a rest with flags: the small balls left of the stem `tige` against the expected
/// count, and the penalty when nothing marks the top of the shape.
int ScoreCrochetsSoupir(GraphElt* fusion, const LigneVertElt* tige, float f, int nbCroches) {
  const auto limite = static_cast<int>(tige->x1 - 0.3f * f);
  int m = 0;
  bool crochetEnHaut = false;
  for (const BouleElt* boule = fusion->premiereBoule; boule != nullptr; boule = boule->suivante) {
    if (static_cast<float>(boule->taille) < 0.6f * f && boule->x < limite) {
      ++m;
      if (static_cast<float>(boule->y) <= 0.5f * f) crochetEnHaut = true;
    }
  }
  int score = 600 - 200 * std::abs(m - nbCroches);
  bool traitEnHaut = false;
  for (const LigneVertElt* t = fusion->premiereLigneVert; t != nullptr; t = t->suivante) {
    if (static_cast<float>(t->y1) <= 0.5f * f && static_cast<float>(t->y2) <= f) traitEnHaut = true;
  }
  if (!crochetEnHaut && !traitEnHaut) score -= 400;
  return score;
}

/// The common scorer of the rests with flags (eighth to sixty-fourth).
int16_t ScoreSoupirCroches(GraphElt* graphe, float f, Point* pos, const ParamSoupirCroches& param) {
  if (graphe == nullptr || graphe->actif == 0 || graphe->table == nullptr) return 0;
  GraphElt* fusion = AjouteTousGraphesDansZone(*graphe->table, graphe->bound, false, kTagSoupir);
  if (fusion == nullptr) return 0;

  const Rect& b = fusion->bound;
  const auto y0 = static_cast<float>(static_cast<int>(CalculePremiereLigneGraphe(fusion, b.left)));
  const auto top = static_cast<float>(b.top);
  if (!(y0 - 0.5f * f <= top && top < y0 + 1.5f * f) ||
      !VerifieTailleGraphe(fusion, 0.5f * f, 2.5f * f, param.hauteurMin * f, param.hauteurMax * f)) {
    LibereGraphe(fusion);
    return 0;
  }

  const int hauteur = fusion->nbLignes;
  const int largeur = b.right - b.left;
  int score = 50;
  const int16_t nbTraits = GetNbLigneVertGraphe(fusion);
  GetNbBouleGraphe(fusion);
  const LigneVertElt* tige = PlusGrandeLigneVertDansForme(fusion);
  if (nbTraits == 1) score += 50;
  if (tige != nullptr && std::fabs(static_cast<float>(tige->y2 - tige->y1 - hauteur)) < 0.5f * f) score += 100;
  for (const BouleElt* boule = fusion->premiereBoule; boule != nullptr; boule = boule->suivante) {
    if (static_cast<float>(boule->taille) > 0.6f * f) {
      score -= 400;
      break;
    }
  }
  const auto rapport = static_cast<float>(static_cast<int>(static_cast<float>(hauteur) / static_cast<float>(largeur)));
  score += 100 - 500 * std::abs(static_cast<int>(rapport - param.aspect));
  score -= 100 * std::abs(GetNbLigneHorizGraphe(fusion) - param.nbCroches);
  // Without a stem there is nothing for the knobs to stand left of: their terms are left out.
  if (tige != nullptr) score += ScoreCrochetsSoupir(fusion, tige, f, param.nbCroches);

  *pos = CentreGraphe(fusion);
  graphe->actif = 0;
  LibereGraphe(fusion);
  // Penalties can take the sum below zero; a probability is never negative (a candidate with a
  // negative one would enter the table as present).
  return static_cast<int16_t>(std::max(score, 0));
}

}  // namespace

int16_t DetermineProbPresencePause(GraphElt* graphe, float interligne, Point* pos) {
  return ScorePause(graphe, interligne, pos, 1);
}

int16_t DetermineProbPresenceDemiPause(GraphElt* graphe, float interligne, Point* pos) {
  return ScorePause(graphe, interligne, pos, 2);
}

int16_t DetermineProbPresenceSoupir(GraphElt* graphe, float interligne, Point* pos) {
  if (graphe == nullptr || graphe->actif == 0) return 0;
  const float f = interligne;
  const Rect& b = graphe->bound;
  const auto y0 = static_cast<float>(static_cast<int>(CalculePremiereLigneGraphe(graphe, b.left)));
  const auto top = static_cast<float>(b.top);
  const auto bottom = static_cast<float>(b.bottom);
  if (!(top >= y0 - 0.5f * f && top < y0 + 1.5f * f)) return 0;
  if (!(static_cast<float>(graphe->nbLignes) > 2 * f)) return 0;
  if (!(bottom >= y0 + 2.5f * f && bottom < y0 + 4 * f)) return 0;

  graphe->actif = 0;
  int16_t* gauche = nullptr;
  int16_t* droite = nullptr;
  HistogrammeGrapheHorizontal(graphe, &gauche, &droite);
  int prob = 0;
  if (gauche != nullptr && droite != nullptr) {
    StandardiseSilhouette(gauche, droite, graphe->nbLignes);
    const int32_t s = CompareSilhouette(gauche, droite, graphe->nbLignes, static_cast<int16_t>(b.right - b.left),
                                        kModeleSoupirGauche, kModeleSoupirDroite, kPoidsSoupir, kPoidsSoupir, f);
    if (s >= 450) prob = (s - 450) * 520 / 550 + 480;
  }
  delete[] gauche;
  delete[] droite;
  if (prob != 0) *pos = CentreGraphe(graphe);
  return static_cast<int16_t>(prob);
}

int16_t DetermineProbPresenceDemiSoupir(GraphElt* graphe, float interligne, Point* pos) {
  return ScoreSoupirCroches(graphe, interligne, pos, ParamSoupirCroches{1.3f, 2.2f, 1.6f, 1});
}

int16_t DetermineProbPresenceQuartSoupir(GraphElt* graphe, float interligne, Point* pos) {
  return ScoreSoupirCroches(graphe, interligne, pos, ParamSoupirCroches{1.8f, 3.0f, 2.0f, 2});
}

int16_t DetermineProbPresenceHuitiemeSoupir(GraphElt* graphe, float interligne, Point* pos) {
  return ScoreSoupirCroches(graphe, interligne, pos, ParamSoupirCroches{1.8f, 4.0f, 2.0f, 3});
}

int16_t DetermineProbPresenceSeiziemeSoupir(GraphElt* graphe, float interligne, Point* pos) {
  return ScoreSoupirCroches(graphe, interligne, pos, ParamSoupirCroches{2.0f, 5.0f, 2.0f, 4});
}
