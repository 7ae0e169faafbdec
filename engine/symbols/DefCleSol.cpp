#include "engine/symbols/DefCleSol.h"

#include "engine/symbols/DefToolKit.h"
#include "engine/symbols/ExtraitFormes.h"

namespace {

// Run counts of a G clef read from top to bottom: the top of the loop, the loop, where it crosses
// the stem, stem and curve apart, the body around the stem and the tail. Lengths in percent of
// the interline.
constexpr EntreeTransition kTransitionCleSol[] = {
    {0, 1, 100, 5, 100},
    {0, 2, 100, 50, 300},
    {0, 1, 100, 35, 200},
    {0, 2, 100, 1, 100},
    {1, 2, 300, 50, 400},
    {0, 1, 100, 5, 200},
    {kFinTableTransition, 0, 0, 0, 0},
};

}  // namespace

int16_t DetermineProbPresenceCleSol(GraphElt* graphe, float interligne, Point* pos) {
  if (graphe == nullptr || pos == nullptr || interligne <= 0.0f || !graphe->actif) return 0;
  const int largeur = graphe->bound.right - graphe->bound.left;
  if (graphe->nbLignes < 5.0 * interligne || largeur >= 6.0 * interligne ||
      largeur < static_cast<int>(1.8 * interligne)) {
    return 0;
  }
  const float proportion = ProportionPixelAllumes(graphe);
  if (proportion < 15.0f || proportion >= 50.0f) return 0;

  const int32_t score = RechercheTableTransition(graphe, kTransitionCleSol, 890, interligne);
  // The reference row is one interline above the clef's lowest row.
  pos->v = static_cast<int16_t>(graphe->bound.bottom - interligne);
  pos->h = graphe->bound.left;
  SetActiviteGraphe(graphe, 0);
  return static_cast<int16_t>(10 + score);
}
