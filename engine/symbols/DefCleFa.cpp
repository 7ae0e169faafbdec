#include "engine/symbols/DefCleFa.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/symbols/DefToolKit.h"
#include "engine/symbols/ExtraitFormes.h"

namespace {

// Below the top of an F clef the dots and the body's knob give rows of many runs, then the body
// alone curls down in one run. Lengths in percent of the interline.
constexpr EntreeTransition kTransitionCleFa[] = {
    {1, 2, 100, 80, 150},
    {0, 1, 100, 150, 350},
    {kFinTableTransition, 0, 0, 0, 0},
};

bool FenetreCleFa(const GraphElt& graphe, float interligne) {
  const int largeur = graphe.bound.right - graphe.bound.left;
  return graphe.nbLignes >= 1.5 * interligne && graphe.nbLignes <= 4.5 * interligne && largeur >= interligne &&
         largeur < 6.0 * interligne;
}

/// Joins curve c to the end of arc a. The bulges of the joined arc are measured against the chord
/// from the arc's start to c's end: at the junction (middle of the chord) and for each piece's own
/// bulge at a quarter and at three quarters of it.
void JoinCourbe(CourbeElt& a, const CourbeElt& c) {
  const int corde = c.x2 - a.x1;
  const int milieu = (a.x1 + c.x2) / 2;
  const int quart = a.x1 + corde / 4;
  const int troisQuarts = a.x1 + 3 * corde / 4;
  const int centreA = (a.x1 + a.x2) / 2;
  const int centreC = (c.x1 + c.x2) / 2;
  int plus = 0;
  plus = std::max(plus, c.x1 - milieu);
  plus = std::max(plus, centreA + a.deltaXPlus - quart);
  plus = std::max(plus, centreC + c.deltaXPlus - troisQuarts);
  int moins = 0;
  moins = std::max(moins, milieu - c.x1);
  moins = std::max(moins, quart - (centreA - a.deltaXMoins));
  moins = std::max(moins, troisQuarts - (centreC - c.deltaXMoins));
  a.deltaXPlus = static_cast<int16_t>(plus);
  a.deltaXMoins = static_cast<int16_t>(moins);
  a.x2 = c.x2;
  a.y2 = c.y2;
}

/// Chains the curves of the graph into arcs, from the highest curve down: a curve continues an arc
/// when it starts close to the arc's end. Every curve is spent.
std::vector<CourbeElt> JoinCourbesEnArcs(GraphElt* graphe, float interligne) {
  std::vector<CourbeElt> arcs;
  for (;;) {
    CourbeElt* debut = nullptr;
    for (CourbeElt* c = graphe->premiereCourbe; c != nullptr; c = c->suivante) {
      if (c->actif && (debut == nullptr || c->y1 < debut->y1)) debut = c;
    }
    if (debut == nullptr) return arcs;
    CourbeElt arc = *debut;
    arc.suivante = nullptr;
    debut->actif = 0;
    for (;;) {
      CourbeElt* suite = nullptr;
      for (CourbeElt* c = graphe->premiereCourbe; c != nullptr; c = c->suivante) {
        if (c->actif && std::abs(c->y1 - arc.y2) <= 0.5 * interligne + 1 &&
            std::abs(c->x1 - arc.x2) <= 0.25 * interligne + 1) {
          suite = c;
          break;
        }
      }
      if (suite == nullptr) break;
      JoinCourbe(arc, *suite);
      suite->actif = 0;
    }
    arcs.push_back(arc);
  }
}

/// Bonus of the body's great arc: long (+100) and bulging to the right (+300 more).
int16_t ScoreArc(GraphElt* fusion, float interligne) {
  const std::vector<CourbeElt> arcs = JoinCourbesEnArcs(fusion, interligne);
  const CourbeElt* grand = nullptr;
  for (const CourbeElt& arc : arcs) {
    if (grand == nullptr || arc.y2 - arc.y1 > grand->y2 - grand->y1) grand = &arc;
  }
  if (grand == nullptr || grand->y2 - grand->y1 < 2.0 * interligne) return 0;
  int16_t score = 100;
  if (grand->deltaXPlus > grand->deltaXMoins && grand->deltaXPlus >= 0.5 * interligne) score += 300;
  return score;
}

}  // namespace

int16_t DetermineProbPresenceCleFa(GraphElt* graphe, float interligne, Point* pos) {
  if (graphe == nullptr || pos == nullptr || interligne <= 0.0f || !graphe->actif) return 0;
  if (!FenetreCleFa(*graphe, interligne)) return 0;

  // A narrow graph may be the body alone with its knob cut off: look a little to its left, unless
  // that reaches a shape too tall for the clef.
  Rect zone = graphe->bound;
  if (graphe->table != nullptr && graphe->bound.right - graphe->bound.left <= static_cast<int>(1.6 * interligne)) {
    Rect large = zone;
    large.left = static_cast<int16_t>(zone.left - 0.25 * interligne);
    GraphElt* essai = AjouteTousGraphesDansZone(*graphe->table, large, false, 0);
    if (essai != nullptr && essai->nbLignes <= 4.5 * interligne) zone = large;
    LibereGraphe(essai);
  }
  GraphElt* fusion = graphe->table != nullptr ? AjouteTousGraphesDansZone(*graphe->table, zone, false, 0)
                                              : MergeGraphes(graphe, nullptr);
  if (fusion == nullptr) return 0;
  if (!FenetreCleFa(*fusion, interligne)) {
    LibereGraphe(fusion);
    return 0;
  }

  int16_t score = 50;
  const int16_t milieu = static_cast<int16_t>((fusion->bound.left + fusion->bound.right) / 2);
  const int y0 = static_cast<int>(CalculePremiereLigneGraphe(fusion, milieu));
  // The F clef starts on the top line.
  if (std::abs(fusion->bound.top - y0) <= interligne) {
    score = static_cast<int16_t>(score + 25);
    if (GetNbCourbeGraphe(fusion) >= 3) {
      score = static_cast<int16_t>(score + ScoreArc(fusion, interligne));
      score = static_cast<int16_t>(score + RechercheTableTransition(fusion, kTransitionCleFa, 500, interligne));
    }
  }
  // The reference row is the staff's bottom line.
  pos->v = static_cast<int16_t>(y0 + 4.0 * interligne);
  pos->h = graphe->bound.left;
  SetActiviteGraphe(graphe, 0);
  LibereGraphe(fusion);
  return score;
}
