// Accidental recognisers on shapes drawn in code: sharps and naturals scored by their bonus table,
// flats with their belly attached or loose beside the stem, double sharps and double flats.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GraphesDessines.h"
#include "engine/symbols/DefAlterations.h"

namespace {

using Recogniseur = int16_t (*)(GraphElt*, float, Point*);

/// A filled rectangle of columns x0..x1 and rows y0..y1 (both inclusive), relative to an origin.
struct Pave {
  int x0, y0, x1, y1;
};

class DefAlterationsTest : public BandeTest {
 protected:
  static constexpr float kInterligne = 20.0f;
  static constexpr int kX = 100;  // origin of the drawn shapes in the strip
  static constexpr int kY = 30;

  void SetUp() override {
    BandeTest::SetUp();
    Portee(kInterligne, 40.0);
  }

  /// Draws the rectangles at the origin and cuts the strip.
  void DessinePaves(const std::vector<Pave>& paves) {
    EraseSurface(*bande_, idxCouleurBlanc);
    for (const Pave& p : paves) Noircit(bande_, kX + p.x0, kY + p.y0, kX + p.x1 + 1, kY + p.y1 + 1);
    ASSERT_TRUE(Construit());
  }

  /// The graph of the strip that holds pixel (x, y) of the drawing.
  GraphElt* GrapheEn(int x, int y) {
    return RechercheGrapheSelonPoint(table_, static_cast<int16_t>(kX + x), static_cast<int16_t>(kY + y));
  }

  /// One call of `recogniseur` on the graph holding (x, y), activated first as the search does.
  int16_t Score(Recogniseur recogniseur, int x, int y, Point* pos = nullptr) {
    GraphElt* graphe = GrapheEn(x, y);
    EXPECT_NE(graphe, nullptr);
    if (graphe == nullptr) return -1;
    SetActiviteGraphe(graphe, 1);
    Point p = pos != nullptr ? *pos : Point{};
    const int16_t prob = recogniseur(graphe, kInterligne, &p);
    if (pos != nullptr) *pos = p;
    return prob;
  }
};

// Sharp 20 wide, 60 high: strokes at columns 4-6 and 16-18 from top to bottom, bars of six rows
// across the whole width.
const std::vector<Pave> kDiese = {{4, 0, 6, 59}, {16, 0, 18, 59}, {0, 18, 19, 23}, {0, 36, 19, 41}};
// The same at grace-note size: 12 wide, 28 high.
const std::vector<Pave> kPetitDiese = {{2, 0, 3, 27}, {8, 0, 9, 27}, {0, 8, 11, 10}, {0, 17, 11, 19}};
// Natural 13 wide, 60 high: left stroke hanging from the top, right stroke standing on the bottom,
// two bars between them.
const std::vector<Pave> kBecarre = {{0, 0, 2, 43}, {10, 18, 12, 59}, {0, 18, 12, 23}, {0, 38, 12, 43}};

TEST_F(DefAlterationsTest, PerfectSharpScoresTheFullThousandAndIsReportedOnce) {
  DessinePaves(kDiese);
  GraphElt* graphe = GrapheEn(5, 0);
  ASSERT_NE(graphe, nullptr);
  SetActiviteGraphe(graphe, 1);
  Point pos;
  EXPECT_EQ(DetermineProbPresenceDiese(graphe, kInterligne, &pos), 1000);
  EXPECT_EQ(pos.v, (graphe->bound.top + graphe->bound.bottom) / 2);
  EXPECT_EQ(pos.h, kX + 10);
  EXPECT_EQ(graphe->actif, 0);
  EXPECT_EQ(DetermineProbPresenceDiese(graphe, kInterligne, &pos), 0);
}

struct CasAlteration {
  const char* nom;
  std::vector<Pave> forme;
  Recogniseur recogniseur;
  int16_t attendu;
};

class DefAlterationsCasTest : public DefAlterationsTest, public ::testing::WithParamInterface<CasAlteration> {};

TEST_P(DefAlterationsCasTest, ScoresTheDrawnShape) {
  const CasAlteration& cas = GetParam();
  DessinePaves(cas.forme);
  EXPECT_EQ(Score(cas.recogniseur, cas.forme[0].x0, cas.forme[0].y0), cas.attendu);
}

INSTANTIATE_TEST_SUITE_P(
    Formes, DefAlterationsCasTest,
    ::testing::Values(
        // Each size has its own window.
        CasAlteration{"SharpTooLargeForTheSmallForm", kDiese, DetermineProbPresencePetitDiese, 0},
        CasAlteration{"SmallSharp", kPetitDiese, DetermineProbPresencePetitDiese, 1000},
        CasAlteration{"SmallSharpTooSmallForTheNormalForm", kPetitDiese, DetermineProbPresenceDiese, 0},
        // Strokes 4 pixels apart (under a quarter interline) or 22 apart (over an interline).
        CasAlteration{"SharpStrokesTooClose", {{4, 0, 6, 59}, {8, 0, 10, 59}, {0, 18, 13, 23}, {0, 36, 13, 41}},
                      DetermineProbPresenceDiese, 0},
        CasAlteration{"SharpStrokesTooFar", {{3, 0, 5, 59}, {25, 0, 27, 59}, {0, 18, 28, 23}, {0, 36, 28, 41}},
                      DetermineProbPresenceDiese, 0},
        // A natural drawn with its right stroke a full interline lower scores 1000; when the right
        // stroke is not lower by a third of an interline at one end, the 400 go.
        CasAlteration{"Natural", kBecarre, DetermineProbPresenceBecarre, 1000},
        CasAlteration{"NaturalRightStrokeStartsOnlySixRowsLower",
                      {{0, 0, 2, 43}, {10, 6, 12, 59}, {0, 18, 12, 23}, {0, 38, 12, 43}},
                      DetermineProbPresenceBecarre, 600},
        CasAlteration{"NaturalLeftStrokeEndsOnlyFiveRowsHigher",
                      {{0, 0, 2, 53}, {10, 18, 12, 59}, {0, 18, 12, 23}, {0, 38, 12, 43}},
                      DetermineProbPresenceBecarre, 600},
        // Bars reaching two pixels past the left stroke: no bonus for a left stroke on the border,
        // and the shape must have exactly one stroke from the top and one to the bottom.
        CasAlteration{"NaturalWithBarsPastTheLeftStroke",
                      {{0, 0, 2, 43}, {10, 18, 12, 59}, {-2, 18, 12, 23}, {-2, 38, 12, 43}},
                      DetermineProbPresenceBecarre, 900},
        CasAlteration{"NaturalWithBarsPastTheLeftStrokeAndBothStrokesFromTheTop",
                      {{0, 0, 2, 43}, {10, 0, 12, 59}, {-2, 18, 12, 23}, {-2, 38, 12, 43}},
                      DetermineProbPresenceBecarre, 0},
        // A block has no stroke: the score stops at the border counts.
        CasAlteration{"BlockWithoutStrokes", {{0, 0, 19, 59}}, DetermineProbPresenceDiese, 60},
        // Small flat, 9 wide and 25 high: stem, arms and the belly's side. 60 + 90 + 90 + 30 (the
        // arms at the left, fewer than three) + 80 + 100 + 100 + 100 + 300; the arms touch the right.
        CasAlteration{"SmallFlat", {{0, 0, 1, 24}, {0, 12, 8, 13}, {0, 22, 8, 23}, {7, 14, 8, 21}},
                      DetermineProbPresencePetitBemol, 950},
        // A filled belly has no side stroke, which the small form forgives (+300); the stem ends
        // above the belly, so nothing touches the bottom.
        CasAlteration{"SmallFlatWithFilledBelly", {{0, 0, 1, 24}, {0, 14, 8, 24}}, DetermineProbPresencePetitBemol,
                      890},
        CasAlteration{"SmallFlatTooSmallForTheNormalForm", {{0, 0, 1, 24}, {0, 12, 8, 13}, {0, 22, 8, 23}, {7, 14, 8, 21}},
                      DetermineProbPresenceBemol, 0},
        // At the normal size a stem shorter than two interlines stops the scoring at the border
        // counts (60 + 90 + 30 + 30); a full stem beside a filled belly without a side stroke is no
        // flat.
        CasAlteration{"FlatWithShortStem", {{0, 0, 2, 49}, {0, 24, 14, 48}}, DetermineProbPresenceBemol, 210},
        CasAlteration{"FlatWithFilledBelly", {{0, 0, 2, 49}, {4, 24, 14, 46}, {0, 47, 14, 48}},
                      DetermineProbPresenceBemol, 0}),
    [](const ::testing::TestParamInfo<CasAlteration>& info) { return std::string(info.param.nom); });

// Flat 15 wide: a stem of 50 rows at columns 0-2 and a closed belly at columns 5-14 over rows
// 24-47, two pixels clear of the stem (a belly that came loose when the staff line was removed).
const std::vector<Pave> kTigeBemol = {{0, 0, 2, 49}};
const std::vector<Pave> kVentreBemol = {{5, 24, 14, 26}, {5, 45, 14, 47}, {5, 27, 7, 44}, {12, 27, 14, 44}};

std::vector<Pave> Joint(std::vector<Pave> a, const std::vector<Pave>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(DefAlterationsTest, FlatWithALooseBellyIsRecognisedByMergingTheBellyRightOfTheStem) {
  DessinePaves(Joint(kTigeBemol, kVentreBemol));
  ASSERT_EQ(table_.nbGraphes, 2);
  ASSERT_NE(GrapheEn(0, 0), GrapheEn(5, 24));
  Point pos;
  // 60 + 90 (one stroke at the top) + 90 (the stem at the bottom) + 30 (both arms at the left, fewer
  // than three) + 80 + 100 + 100 + 100 (the stem upright, on the left border, from top to bottom)
  // + 300 (the belly's side, short and not below the stem); both arms touch the right border.
  EXPECT_EQ(Score(DetermineProbPresenceBemol, 0, 0, &pos), 950);
  EXPECT_EQ(pos.v, static_cast<int>(kY + 49 - kInterligne / 2));
  EXPECT_EQ(pos.h, kX + 7);
  EXPECT_EQ(GrapheEn(0, 0)->actif, 0);
  // The belly itself stays free for the other kinds.
  EXPECT_EQ(GrapheEn(5, 24)->actif, 1);
}

TEST_F(DefAlterationsTest, StemAloneOrBellyAloneIsNoFlat) {
  DessinePaves(kTigeBemol);
  EXPECT_EQ(Score(DetermineProbPresenceBemol, 0, 0), 0);
  DessinePaves(kVentreBemol);
  EXPECT_EQ(Score(DetermineProbPresenceBemol, 5, 24), 0);
}

TEST_F(DefAlterationsTest, FlatWithItsBellyAttachedScoresLikeTheLooseOne) {
  DessinePaves(Joint(Joint(kTigeBemol, kVentreBemol), {{3, 24, 4, 26}, {3, 45, 4, 47}}));
  ASSERT_EQ(table_.nbGraphes, 1);
  EXPECT_EQ(Score(DetermineProbPresenceBemol, 0, 0), 950);
}

/// Number of runs of the copy's row that shows image row y.
int RunsDeLaLigne(const GraphElt* copie, int y) { return copie->ligne[y - copie->bound.top].nbPoints; }

TEST_F(DefAlterationsTest, LooseBellyPiecesAreEachMergedOnceBesideTheStemAlone) {
  struct Cas {
    const char* nom;
    std::vector<Pave> ventre;
    int runsLigne30;  // stem + belly sides
  };
  const std::vector<Cas> cas = {
      {"OnePiece", kVentreBemol, 3},
      // The belly broken into an upper and a lower half, two shapes of their own.
      {"TwoPieces", {{5, 24, 14, 26}, {5, 27, 7, 33}, {12, 27, 14, 33}, {5, 45, 14, 47}, {5, 37, 7, 44}, {12, 37, 14, 44}},
       3},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    DessinePaves(Joint(kTigeBemol, c.ventre));
    GraphElt* tige = GrapheEn(0, 0);
    ASSERT_NE(tige, nullptr);
    GraphElt* copie = ConstruitCopieBemol(tige, kInterligne);
    ASSERT_NE(copie, nullptr);
    EXPECT_EQ(copie->bound.left, kX);
    EXPECT_EQ(copie->bound.right, kX + 15);
    EXPECT_EQ(copie->nbLignes, tige->nbLignes);
    EXPECT_EQ(RunsDeLaLigne(copie, kY + 10), 1);  // the stem alone, not doubled
    EXPECT_EQ(RunsDeLaLigne(copie, kY + 25), 2);  // stem + the belly's top arm
    EXPECT_EQ(RunsDeLaLigne(copie, kY + 30), c.runsLigne30);
    LibereGraphe(copie);
  }
}

TEST_F(DefAlterationsTest, CopyOfAShapeThatIsNoThinBarIsTheShapeAlone) {
  DessinePaves(Joint(kDiese, {{30, 20, 32, 30}}));
  GraphElt* diese = GrapheEn(5, 0);
  ASSERT_NE(diese, nullptr);
  GraphElt* copie = ConstruitCopieBemol(diese, kInterligne);
  ASSERT_NE(copie, nullptr);
  EXPECT_EQ(copie->bound.left, diese->bound.left);
  EXPECT_EQ(copie->bound.right, diese->bound.right);
  EXPECT_EQ(copie->bound.top, diese->bound.top);
  EXPECT_EQ(copie->bound.bottom, diese->bound.bottom);
  LibereGraphe(copie);
}

// Double sharp 20 wide and 21 high: four knobs of six by six in the corners and two arms of three
// by three squares crossing in rows 7 to 13 (one run there, two above and below).
std::vector<Pave> DoubleDiese() {
  std::vector<Pave> x = {{0, 0, 5, 5}, {14, 0, 19, 5}, {0, 15, 5, 20}, {14, 15, 19, 20}};
  for (int t = 5; t <= 15; ++t) {
    const int colonne = t * 19 / 20;
    x.push_back({colonne - 1, t - 1, colonne + 1, t + 1});
    x.push_back({18 - colonne, t - 1, 20 - colonne, t + 1});
  }
  return x;
}

// Double flat 29 wide and 50 high: stems of 50 rows at columns 0-2 and 16-18, the first belly
// (rows 30-49, side at columns 11-13) touching the second stem by its lower arm, the second belly
// out to column 28.
const std::vector<Pave> kDoubleBemol = {{0, 0, 2, 49},    {16, 0, 18, 49},   {0, 30, 13, 32}, {11, 33, 13, 46},
                                        {0, 47, 17, 49},  {16, 30, 28, 32},  {26, 33, 28, 46}, {16, 47, 28, 49}};

TEST_F(DefAlterationsTest, DoubleSharpIsASquareXReadKnobsCrossingKnobsBothWays) {
  DessinePaves(DoubleDiese());
  ASSERT_EQ(table_.nbGraphes, 1);
  Point pos;
  EXPECT_EQ(Score(DetermineProbPresenceDoubleDiese, 0, 0, &pos), 700);
  EXPECT_EQ(pos.h, kX + 10);
  EXPECT_EQ(pos.v, kY + 10);
  EXPECT_EQ(GrapheEn(0, 0)->actif, 0);
  // Neither a sharp nor a natural: too small for them.
  EXPECT_EQ(Score(DetermineProbPresenceDiese, 0, 0), 0);
  EXPECT_EQ(Score(DetermineProbPresenceBecarre, 0, 0), 0);
  EXPECT_EQ(Score(DetermineProbPresenceDoubleBemol, 0, 0), 0);
}

TEST_F(DefAlterationsTest, DoubleSharpCutAtItsCrossingIsReadFromItsTwoHalves) {
  // The x of 20 by 21 with columns 9 and 10 cleared, as when the staff line through its crossing
  // is removed: a > and a < facing each other, the gap between them narrowest at the middle.
  std::vector<Pave> coupe;
  for (const Pave& p : DoubleDiese()) {
    if (p.x0 < 9) coupe.push_back({p.x0, p.y0, std::min(p.x1, 8), p.y1});
    if (p.x1 > 10) coupe.push_back({std::max(p.x0, 11), p.y0, p.x1, p.y1});
  }
  DessinePaves(coupe);
  GraphElt* gauche = GrapheEn(0, 0);
  GraphElt* droite = GrapheEn(19, 0);
  ASSERT_NE(gauche, nullptr);
  ASSERT_NE(gauche, droite);
  Point pos;
  EXPECT_EQ(Score(DetermineProbPresenceDoubleDiese, 0, 0, &pos), 650);
  EXPECT_EQ(pos.h, kX + 10);
  EXPECT_EQ(pos.v, kY + 10);
  // The right half alone is no double sharp: nothing faces it on its right.
  EXPECT_EQ(Score(DetermineProbPresenceDoubleDiese, 19, 0), 0);

  // Two halves that do not close in on the middle (two bars) are none either.
  DessinePaves({{0, 0, 5, 20}, {14, 0, 19, 20}});
  EXPECT_EQ(Score(DetermineProbPresenceDoubleDiese, 0, 0), 0);
}

TEST_F(DefAlterationsTest, DoubleFlatIsTwoStemsFromTheTopWithABellyRightOfEach) {
  DessinePaves(kDoubleBemol);
  ASSERT_EQ(table_.nbGraphes, 1);
  Point pos;
  // 500 + 100 (the first belly in every low row) + 100 (the second too) + 100 (equal stems).
  EXPECT_EQ(Score(DetermineProbPresenceDoubleBemol, 0, 0, &pos), 800);
  EXPECT_EQ(pos.v, static_cast<int>(kY + 49 - kInterligne / 2));
  EXPECT_EQ(pos.h, kX + 14);
  EXPECT_EQ(GrapheEn(0, 0)->actif, 0);
  // A flat has one stem: the second one costs it everything.
  EXPECT_EQ(Score(DetermineProbPresenceBemol, 0, 0), 0);
  EXPECT_EQ(Score(DetermineProbPresenceDoubleDiese, 0, 0), 0);
}

INSTANTIATE_TEST_SUITE_P(
    PasDeDoubleAlteration, DefAlterationsCasTest,
    ::testing::Values(
        // Sharps and naturals never read as double sharps or double flats.
        CasAlteration{"SharpIsNoDoubleSharp", kDiese, DetermineProbPresenceDoubleDiese, 0},
        CasAlteration{"SmallSharpIsNoDoubleSharp", kPetitDiese, DetermineProbPresenceDoubleDiese, 0},
        CasAlteration{"NaturalIsNoDoubleSharp", kBecarre, DetermineProbPresenceDoubleDiese, 0},
        CasAlteration{"SharpIsNoDoubleFlat", kDiese, DetermineProbPresenceDoubleBemol, 0},
        CasAlteration{"WideNaturalIsNoDoubleFlat",
                      {{0, 0, 2, 43}, {16, 18, 18, 59}, {0, 18, 18, 23}, {0, 38, 18, 43}},
                      DetermineProbPresenceDoubleBemol, 0},
        // A filled square (a note head) and an H (two runs, one, two down its rows, but one run
        // down every column) are no double sharp.
        CasAlteration{"FilledSquare", {{0, 0, 19, 20}}, DetermineProbPresenceDoubleDiese, 0},
        CasAlteration{"LetterH", {{0, 0, 4, 20}, {15, 0, 19, 20}, {0, 9, 19, 11}}, DetermineProbPresenceDoubleDiese,
                      0},
        // An x twice as wide as high is no double sharp.
        CasAlteration{"FlatX",
                      {{0, 0, 5, 3}, {20, 0, 25, 3}, {0, 9, 5, 12}, {20, 9, 25, 12}, {5, 4, 20, 8}},
                      DetermineProbPresenceDoubleDiese, 0},
        // One flat, and two stems without bellies, are no double flat.
        CasAlteration{"Flat", Joint(Joint(kTigeBemol, kVentreBemol), {{3, 24, 4, 26}, {3, 45, 4, 47}}),
                      DetermineProbPresenceDoubleBemol, 0},
        CasAlteration{"TwoStems", {{0, 0, 2, 49}, {16, 0, 18, 49}, {0, 47, 18, 49}}, DetermineProbPresenceDoubleBemol,
                      0},
        CasAlteration{"SecondFlatWithoutBelly",
                      {{0, 0, 2, 49}, {16, 0, 18, 49}, {0, 30, 13, 32}, {11, 33, 13, 46}, {0, 47, 17, 49}},
                      DetermineProbPresenceDoubleBemol, 0}),
    [](const ::testing::TestParamInfo<CasAlteration>& info) { return std::string(info.param.nom); });

TEST_F(DefAlterationsTest, InactiveGraphGivesNothing) {
  DessinePaves(kDiese);
  GraphElt* graphe = GrapheEn(5, 0);
  ASSERT_NE(graphe, nullptr);
  Point pos{7, 7};
  const Recogniseur tous[] = {DetermineProbPresenceDiese,      DetermineProbPresenceBecarre,
                              DetermineProbPresenceBemol,      DetermineProbPresencePetitDiese,
                              DetermineProbPresencePetitBecarre, DetermineProbPresencePetitBemol,
                              DetermineProbPresenceDoubleDiese,  DetermineProbPresenceDoubleBemol};
  for (Recogniseur r : tous) {
    SetActiviteGraphe(graphe, 0);
    EXPECT_EQ(r(graphe, kInterligne, &pos), 0);
  }
  EXPECT_EQ(pos.v, 7);
  EXPECT_EQ(pos.h, 7);
}

}  // namespace
