// The flag counter beside an upward stem, on stems drawn in code (interline 16) with flags drawn
// as hooks: a wedge on the stem, a side going down further right and a tail back toward the stem,
// the side reaching on below the tail. The flags of one stem hang 12 rows apart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GraphesDessines.h"
#include "engine/symbols/DefCroches.h"

namespace {

constexpr float kInterligne = 16.0f;
constexpr int kX = 100;  // the stem's first column is kX + 20
constexpr int kY = 40;

class DefCrochesTest : public BandeTest {
 protected:
  void SetUp() override {
    BandeTest::SetUp();
    Portee(kInterligne, 40.0);
  }

  /// A stem of 72 rows at columns 20-22 with `nbCroches` flags, cut into graphs; its graph.
  GraphElt* TigeAvecCroches(int nbCroches) {
    EraseSurface(*bande_, idxCouleurBlanc);
    Pave(20, 0, 22, 71);
    for (int k = 0; k < nbCroches; ++k) {
      const int y = 12 * k;
      Pave(23, y, 33, y + 7);       // wedge, joined to the side
      Pave(33, y + 4, 35, y + 36);  // side
      Pave(25, y + 26, 35, y + 31);  // tail
    }
    EXPECT_TRUE(Construit());
    EXPECT_EQ(table_.nbGraphes, 1);
    return RechercheGrapheSelonPoint(table_, kX + 20, kY);
  }

  /// Columns x0..x1 and rows y0..y1, both inclusive, from the origin.
  void Pave(int x0, int y0, int x1, int y1) { Noircit(bande_, kX + x0, kY + y0, kX + x1 + 1, kY + y1 + 1); }

  static int16_t Score(GraphElt* graphe, int16_t nbCroches, Point* pos) {
    SetActiviteGraphe(graphe, 1);
    return DetermineProbPresenceCrocheMont(graphe, kInterligne, pos, nbCroches);
  }
};

struct CasCroches {
  const char* nom;
  int nbDessinees;
  int16_t prob;      // the score of the count found
  int ligneCroches;  // rows below the stem's top
};

class DefCrochesCasTest : public DefCrochesTest, public ::testing::WithParamInterface<CasCroches> {};

// The column five pixels right of the stem, read downwards, decides: the first wedge starts the
// reading, every tail below it is a flag worth 666 (its white gap above is at least a quarter
// interline), or 799 when flag and gap together are within a third of an interline of one
// interline; two flags 12 rows apart earn 200 for their regular spacing. The long white below the
// last tail ends the reading, which scores sum x 1000 / (count x 1000 - 200).
INSTANTIATE_TEST_SUITE_P(Tiges, DefCrochesCasTest,
                         ::testing::Values(CasCroches{"OneFlag", 1, 832, 29},  // 666 x 1000 / 800
                                           // (799 + 200 + 799) x 1000 / 1800
                                           CasCroches{"TwoFlags", 2, 998, 35}),
                         [](const ::testing::TestParamInfo<CasCroches>& info) { return std::string(info.param.nom); });

TEST_P(DefCrochesCasTest, GivesItsCountAndNothingForTheOthers) {
  const CasCroches& cas = GetParam();
  GraphElt* graphe = TigeAvecCroches(cas.nbDessinees);
  ASSERT_NE(graphe, nullptr);
  for (int16_t n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    Point pos{-1, -1};
    const int16_t prob = Score(graphe, n, &pos);
    EXPECT_EQ(prob, n == cas.nbDessinees ? cas.prob : 0);
    EXPECT_EQ(pos.v, kY + cas.ligneCroches);
    EXPECT_EQ(pos.h, (graphe->bound.left + graphe->bound.right) / 2);
    EXPECT_EQ(graphe->actif, 0);
  }
}

TEST_F(DefCrochesTest, StemWithoutFlagsAndShapeWithoutStemGiveNothing) {
  GraphElt* tige = TigeAvecCroches(0);
  ASSERT_NE(tige, nullptr);
  Point pos;
  for (int16_t n = 1; n <= 4; ++n) EXPECT_EQ(Score(tige, n, &pos), 0);

  // A block as wide as an interline has no vertical stroke: no stem, the graph stays free and the
  // position is left cleared.
  EraseSurface(*bande_, idxCouleurBlanc);
  Pave(0, 0, 15, 40);
  ASSERT_TRUE(Construit());
  GraphElt* bloc = table_.tabGraphe[0];
  Point efface{5, 6};
  EXPECT_EQ(Score(bloc, 1, &efface), 0);
  EXPECT_EQ(bloc->actif, 1);
  EXPECT_EQ(efface.v, 0);
  EXPECT_EQ(efface.h, 0);
}

TEST_F(DefCrochesTest, SlantedStrokeIsPutAsideForTheUprightStem) {
  // A long slanted stroke (one column right every four rows) beside a shorter upright stem with
  // one flag: the slanted one drifts more than a tenth of its length and is not the stem.
  GraphElt* graphe = TigeAvecCroches(1);
  ASSERT_NE(graphe, nullptr);
  for (int r = 0; r < 100; ++r) Pave(r / 4 - 30, r - 20, r / 4 - 28, r - 20);
  Pave(-20, 20, 19, 21);  // joined to the stem
  ASSERT_TRUE(Construit());
  graphe = RechercheGrapheSelonPoint(table_, kX + 20, kY);
  ASSERT_NE(graphe, nullptr);
  Point pos;
  EXPECT_EQ(Score(graphe, 1, &pos), 832);
}

}  // namespace
