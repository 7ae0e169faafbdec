#include "engine/symbols/DefRepet.h"

#include <cstdlib>

#include "engine/records/Sonata.h"
#include "engine/symbols/DefToolKit.h"
#include "engine/symbols/DetermineCaractere.h"
#include "engine/symbols/ExtraitFormes.h"

namespace {

/// Number of dots in `zone`: the balls 0.2 to 0.5 staff space wide of the graphs that meet it and
/// hold exactly one ball.
int16_t ComptePointsDansZone(const GraphElt* barre, const Rect& zone, float f) {
  const TableGraphes& table = *barre->table;
  int16_t nb = 0;
  for (int16_t i = 0; i < table.nbGraphes; ++i) {
    GraphElt* graphe = table.tabGraphe[i];
    if (graphe == barre || !GrapheRencontreZone(graphe, zone) || GetNbBouleGraphe(graphe) != 1) continue;
    const BouleElt* boule = graphe->premiereBoule;
    if (boule != nullptr && boule->taille >= 0.2f * f && boule->taille <= 0.5f * f) ++nb;
  }
  return nb;
}

/// True when a thin bar of the thick bar's height stands in `zone`: the first active graph that
/// meets it with 0.2 to 0.5 staff space of width, a height within 0.2 staff space of hauteur and
/// more than half of its box black.
bool BarreFineDansZone(const GraphElt* barre, const Rect& zone, int32_t hauteur, float f) {
  const TableGraphes& table = *barre->table;
  for (int16_t i = 0; i < table.nbGraphes; ++i) {
    const GraphElt* graphe = table.tabGraphe[i];
    if (graphe == barre || graphe->actif == 0 || !GrapheRencontreZone(graphe, zone)) continue;
    if (VerifieTailleGraphe(graphe, 0.2f * f, 0.5f * f, hauteur - 0.2f * f, hauteur + 0.2f * f) &&
        ProportionPixelAllumes(graphe) > 50.0f) {
      return true;
    }
  }
  return false;
}

/// A repeat barline: the graph is its thick bar; the dots and the thin bar stand on its left (end
/// of a repeat) or on its right (start). 100 for the bar, up to 400 more for two dots, 100 more for
/// the thin bar.
int16_t ProbPresenceRepet(GraphElt* graphe, float f, Point* pos, bool aGauche) {
  if (graphe == nullptr || graphe->table == nullptr || graphe->portee == nullptr) return 0;
  if (!VerifieTailleGraphe(graphe, 0.5f * f, 2.5f * f, 3.5f * f, 12.0f * f) ||
      ProportionPixelAllumes(graphe) < 80.0f) {
    return 0;
  }
  graphe->actif = 0;
  int32_t score = 100;

  const Rect& b = graphe->bound;
  const int16_t gauche = aGauche ? static_cast<int16_t>(b.left - 2.0f * f) : b.right;
  const int16_t droite = aGauche ? b.left : static_cast<int16_t>(b.right + 2.0f * f);
  const int16_t y0 = static_cast<int16_t>(CalculePremiereLigneGraphe(graphe, b.left));
  const Rect zonePoints{static_cast<int16_t>(y0 + f), gauche, static_cast<int16_t>(y0 + 3.0f * f), droite};
  score += 400 - 200 * std::abs(ComptePointsDansZone(graphe, zonePoints, f) - 2);

  const Rect zoneBarre{b.top, gauche, b.bottom, droite};
  if (BarreFineDansZone(graphe, zoneBarre, b.bottom - b.top, f)) score += 100;

  pos->v = b.bottom;
  pos->h = b.left;
  return static_cast<int16_t>(score);
}

}  // namespace

int16_t DetermineProbPresenceFinRepet(GraphElt* graphe, float interligne, Point* pos) {
  return ProbPresenceRepet(graphe, interligne, pos, true);
}

int16_t DetermineProbPresenceDebutRepet(GraphElt* graphe, float interligne, Point* pos) {
  return ProbPresenceRepet(graphe, interligne, pos, false);
}

int16_t DetermineProbPresenceRepeteDerniereMesure(GraphElt* graphe, float interligne, Point* pos) {
  if (graphe == nullptr || graphe->table == nullptr || graphe->portee == nullptr) return 0;
  const float f = interligne;
  GraphElt* fusion = FusionneZoneMilieuPortee(graphe, f);
  if (fusion == nullptr) return 0;

  int16_t prob = 0;
  const Rect& m = fusion->bound;
  if (VerifieTailleGraphe(fusion, 2.0f * f, 2.8f * f, 1.7f * f, 2.3f * f)) {
    pos->v = static_cast<int16_t>((m.top + m.bottom) / 2);
    pos->h = static_cast<int16_t>((m.left + m.right) / 2);
    if (GetNbBouleGraphe(fusion) >= 2) {
      const BouleElt* b1 = RechercheBouleProche(fusion, m.left, 0);
      const BouleElt* b2 = RechercheBouleProche(fusion, m.right, static_cast<int16_t>(m.bottom - m.top));
      if (b1 != nullptr && b2 != nullptr && b1 != b2 && b1->taille > 0.3f * f &&
          std::abs(b1->taille - b2->taille) < 0.3f * f) {
        // Quarters of the merged box: columns split at its middle column, rows at its middle row.
        const int16_t milieuX = static_cast<int16_t>((m.left + m.right) / 2);
        const int16_t milieuY = static_cast<int16_t>((m.bottom - m.top) / 2);
        auto hautGauche = [&](const BouleElt* o) { return o->x < milieuX && o->y < milieuY; };
        auto basDroite = [&](const BouleElt* o) { return o->x >= milieuX && o->y >= milieuY; };
        if ((hautGauche(b1) && basDroite(b2)) || (hautGauche(b2) && basDroite(b1))) prob = 500;
      }
    }
  }
  graphe->actif = 0;
  LibereGraphe(fusion);
  return prob;
}

bool IsCarRupture(int16_t car) {
  return car == SONATA_BARLINE_EPAISSE || car == SONATA_DEBUT_REPET || car == SONATA_FIN_REPET ||
         car == SONATA_FIN_MUSIQUE;
}

bool IsCarRepetition(int16_t car) { return car == SONATA_REPETE_DERNIERE_MESURE; }
