#include "engine/symbols/DefSoupir.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/records/PageScan.h"
#include "engine/staff/RecherchePortees.h"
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

// ---- Where a rest may stand ----
// A rest of the only voice stands in the middle of the staff, but a second voice's rests stand high
// or low, up to a ledger line off the staff. Every rest is therefore looked for over the whole
// staff widened by these margins above the first line and below the last, and told from other
// shapes by its own form.

/// Largest distance of a rest's top above the first line, in staff spaces: two spaces and a half
/// hold a second voice's rests standing on the ledger lines.
constexpr float kMargeSilenceAuDessus = 2.5f;
/// Largest distance of a rest's bottom below the last line, in staff spaces: an engraver sets a
/// lower voice's eighth rest down to three spaces under the staff; lyrics start lower.
constexpr float kMargeSilenceAuDessous = 3.0f;
/// Lines (0 = first) a whole or half rest may hang from or sit on: one ledger line either side.
constexpr int kLigneReposMin = -1;
constexpr int kLigneReposMax = 5;
/// Tallest quarter rest, in staff spaces: the glyph is about three spaces tall in every font seen,
/// and the old placement window let nothing taller than four and a half through.
constexpr float kHauteurSoupirMax = 4.5f;

/// Distance, in staff spaces, beyond the first or the last line at which a shape is clear of every
/// staff line: the line removal cut nothing of it, so a rest standing there is one connected shape.
constexpr float kHorsDesLignes = 0.25f;

/// True when the graphs of `table` whose bounds meet `zone` make one sign a rest may be: one graph,
/// or two whose bounds touch, the smaller at the top left of the other (the knob of a flagged
/// rest, which the shape graphs may part from its stem at their junction). Text side by side (a
/// chord name's letter, sharp and digit) and signs of more pieces (a pedal star) are not.
bool UnSeulSigneDansZone(const TableGraphes& table, const Rect& zone) {
  std::vector<Rect> bords;
  for (int16_t i = 0; i < table.nbGraphes; ++i) {
    if (BoundRencontreZone(table.tabGraphe[i]->bound, zone)) bords.push_back(table.tabGraphe[i]->bound);
  }
  if (bords.size() <= 1) return true;
  if (bords.size() > 2) return false;
  const auto aire = [](const Rect& r) { return (r.bottom - r.top) * (r.right - r.left); };
  const Rect& crochet = aire(bords[0]) <= aire(bords[1]) ? bords[0] : bords[1];
  const Rect& tige = &crochet == &bords[0] ? bords[1] : bords[0];
  const Rect elargi{static_cast<int16_t>(tige.top - 1), static_cast<int16_t>(tige.left - 1),
                    static_cast<int16_t>(tige.bottom + 1), static_cast<int16_t>(tige.right + 1)};
  return BoundRencontreZone(crochet, elargi) && crochet.left < tige.left &&
         crochet.top < tige.top + (tige.bottom - tige.top) / 3;
}

/// Distance, in rows, from row `y` to the lines of staff `portee` at page column `x` (0 between its
/// first and last lines); `y` in page rows.
double DistanceALaPortee(const PorteeScan& portee, int16_t x, double y) {
  const auto xAire = static_cast<int16_t>(x - portee.airePorteeAnalyse.left);
  const double haut = CalculePremiereLignePortee(portee, xAire) + portee.airePorteeAnalyse.top;
  const double bas = haut + (portee.nbLignes - 1) * CalculeInterlignePortee(portee, xAire);
  return std::max({0.0, haut - y, y - bas});
}

/// True when the middle of `fusion` (a rest standing off its staff's lines, in the staff's strip)
/// lies nearer the lines of another staff of the page: between two staves a rest is the nearer
/// staff's, as a second voice's rest set above the lower staff.
bool PlusPresDUneAutrePortee(const GraphElt* fusion) {
  const PorteeScan* portee = fusion->portee;
  PorteeScan* portees = TabPortees(pageScan);
  if (portee == nullptr || portees == nullptr) return false;
  const Rect& origine = portee->airePorteeDansOffscreenGeneral;
  const auto x = static_cast<int16_t>((fusion->bound.left + fusion->bound.right) / 2 + origine.left);
  const double y = (fusion->bound.top + fusion->bound.bottom) / 2.0 + origine.top;
  const double distance = DistanceALaPortee(*portee, x, y);
  for (int16_t k = 0; k < pageScan.nbPortees; ++k) {
    const PorteeScan& autre = portees[k];
    if (&autre == portee || autre.isTablature != 0 || autre.nbLignes < 2) continue;
    if (DistanceALaPortee(autre, x, y) < distance) return true;
  }
  return false;
}

/// Lowest probability of a quarter rest or a rest with flags found off its usual place (see
/// AuMilieuDeLaPortee): text, dynamics and the accidentals of chords stand there, and the weaker
/// matches of those shapes stay below it while a rest drawn in any font scores above.
constexpr int kProbSilenceHorsPlace = 600;

/// True when a rest's top row (and, for the quarter rest, its bottom row) is where a rest of a
/// single voice stands: its top from half a space above the first line to a space and a half
/// below it, and a quarter rest's bottom from two spaces and a half below the first line to the
/// last line.
bool AuMilieuDeLaPortee(float top, float bottom, float y0, float f, bool avecBas) {
  if (!(top >= y0 - 0.5f * f && top < y0 + 1.5f * f)) return false;
  return !avecBas || (bottom >= y0 + 2.5f * f && bottom < y0 + 4 * f);
}

/// Least depth, in staff spaces, a rest standing above the staff reaches below the first line:
/// text, voltas and dynamics over the staff keep clear of it, a high rest of a second voice does not.
constexpr float kEntreeDansPortee = 0.25f;

/// True when rows top..bottom of a strip lie within the staff widened by kMargeSilenceAuDessus and
/// kMargeSilenceAuDessous and reach at least kEntreeDansPortee below its first line, for a staff
/// whose first line is at row y0 and whose lines are f apart.
bool DansPorteeElargie(float top, float bottom, float y0, float f) {
  return top >= y0 - kMargeSilenceAuDessus * f && bottom <= y0 + (4.0f + kMargeSilenceAuDessous) * f &&
         bottom >= y0 + kEntreeDansPortee * f;
}

/// Whole rest (`pendue`: a block hanging from a line) and half rest (a block sitting on a line).
/// With the lines removed, the block's middle tells them apart: it lies in the upper half of a
/// staff space under a whole rest's line, in the lower half over a half rest's line. The line may
/// be any staff line or a ledger line next to the staff (kLigneReposMin..kLigneReposMax).
/// \return 500 when the block has the rest's size, solidity and place, else 0. `pos` is cleared
/// first; on success it is the block's last row and first column and the graph is used up,
/// otherwise the graph stays active.
int16_t ScorePause(GraphElt* graphe, float f, Point* pos, bool pendue) {
  *pos = Point{};
  if (graphe == nullptr || graphe->actif == 0) return 0;
  const Rect& b = graphe->bound;
  const double y0 = CalculePremiereLigneGraphe(graphe, b.left);
  const int hauteur = graphe->nbLignes;
  const int largeur = b.right - b.left;
  // Middle of the block in staff spaces below the first line, and the line just above it.
  const double milieu = ((b.top + b.bottom) / 2 - y0) / f;
  const double ligneDessus = std::floor(milieu);
  const double dansInterligne = milieu - ligneDessus;  // 0 at a line, 1 at the next one
  // A whole rest hangs from the line above its middle, a half rest sits on the line below it.
  const double ligne = pendue ? ligneDessus : ligneDessus + 1.0;
  if (ligne < kLigneReposMin || ligne > kLigneReposMax) return 0;
  if (pendue ? dansInterligne >= 0.5 : dansInterligne <= 0.5) return 0;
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

/// Smallest knob of a rest with flags, in staff spaces across: smaller balls are thickenings of
/// the stem or specks, not the round end of a flag (a knob is about half a space).
constexpr float kTailleCrochetMin = 0.25f;

/// Least slant of a rest's stem, in staff spaces from its top end to its bottom end (leftwards):
/// the stems of the rests with flags lean about half a space in every font seen.
constexpr float kPenteTigeMin = 0.25f;

/// Column of the stem `tige` at row `y` of its graph: the stem of a rest with flags slants, so a
/// knob's side of it is judged at the knob's own row.
float XTigeALaLigne(const LigneVertElt* tige, int y) {
  if (tige->y2 == tige->y1) return static_cast<float>(tige->x1);
  const float t = static_cast<float>(y - tige->y1) / static_cast<float>(tige->y2 - tige->y1);
  return static_cast<float>(tige->x1) + std::clamp(t, 0.0f, 1.0f) * static_cast<float>(tige->x2 - tige->x1);
}

/// Knob terms of a rest with flags: the small balls (kTailleCrochetMin to 0.6 space across) more
/// than 0.3 space left of the stem `tige` at their own row, against the expected count, and the
/// penalty when nothing marks the top of the shape.
int ScoreCrochetsSoupir(GraphElt* fusion, const LigneVertElt* tige, float f, int nbCroches) {
  int m = 0;
  bool crochetEnHaut = false;
  for (const BouleElt* boule = fusion->premiereBoule; boule != nullptr; boule = boule->suivante) {
    const auto taille = static_cast<float>(boule->taille);
    if (taille >= kTailleCrochetMin * f && taille < 0.6f * f &&
        static_cast<float>(boule->x) < XTigeALaLigne(tige, boule->y) - 0.3f * f) {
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
  *pos = Point{};
  if (graphe == nullptr || graphe->actif == 0 || graphe->table == nullptr) return 0;
  GraphElt* fusion = AjouteTousGraphesDansZone(*graphe->table, graphe->bound, false, kTagSoupir);
  if (fusion == nullptr) return 0;

  const Rect& b = fusion->bound;
  const auto y0 = static_cast<float>(static_cast<int>(CalculePremiereLigneGraphe(fusion, b.left)));
  if (!DansPorteeElargie(static_cast<float>(b.top), static_cast<float>(b.bottom), y0, f) ||
      !VerifieTailleGraphe(fusion, 0.5f * f, 2.5f * f, param.hauteurMin * f, param.hauteurMax * f)) {
    LibereGraphe(fusion);
    return 0;
  }

  const bool auMilieu = AuMilieuDeLaPortee(static_cast<float>(b.top), static_cast<float>(b.bottom), y0, f, false);
  // Clear of the lines, a rest is one sign (see UnSeulSigneDansZone); pieces side by side there are
  // text. Between two staves it is the nearer staff's.
  const bool horsDesLignes = static_cast<float>(b.bottom) < y0 - kHorsDesLignes * f ||
                             static_cast<float>(b.top) > y0 + (4.0f + kHorsDesLignes) * f;
  if ((horsDesLignes && !UnSeulSigneDansZone(*graphe->table, graphe->bound)) || PlusPresDUneAutrePortee(fusion)) {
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
  // Off the middle, where lyrics stand, a rest's stem slants down to the left; an upright letter
  // (P, b, d) has a plumb stem.
  if (!auMilieu && (tige == nullptr || static_cast<float>(tige->x1 - tige->x2) < kPenteTigeMin * f)) score = 0;

  if (!auMilieu && score < kProbSilenceHorsPlace) score = 0;
  *pos = CentreGraphe(fusion);
  graphe->actif = 0;
  LibereGraphe(fusion);
  // Penalties can take the sum below zero; a probability is never negative (a candidate with a
  // negative one would enter the table as present).
  return static_cast<int16_t>(std::max(score, 0));
}

}  // namespace

int16_t DetermineProbPresencePause(GraphElt* graphe, float interligne, Point* pos) {
  return ScorePause(graphe, interligne, pos, true);
}

int16_t DetermineProbPresenceDemiPause(GraphElt* graphe, float interligne, Point* pos) {
  return ScorePause(graphe, interligne, pos, false);
}

int16_t DetermineProbPresenceSoupir(GraphElt* graphe, float interligne, Point* pos) {
  *pos = Point{};
  if (graphe == nullptr || graphe->actif == 0) return 0;
  const float f = interligne;
  const Rect& b = graphe->bound;
  const auto y0 = static_cast<float>(static_cast<int>(CalculePremiereLigneGraphe(graphe, b.left)));
  if (!DansPorteeElargie(static_cast<float>(b.top), static_cast<float>(b.bottom), y0, f)) return 0;
  const auto hauteur = static_cast<float>(graphe->nbLignes);
  if (!(hauteur > 2 * f && hauteur <= kHauteurSoupirMax * f)) return 0;
  if (PlusPresDUneAutrePortee(graphe)) return 0;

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
  if (!AuMilieuDeLaPortee(static_cast<float>(b.top), static_cast<float>(b.bottom), y0, f, true) &&
      prob < kProbSilenceHorsPlace) {
    prob = 0;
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
