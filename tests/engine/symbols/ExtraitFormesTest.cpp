/*
 * Checks how the engine cuts a strip image into graphs, one per connected shape of black ink,
 * where shapes touching only at a corner still join. Each case draws with Dessine or Remplit, cuts
 * with Construit into the fixture's table_, then reads each graph's rectangle, pixel count and
 * rows of runs, which are stored as centre and length. Further tests cover the table's column
 * order and lookup by point, freeing and recutting, and the depth of the fill stack. They also
 * cover the entry that cuts the current staff's strip from pageScan, staff geometry read in strip
 * coordinates, and the search for runs within a row.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "GraphesDessines.h"
#include "engine/records/PageScan.h"
#include "engine/symbols/ExtraitFormes.h"

namespace {

using Runs_ = std::vector<std::pair<int, int>>;

// ---- Cutting the strip into graphs ----

struct CasDecoupe {
  const char* nom;
  std::vector<std::string> motif;
  int nbGraphes;
  Rect bound;  // of the first graph
  // In every case here this equals bottom minus top, one less than the shape's height in pixels.
  int nbLignes;
  int nbPixAllumes;
};

// Rectangles keep bottom as the last ink row but right as one past the last column: the 5-by-2
// block drawn at column 20, row 10 gives {10, 20, 11, 25}. A one-pixel-high dash makes no graph.
TEST_F(BandeTest, ShapesBecomeGraphsWithTheirRectangleAndPixelCount) {
  const CasDecoupe cas[] = {
      {"one-pixel-high dash", {"#######"}, 0, {}, 0, 0},
      {"two pixels high", {"#####", "#####"}, 1, Rect{10, 20, 11, 25}, 1, 10},
      {"corner touch joins", {"##..", "##..", "..##", "..##"}, 1, Rect{10, 20, 13, 24}, 3, 8},
      {"anti-diagonal touch joins", {"..#", ".#.", "#.."}, 1, Rect{10, 20, 12, 23}, 2, 3},
      {"two shapes apart", {"##.##", "##.##"}, 2, Rect{10, 20, 11, 22}, 1, 4},
      {"ring", {"#####", "#...#", "#####"}, 1, Rect{10, 20, 12, 25}, 2, 12},
  };
  for (const CasDecoupe& c : cas) {
    SCOPED_TRACE(c.nom);
    // The strip is whitened between cases so only this pattern gets cut.
    EraseSurface(*bande_, idxCouleurBlanc);
    Dessine(20, 10, c.motif);
    ASSERT_TRUE(Construit());
    ASSERT_EQ(table_.nbGraphes, c.nbGraphes);
    if (c.nbGraphes == 0) continue;
    const GraphElt* g = table_.tabGraphe[0];
    EXPECT_EQ(g->bound.top, c.bound.top);
    EXPECT_EQ(g->bound.left, c.bound.left);
    EXPECT_EQ(g->bound.bottom, c.bound.bottom);
    EXPECT_EQ(g->bound.right, c.bound.right);
    EXPECT_EQ(g->nbLignes, c.nbLignes);
    EXPECT_EQ(g->nbPixAllumes, c.nbPixAllumes);
  }
}

TEST_F(BandeTest, AFreshGraphIsActiveWithNoPartsAndKnowsItsStaffAndTable) {
  // Part counts start at -1 rather than 0, and the working rectangle starts byte-equal to the
  // bound.
  GraphElt* g = GrapheUnique(30, 30, {"###", "###", "###"});
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->actif, 1);
  EXPECT_EQ(g->tag, 0u);
  EXPECT_EQ(g->compteurTmp, 0);
  EXPECT_EQ(std::memcmp(&g->boundTravail, &g->bound, sizeof(Rect)), 0);
  EXPECT_EQ(g->nbBoules, -1);
  EXPECT_EQ(g->nbLignesVert, -1);
  EXPECT_EQ(g->nbCourbes, -1);
  EXPECT_EQ(g->nbLignesHoriz, -1);
  EXPECT_EQ(g->premiereBoule, nullptr);
  EXPECT_EQ(g->portee, &portee_);
  EXPECT_EQ(g->table, &table_);
  EXPECT_EQ(table_.portee, &portee_);
}

TEST_F(BandeTest, RowsHoldTheRunsOfTheShapeOnly) {
  // A ring with a dot inside: the dot is another shape and never enters the ring's runs.
  Dessine(10, 10, {"##########",
                   "#........#",
                   "#..##....#",
                   "#..##....#",
                   "#........#",
                   "####.#####",
                   "#........#",
                   "##########"});
  ASSERT_TRUE(Construit());
  ASSERT_EQ(table_.nbGraphes, 2);
  const GraphElt* anneau = table_.tabGraphe[0];
  // Eight ink rows give seven rows of runs, as in the cutting cases.
  ASSERT_EQ(anneau->nbLignes, 7);
  EXPECT_EQ(Runs(anneau, 0), (Runs_{{14, 10}}));
  // The dot inside the ring is its own graph, so row 2 holds only the ring's left and right walls.
  EXPECT_EQ(Runs(anneau, 2), (Runs_{{10, 1}, {19, 1}}));
  EXPECT_EQ(Runs(anneau, 5), (Runs_{{11, 4}, {17, 5}}));  // centres (10+13)/2 and (15+19)/2
  const GraphElt* point = table_.tabGraphe[1];
  EXPECT_EQ(point->bound.left, 13);
  EXPECT_EQ(point->nbPixAllumes, 4);
  EXPECT_EQ(Runs(point, 0), (Runs_{{13, 2}}));
}

TEST_F(BandeTest, TheLastRowOfAnEarlierShapeStaysOutOfALaterShapesRows) {
  // The L is cut first; its foot (its last row) lies inside the rectangle of the second shape.
  Dessine(0, 0, {"#............",
                 "#............",
                 "#.......#####",
                 "#.......#####",
                 "#######.#####",
                 "........#####",
                 "..###########",
                 "..###########"});
  ASSERT_TRUE(Construit());
  ASSERT_EQ(table_.nbGraphes, 2);
  const GraphElt* second = table_.tabGraphe[1];
  EXPECT_EQ(second->bound.left, 2);
  EXPECT_EQ(second->bound.top, 2);
  // Page row 4 holds the L's foot at columns 0..6, inside the second shape's rectangle, yet the
  // second shape's runs keep only its own block, centred at 10 with length 5.
  EXPECT_EQ(Runs(second, 2), (Runs_{{10, 5}}));
  EXPECT_EQ(Runs(second, 3), (Runs_{{10, 5}}));
}

TEST_F(BandeTest, TheStripItselfIsLeftUntouchedAndOnlyInkMakesShapes) {
  Dessine(50, 50, {"####", "####"});
  Remplit(bande_, 100, 50, 110, 60, idxCouleurRouge);
  Remplit(bande_, 120, 50, 130, 60, idxCouleurGris);
  OffscreenPtr avant = DupliqueOffscreen(bande_);
  ASSERT_TRUE(Construit());
  EXPECT_EQ(table_.nbGraphes, 1);
  // The strip's pixel bytes compare equal before and after, so cutting does not mark the image;
  // the red and grey fills add no graph.
  EXPECT_EQ(std::memcmp(avant->pixels, bande_->pixels, static_cast<size_t>(bande_->rowBytes) * bande_->height), 0);
  DisposeOffscreen(&avant);
}

TEST_F(BandeTest, ColumnsLeftOfTheStaffAreNotSeeds) {
  // The staff's lines start at page column 40 of a strip cut at page column 10: strip column 30.
  Portee(16.0, 40.0, 300, 10);
  portee_.airePortee.left = 40;
  Dessine(5, 10, {"###", "###"});                 // wholly left of column 30
  Dessine(28, 20, {"#####", "#####"});             // starts left of it, reaches past it
  Dessine(60, 20, {"##", "##"});
  ASSERT_TRUE(Construit());
  // The shape wholly left of column 30 makes no graph, so two remain.
  ASSERT_EQ(table_.nbGraphes, 2);
  EXPECT_EQ(table_.tabGraphe[0]->bound.left, 28);  // found at column 30 and filled whole
  EXPECT_EQ(table_.tabGraphe[0]->nbPixAllumes, 10);
  EXPECT_EQ(table_.tabGraphe[1]->bound.left, 60);
}

TEST_F(BandeTest, TheTableIsInColumnOrderAndAnsweredByPoint) {
  Dessine(200, 10, {"###", "###", "###"});
  Dessine(50, 80, {"##", "##"});
  Dessine(50, 10, {"####", "####"});
  ASSERT_TRUE(Construit());
  // Graphs come in column-by-column scan order: the two shapes at column 50 by top, though drawn
  // the other way round, then the one at column 200.
  ASSERT_EQ(table_.nbGraphes, 3);
  EXPECT_EQ(table_.tabGraphe[0]->bound.top, 10);
  EXPECT_EQ(table_.tabGraphe[1]->bound.top, 80);
  EXPECT_EQ(table_.tabGraphe[2]->bound.left, 200);
  struct Cas {
    int16_t x, y;
    int index;  // -1: none
  };
  // Lookup takes (column, row): (53, 11) is inside the 4-wide block, but (54, 10) is one past its
  // right edge and (202, 13) is one below the 3-row block.
  for (const Cas c : {Cas{50, 10, 0}, Cas{53, 11, 0}, Cas{54, 10, -1}, Cas{51, 81, 1}, Cas{202, 12, 2},
                      Cas{202, 13, -1}, Cas{0, 0, -1}}) {
    const GraphElt* g = RechercheGrapheSelonPoint(table_, c.x, c.y);
    EXPECT_EQ(g, c.index < 0 ? nullptr : table_.tabGraphe[c.index]) << c.x << "," << c.y;
  }
}

TEST_F(BandeTest, CuttingAgainReplacesTheTableAndFreeingEmptiesIt) {
  Dessine(50, 10, {"##", "##"});
  ASSERT_TRUE(Construit());
  Dessine(100, 10, {"##", "##"});
  ASSERT_TRUE(Construit());
  // Recutting rebuilds from the whole strip, so the first block is found again beside the new one.
  EXPECT_EQ(table_.nbGraphes, 2);
  LibereTableauGraphes(table_);
  EXPECT_EQ(table_.nbGraphes, 0);
  EXPECT_EQ(table_.tabGraphe, nullptr);
  // Freeing an already empty table is allowed, and lookup in it finds nothing.
  LibereTableauGraphes(table_);
  EXPECT_EQ(RechercheGrapheSelonPoint(table_, 50, 10), nullptr);
}

TEST_F(BandeTest, AnEmptyStripGivesFalseAndAnEmptyTable) {
  Dessine(50, 10, {"##", "##"});
  ASSERT_TRUE(Construit());
  // An empty view returns false and also clears the table left by the previous cut.
  EXPECT_FALSE(ConstruitTableauGraphes(VueImage{}, portee_, table_));
  EXPECT_EQ(table_.nbGraphes, 0);
}

TEST_F(BandeTest, AShapeLargerThanTheFillStackIsExploredInParts) {
  // A solid block fills the stack past its last growth; the pixels left unexplored start shapes
  // of their own, and nothing is counted twice.
  Remplit(bande_, 0, 0, 400, 200, idxCouleurNoir);
  // The depth counter keeps its maximum across the cut, so it is reset first.
  profondeurMaxPileRemplissage = 0;
  ASSERT_TRUE(Construit());
  EXPECT_EQ(profondeurMaxPileRemplissage, 20500);
  EXPECT_GT(table_.nbGraphes, 1);
  int64_t pixels = 0;
  for (int i = 0; i < table_.nbGraphes; ++i) pixels += table_.tabGraphe[i]->nbPixAllumes;
  // 400 * 200 is every pixel of the block; a larger total would mean some pixel was counted in two
  // graphs.
  EXPECT_LE(pixels, 400 * 200);
}

TEST_F(BandeTest, ASmallShapeNeedsFewStackEntries) {
  Dessine(50, 10, {"###", "###", "###"});
  profondeurMaxPileRemplissage = 0;
  ASSERT_TRUE(Construit());
  EXPECT_GT(profondeurMaxPileRemplissage, 0);
  EXPECT_LT(profondeurMaxPileRemplissage, 5000);
}

// ---- The entry on the staff being analysed ----

class GrapheCourant : public BandeTest {
 protected:
  void SetUp() override {
    BandeTest::SetUp();
    // The shared page record is reset around each test so staff and strip settings do not leak
    // between tests.
    pageScan = PageScan{};
  }
  void TearDown() override {
    LibereTableauGraphes();
    // It points at the fixture's own strip and is cleared before the staffs are released.
    pageScan.offscreenPortee = nullptr;
    LiberePorteesScan();
    pageScan = PageScan{};
    BandeTest::TearDown();
  }
};

TEST_F(GrapheCourant, CutsTheStripOfTheCurrentStaffIntoTheStaffTable) {
  EXPECT_FALSE(ConstruitTableauGraphes());  // no staff, no strip
  EXPECT_EQ(tableGraphesPortee.nbGraphes, 0);

  pageScan.tabPortees = NewHandleClear(2 * sizeof(PorteeScan));
  pageScan.nbPortees = 2;
  pageScan.indexPortee = 1;
  pageScan.offscreenPortee = bande_;
  // A blank strip on a valid staff cuts successfully into zero graphs.
  EXPECT_TRUE(ConstruitTableauGraphes());
  EXPECT_EQ(tableGraphesPortee.nbGraphes, 0);

  Dessine(50, 10, {"##", "##"});
  ASSERT_TRUE(ConstruitTableauGraphes());
  ASSERT_EQ(tableGraphesPortee.nbGraphes, 1);
  EXPECT_EQ(tableGraphesPortee.tabGraphe[0]->portee, &PorteeScanIndex(1));
  EXPECT_EQ(RechercheGrapheSelonPoint(50, 10), tableGraphesPortee.tabGraphe[0]);

  pageScan.indexPortee = 2;
  // Index 2 is past the two staffs: the call fails and empties the table.
  EXPECT_FALSE(ConstruitTableauGraphes());
  EXPECT_EQ(tableGraphesPortee.nbGraphes, 0);
}

// ---- Staff geometry at strip columns ----

TEST_F(BandeTest, StaffGeometryIsReadAtStripColumnsInStripRows) {
  // Samples at page columns 100 and 500 (interline 10 and 20, first line at page rows 340 and 360)
  // of a strip cut at page (100, 300); the analysis area was last computed elsewhere.
  portee_.airePorteeDansOffscreenGeneral = Rect{300, 100, 500, 500};
  portee_.airePorteeAnalyse = Rect{290, 0, 510, 600};
  PointLigne* points = TabPointLigne(portee_);
  points[0] = PointLigne{1, 100.0f, 340.0f, 10.0f};
  points[1] = PointLigne{1, 500.0f, 360.0f, 20.0f};
  // Linear between the samples: strip column 200 is page column 300, halfway from 100 to 500, so
  // the interline is (10 + 20) / 2 = 15.
  EXPECT_DOUBLE_EQ(CalculeInterligneBande(portee_, 0), 10.0);
  EXPECT_DOUBLE_EQ(CalculeInterligneBande(portee_, 200), 15.0);
  // First-line rows drop the strip's top page row 300: 340 becomes 40, and at strip column 400
  // (page 500), 360 becomes 60.
  EXPECT_DOUBLE_EQ(CalculePremiereLigneBande(portee_, 0), 40.0);
  EXPECT_DOUBLE_EQ(CalculePremiereLigneBande(portee_, 400), 60.0);
}

// ---- Looking up runs ----

TEST(RechercheRuns, CoveringAndNearestFreeRuns) {
  // Row 0: runs at 10 (length 5: 8..12), 20 (length 4: half 2, so 18..22), 30 (length 1).
  GraphElt* g = GrapheManuel(Rect{0, 0, 2, 40}, {{{10, 5, 0}, {20, 4, 0}, {30, 1, 0}}, {}});
  ASSERT_NE(g, nullptr);
  struct Cas {
    int16_t x, ligne;
    int englobant, proche;
  };
  // A covering run spans its centre plus or minus half its length. The nearest run is the unused
  // one whose centre is closest, ties going to the earlier run. 16 is 6 from 10 and 4 from 20, so
  // index 1; past the last run, 100 still finds 30.
  const Cas cas[] = {
      {10, 0, 0, 0}, {8, 0, 0, 0},  {12, 0, 0, 0}, {13, 0, -1, 0},  // 13 is nearer to 10 than to 20
      {18, 0, 1, 1}, {22, 0, 1, 1}, {15, 0, -1, 0},                  // equally near 10 and 20: the first
      {16, 0, -1, 1}, {30, 0, 2, 2}, {100, 0, -1, 2}, {-5, 0, -1, 0},
      {10, 1, -1, -1},                                               // a row without runs
      {10, -1, -1, -1}, {10, 2, -1, -1},                             // rows outside the table
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(RecherchePointEnglobant(g, c.x, c.ligne), c.englobant) << c.x << "," << c.ligne;
    EXPECT_EQ(RecherchePointProche(g, c.x, c.ligne), c.proche) << c.x << "," << c.ligne;
  }
  // Used runs are passed over.
  g->ligne[0].pt[0].used = 1;
  EXPECT_EQ(RecherchePointEnglobant(g, 10, 0), -1);
  EXPECT_EQ(RecherchePointProche(g, 10, 0), 1);
  g->ligne[0].pt[1].used = 1;
  g->ligne[0].pt[2].used = 1;
  EXPECT_EQ(RecherchePointProche(g, 10, 0), -1);
  PrepareGraphe(g);
  // PrepareGraphe clears the used flags, so the first run covers 10 again.
  EXPECT_EQ(RecherchePointEnglobant(g, 10, 0), 0);
  LibereGraphe(g);
  // Freeing a null graph is accepted.
  LibereGraphe(nullptr);
}

}  // namespace
