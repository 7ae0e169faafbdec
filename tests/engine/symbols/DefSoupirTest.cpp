// Rest recognisers on shapes drawn in code on a strip whose staff has its first line at row 40 and
// an interline of 16: whole and half rests by the line they hang from or sit on, the quarter rest
// by its silhouette, the rests with flags by their knobs, each anywhere on the staff widened by
// 2.5 interlines above and 3 below (a second voice's rests stand high or low), a stricter score
// off the middle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GraphesDessines.h"
#include "engine/records/PageScan.h"
#include "engine/symbols/DefSoupir.h"

namespace {

using Recogniseur = int16_t (*)(GraphElt*, float, Point*);

constexpr float kInterligne = 16.0f;
constexpr int kPremiereLigne = 40;

class DefSoupirTest : public BandeTest {
 protected:
  void SetUp() override {
    BandeTest::SetUp();
    Portee(kInterligne, kPremiereLigne);
  }

  /// One call of `recogniseur` on `graphe`, activated first as the search does.
  static int16_t Score(Recogniseur recogniseur, GraphElt* graphe, Point* pos = nullptr) {
    EXPECT_NE(graphe, nullptr);
    if (graphe == nullptr) return -1;
    SetActiviteGraphe(graphe, 1);
    Point p = pos != nullptr ? *pos : Point{};
    const int16_t prob = recogniseur(graphe, kInterligne, &p);
    if (pos != nullptr) *pos = p;
    return prob;
  }

  /// Draws a filled block of `largeur` x `hauteur` pixels with its top-left corner at (x, y) and
  /// returns its graph.
  GraphElt* Bloc(int x, int y, int largeur, int hauteur) {
    EraseSurface(*bande_, idxCouleurBlanc);
    Noircit(bande_, x, y, x + largeur, y + hauteur);
    EXPECT_TRUE(Construit());
    return RechercheGrapheSelonPoint(table_, static_cast<int16_t>(x), static_cast<int16_t>(y));
  }
};

struct CasPause {
  const char* nom;
  int x, y, largeur, hauteur;
  int16_t pause;      // DetermineProbPresencePause
  int16_t demiPause;  // DetermineProbPresenceDemiPause
};

class DefSoupirPauseTest : public DefSoupirTest, public ::testing::WithParamInterface<CasPause> {};

TEST_P(DefSoupirPauseTest, WholeAndHalfRestsByTheirLine) {
  const CasPause& cas = GetParam();
  for (const bool demi : {false, true}) {
    SCOPED_TRACE(demi ? "half rest" : "whole rest");
    GraphElt* graphe = Bloc(cas.x, cas.y, cas.largeur, cas.hauteur);
    Point pos;
    const int16_t attendu = demi ? cas.demiPause : cas.pause;
    EXPECT_EQ(Score(demi ? DetermineProbPresenceDemiPause : DetermineProbPresencePause, graphe, &pos), attendu);
    if (attendu != 0) {
      EXPECT_EQ(pos.v, cas.y + cas.hauteur - 1);  // the block's last row
      EXPECT_EQ(pos.h, cas.x);
      EXPECT_EQ(graphe->actif, 0);
    }
  }
}

// Lines are at rows 40, 56, 72, 88 and 104; the ledger lines next to the staff at 24 and 120. A
// block of 20 x 8 pixels has 7 rows in its graph. A second voice's rests hang from or sit on any
// of these lines.
INSTANTIATE_TEST_SUITE_P(
    Blocs, DefSoupirPauseTest,
    ::testing::Values(CasPause{"HangingFromLineTwo", 100, 56, 20, 8, 500, 0},
                      CasPause{"SittingOnLineThree", 100, 65, 20, 8, 0, 500},
                      CasPause{"HangingFromTheFirstLine", 100, 40, 20, 8, 500, 0},
                      CasPause{"SittingOnLineFour", 100, 81, 20, 8, 0, 500},
                      CasPause{"SittingOnTheLedgerLineAbove", 100, 17, 20, 8, 0, 500},
                      CasPause{"HangingFromTheLedgerLineBelow", 100, 120, 20, 8, 500, 0},
                      // Two ledger lines above the staff: no rest of any voice stands there.
                      CasPause{"SittingTwoLedgerLinesAbove", 100, 1, 20, 8, 0, 0},
                      CasPause{"FarBelowTheStaff", 100, 150, 20, 8, 0, 0},
                      // 6 rows: not more than 0.4 interline.
                      CasPause{"TooThin", 100, 56, 20, 7, 0, 0},
                      // 14 rows: more than 0.75 interline.
                      CasPause{"TooThick", 100, 52, 28, 15, 0, 0},
                      // 16 wide: not wider than the interline.
                      CasPause{"TooNarrow", 100, 56, 16, 8, 0, 0},
                      // 25 wide: not under 3.5 times its 7 rows.
                      CasPause{"TooWide", 100, 56, 25, 8, 0, 0}),
    [](const ::testing::TestParamInfo<CasPause>& info) { return std::string(info.param.nom); });

TEST_F(DefSoupirTest, HollowBlockIsNoWholeRest) {
  EraseSurface(*bande_, idxCouleurBlanc);
  Noircit(bande_, 100, 56, 120, 58);
  Noircit(bande_, 100, 62, 120, 64);
  Noircit(bande_, 100, 56, 102, 64);
  Noircit(bande_, 118, 56, 120, 64);
  ASSERT_TRUE(Construit());
  EXPECT_EQ(Score(DetermineProbPresencePause, RechercheGrapheSelonPoint(table_, 100, 56)), 0);
}

// Quarter-rest silhouette, 47 rows: distance of the shape's left and right edges from the shape's
// extreme columns.
const int kGaucheSoupir[47] = {5, 5, 6, 7, 6, 7, 8, 8, 7, 8, 7, 8, 8, 6, 7, 6, 5, 3, 2, 1, 3, 2, 4, 4,
                               6, 6, 6, 7, 9, 8, 10, 4, 2, 2, 1, 0, 0, 1, 1, 2, 2, 3, 3, 3, 4, 6, 7};
const int kDroiteSoupir[47] = {9, 9, 8, 7, 6, 5, 4, 4, 3, 2, 1, 0, 0, 0, 1, 2, 3, 3, 4, 5, 5, 6, 6, 6,
                               6, 6, 6, 5, 5, 4, 4, 3, 2, 2, 1, 0, 0, 9, 9, 10, 10, 9, 9, 9, 8, 8, 7};

/// Draws a shape 18 wide whose rows have exactly the quarter-rest silhouette, top-left at (x, y).
/// A row's leftmost column is read from its first run as centre - length / 2, one column left of
/// the run for an even length, so a row whose run would be of even length is drawn as a one-pixel
/// run at its left end, a one-pixel gap and the rest.
void DessineSoupir(OffscreenPtr bande, int x, int y) {
  constexpr int kLargeur = 18;
  for (int r = 0; r <= 47; ++r) {
    const int i = r < 47 ? r : 46;  // the graph does not describe its last row: repeat row 46
    const int gauche = x + kGaucheSoupir[i];
    const int droite = x + kLargeur - 1 - kDroiteSoupir[i];
    if ((droite - gauche) % 2 == 0) {
      Noircit(bande, gauche, y + r, droite + 1, y + r + 1);
    } else {
      Noircit(bande, gauche, y + r, gauche + 1, y + r + 1);
      Noircit(bande, gauche + 2, y + r, droite + 1, y + r + 1);
    }
  }
}

TEST_F(DefSoupirTest, ShapeWithTheModelSilhouetteIsAPerfectQuarterRest) {
  EraseSurface(*bande_, idxCouleurBlanc);
  DessineSoupir(bande_, 100, kPremiereLigne);
  ASSERT_TRUE(Construit());
  ASSERT_EQ(table_.nbGraphes, 1);
  GraphElt* graphe = table_.tabGraphe[0];
  Point pos;
  EXPECT_EQ(Score(DetermineProbPresenceSoupir, graphe, &pos), 1000);
  EXPECT_EQ(pos.v, kPremiereLigne + 47 / 2);
  EXPECT_EQ(pos.h, 100 + 18 / 2);
  EXPECT_EQ(graphe->actif, 0);
}

TEST_F(DefSoupirTest, QuarterRestPlacesAndSilhouettes) {
  // A second voice's rest a whole interline above its usual place, even two and a half: found.
  for (const int y : {kPremiereLigne - 16, kPremiereLigne - 40}) {
    SCOPED_TRACE(y);
    EraseSurface(*bande_, idxCouleurBlanc);
    DessineSoupir(bande_, 100, y);
    ASSERT_TRUE(Construit());
    GraphElt* haut = table_.tabGraphe[0];
    EXPECT_EQ(Score(DetermineProbPresenceSoupir, haut), 1000);
    EXPECT_EQ(haut->actif, 0);
  }

  // Its bottom more than three interlines below the last line (row 152): refused before the
  // silhouette, left active.
  EraseSurface(*bande_, idxCouleurBlanc);
  DessineSoupir(bande_, 100, 106);
  ASSERT_TRUE(Construit());
  GraphElt* bas = table_.tabGraphe[0];
  EXPECT_EQ(Score(DetermineProbPresenceSoupir, bas), 0);
  EXPECT_EQ(bas->actif, 1);

  // A plain bar in the right place has nothing of the silhouette: no rest, but the graph is
  // used up, and the position is cleared.
  GraphElt* barre = Bloc(100, kPremiereLigne, 18, 48);
  Point pos{3, 4};
  EXPECT_EQ(Score(DetermineProbPresenceSoupir, barre, &pos), 0);
  EXPECT_EQ(barre->actif, 0);
  EXPECT_EQ(pos.v, 0);
  EXPECT_EQ(pos.h, 0);
}

// Eighth rest 13 wide, 31 high, its top on the pitch row 48: a knob of 7 x 7 pixels, an arm to
// the stem, and the stem at columns 10-12.
void DessineDemiSoupir(OffscreenPtr bande, int x, int y) {
  Noircit(bande, x, y, x + 7, y + 7);            // knob
  Noircit(bande, x + 7, y + 4, x + 10, y + 7);   // arm
  Noircit(bande, x + 10, y + 2, x + 13, y + 31);  // stem
}

// The eighth rest as engraved: the same knob and arm, the stem leaning from column 12 at its top
// down to column 6 at its foot (3 pixels wide).
void DessineDemiSoupirPenche(OffscreenPtr bande, int x, int y) {
  Noircit(bande, x, y, x + 7, y + 7);           // knob
  Noircit(bande, x + 7, y + 4, x + 11, y + 7);  // arm
  for (int r = 2; r < 31; ++r) {
    const int c = x + 12 - (r - 2) * 6 / 28;  // centre column of the stem at row r
    Noircit(bande, c - 1, y + r, c + 2, y + r + 1);
  }
}

// Sixteenth rest of the same size: a second knob and arm on the pitch row 64.
void DessineQuartSoupir(OffscreenPtr bande, int x, int y) {
  DessineDemiSoupir(bande, x, y);
  Noircit(bande, x, y + 16, x + 7, y + 23);
  Noircit(bande, x + 7, y + 20, x + 10, y + 23);
}

using Dessin = void (*)(OffscreenPtr, int, int);

struct CasSoupirCroches {
  const char* nom;
  Dessin dessin;
  Recogniseur recogniseur;
  int16_t attendu;
};

class DefSoupirCrochesTest : public DefSoupirTest, public ::testing::WithParamInterface<CasSoupirCroches> {};

TEST_P(DefSoupirCrochesTest, ScoresTheRestForOneKind) {
  const CasSoupirCroches& cas = GetParam();
  EraseSurface(*bande_, idxCouleurBlanc);
  cas.dessin(bande_, 100, 48);
  ASSERT_TRUE(Construit());
  ASSERT_EQ(table_.nbGraphes, 1);
  GraphElt* graphe = table_.tabGraphe[0];
  Point pos;
  EXPECT_EQ(Score(cas.recogniseur, graphe, &pos), cas.attendu);
  if (cas.attendu != 0) {
    EXPECT_EQ(pos.v, (48 + 78) / 2);
    EXPECT_EQ(pos.h, 100 + 13 / 2);
    EXPECT_EQ(graphe->actif, 0);
  }
}

// Both rests are 13 wide and 31 high: 50 (size) + 50 (one stroke) + 100 (the stem as high as the
// shape) + 100 (height about twice the width), then per kind -100 for each horizontal stroke (one
// per knob) off the count of flags, and 600 - 200 for each knob off it. The sixty-fourth rest's
// window starts at two interlines, above their 30 rows. Each shape scores highest for its own kind.
INSTANTIATE_TEST_SUITE_P(
    Formes, DefSoupirCrochesTest,
    ::testing::Values(CasSoupirCroches{"EighthAsEighth", DessineDemiSoupir, DetermineProbPresenceDemiSoupir, 900},
                      CasSoupirCroches{"EighthAsSixteenth", DessineDemiSoupir, DetermineProbPresenceQuartSoupir, 600},
                      CasSoupirCroches{"EighthAsThirtySecond", DessineDemiSoupir,
                                       DetermineProbPresenceHuitiemeSoupir, 300},
                      CasSoupirCroches{"EighthAsSixtyFourth", DessineDemiSoupir,
                                       DetermineProbPresenceSeiziemeSoupir, 0},
                      CasSoupirCroches{"SixteenthAsEighth", DessineQuartSoupir, DetermineProbPresenceDemiSoupir, 600},
                      CasSoupirCroches{"SixteenthAsSixteenth", DessineQuartSoupir,
                                       DetermineProbPresenceQuartSoupir, 900},
                      CasSoupirCroches{"SixteenthAsThirtySecond", DessineQuartSoupir,
                                       DetermineProbPresenceHuitiemeSoupir, 600}),
    [](const ::testing::TestParamInfo<CasSoupirCroches>& info) { return std::string(info.param.nom); });

TEST_F(DefSoupirTest, RestWithFlagsOffTheMiddleMustScoreWell) {
  struct Cas {
    const char* nom;
    Dessin dessin;
    Recogniseur recogniseur;
    int y;
    bool trouve;
  };
  // The usual place has the top from half an interline above the first line to 1.5 interlines
  // below it; a second voice's rest stands up to 2.5 interlines above the staff and 3 below it.
  // Off the usual place a rest must score 600 or more (the eighth rest read as a thirty-second
  // scores 300) and its stem must lean, as no upright letter's does.
  const Cas cas[] = {
      {"EighthAboveTheStaff", DessineDemiSoupirPenche, DetermineProbPresenceDemiSoupir, 40 - 9, true},
      {"EighthBelowTheStaff", DessineDemiSoupirPenche, DetermineProbPresenceDemiSoupir, 40 + 68, true},
      {"EighthInItsPlace", DessineDemiSoupirPenche, DetermineProbPresenceDemiSoupir, 48, true},
      {"WeakMatchBelowTheStaff", DessineDemiSoupirPenche, DetermineProbPresenceHuitiemeSoupir, 40 + 68, false},
      {"UprightStemBelowTheStaff", DessineDemiSoupir, DetermineProbPresenceDemiSoupir, 40 + 68, false},
      {"UprightStemAboveTheStaff", DessineDemiSoupir, DetermineProbPresenceDemiSoupir, 40 - 9, false},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    EraseSurface(*bande_, idxCouleurBlanc);
    c.dessin(bande_, 100, c.y);
    ASSERT_TRUE(Construit());
    ASSERT_EQ(table_.nbGraphes, 1);
    const int16_t prob = Score(c.recogniseur, table_.tabGraphe[0]);
    if (c.trouve) {
      EXPECT_GE(prob, 600);
    } else {
      EXPECT_EQ(prob, 0);
    }
  }
  // The weak match in the usual place keeps its score; the upright stem there is the model rest.
  EraseSurface(*bande_, idxCouleurBlanc);
  DessineDemiSoupir(bande_, 100, 48);
  ASSERT_TRUE(Construit());
  EXPECT_EQ(Score(DetermineProbPresenceHuitiemeSoupir, table_.tabGraphe[0]), 300);

  // Beyond the widened staff: its bottom more than 3 interlines below the last line (row 152), or
  // wholly above the first line, where text and voltas stand (a high rest reaches into the staff).
  for (const int y : {124, 40 - 34}) {
    SCOPED_TRACE(y);
    EraseSurface(*bande_, idxCouleurBlanc);
    DessineDemiSoupirPenche(bande_, 100, y);
    ASSERT_TRUE(Construit());
    GraphElt* graphe = table_.tabGraphe[0];
    EXPECT_EQ(Score(DetermineProbPresenceDemiSoupir, graphe), 0);
    EXPECT_EQ(graphe->actif, 1);
  }
}

// Below the staff no line cuts a rest: an eighth rest there is one shape, and the same strokes
// with a separate piece inside their box (as the letters of a chord name under the staff stand
// side by side) are no rest.
TEST_F(DefSoupirTest, RestWithFlagsClearOfTheLinesIsOneShape) {
  constexpr int kY = 110;  // top 4.4 interlines below the first line, clear of the last one
  EraseSurface(*bande_, idxCouleurBlanc);
  DessineDemiSoupirPenche(bande_, 100, kY);
  ASSERT_TRUE(Construit());
  ASSERT_EQ(table_.nbGraphes, 1);
  EXPECT_GE(Score(DetermineProbPresenceDemiSoupir, table_.tabGraphe[0]), 600);

  EraseSurface(*bande_, idxCouleurBlanc);
  DessineDemiSoupirPenche(bande_, 100, kY);
  Noircit(bande_, 101, kY + 24, 104, kY + 28);  // a piece of its own under the knob
  ASSERT_TRUE(Construit());
  ASSERT_EQ(table_.nbGraphes, 2);
  for (int16_t i = 0; i < table_.nbGraphes; ++i) {
    EXPECT_EQ(Score(DetermineProbPresenceDemiSoupir, table_.tabGraphe[i]), 0);
  }
}

// The same rest with its knob parted from its stem, as the shape graphs may cut a rest clear of
// the lines at the junction: two graphs whose boxes meet, the smaller at the top left, and each
// reads the whole rest. A piece at the right of the stem instead (as the pieces of a pedal star)
// makes no rest.
TEST_F(DefSoupirTest, RestWithFlagsClearOfTheLinesMayBeKnobAndStem) {
  constexpr int kY = 110;
  constexpr int kX = 100;
  const auto dessineEnDeux = [this]() {
    EraseSurface(*bande_, idxCouleurBlanc);
    Noircit(bande_, kX, kY, kX + 7, kY + 7);  // knob, two columns short of the stem
    for (int r = 2; r < 31; ++r) {
      const int c = kX + 12 - (r - 2) * 6 / 28;
      Noircit(bande_, c - 1, kY + r, c + 2, kY + r + 1);
    }
  };
  dessineEnDeux();
  ASSERT_TRUE(Construit());
  ASSERT_EQ(table_.nbGraphes, 2);
  for (int16_t i = 0; i < table_.nbGraphes; ++i) {
    SCOPED_TRACE(i);
    Point pos;
    EXPECT_GE(Score(DetermineProbPresenceDemiSoupir, table_.tabGraphe[i], &pos), 600);
    EXPECT_EQ(pos.v, (kY + kY + 31) / 2);
  }

  EraseSurface(*bande_, idxCouleurBlanc);
  DessineDemiSoupirPenche(bande_, kX, kY);
  Noircit(bande_, kX + 12, kY + 20, kX + 14, kY + 24);  // a piece in its box, right of the stem
  ASSERT_TRUE(Construit());
  ASSERT_EQ(table_.nbGraphes, 2);
  for (int16_t i = 0; i < table_.nbGraphes; ++i) {
    EXPECT_EQ(Score(DetermineProbPresenceDemiSoupir, table_.tabGraphe[i]), 0);
  }
}

// Between two staves a rest is the nearer staff's: the eighth rest under the last line (row 104),
// its middle at strip row 135, is this staff's until another staff's first line comes nearer than
// those 31 rows. The strip is cut at page row 300; the other staff is put in the page's staff table.
TEST_F(DefSoupirTest, RestNearerAnotherStaffIsNotThisStaffs) {
  constexpr int kY = 120;  // rows 120..150: the bottom under 3 interlines below the last line
  struct Cas {
    const char* nom;
    float premiereLigneAutre;  // page row of the other staff's first line
    bool trouve;
  };
  for (const Cas& cas : {Cas{"OtherStaffFarBelow", 300 + 104 + 8 * kInterligne, true},
                         Cas{"OtherStaffNearer", 300 + 104 + 3.5f * kInterligne, false}}) {
    SCOPED_TRACE(cas.nom);
    pageScan.tabPortees = NewHandleClear(sizeof(PorteeScan));
    pageScan.nbPortees = 1;
    PorteeScan& autre = PorteeScanIndex(0);
    autre.nbLignes = 5;
    autre.interligne = kInterligne;
    autre.airePorteeAnalyse = Rect{0, 0, 1000, 400};
    autre.tabPointLigne = NewHandleClear(2 * sizeof(PointLigne));
    autre.nbPointLigne = 2;
    TabPointLigne(autre)[0] = PointLigne{1, 0.0f, cas.premiereLigneAutre, kInterligne};
    TabPointLigne(autre)[1] = PointLigne{1, 400.0f, cas.premiereLigneAutre, kInterligne};

    EraseSurface(*bande_, idxCouleurBlanc);
    DessineDemiSoupirPenche(bande_, 100, kY);
    ASSERT_TRUE(Construit());
    ASSERT_EQ(table_.nbGraphes, 1);
    const int16_t prob = Score(DetermineProbPresenceDemiSoupir, table_.tabGraphe[0]);
    LiberePorteesScan();
    pageScan = PageScan{};
    if (cas.trouve) {
      EXPECT_GE(prob, 600);
    } else {
      EXPECT_EQ(prob, 0);
    }
  }
}

// A solid block in the eighth rest's place and size: 50 (size) - 400 (a ball larger than 0.6
// interline) + 100 (height about 1.6 widths) - 100 (no horizontal stroke for its one flag) is
// below zero, and a probability is never negative.
TEST_F(DefSoupirTest, PenaltiesBelowZeroGiveNothing) {
  GraphElt* graphe = Bloc(100, 48, 12, 30);
  EXPECT_EQ(Score(DetermineProbPresenceDemiSoupir, graphe), 0);
}

}  // namespace
