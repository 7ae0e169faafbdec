#include "engine/symbols/DefAlterations.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/symbols/DefToolKit.h"
#include "engine/symbols/ExtraitFormes.h"

namespace {

/// Length of a vertical stroke in rows.
int Longueur(const LigneVertElt* trait) { return trait->y2 - trait->y1; }

/// A stroke that drifts at most a quarter interline from one end to the other.
bool PresqueVerticale(const LigneVertElt* trait, float f) {
  return static_cast<float>(std::abs(trait->x1 - trait->x2)) <= f / 4;
}

/// The stroke's run reaches the graph's left column at one of its ends.
bool ToucheBordGauche(const LigneVertElt* trait, int16_t gauche) {
  return trait->x1 - trait->epaisseur / 2 - 1 <= gauche || trait->x2 - trait->epaisseur / 2 - 1 <= gauche;
}

/// The stroke's run stays right of the graph's left column at both ends.
bool DegageBordGauche(const LigneVertElt* trait, int16_t gauche) {
  return trait->x1 - trait->epaisseur / 2 > gauche && trait->x2 - trait->epaisseur / 2 > gauche;
}

/// The longest active stroke, taken: it becomes inactive so that the next call gives the next one.
LigneVertElt* PrendPlusGrandeLigneVert(GraphElt* graphe) {
  LigneVertElt* trait = PlusGrandeLigneVertDansForme(graphe);
  if (trait != nullptr) trait->actif = 0;
  return trait;
}

bool VerifieTailleAlteration(const GraphElt* graphe, float f, bool petit) {
  if (petit) return VerifieTailleGraphe(graphe, 0.2f * f, 0.8f * f, 0.2f * f, 1.5f * f);
  return VerifieTailleGraphe(graphe, 0.5f * f, 4 * f, 1.5f * f, 3.5f * f);
}

/// Bonuses of a sharp measured on its two longest strokes (left and right by x1).
int ScoreTraitsDiese(const GraphElt* graphe, const LigneVertElt* gauche, const LigneVertElt* droite, float f,
                     bool* rejete) {
  int score = 0;
  if (DegageBordGauche(gauche, graphe->bound.left)) score += 100;
  if (static_cast<float>(std::abs(droite->y1 - gauche->y1)) <= f / 2) score += 130;
  if (static_cast<float>(std::abs(droite->y2 - gauche->y2)) <= f / 2) score += 130;
  const float bordDroit = static_cast<float>(graphe->bound.right) - f / 4;
  if (bordDroit <= static_cast<float>(droite->x1 + droite->epaisseur / 2 + 1)) score += 70;
  if (bordDroit <= static_cast<float>(droite->x2 + droite->epaisseur / 2 + 1)) score += 70;
  const float ecart = static_cast<float>(std::abs(droite->x1 - gauche->x1));
  if (ecart > f || ecart < f / 4) *rejete = true;
  return score;
}

/// Bonuses of a natural measured on its two longest strokes (left and right by x1).
int ScoreTraitsBecarre(const GraphElt* graphe, const LigneVertElt* gauche, const LigneVertElt* droite, float f,
                       bool* rejete) {
  int score = 0;
  if (ToucheBordGauche(gauche, graphe->bound.left)) score += 100;
  if (DegageBordGauche(gauche, graphe->bound.left)) {
    // Without a left stroke on the border, the shape must still have one stroke hanging from the
    // top and one standing on the bottom.
    int debutsEnHaut = 0;
    int finsEnBas = 0;
    for (const LigneVertElt* t = graphe->premiereLigneVert; t != nullptr; t = t->suivante) {
      if (static_cast<float>(t->y1) <= f / 2) ++debutsEnHaut;
      if (static_cast<float>(graphe->nbLignes - t->y2) <= f / 2) ++finsEnBas;
    }
    if (debutsEnHaut != 1 || finsEnBas != 1) *rejete = true;
  }
  if (static_cast<float>(droite->y1 - gauche->y1) >= f / 3 && static_cast<float>(droite->y2 - gauche->y2) >= f / 3) {
    score += 400;
  }
  const int16_t bordDroit = graphe->bound.right;
  if (bordDroit <= droite->x1 + droite->epaisseur / 2 + 1 && bordDroit <= droite->x2 + droite->epaisseur / 2 + 1) {
    score += 100;
  }
  return score;
}

/// Sharp and natural share one scoring: border counts, then their two longest strokes.
int16_t ScoreDieseOuBecarre(GraphElt* graphe, float f, Point* pos, bool becarre, bool petit) {
  if (graphe == nullptr || graphe->actif == 0) return 0;
  if (!VerifieTailleAlteration(graphe, f, petit)) return 0;

  const LignesAuBord bord = CompteLignesAuBord(graphe, f);
  const int16_t traitsVoulus = becarre ? 1 : 2;
  int score = 60;
  if (bord.haut == traitsVoulus) score = 150;
  if (bord.bas == traitsVoulus) score += 90;
  if (!becarre && bord.haut == 2 && bord.bas == 2) score += 100;
  if (bord.gauche == 2) score += 30;
  if (bord.droite == 2) score += 30;

  bool rejete = false;
  GetNbLigneVertGraphe(graphe);
  const LigneVertElt* premier = PrendPlusGrandeLigneVert(graphe);
  if (premier != nullptr) {
    if (PresqueVerticale(premier, f)) score += 50;
    if (!becarre && static_cast<float>(Longueur(premier)) < f / 2) rejete = true;
    const LigneVertElt* second = PrendPlusGrandeLigneVert(graphe);
    if (second != nullptr && !rejete) {
      const bool premierAGauche = premier->x1 <= second->x1;
      const LigneVertElt* gauche = premierAGauche ? premier : second;
      const LigneVertElt* droite = premierAGauche ? second : premier;
      if (PresqueVerticale(becarre ? droite : second, f)) score += 50;
      score += becarre ? ScoreTraitsBecarre(graphe, gauche, droite, f, &rejete)
                       : ScoreTraitsDiese(graphe, gauche, droite, f, &rejete);
    }
  }

  *pos = Point{static_cast<int16_t>((graphe->bound.top + graphe->bound.bottom) / 2),
               static_cast<int16_t>((graphe->bound.left + graphe->bound.right) / 2)};
  graphe->actif = 0;
  return rejete ? 0 : static_cast<int16_t>(score);
}

/// Adds `graphe` to `dejaVus`; false when it was there already.
bool MarqueGrapheVu(std::vector<const GraphElt*>& dejaVus, const GraphElt* graphe) {
  if (std::find(dejaVus.begin(), dejaVus.end(), graphe) != dejaVus.end()) return false;
  dejaVus.push_back(graphe);
  return true;
}

/// Stroke bonuses of a flat on its stem `tige` and the next longest stroke, from `score` on.
int ScoreTraitsBemol(GraphElt* travail, const LigneVertElt* tige, float f, bool petit, int score) {
  const int longueurTige = Longueur(tige);
  if (PresqueVerticale(tige, f)) score += 80;
  score = ToucheBordGauche(tige, travail->bound.left) ? score + 100 : -1000;
  score = static_cast<float>(tige->y1) <= f / 2 ? score + 100 : -1000;
  score = static_cast<float>(travail->nbLignes - tige->y2) <= f / 2 ? score + 100 : -1000;

  const LigneVertElt* ventre = PrendPlusGrandeLigneVert(travail);
  if (ventre != nullptr) {
    const bool courtEtBas = Longueur(ventre) <= longueurTige * 2 / 3 &&
                            static_cast<float>(ventre->y2 - tige->y2) <= f / 2;
    score += courtEtBas ? 300 : -1000;
  } else {
    score = petit ? score + 300 : -1000;
  }
  return score;
}

int16_t ScoreBemol(GraphElt* graphe, float f, Point* pos, bool petit) {
  if (graphe == nullptr || graphe->actif == 0) return 0;
  GraphElt* copie = nullptr;
  if (!petit) {
    copie = ConstruitCopieBemol(graphe, f);
    if (copie == nullptr) return 0;
  }
  GraphElt* travail = petit ? graphe : copie;

  if (!VerifieTailleAlteration(travail, f, petit)) {
    LibereGraphe(copie);
    return 0;
  }

  const LignesAuBord bord = CompteLignesAuBord(travail, f);
  int score = 60;
  if (bord.haut == 1) score += 90;
  if (bord.bas >= 1) score += 90;
  if (bord.gauche < 3) score += 30;
  if (bord.droite < 2) score += 30;

  GetNbLigneVertGraphe(travail);
  const LigneVertElt* tige = PrendPlusGrandeLigneVert(travail);
  const int largeur = travail->bound.right - travail->bound.left;
  bool tigeValable = tige != nullptr;
  if (tigeValable && !petit) {
    tigeValable = static_cast<float>(Longueur(tige)) >= 2 * f && static_cast<float>(largeur) < 1.5f * f;
    if (tigeValable) {
      // A stroke right of the stem that starts in the top quarter belongs to something else.
      for (const LigneVertElt* t = travail->premiereLigneVert; t != nullptr; t = t->suivante) {
        if (t != tige && t->x1 > tige->x1 && t->y1 <= travail->nbLignes / 4) score -= 1000;
      }
    }
  }
  if (tigeValable) score = ScoreTraitsBemol(travail, tige, f, petit, score);

  *pos = Point{static_cast<int16_t>(travail->bound.bottom - f / 2),
               static_cast<int16_t>((travail->bound.left + travail->bound.right) / 2)};
  graphe->actif = 0;
  LibereGraphe(copie);
  return score < 0 ? 0 : static_cast<int16_t>(score);
}

}  // namespace

GraphElt* ConstruitCopieBemol(GraphElt* graphe, float interligne) {
  if (graphe == nullptr) return nullptr;
  GraphElt* copie = MergeGraphes(graphe, nullptr);
  if (copie == nullptr) return nullptr;
  const float f = interligne;
  const auto lignesMax = static_cast<int16_t>(3 * f);
  if (graphe->table == nullptr || !isOnlyBarreVerticale(copie, f, static_cast<int16_t>(f), lignesMax)) return copie;

  // The belly of a flat can come loose from its stem: look for it right of the bar. Each shape met
  // there is merged once, however many of the probed points it covers, and the bar never joins
  // itself.
  std::vector<const GraphElt*> dejaVus{graphe};
  const Rect barre = graphe->bound;
  const int16_t nbLignesBarre = graphe->nbLignes;
  for (auto d = static_cast<int16_t>(0.5f * f); static_cast<float>(d) < f; ++d) {
    for (int16_t ligne = 0; ligne < nbLignesBarre; ++ligne) {
      GraphElt* voisin = RechercheGrapheSelonPoint(*graphe->table, static_cast<int16_t>(barre.right + d),
                                                   static_cast<int16_t>(barre.top + ligne));
      if (voisin == nullptr || !MarqueGrapheVu(dejaVus, voisin)) continue;
      GraphElt* fusion = MergeGraphes(copie, voisin);
      if (fusion == nullptr) continue;
      LibereGraphe(copie);
      copie = fusion;
    }
  }
  return copie;
}

int16_t DetermineProbPresenceDiese(GraphElt* graphe, float interligne, Point* pos) {
  return ScoreDieseOuBecarre(graphe, interligne, pos, false, false);
}

int16_t DetermineProbPresenceBecarre(GraphElt* graphe, float interligne, Point* pos) {
  return ScoreDieseOuBecarre(graphe, interligne, pos, true, false);
}

int16_t DetermineProbPresencePetitDiese(GraphElt* graphe, float interligne, Point* pos) {
  return ScoreDieseOuBecarre(graphe, interligne, pos, false, true);
}

int16_t DetermineProbPresencePetitBecarre(GraphElt* graphe, float interligne, Point* pos) {
  return ScoreDieseOuBecarre(graphe, interligne, pos, true, true);
}

int16_t DetermineProbPresenceBemol(GraphElt* graphe, float interligne, Point* pos) {
  return ScoreBemol(graphe, interligne, pos, false);
}

int16_t DetermineProbPresencePetitBemol(GraphElt* graphe, float interligne, Point* pos) {
  return ScoreBemol(graphe, interligne, pos, true);
}
