// Measuring primitives the recognisers share: size and density checks, transition tables, the
// largest or nearest part, lines at the border, and merging graphs.
//
// Public functions: VerifieTailleGraphe, ProportionPixelAllumes, isOnlyBarreVerticale,
// PlusBasseBouleDansForme, PlusGrandeBouleDansForme, PlusGrandeLigneVertDansForme,
// RechercheBouleProche, CompteLignesAuBord, RechercheTableTransition, MergeGraphes,
// AjouteTousGraphesDansZone, FusionneGraphes, BoundRencontreZone.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/records/GraphElt.h"

/// True when a graph's bound (its bottom being its last row) shares a pixel with `zone` (bottom
/// exclusive).
bool BoundRencontreZone(const Rect& bound, const Rect& zone);

/// One entry of a transition table: {kind, value, weight, minPercent, maxPercent}. Kind -1: the
/// row has fewer than `value` runs, 0 exactly `value`, 1 more than `value`; kind 2 closes the table.
struct EntreeTransition {
  int16_t type = 2;
  int16_t valeur = 0;
  int16_t poids = 0;
  int16_t pourcentMin = 0;
  int16_t pourcentMax = 0;
};
inline constexpr int16_t kFinTableTransition = 2;

/// Counts of lines at the borders of a graph.
struct LignesAuBord {
  int16_t gauche = 0;
  int16_t droite = 0;
  int16_t haut = 0;
  int16_t bas = 0;
};

/// True iff minW < width < maxW and minH < nbLignes < maxH (all strict).
bool VerifieTailleGraphe(const GraphElt* graphe, float largeurMin, float largeurMax, float hauteurMin,
                         float hauteurMax);
/// 100 x nbPixAllumes / (height x width of bound).
float ProportionPixelAllumes(const GraphElt* graphe);
/// True iff the graph has exactly one vertical stroke, is at most half an interline wide and has
/// from lignesMin to lignesMax rows.
bool isOnlyBarreVerticale(GraphElt* graphe, float interligne, int16_t lignesMin, int16_t lignesMax);
BouleElt* PlusBasseBouleDansForme(GraphElt* graphe);
BouleElt* PlusGrandeBouleDansForme(GraphElt* graphe);
LigneVertElt* PlusGrandeLigneVertDansForme(GraphElt* graphe);
BouleElt* RechercheBouleProche(GraphElt* graphe, int16_t x, int16_t y);
LignesAuBord CompteLignesAuBord(GraphElt* graphe, float interligne);
/// Best weighted match of the rows against `table` (closed by kind 2), scaled to `echelle`.
int32_t RechercheTableTransition(const GraphElt* graphe, const EntreeTransition* table, int32_t echelle,
                                 float interligne);
/// A new graph (owned by the caller) uniting a and b; either may be null.
GraphElt* MergeGraphes(const GraphElt* a, const GraphElt* b);
/// A new graph (owned by the caller) merging every graph of `table` whose bound meets `zone`; with
/// `consomme` each contributing graph becomes inactive. Null when no graph meets the zone.
GraphElt* AjouteTousGraphesDansZone(TableGraphes& table, Rect zone, bool consomme, uint32_t tag);
/// A new graph (owned by the caller) merging `membres` (graphs of `table`, in table order), with the
/// same runs as merging them one after the other; with `consomme` each becomes inactive. Null when
/// `membres` is empty.
GraphElt* FusionneGraphes(TableGraphes& table, const std::vector<GraphElt*>& membres, bool consomme, uint32_t tag);
/// Merges, consuming, the graphs meeting the zone two staff spaces wide from the graph's left edge
/// between the second and the fourth staff line (where time signs and measure repeats stand).
/// Null when nothing meets it or the graph has no table or staff.
GraphElt* FusionneZoneMilieuPortee(GraphElt* graphe, float interligne);
