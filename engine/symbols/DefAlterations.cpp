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

// ---- Double sharp and double flat ----

/// Double sharp: an x whose four arms end in knobs, about a staff space square (0.8 to 1.1 space in
/// the engraving fonts). The window stays clear of a sharp or a natural (taller than 1.5 spaces)
/// and of a grace-note sharp (twice as tall as wide).
constexpr float kDoubleDieseCoteMin = 0.45f;
constexpr float kDoubleDieseCoteMax = 1.35f;
/// Largest difference of its width and its height, in staff spaces: the x is square.
constexpr float kDoubleDieseEcartCotes = 0.35f;
/// Shortest stretch of rows (columns) with the same run count that counts, in staff spaces: a
/// shorter one is the ragged edge of a knob.
constexpr float kTrancheMin = 0.15f;
/// Longest crossing of the arms, in staff spaces: past it the middle is a bar, not an x.
constexpr float kCroisementMax = 0.6f;
/// Score of a double sharp whose rows and columns both read knobs, crossing, knobs: below a perfect
/// sharp (1000) as it rests on fewer features; a non-square x loses up to 150.
constexpr int kScoreDoubleDiese = 700;
/// A double sharp standing on a staff line can lose its crossing with the line, at 200 to 220 dpi:
/// it falls into a > and a < facing each other. Each half is 0.4 to 0.55 space wide; they stand at
/// most this many staff spaces apart, their tops and bottoms within the second constant.
constexpr float kMoitieLargeurMin = 0.25f;
constexpr float kMoitieLargeurMax = 0.7f;
constexpr float kEcartMoitiesMax = 0.3f;
constexpr float kDecalageMoitiesMax = 0.2f;
/// How much narrower, in staff spaces, the gap between the halves is at the middle than a quarter
/// from the ends: the arms of the x close in on the crossing.
constexpr float kResserrementMin = 0.1f;
/// Score of a double sharp put together from its two halves: fewer features seen than on a whole x.
constexpr int kScoreDoubleDieseCoupe = 650;

/// Double flat: two flats side by side, one shape when the first belly touches the second stem.
/// Its window: a flat's height, one and a half flats' width (1.2 to 1.6 spaces engraved).
constexpr float kDoubleBemolLargeurMin = 0.9f;
constexpr float kDoubleBemolLargeurMax = 2.4f;
/// Shortest stem of a double flat, in staff spaces: a flat's stem rises 2 to 2.5 spaces, line
/// removal takes a little off.
constexpr float kDoubleBemolTigeMin = 1.6f;
/// Longest gap in a stem, in staff spaces: the line removal can cut a stem where a staff line
/// crossed it (lilypond's thin stems at 220 dpi).
constexpr float kCoupureTigeMax = 0.25f;
/// Distance between the two stems, in staff spaces: a flat is 0.7 to 1 space wide.
constexpr float kDoubleBemolEcartMin = 0.45f;
constexpr float kDoubleBemolEcartMax = 1.2f;
/// How far the second belly reaches right of the second stem, in staff spaces.
constexpr float kVentreMin = 0.3f;
constexpr float kVentreMax = 1.0f;
/// Rows of the bellies, counted up from the bottom, in staff spaces: a flat's belly is a little
/// under a space high.
constexpr float kHauteurVentre = 0.8f;
/// Above the bellies (higher than this many staff spaces over the bottom) only the two stems
/// stand: at least this share of those rows, in percent, holds exactly two runs (a leftover of a
/// staff line may add one).
constexpr float kHauteurTiges = 1.3f;
constexpr int kPourcentTigesSeules = 70;

/// Run counts of the rows of `graphe`, top to bottom.
std::vector<int16_t> RunsParLigne(const GraphElt* graphe) {
  std::vector<int16_t> comptes;
  for (int16_t i = 0; i < graphe->nbLignes; ++i) comptes.push_back(graphe->ligne[i].nbPoints);
  return comptes;
}

/// Vertical runs of ink in each column of `graphe`, left to right.
std::vector<int16_t> RunsParColonne(const GraphElt* graphe) {
  const int largeur = graphe->bound.right - graphe->bound.left;
  const int hauteur = graphe->nbLignes;
  if (largeur <= 0 || hauteur <= 0) return {};
  std::vector<uint8_t> encre(static_cast<size_t>(largeur) * static_cast<size_t>(hauteur), 0);
  for (int i = 0; i < hauteur; ++i) {
    const LigneElt& ligne = graphe->ligne[i];
    for (int j = 0; j < ligne.nbPoints; ++j) {
      const int debut = ligne.pt[j].Debut() - graphe->bound.left;
      for (int c = std::max(0, debut); c < std::min(largeur, debut + ligne.pt[j].epaisseur); ++c) {
        encre[static_cast<size_t>(i) * static_cast<size_t>(largeur) + static_cast<size_t>(c)] = 1;
      }
    }
  }
  std::vector<int16_t> comptes(static_cast<size_t>(largeur), 0);
  for (int c = 0; c < largeur; ++c) {
    uint8_t avant = 0;
    for (int i = 0; i < hauteur; ++i) {
      const uint8_t ici = encre[static_cast<size_t>(i) * static_cast<size_t>(largeur) + static_cast<size_t>(c)];
      if (ici != 0 && avant == 0) ++comptes[static_cast<size_t>(c)];
      avant = ici;
    }
  }
  return comptes;
}

/// Stretch of consecutive rows (or columns) with the same run count.
struct Tranche {
  int16_t nbRuns = 0;
  int longueur = 0;
};

/// The stretches of `comptes`, those shorter than `longueurMin` left out and equal neighbours then
/// joined.
std::vector<Tranche> Tranches(const std::vector<int16_t>& comptes, int longueurMin) {
  std::vector<Tranche> brutes;
  for (const int16_t n : comptes) {
    if (brutes.empty() || brutes.back().nbRuns != n) brutes.push_back({n, 0});
    ++brutes.back().longueur;
  }
  std::vector<Tranche> tranches;
  for (const Tranche& t : brutes) {
    if (t.longueur < longueurMin) continue;
    if (!tranches.empty() && tranches.back().nbRuns == t.nbRuns) {
      tranches.back().longueur += t.longueur;
    } else {
      tranches.push_back(t);
    }
  }
  return tranches;
}

/// Knobs, crossing, knobs: two runs, one run no longer than `croisementMax`, two runs.
bool LitBoutonsCroisementBoutons(const std::vector<Tranche>& tranches, float croisementMax) {
  return tranches.size() == 3 && tranches[0].nbRuns == 2 && tranches[1].nbRuns == 1 && tranches[2].nbRuns == 2 &&
         static_cast<float>(tranches[1].longueur) <= croisementMax;
}

/// The run counts of `comptes` cut into stretches (see Tranches), read as their counts alone, the
/// empty stretches left out when `sansVides`.
std::vector<int16_t> Motif(const std::vector<int16_t>& comptes, int longueurMin, bool sansVides) {
  std::vector<int16_t> motif;
  for (const Tranche& t : Tranches(comptes, longueurMin)) {
    if (sansVides && t.nbRuns == 0) continue;
    if (motif.empty() || motif.back() != t.nbRuns) motif.push_back(t.nbRuns);
  }
  return motif;
}

/// The size of one half of a double sharp cut at its crossing.
bool TailleMoitieDoubleDiese(const GraphElt* g, float f) {
  return VerifieTailleGraphe(g, kMoitieLargeurMin * f, kMoitieLargeurMax * f, kDoubleDieseCoteMin * f,
                             kDoubleDieseCoteMax * f);
}

/// Columns between the right end of the last run of `gauche` and the left end of the first run of
/// `droite` on image row y; -1 when either has no run there.
int EcartSurLigne(const GraphElt* gauche, const GraphElt* droite, int y) {
  const int ig = y - gauche->bound.top;
  const int id = y - droite->bound.top;
  if (ig < 0 || ig >= gauche->nbLignes || id < 0 || id >= droite->nbLignes) return -1;
  const LigneElt& lg = gauche->ligne[ig];
  const LigneElt& ld = droite->ligne[id];
  if (lg.nbPoints == 0 || ld.nbPoints == 0) return -1;
  const PtElt& a = lg.pt[lg.nbPoints - 1];
  const PtElt& b = ld.pt[0];
  return b.Debut() - a.Fin();
}

/// A > and a < facing each other: the gap between them is narrower by `resserrement` pixels at
/// their middle row than a quarter of their height from the top and from the bottom.
bool SeFontFace(const GraphElt* gauche, const GraphElt* droite, float resserrement) {
  const int haut = std::max(gauche->bound.top, droite->bound.top);
  const int bas = std::min(gauche->bound.top + gauche->nbLignes, droite->bound.top + droite->nbLignes);
  const int quart = (bas - haut) / 4;
  const int milieu = EcartSurLigne(gauche, droite, (haut + bas) / 2);
  const int dessus = EcartSurLigne(gauche, droite, haut + quart / 2);
  const int dessous = EcartSurLigne(gauche, droite, bas - 1 - quart / 2);
  return milieu >= 0 && dessus >= 0 && dessous >= 0 && static_cast<float>(dessus - milieu) >= resserrement &&
         static_cast<float>(dessous - milieu) >= resserrement;
}

/// The double sharp whose left half, a > with one run down every row, is `gauche`: its right half,
/// a < standing just right of it at the same height, merged with it (owned by the caller); null
/// when there is none.
GraphElt* DoubleDieseCoupe(const GraphElt* gauche, float f) {
  if (gauche->table == nullptr || !TailleMoitieDoubleDiese(gauche, f)) return nullptr;
  const int trancheMin = std::max(1, static_cast<int>(kTrancheMin * f));
  const std::vector<int16_t> une{1};
  if (Motif(RunsParLigne(gauche), trancheMin, false) != une) return nullptr;
  const TableGraphes& table = *gauche->table;
  for (int16_t i = 0; i < table.nbGraphes; ++i) {
    const GraphElt* droite = table.tabGraphe[i];
    const float ecart = static_cast<float>(droite->bound.left - gauche->bound.right);
    if (droite == gauche || ecart < 0 || ecart > kEcartMoitiesMax * f ||
        static_cast<float>(std::abs(droite->bound.top - gauche->bound.top)) > kDecalageMoitiesMax * f ||
        static_cast<float>(std::abs(droite->bound.bottom - gauche->bound.bottom)) > kDecalageMoitiesMax * f ||
        !TailleMoitieDoubleDiese(droite, f) || Motif(RunsParLigne(droite), trancheMin, false) != une ||
        !SeFontFace(gauche, droite, kResserrementMin * f)) {
      continue;
    }
    return MergeGraphes(gauche, droite);
  }
  return nullptr;
}

/// A whole x: square, its rows and its columns reading knobs, crossing, knobs. The graph becomes
/// inactive once it has the size of a double sharp.
int16_t ScoreDoubleDieseEntier(GraphElt* graphe, float f, Point* pos) {
  if (!VerifieTailleGraphe(graphe, kDoubleDieseCoteMin * f, kDoubleDieseCoteMax * f, kDoubleDieseCoteMin * f,
                           kDoubleDieseCoteMax * f)) {
    return 0;
  }
  const int largeur = graphe->bound.right - graphe->bound.left;
  const float ecart = static_cast<float>(std::abs(largeur - graphe->nbLignes));
  graphe->actif = 0;
  if (ecart > kDoubleDieseEcartCotes * f) return 0;
  const int trancheMin = std::max(1, static_cast<int>(kTrancheMin * f));
  if (!LitBoutonsCroisementBoutons(Tranches(RunsParLigne(graphe), trancheMin), kCroisementMax * f) ||
      !LitBoutonsCroisementBoutons(Tranches(RunsParColonne(graphe), trancheMin), kCroisementMax * f)) {
    return 0;
  }
  *pos = Point{static_cast<int16_t>((graphe->bound.top + graphe->bound.bottom) / 2),
               static_cast<int16_t>((graphe->bound.left + graphe->bound.right) / 2)};
  return static_cast<int16_t>(kScoreDoubleDiese - static_cast<int>(150 * ecart / (kDoubleDieseEcartCotes * f)));
}

/// An x cut at its crossing, `graphe` its left half: the two halves facing each other are square
/// together. The graph becomes inactive once its right half is found.
int16_t ScoreDoubleDieseCoupe(GraphElt* graphe, float f, Point* pos) {
  GraphElt* x = DoubleDieseCoupe(graphe, f);
  if (x == nullptr) return 0;
  graphe->actif = 0;
  const int largeur = x->bound.right - x->bound.left;
  const float ecart = static_cast<float>(std::abs(largeur - x->nbLignes));
  int16_t prob = 0;
  if (ecart <= kDoubleDieseEcartCotes * f) {
    *pos = Point{static_cast<int16_t>((x->bound.top + x->bound.bottom) / 2),
                 static_cast<int16_t>((x->bound.left + x->bound.right) / 2)};
    prob = static_cast<int16_t>(kScoreDoubleDieseCoupe - static_cast<int>(150 * ecart / (kDoubleDieseEcartCotes * f)));
  }
  LibereGraphe(x);
  return prob;
}

int16_t ScoreDoubleDiese(GraphElt* graphe, float f, Point* pos) {
  if (graphe == nullptr || graphe->actif == 0) return 0;
  const int16_t entier = ScoreDoubleDieseEntier(graphe, f, pos);
  return entier != 0 ? entier : ScoreDoubleDieseCoupe(graphe, f, pos);
}

/// Share of the rows first..last (clipped to the graph) that hold a run whose centre lies in the
/// columns gauche..droite (exclusive), in percent; 0 without rows.
int PourcentLignesAvecRunEntre(const GraphElt* graphe, int premiere, int derniere, int gauche, int droite) {
  premiere = std::max(premiere, 0);
  derniere = std::min(derniere, graphe->nbLignes - 1);
  if (derniere < premiere) return 0;
  int avec = 0;
  for (int i = premiere; i <= derniere; ++i) {
    const LigneElt& ligne = graphe->ligne[i];
    for (int j = 0; j < ligne.nbPoints; ++j) {
      if (ligne.pt[j].x > gauche && ligne.pt[j].x < droite) {
        ++avec;
        break;
      }
    }
  }
  return 100 * avec / (derniere - premiere + 1);
}

/// Rows of a stem: first row and the row past its last.
struct RangeesTige {
  int haut = 0;
  int bas = 0;
};

/// The rows of the stem `tige` belongs to: the strokes that continue it above and below across a
/// gap of at most `kCoupureTigeMax` (where a staff line was removed) taken in.
RangeesTige Tige(const GraphElt* graphe, const LigneVertElt* tige, float f) {
  RangeesTige r{tige->y1, tige->y2};
  int xHaut = tige->x1;
  int xBas = tige->x2;
  for (bool prolongee = true; prolongee;) {
    prolongee = false;
    for (const LigneVertElt* t = graphe->premiereLigneVert; t != nullptr; t = t->suivante) {
      const int tolerance = std::max<int>(2, t->epaisseur);
      if (t->y1 >= r.bas && static_cast<float>(t->y1 - r.bas) <= kCoupureTigeMax * f &&
          std::abs(t->x1 - xBas) <= tolerance) {
        r.bas = t->y2;
        xBas = t->x2;
        prolongee = true;
      } else if (t->y2 <= r.haut && static_cast<float>(r.haut - t->y2) <= kCoupureTigeMax * f &&
                 std::abs(t->x2 - xHaut) <= tolerance) {
        r.haut = t->y1;
        xHaut = t->x1;
        prolongee = true;
      }
    }
  }
  return r;
}

int16_t ScoreDoubleBemol(GraphElt* graphe, float f, Point* pos) {
  if (graphe == nullptr || graphe->actif == 0) return 0;
  if (!VerifieTailleGraphe(graphe, kDoubleBemolLargeurMin * f, kDoubleBemolLargeurMax * f, 1.5f * f, 3.5f * f)) {
    return 0;
  }
  graphe->actif = 0;
  GetNbLigneVertGraphe(graphe);
  const LigneVertElt* a = PrendPlusGrandeLigneVert(graphe);
  const LigneVertElt* b = PrendPlusGrandeLigneVert(graphe);
  if (a == nullptr || b == nullptr) return 0;
  const LigneVertElt* gauche = a->x1 <= b->x1 ? a : b;
  const LigneVertElt* droite = a->x1 <= b->x1 ? b : a;
  // Two upright stems from the top, the left one on the left border: a sharp's strokes stand
  // clear of its border, a natural's right stroke starts a space lower.
  const RangeesTige tiges[] = {Tige(graphe, gauche, f), Tige(graphe, droite, f)};
  for (const RangeesTige& tige : tiges) {
    if (static_cast<float>(tige.bas - tige.haut) < kDoubleBemolTigeMin * f || static_cast<float>(tige.haut) > f / 2) {
      return 0;
    }
  }
  if (!PresqueVerticale(gauche, f) || !PresqueVerticale(droite, f)) return 0;
  if (!ToucheBordGauche(gauche, graphe->bound.left)) return 0;
  const float ecart = static_cast<float>(droite->x2 - gauche->x2);
  if (ecart < kDoubleBemolEcartMin * f || ecart > kDoubleBemolEcartMax * f) return 0;
  const float ventre = static_cast<float>(graphe->bound.right - droite->x2 - droite->epaisseur / 2);
  if (ventre < kVentreMin * f || ventre > kVentreMax * f) return 0;

  // The bellies fill the lowest rows right of each stem, and nothing but the stems stands above.
  const int basVentre = graphe->nbLignes - 1 - static_cast<int>(f / 8);
  const int hautVentre = graphe->nbLignes - static_cast<int>(kHauteurVentre * f);
  const int ventreGauche = PourcentLignesAvecRunEntre(graphe, hautVentre, basVentre, gauche->x2 + gauche->epaisseur / 2,
                                                      droite->x2 - droite->epaisseur / 2);
  const int ventreDroit = PourcentLignesAvecRunEntre(graphe, hautVentre, basVentre, droite->x2 + droite->epaisseur / 2,
                                                     graphe->bound.right + 1);
  if (ventreGauche < 30 || ventreDroit < 50) return 0;
  int deuxRuns = 0;
  const int hautTiges = static_cast<int>(f / 4);
  const int basTiges = graphe->nbLignes - static_cast<int>(kHauteurTiges * f);
  for (int i = hautTiges; i < basTiges; ++i) deuxRuns += graphe->ligne[i].nbPoints == 2 ? 1 : 0;
  if (basTiges > hautTiges && deuxRuns * 100 < kPourcentTigesSeules * (basTiges - hautTiges)) return 0;
  int score = 500 + ventreGauche + ventreDroit;
  const int longueurs[] = {tiges[0].bas - tiges[0].haut, tiges[1].bas - tiges[1].haut};
  if (static_cast<float>(std::abs(longueurs[0] - longueurs[1])) <= f / 2) score += 100;
  *pos = Point{static_cast<int16_t>(graphe->bound.bottom - f / 2),
               static_cast<int16_t>((graphe->bound.left + graphe->bound.right) / 2)};
  return static_cast<int16_t>(score);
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

int16_t DetermineProbPresenceDoubleDiese(GraphElt* graphe, float interligne, Point* pos) {
  return ScoreDoubleDiese(graphe, interligne, pos);
}

int16_t DetermineProbPresenceDoubleBemol(GraphElt* graphe, float interligne, Point* pos) {
  return ScoreDoubleBemol(graphe, interligne, pos);
}
