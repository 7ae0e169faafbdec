/*
 * Checks the graph toolkit on graphs made by hand with GrapheManuel or drawn on a strip through
 * BandeTest: size windows and density, the lone vertical bar, picking balls and strokes by place
 * or size, counting strokes near the box's borders, scoring rows against transition tables, and
 * merging graphs. A run is given as its centre column and its length, so {21, 3} covers columns 20
 * to 22. Part lists are built with EnTete, which links at the head, so the last element added is
 * the first one met; each test sets the matching count field itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "GraphesDessines.h"
#include "engine/symbols/DefToolKit.h"
#include "engine/symbols/ExtraitFormes.h"

namespace {

using Runs_ = std::vector<std::pair<int, int>>;

/// A graph made by hand, freed when the holder goes.
class GrapheTenu {
 public:
  explicit GrapheTenu(GraphElt* g) : g_(g) {}
  // The graph is freed once, when its holder goes; copying is deleted so that two holders never
  // free the same graph.
  ~GrapheTenu() { LibereGraphe(g_); }
  GrapheTenu(const GrapheTenu&) = delete;
  GrapheTenu& operator=(const GrapheTenu&) = delete;
  GraphElt* operator->() const { return g_; }
  GraphElt* get() const { return g_; }

 private:
  GraphElt* g_;
};

/// A graph of `nbLignes` rows whose row i has counts[i] runs (of length 1, 3 columns apart).
GraphElt* GrapheDeComptes(const std::vector<int>& counts) {
  // Row i gets counts[i] runs of length 1 centred at columns 0, 3, 6 and so on, so rows differ
  // only in their number of runs.
  std::vector<std::vector<PtElt>> lignes;
  for (int n : counts) {
    std::vector<PtElt> runs;
    for (int j = 0; j < n; ++j) runs.push_back(PtElt{static_cast<int16_t>(3 * j), 1, 0});
    lignes.push_back(runs);
  }
  // The box is as many rows high as there are counts and 20 columns wide, whatever the runs.
  return GrapheManuel(Rect{0, 0, static_cast<int16_t>(counts.size()), 20}, lignes);
}

/// Puts `elt` at the head of a part list (the lists hold the newest first).
template <typename Elt>
Elt* EnTete(Elt*& tete, Elt elt) {
  // The element is copied onto the heap and takes the old head as its successor; counts such as
  // nbBoules are left to the caller.
  auto* nouveau = new Elt(elt);
  nouveau->suivante = tete;
  tete = nouveau;
  return nouveau;
}

// ---- Size and density ----

TEST(OutilsGraphe, VerifieTailleGrapheIsStrictOnBothSides) {
  GrapheTenu g(GrapheManuel(Rect{0, 0, 5, 10}, std::vector<std::vector<PtElt>>(5)));  // width 10, 5 rows
  struct Cas {
    float lMin, lMax, hMin, hMax;
    bool attendu;
  };
  // The graph is 10 wide and 5 high, and both windows are open: a limit equal to the size, as lMin
  // 10 or hMax 5, fails, while 9.5..10.5 by 4.5..5.5 passes.
  for (const Cas c : {Cas{9, 11, 4, 6, true}, Cas{10, 11, 4, 6, false}, Cas{9, 10, 4, 6, false},
                      Cas{9, 11, 5, 6, false}, Cas{9, 11, 4, 5, false}, Cas{9.5f, 10.5f, 4.5f, 5.5f, true}}) {
    EXPECT_EQ(VerifieTailleGraphe(g.get(), c.lMin, c.lMax, c.hMin, c.hMax), c.attendu)
        << c.lMin << " " << c.lMax << " " << c.hMin << " " << c.hMax;
  }
}

TEST_F(BandeTest, ProportionPixelAllumesMeasuresHeightWithoutTheLastRow) {
  // 50 pixels over a 10 x 4 rectangle (the height is bottom - top).
  GraphElt* bloc = GrapheUnique(50, 20, {"##########", "##########", "##########", "##########", "##########"});
  ASSERT_NE(bloc, nullptr);
  // The density is a percentage and passes 100 here, since the last row's pixels count while the
  // height leaves that row out.
  EXPECT_FLOAT_EQ(ProportionPixelAllumes(bloc), 125.0f);
  GrapheTenu moitie(GrapheManuel(Rect{0, 0, 4, 10}, std::vector<std::vector<PtElt>>(4)));
  moitie->nbPixAllumes = 20;
  EXPECT_FLOAT_EQ(ProportionPixelAllumes(moitie.get()), 50.0f);
  // A box of no height gives a density of 0.
  GrapheTenu plat(GrapheManuel(Rect{3, 0, 3, 10}, {}));
  EXPECT_FLOAT_EQ(ProportionPixelAllumes(plat.get()), 0.0f);
}

TEST_F(BandeTest, IsOnlyBarreVerticale) {
  struct Cas {
    const char* nom;
    std::vector<std::string> motif;
    float interligne;
    int16_t lignesMin, lignesMax;
    bool attendu;
  };
  // The bar is drawn 21 rows high and its graph has 20, so both row limits are inclusive: 20
  // passes as minimum and as maximum, while 21 and 19 fail.
  const std::vector<std::string> barre(21, "##");
  // The slanted stroke is 7 columns wide: within half of 16 (8) but not of 12 (6). The solid
  // 7-wide block fails although 7 is well within half of 40.
  const std::vector<std::string> penchee = {"##.....", ".##....", "..##...", "...##..", "....##.", ".....##", "......#"};
  const Cas cas[] = {
      {"a bar", barre, 16, 10, 30, true},
      {"rows at the lower limit", barre, 16, 20, 30, true},
      {"rows at the upper limit", barre, 16, 5, 20, true},
      {"too few rows", barre, 16, 21, 30, false},
      {"too many rows", barre, 16, 5, 19, false},
      {"slanted, within half a space", penchee, 16, 1, 10, true},
      {"slanted, wider than half a space", penchee, 12, 1, 10, false},
      {"no stroke", std::vector<std::string>(21, "#######"), 40, 1, 30, false},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    GraphElt* g = GrapheUnique(100, 60, c.motif);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(isOnlyBarreVerticale(g, c.interligne, c.lignesMin, c.lignesMax), c.attendu);
  }
}

// ---- Parts picked by size or place ----

TEST(OutilsGraphe, BallsPickedByPlaceAndSize) {
  GrapheTenu g(GrapheManuel(Rect{0, 0, 20, 50}, std::vector<std::vector<PtElt>>(20)));
  // The list reads b1, b2, b3, b4, so the first of a tie is the earlier in that order; b4 is both
  // the lowest and the largest ball, but inactive, so both pickers pass over it.
  BouleElt* b4 = EnTete(g->premiereBoule, BouleElt{0, 40, 12, 12, 100, nullptr});  // inactive
  BouleElt* b3 = EnTete(g->premiereBoule, BouleElt{1, 30, 9, 8, 100, nullptr});
  BouleElt* b2 = EnTete(g->premiereBoule, BouleElt{1, 20, 9, 6, 100, nullptr});
  BouleElt* b1 = EnTete(g->premiereBoule, BouleElt{1, 10, 5, 8, 100, nullptr});
  g->nbBoules = 4;
  EXPECT_EQ(PlusBasseBouleDansForme(g.get()), b2);   // y 9 twice: the first
  EXPECT_EQ(PlusGrandeBouleDansForme(g.get()), b1);  // size 8 twice: the first
  struct Cas {
    int16_t x, y;
    BouleElt* attendue;
  };
  for (const Cas c : {Cas{40, 12, b4},    // inactive balls count here
                      Cas{10, 5, b1}, Cas{25, 9, b3}, Cas{15, 7, b1}, Cas{20, 9, b2}}) {
    EXPECT_EQ(RechercheBouleProche(g.get(), c.x, c.y), c.attendue) << c.x << "," << c.y;
  }
  // With every ball inactive, the lowest and largest pickers give null, while the nearest-ball
  // search still returns one.
  b1->actif = b2->actif = b3->actif = 0;
  EXPECT_EQ(PlusBasseBouleDansForme(g.get()), nullptr);
  EXPECT_EQ(PlusGrandeBouleDansForme(g.get()), nullptr);
  EXPECT_EQ(RechercheBouleProche(g.get(), 0, 0), b1);
}

TEST(OutilsGraphe, LongestActiveVerticalStroke) {
  GrapheTenu g(GrapheManuel(Rect{0, 0, 30, 50}, std::vector<std::vector<PtElt>>(30)));
  EnTete(g->premiereLigneVert, LigneVertElt{0, 5, 0, 5, 25, 2, nullptr});  // longest, inactive
  EnTete(g->premiereLigneVert, LigneVertElt{1, 9, 5, 9, 15, 2, nullptr});
  LigneVertElt* premiere = EnTete(g->premiereLigneVert, LigneVertElt{1, 7, 0, 7, 10, 2, nullptr});
  g->nbLignesVert = 3;
  // Both active strokes span 10 rows (5..15 and 0..10); the tie goes to the head of the list, the
  // last one added, and the inactive 25-row stroke is skipped.
  EXPECT_EQ(PlusGrandeLigneVertDansForme(g.get()), premiere);
  GrapheTenu vide(GrapheManuel(Rect{0, 0, 30, 50}, std::vector<std::vector<PtElt>>(30)));
  EXPECT_EQ(PlusGrandeLigneVertDansForme(vide.get()), nullptr);
  // A null graph gives null.
  EXPECT_EQ(PlusBasseBouleDansForme(nullptr), nullptr);
}

TEST(OutilsGraphe, CompteLignesAuBordCountsStrokesNearEachBorder) {
  // 30 rows, columns 100..139; staff space 16, so "near" is less than 4 pixels.
  GrapheTenu g(GrapheManuel(Rect{0, 100, 30, 140}, std::vector<std::vector<PtElt>>(30)));
  EnTete(g->premiereLigneVert, LigneVertElt{1, 110, 0, 110, 30, 2, nullptr});  // top and bottom
  EnTete(g->premiereLigneVert, LigneVertElt{1, 115, 3, 115, 20, 2, nullptr});  // top
  EnTete(g->premiereLigneVert, LigneVertElt{1, 120, 10, 120, 27, 2, nullptr}); // bottom
  EnTete(g->premiereLigneVert, LigneVertElt{1, 125, 4, 125, 26, 2, nullptr});  // neither
  g->nbLignesVert = 4;
  EnTete(g->premiereLigneHoriz, LigneHorizElt{1, 101, 2, 139, 5, 3, nullptr});  // left and right
  EnTete(g->premiereLigneHoriz, LigneHorizElt{1, 120, 8, 103, 11, 3, nullptr}); // left by its end
  EnTete(g->premiereLigneHoriz, LigneHorizElt{1, 137, 14, 110, 17, 3, nullptr}); // right by its start
  EnTete(g->premiereLigneHoriz, LigneHorizElt{1, 104, 20, 136, 22, 3, nullptr}); // neither
  EnTete(g->premiereLigneHoriz, LigneHorizElt{1, 102, 24, 120, 26, 3, nullptr}); // left
  g->nbLignesHoriz = 5;
  // A stroke is near a border when either end is under 4 pixels from it; exactly 4, as with the
  // stroke at column 125 or the one from 104 to 136, is not near. Horizontal strokes do not count
  // for the top: the one at rows 2..5 would make three. Left counts the first, second and last
  // horizontal strokes, right the first and third.
  const LignesAuBord bords = CompteLignesAuBord(g.get(), 16.0f);
  EXPECT_EQ(bords.gauche, 3);
  EXPECT_EQ(bords.droite, 2);
  EXPECT_EQ(bords.haut, 2);
  EXPECT_EQ(bords.bas, 2);
}

// ---- Transition tables ----

struct CasTransition {
  const char* nom;
  std::vector<int> comptes;  // runs per row
  std::vector<EntreeTransition> table;  // without the closing entry
  int32_t attendu;           // scale 100, staff space 10
};

// The score is the weight of the entries matched in order by stretches of rows, times the scale,
// over the whole table's weight: two 10-weight entries on all-single rows match one, giving 10 *
// 100 / 20 = 50. A table of zero weight gives 0.
TEST(TablesTransition, BestWeightedMatchOfTheRows) {
  const std::vector<int> bosse = {1, 1, 1, 2, 2, 2, 1, 1};
  // An entry's first field picks the test on run counts: 0 for equal, -1 for fewer, 1 for more;
  // "fewer and more" matches the single-run rows with fewer than 2, then the two-run rows with
  // more than 1.
  const CasTransition cas[] = {
      {"only the closing entry", bosse, {}, 0},
      {"weights of nothing", bosse, {{0, 1, 0, 0, 100}}, 0},
      // The row after a stretch is skipped: row 3 closes the first stretch, the second starts at 4.
      {"one, two, one", bosse, {{0, 1, 10, 0, 100}, {0, 2, 10, 0, 100}, {0, 1, 10, 0, 100}}, 100},
      {"fewer and more", bosse, {{-1, 2, 10, 0, 100}, {1, 1, 10, 0, 100}}, 100},
      {"a missing stretch loses its weight", {1, 1, 1, 1, 1, 1, 1, 1}, {{0, 1, 10, 0, 100}, {0, 2, 10, 0, 100}}, 50},
      {"a skipped first entry", {1, 1, 1, 1}, {{0, 2, 30, 0, 100}, {0, 1, 10, 0, 100}}, 25},
      // Minimum and maximum are percents of the staff space: 5 rows, 3 rows, 2 and 4 rows.
      {"shorter than the minimum", bosse, {{0, 2, 10, 50, 100}}, 0},
      {"at the minimum", bosse, {{0, 2, 10, 30, 100}}, 100},
      {"the stretch and its closing row pass the maximum", bosse, {{0, 1, 10, 0, 20}}, 0},
      {"within the maximum", bosse, {{0, 1, 10, 0, 40}}, 100},
      {"a stretch reaching the last row ends there", {2, 2, 2, 2, 2, 2, 1, 1}, {{0, 1, 10, 50, 100}}, 100},
      {"a short stretch is passed for a later one", {1, 2, 1, 1, 1, 1, 2, 2}, {{0, 1, 10, 30, 100}, {0, 2, 10, 0, 100}}, 100},
  };
  for (const CasTransition& c : cas) {
    SCOPED_TRACE(c.nom);
    GrapheTenu g(GrapheDeComptes(c.comptes));
    std::vector<EntreeTransition> table = c.table;
    // Every table ends with the kFinTableTransition entry; a table holding only this entry scores
    // 0.
    table.push_back(EntreeTransition{kFinTableTransition, 0, 0, 0, 0});
    // Scale 100 and staff space 10, so the minimum and maximum percents become row counts: 30
    // percent is 3 rows.
    EXPECT_EQ(RechercheTableTransition(g.get(), table.data(), 100, 10.0f), c.attendu);
  }
}

TEST(TablesTransition, TheResultIsScaled) {
  GrapheTenu g(GrapheDeComptes({1, 1, 1, 1}));
  const EntreeTransition table[] = {{0, 2, 30, 0, 100}, {0, 1, 10, 0, 100}, {kFinTableTransition, 0, 0, 0, 0}};
  // The scale is multiplied in before the division, so 1000 gives 250 for the same 10 of 40
  // matched, and 7 still gives 1 rather than 0.
  EXPECT_EQ(RechercheTableTransition(g.get(), table, 1000, 10.0f), 250);
  EXPECT_EQ(RechercheTableTransition(g.get(), table, 7, 10.0f), 1);  // 10 * 7 / 40
}

// ---- Merging ----

TEST(FusionGraphes, MergedRowsHoldTheRunsOfBothGraphs) {
  // a: rows 10 and 11, columns 0..4; b: rows 11..13, columns 1..3. Row 11 gets six runs, more than
  // the union's width alone would make room for.
  GrapheTenu a(GrapheManuel(Rect{10, 0, 12, 5}, {{{2, 5, 0}}, {{0, 1, 0}, {2, 1, 1}, {4, 1, 0}}}));
  GrapheTenu b(GrapheManuel(Rect{11, 1, 14, 4}, {{{1, 1, 0}, {2, 1, 0}, {3, 1, 0}}, {{2, 3, 0}}, {{2, 1, 0}}}));
  PorteeScan portee;
  TableGraphes table;
  a->portee = &portee;
  a->table = &table;
  a->nbBoules = 3;
  a->nbPixAllumes = 40;
  // The merged box is the union of both boxes and has 4 rows, 10 to 13; row 11 holds a's second
  // row and b's first, ordered by centre.
  GrapheTenu m(MergeGraphes(a.get(), b.get()));
  ASSERT_NE(m.get(), nullptr);
  EXPECT_EQ(m->bound.top, 10);
  EXPECT_EQ(m->bound.left, 0);
  EXPECT_EQ(m->bound.bottom, 14);
  EXPECT_EQ(m->bound.right, 5);
  ASSERT_EQ(m->nbLignes, 4);
  EXPECT_EQ(Runs(m.get(), 0), (Runs_{{2, 5}}));
  // Equal centres: the second graph's run first; marks are copied.
  EXPECT_EQ(Runs(m.get(), 1), (Runs_{{0, 1}, {1, 1}, {2, 1}, {2, 1}, {3, 1}, {4, 1}}));
  // Index 2 is b's unmarked run and index 3 is a's marked one, since equal centres put b first.
  EXPECT_EQ(m->ligne[1].pt[2].used, 0);
  EXPECT_EQ(m->ligne[1].pt[3].used, 1);
  EXPECT_EQ(Runs(m.get(), 2), (Runs_{{2, 3}}));
  EXPECT_EQ(Runs(m.get(), 3), (Runs_{{2, 1}}));
  // Part counts are reset to -1 and the pixel count to 0 whatever a held (3 balls, 40 pixels), and
  // the result is active; the staff and the table are taken from a.
  EXPECT_EQ(m->nbBoules, -1);
  EXPECT_EQ(m->nbLignesVert, -1);
  EXPECT_EQ(m->nbCourbes, -1);
  EXPECT_EQ(m->nbLignesHoriz, -1);
  EXPECT_EQ(m->nbPixAllumes, 0);
  EXPECT_EQ(m->actif, 1);
  EXPECT_EQ(m->portee, &portee);
  EXPECT_EQ(m->table, &table);
}

TEST(FusionGraphes, MergingWithNoneCopies) {
  GrapheTenu a(GrapheManuel(Rect{10, 0, 12, 5}, {{{2, 5, 0}}, {{0, 1, 0}, {4, 1, 1}}}));
  a->nbPixAllumes = 12;
  a->actif = 0;
  a->nbCourbes = 0;
  // Two nulls give null; a single null gives a copy of the other graph, either way round.
  EXPECT_EQ(MergeGraphes(nullptr, nullptr), nullptr);
  for (GraphElt* copie : {MergeGraphes(a.get(), nullptr), MergeGraphes(nullptr, a.get())}) {
    GrapheTenu m(copie);
    ASSERT_NE(m.get(), nullptr);
    // The copy has its own row storage and keeps the run marks, but it is reset like any merge:
    // counts to -1, pixels to 0, and active even though a was not.
    EXPECT_NE(m->ligne, a->ligne);
    ASSERT_EQ(m->nbLignes, 2);
    EXPECT_EQ(Runs(m.get(), 0), Runs(a.get(), 0));
    EXPECT_EQ(Runs(m.get(), 1), Runs(a.get(), 1));
    EXPECT_EQ(m->ligne[1].pt[1].used, 1);
    EXPECT_EQ(m->nbCourbes, -1);
    EXPECT_EQ(m->nbPixAllumes, 0);
    EXPECT_EQ(m->actif, 1);
  }
}

TEST_F(BandeTest, AjouteTousGraphesDansZoneMergesTheGraphsTheZoneMeets) {
  Dessine(20, 20, {"###", "###", "###"});    // rows 20..22
  Dessine(40, 30, {"#####", "#####"});        // rows 30..31
  Dessine(100, 20, {"##", "##"});
  ASSERT_TRUE(Construit());
  ASSERT_EQ(table_.nbGraphes, 3);
  struct Cas {
    const char* nom;
    Rect zone;
    bool consomme;
    std::vector<int> sources;
  };
  const Cas cas[] = {
      {"two of three", Rect{0, 0, 50, 60}, false, {0, 1}},
      {"consumed", Rect{0, 0, 50, 60}, true, {0, 1}},
      {"the last row of a shape meets", Rect{31, 0, 50, 60}, false, {1}},
      {"the zone's bottom is outside it", Rect{0, 0, 20, 60}, false, {}},
      {"nothing", Rect{100, 0, 150, 300}, false, {}},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    // Every graph is made active again before each case, since a consuming case leaves its sources
    // at 0.
    for (int i = 0; i < table_.nbGraphes; ++i) SetActiviteGraphe(table_.tabGraphe[i], 1);
    // Zones are top, left, bottom, right, and a zone takes a shape when they share a row: a zone
    // starting at the bar's last row 31 takes the bar, one ending at row 20 misses the square that
    // starts there.
    GrapheTenu m(AjouteTousGraphesDansZone(table_, c.zone, c.consomme, 77));
    if (c.sources.empty()) {
      EXPECT_EQ(m.get(), nullptr);
      continue;
    }
    ASSERT_NE(m.get(), nullptr);
    // The expected box is the union of the sources' boxes.
    Rect attendu = table_.tabGraphe[c.sources.front()]->bound;
    for (int s : c.sources) {
      const Rect& b = table_.tabGraphe[s]->bound;
      attendu = Rect{std::min(attendu.top, b.top), std::min(attendu.left, b.left), std::max(attendu.bottom, b.bottom),
                     std::max(attendu.right, b.right)};
    }
    EXPECT_EQ(m->bound.top, attendu.top);
    EXPECT_EQ(m->bound.left, attendu.left);
    EXPECT_EQ(m->bound.bottom, attendu.bottom);
    EXPECT_EQ(m->bound.right, attendu.right);
    EXPECT_EQ(m->tag, 77u);
    EXPECT_EQ(m->actif, 1);
    EXPECT_EQ(m->portee, &portee_);
    EXPECT_EQ(m->table, &table_);
    for (int i = 0; i < table_.nbGraphes; ++i) {
      const bool source = std::find(c.sources.begin(), c.sources.end(), i) != c.sources.end();
      // Only a consuming call deactivates, and only its sources; the shape at column 100 is never
      // touched.
      EXPECT_EQ(table_.tabGraphe[i]->actif, source && c.consomme ? 0 : 1) << i;
    }
  }
  // The merged rows: the square's rows 20..21 and the bar's row 30 (the last rows stay out).
  GrapheTenu m(AjouteTousGraphesDansZone(table_, Rect{0, 0, 50, 60}, false, 0));
  // 11 rows, from top 20 to bottom 31; row 2 (strip row 22) is empty since the square's last row
  // is not described, and row 10 is the bar's first row, centred at column 42.
  ASSERT_EQ(m->nbLignes, 11);
  EXPECT_EQ(Runs(m.get(), 0), (Runs_{{21, 3}}));
  EXPECT_EQ(Runs(m.get(), 2), (Runs_{}));
  EXPECT_EQ(Runs(m.get(), 10), (Runs_{{42, 5}}));
}

}  // namespace
