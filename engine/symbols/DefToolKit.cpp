/*
 * Shared tests and builders for the symbol recognisers: box overlap and size checks, fill ratio,
 * picking the lowest or largest ball or longest stroke, and counting strokes near the box edges.
 * Graphs are merged by interleaving their per-row runs in column order into a newly allocated
 * graph covering the union of their boxes. AjouteTousGraphesDansZone gathers every table graph
 * meeting a zone and hands them to FusionneGraphes, which can also deactivate them.
 * RechercheTableTransition scores a graph against a weighted table of row-run conditions taken top
 * to bottom, returning the share of weight kept on a given scale.
 */
#include "engine/symbols/DefToolKit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/symbols/ExtraitFormes.h"

namespace {


/// Runs of `graphe` at image row y, or null when the row is outside its row table.
const LigneElt* LigneImage(const GraphElt* graphe, int y) {
  if (graphe == nullptr) return nullptr;
  // Row tables are indexed from the graph's top row: with top 40 and 10 rows, image rows 40..49
  // map to 0..9 and any other row gives null.
  const int i = y - graphe->bound.top;
  if (i < 0 || i >= graphe->nbLignes) return nullptr;
  return &graphe->ligne[i];
}

// A missing row counts as zero runs, so a merge can walk rows that one graph lacks.
int16_t NbRuns(const LigneElt* ligne) { return ligne ? ligne->nbPoints : 0; }

// ---- Transition tables ----

bool SatisfaitEntree(const EntreeTransition& e, int16_t nbRuns) {
  // The entry's type picks how the row's run count is compared with its value: -1 fewer, 0
  // exactly, 1 more; any other type never matches.
  switch (e.type) {
    case -1: return nbRuns < e.valeur;
    case 0: return nbRuns == e.valeur;
    case 1: return nbRuns > e.valeur;
    default: return false;
  }
}

// State of one table search: the graph, the entries ended by kFinTableTransition, and the staff
// space in whole rows that turns each entry's percentages into row counts.
struct RechercheTransition {
  const GraphElt* graphe;
  const EntreeTransition* table;
  int interligne;

  /// Best remaining weight for entries k.. from row s; 0 when it cannot beat `meilleur`.
  int32_t Cherche(int k, int s, int32_t reste, int32_t meilleur) const {
    // Prune: the weight still attainable cannot beat the best found, so the branch reports 0,
    // which never raises the best.
    if (reste < meilleur) return 0;
    const EntreeTransition& e = table[k];
    // Every entry is decided, so the weight left is this path's score.
    if (e.type == kFinTableTransition) return reste;
    const int nbLignes = graphe->nbLignes;
    // With 12-row staff spaces, percentages 50 and 150 give 6 to 18 rows.
    const int longueurMin = e.pourcentMin * interligne / 100;
    const int longueurMax = e.pourcentMax * interligne / 100;
    // First stretch of rows satisfying the entry, not shorter than its minimum (a stretch that
    // reaches the last row ends there).
    int debut = -1, position = -1;
    for (int r = s; r < nbLignes && position < 0; ++r) {
      const bool satisfait = SatisfaitEntree(e, graphe->ligne[r].nbPoints);
      if (satisfait) {
        if (debut < 0) debut = r;
      } else if (debut >= 0) {
        // Row r breaks the stretch: a long enough stretch fixes where the next entry starts, one
        // past r; a shorter one is dropped and the scan goes on.
        if (r - debut >= longueurMin) position = r + 1;
        else debut = -1;
      }
    }
    if (position < 0 && debut >= 0) position = nbLignes;
    // Only the first long-enough stretch is tried; if it exceeds the maximum, the entry cannot
    // match here and only the skip below remains.
    if (position >= 0 && position - debut <= longueurMax) {
      // A match keeps the whole weight and moves on past the stretch.
      const int32_t trouve = Cherche(k + 1, position, reste, meilleur);
      if (trouve > meilleur) meilleur = trouve;
    }
    // Skipping costs the entry's weight and restarts the next entry from the same row, so the
    // search branches on every entry, held back by the prune above.
    const int32_t saute = Cherche(k + 1, s, reste - e.poids, meilleur);
    return std::max(meilleur, saute);
  }
};

}  // namespace

bool BoundRencontreZone(const Rect& bound, const Rect& zone) {
  // Columns must overlap strictly, but a box whose bottom equals the zone's top still meets it.
  return bound.left < zone.right && zone.left < bound.right && bound.top < zone.bottom && zone.top <= bound.bottom;
}

bool VerifieTailleGraphe(const GraphElt* graphe, float largeurMin, float largeurMax, float hauteurMin,
                         float hauteurMax) {
  if (graphe == nullptr) return false;
  const int largeur = graphe->bound.right - graphe->bound.left;
  // All four bounds are strict; width is right minus left, height the row count.
  return largeurMin < largeur && largeur < largeurMax && hauteurMin < graphe->nbLignes && graphe->nbLignes < hauteurMax;
}

float ProportionPixelAllumes(const GraphElt* graphe) {
  if (graphe == nullptr) return 0.0f;
  const int32_t surface = static_cast<int32_t>(graphe->bound.bottom - graphe->bound.top) *
                          (graphe->bound.right - graphe->bound.left);
  // An empty or inverted box gives 0 instead of dividing by zero.
  if (surface <= 0) return 0.0f;
  // Percent of the box lit: 40 lit pixels in a 10 by 5 box give 80.
  return 100.0f * static_cast<float>(graphe->nbPixAllumes) / static_cast<float>(surface);
}

bool isOnlyBarreVerticale(GraphElt* graphe, float interligne, int16_t lignesMin, int16_t lignesMax) {
  if (graphe == nullptr || GetNbLigneVertGraphe(graphe) != 1) return false;
  // Exactly one vertical stroke, at most half a staff space wide, with a row count in
  // lignesMin..lignesMax inclusive.
  return graphe->bound.right - graphe->bound.left <= interligne * 0.5f && lignesMin <= graphe->nbLignes &&
         graphe->nbLignes <= lignesMax;
}

BouleElt* PlusBasseBouleDansForme(GraphElt* graphe) {
  BouleElt* resultat = nullptr;
  if (GetNbBouleGraphe(graphe) <= 0) return nullptr;
  for (BouleElt* b = graphe->premiereBoule; b != nullptr; b = b->suivante) {
    // Null when no ball is active; among balls on the same lowest row the first in the list is
    // kept.
    if (b->actif && (resultat == nullptr || b->y > resultat->y)) resultat = b;
  }
  return resultat;
}

BouleElt* PlusGrandeBouleDansForme(GraphElt* graphe) {
  BouleElt* resultat = nullptr;
  if (GetNbBouleGraphe(graphe) <= 0) return nullptr;
  for (BouleElt* b = graphe->premiereBoule; b != nullptr; b = b->suivante) {
    // Inactive balls are passed over; of equal sizes the first in the list is kept.
    if (b->actif && (resultat == nullptr || b->taille > resultat->taille)) resultat = b;
  }
  return resultat;
}

LigneVertElt* PlusGrandeLigneVertDansForme(GraphElt* graphe) {
  LigneVertElt* resultat = nullptr;
  if (GetNbLigneVertGraphe(graphe) <= 0) return nullptr;
  for (LigneVertElt* l = graphe->premiereLigneVert; l != nullptr; l = l->suivante) {
    // Length is y2 - y1; only active strokes count, and the first of equal length is kept.
    if (l->actif && (resultat == nullptr || l->y2 - l->y1 > resultat->y2 - resultat->y1)) resultat = l;
  }
  return resultat;
}

BouleElt* RechercheBouleProche(GraphElt* graphe, int16_t x, int16_t y) {
  BouleElt* resultat = nullptr;
  double meilleur = 0.0;
  if (GetNbBouleGraphe(graphe) <= 0) return nullptr;
  for (BouleElt* b = graphe->premiereBoule; b != nullptr; b = b->suivante) {
    const double dx = b->x - x, dy = b->y - y;
    // Measures to the ball's rim, so a big ball farther off can win: 10 away with size 8 gives 6,
    // beating 7 away with size 0. Inactive balls are not skipped.
    const double valeur = std::sqrt(dx * dx + dy * dy) - 0.5 * b->taille;
    if (resultat == nullptr || valeur < meilleur) {
      resultat = b;
      meilleur = valeur;
    }
  }
  return resultat;
}

LignesAuBord CompteLignesAuBord(GraphElt* graphe, float interligne) {
  LignesAuBord compte;
  if (graphe == nullptr) return compte;
  // A stroke counts at an edge within a quarter space of it, and one stroke may count at two
  // edges.
  const double q = interligne * 0.25;
  GetNbLigneVertGraphe(graphe);
  for (const LigneVertElt* l = graphe->premiereLigneVert; l != nullptr; l = l->suivante) {
    // Vertical strokes are compared with row 0 and nbLignes, while horizontal strokes below are
    // compared with the box's own left and right columns.
    if (l->y1 < q) ++compte.haut;
    if (graphe->nbLignes - l->y2 < q) ++compte.bas;
  }
  GetNbLigneHorizGraphe(graphe);
  const int gauche = graphe->bound.left, droite = graphe->bound.right;
  for (const LigneHorizElt* l = graphe->premiereLigneHoriz; l != nullptr; l = l->suivante) {
    if (l->x1 - gauche < q || l->x2 - gauche < q) ++compte.gauche;
    if (droite - l->x1 < q || droite - l->x2 < q) ++compte.droite;
  }
  return compte;
}

int32_t RechercheTableTransition(const GraphElt* graphe, const EntreeTransition* table, int32_t echelle,
                                 float interligne) {
  if (graphe == nullptr || table == nullptr) return 0;
  int32_t total = 0;
  for (const EntreeTransition* e = table; e->type != kFinTableTransition; ++e) total += e->poids;
  // A table of zero total weight scores 0 rather than dividing by it.
  if (total == 0) return 0;
  const RechercheTransition recherche{graphe, table, static_cast<int>(interligne)};
  const int32_t meilleur = recherche.Cherche(0, 0, total, 0);
  // Rescaled in 64 bits: weights 30 and 70 with the second skipped keep 30, which at scale 1000
  // gives 300.
  return static_cast<int32_t>(static_cast<int64_t>(meilleur) * echelle / total);
}

GraphElt* MergeGraphes(const GraphElt* a, const GraphElt* b) {
  if (a == nullptr && b == nullptr) return nullptr;
  // Either input may be null, and the merge then copies the other; otherwise the box is the union
  // of both.
  Rect bound = a ? a->bound : b->bound;
  if (a != nullptr && b != nullptr) {
    bound.top = std::min(a->bound.top, b->bound.top);
    bound.left = std::min(a->bound.left, b->bound.left);
    bound.bottom = std::max(a->bound.bottom, b->bound.bottom);
    bound.right = std::max(a->bound.right, b->bound.right);
  }
  const int16_t nbLignes = static_cast<int16_t>(bound.bottom - bound.top);
  // Each merged row holds the runs of both graphs at that image row.
  GraphElt* graphe = AlloueGraphe(bound, nbLignes, [&](int16_t i) {
    const int y = bound.top + i;
    return static_cast<int32_t>(NbRuns(LigneImage(a, y)) + NbRuns(LigneImage(b, y)));
  });
  if (graphe == nullptr) return nullptr;
  for (int16_t i = 0; i < nbLignes; ++i) {
    const LigneElt* la = LigneImage(a, bound.top + i);
    const LigneElt* lb = LigneImage(b, bound.top + i);
    const int na = NbRuns(la), nb = NbRuns(lb);
    PtElt* cible = graphe->ligne[i].pt;
    int ia = 0, ib = 0, n = 0;
    while (ia < na || ib < nb) {
      // Merges two rows by column, b's run first on equal columns; the output row is sorted
      // whenever both inputs are.
      if (ib < nb && (ia >= na || lb->pt[ib].x <= la->pt[ia].x)) cible[n++] = lb->pt[ib++];
      else cible[n++] = la->pt[ia++];
    }
    graphe->ligne[i].nbPoints = static_cast<int16_t>(n);
  }
  // Staff and table come from a, or from b when a is null.
  const GraphElt* source = a ? a : b;
  graphe->portee = source->portee;
  graphe->table = source->table;
  SetActiviteGraphe(graphe, 1);
  return graphe;
}

GraphElt* AjouteTousGraphesDansZone(TableGraphes& table, Rect zone, bool consomme, uint32_t tag) {
  // The same graph as merging the graphs one after the other in table order (MergeGraphes of the
  // result so far and the next one), built in one pass: copying the growing result at every step
  // made a zone of k graphs cost k times its size.
  std::vector<GraphElt*> membres;
  // Graphs are taken in table order whether active or not.
  for (int16_t i = 0; i < table.nbGraphes; ++i) {
    if (BoundRencontreZone(table.tabGraphe[i]->bound, zone)) membres.push_back(table.tabGraphe[i]);
  }
  return FusionneGraphes(table, membres, consomme, tag);
}

GraphElt* FusionneGraphes(TableGraphes& table, const std::vector<GraphElt*>& membres, bool consomme, uint32_t tag) {
  // No member means null and no allocation; otherwise the caller owns the result and releases it,
  // as the rest recognisers do with LibereGraphe.
  if (membres.empty()) return nullptr;
  Rect bound = membres.front()->bound;
  for (const GraphElt* g : membres) {
    bound.top = std::min(bound.top, g->bound.top);
    bound.left = std::min(bound.left, g->bound.left);
    bound.bottom = std::max(bound.bottom, g->bound.bottom);
    bound.right = std::max(bound.right, g->bound.right);
  }
  const int16_t nbLignes = static_cast<int16_t>(bound.bottom - bound.top);
  // Each row is sized to the members' total runs at that image row, so the insertions below always
  // fit.
  GraphElt* resultat = AlloueGraphe(bound, nbLignes, [&](int16_t i) {
    int32_t n = 0;
    for (const GraphElt* g : membres) n += NbRuns(LigneImage(g, bound.top + i));
    return n;
  });
  if (resultat == nullptr) return nullptr;
  for (int16_t i = 0; i < nbLignes; ++i) {
    // Runs in increasing centre; of equal centres, the run of the later graph first (a pairwise
    // merge puts the run of its second graph first).
    PtElt* cible = resultat->ligne[i].pt;
    int n = 0;
    for (auto g = membres.rbegin(); g != membres.rend(); ++g) {
      const LigneElt* l = LigneImage(*g, bound.top + i);
      for (int j = 0; j < NbRuns(l); ++j) {
        // Insertion after every run of a centre not larger: a row has a handful of runs.
        int k = n++;
        for (; k > 0 && cible[k - 1].x > l->pt[j].x; --k) cible[k] = cible[k - 1];
        cible[k] = l->pt[j];
      }
    }
    resultat->ligne[i].nbPoints = static_cast<int16_t>(n);
  }
  // Consuming deactivates every member so later recognisers skip them; the merged graph itself is
  // made active.
  if (consomme) {
    for (GraphElt* g : membres) g->actif = 0;
  }
  resultat->portee = membres.front()->portee;
  resultat->table = &table;
  // Staff of the first member, falling back to the table's staff.
  if (resultat->portee == nullptr) resultat->portee = table.portee;
  SetActiviteGraphe(resultat, 1);
  resultat->tag = tag;
  return resultat;
}

GraphElt* FusionneZoneMilieuPortee(GraphElt* graphe, float interligne) {
  if (graphe == nullptr || graphe->table == nullptr || graphe->portee == nullptr) return nullptr;
  const Rect& b = graphe->bound;
  // Zone from one to three staff spaces below the first line, over two spaces from the graph's
  // left: first line at row 100 with 10-row spaces gives rows 110..130, columns left..left+20.
  // Merged graphs are used up and the result has tag 0.
  const int16_t y0 = static_cast<int16_t>(CalculePremiereLigneGraphe(graphe, b.left));
  const Rect zone{static_cast<int16_t>(y0 + interligne), b.left, static_cast<int16_t>(y0 + 3.0f * interligne),
                  static_cast<int16_t>(b.left + 2.0f * interligne)};
  return AjouteTousGraphesDansZone(*graphe->table, zone, true, 0);
}
