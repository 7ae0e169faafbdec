#include "engine/symbols/DefNoire.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/symbols/DefToolKit.h"
#include "engine/symbols/ExtraitFormes.h"

// Both recognisers report one head per call and deactivate what they used, so that the search
// calling them again on the same graph walks through every head of a chord or a beamed group.

int16_t DetermineProbPresenceCorpsNoire(GraphElt* graphe, float interligne, Point* pos) {
  if (graphe == nullptr || pos == nullptr || interligne <= 0.0f) return 0;
  if (GetNbBouleGraphe(graphe) <= 0) return 0;
  BouleElt* boule = PlusGrandeBouleDansForme(graphe);
  if (boule == nullptr) return 0;
  // Balls are taken largest first: once one is too small for a head, so are all the others, and
  // it stays active for whoever looks at the graph next.
  if (boule->taille <= static_cast<int>(0.6 * interligne)) return 0;

  pos->v = static_cast<int16_t>(graphe->bound.top + boule->y);
  pos->h = static_cast<int16_t>(boule->x - boule->taille / 2);
  const double ecart = std::fabs(boule->taille - 0.85 * interligne);
  const int16_t prob = static_cast<int16_t>(550.0 - ecart * 560.0 / interligne);
  boule->actif = 0;
  return prob;
}

namespace {

// Grace heads, in staff spaces (the ball is the largest disc inside the head: about 0.8 for a
// normal head). Smaller balls are pieces of other signs.
constexpr double kTailleMinAppogiature = 0.4;
// Largest ball of a grace note in any graph: smaller than the smallest normal head.
constexpr double kTailleMaxAppogiature = 0.59;
// Largest ball of a grace note standing alone in its graph: a small head drawn full (about two
// thirds of a normal one), taken only in a graph as short as a grace note.
constexpr double kTailleMaxAppogiatureCourte = 0.68;
// Tallest graph of a grace note with its short stem and flag: a normal stem alone is 3.5 long.
constexpr double kHauteurMaxAppogiatureCourte = 3.0;
// Widest a grace head with its stem runs across its middle rows: a small head is about 0.8 wide.
// A ball as thick as a grace head inside a beam between two stems runs on from stem to stem,
// at least about 1.3 spaces (two normal heads side by side).
constexpr double kLargeurMaxAppogiature = 1.15;

/// Shortest run of the rows within a quarter of the ball's diameter of its centre that holds the
/// ball's column; a ledger line through a head lengthens only its own rows.
int16_t RunMinAuCentre(const GraphElt* graphe, const BouleElt& boule) {
  int16_t plusCourt = INT16_MAX;
  const int marge = boule.taille / 4;
  for (int y = boule.y - marge; y <= boule.y + marge; ++y) {
    if (y < 0 || y >= graphe->nbLignes) continue;
    const LigneElt& ligne = graphe->ligne[y];
    for (int i = 0; i < ligne.nbPoints; ++i) {
      const PtElt& run = ligne.pt[i];
      const int premier = run.Debut();
      if (boule.x < premier - 1 || boule.x > premier + run.epaisseur) continue;
      plusCourt = std::min(plusCourt, run.epaisseur);
      break;
    }
  }
  return plusCourt == INT16_MAX ? 0 : plusCourt;
}

/// True when some vertical stroke of the graph (active or not), at least a third of an interline
/// long, ends beside the ball: a stem rising from the right side of the head.
bool TigeADroiteDeBoule(const GraphElt* graphe, const BouleElt& boule, float interligne) {
  const double portee = boule.taille / 2 + interligne / 3.0;
  for (const LigneVertElt* ligne = graphe->premiereLigneVert; ligne != nullptr; ligne = ligne->suivante) {
    if (ligne->y2 - ligne->y1 < interligne / 3.0) continue;
    if (boule.x > ligne->x2) continue;
    if (std::abs(ligne->x2 - boule.x) < portee && std::abs(ligne->y2 - boule.y) < portee) return true;
  }
  return false;
}

}  // namespace

int16_t DetermineProbPresenceCorpsAppogiature(GraphElt* graphe, float interligne, Point* pos) {
  if (graphe == nullptr || pos == nullptr || interligne <= 0.0f) return 0;
  if (GetNbBouleGraphe(graphe) <= 0 || graphe->nbLignes <= interligne) return 0;
  const bool avecLignesVert = GetNbLigneVertGraphe(graphe) > 0;

  // Lowest ball first; every ball looked at is spent, qualifying or not.
  for (BouleElt* boule = PlusBasseBouleDansForme(graphe); boule != nullptr; boule = PlusBasseBouleDansForme(graphe)) {
    boule->actif = 0;
    if (boule->taille < kTailleMinAppogiature * interligne) continue;
    if (boule->taille > kTailleMaxAppogiature * interligne &&
        (boule->taille > kTailleMaxAppogiatureCourte * interligne ||
         graphe->nbLignes > kHauteurMaxAppogiatureCourte * interligne))
      continue;
    if (!avecLignesVert || !TigeADroiteDeBoule(graphe, *boule, interligne)) continue;
    if (RunMinAuCentre(graphe, *boule) > kLargeurMaxAppogiature * interligne) continue;

    pos->v = static_cast<int16_t>(graphe->bound.top + boule->y);
    pos->h = static_cast<int16_t>(boule->x - boule->taille / 2);
    const double ecart = std::fabs(boule->taille - 0.5 * interligne);
    const int16_t prob = static_cast<int16_t>(550.0 - ecart * 560.0 / interligne);
    // The other balls of the same column belong to the same grace note.
    for (BouleElt* autre = graphe->premiereBoule; autre != nullptr; autre = autre->suivante) {
      if (autre->actif && std::abs(autre->x - boule->x) < 0.6 * interligne) autre->actif = 0;
    }
    return prob;
  }
  return 0;
}
