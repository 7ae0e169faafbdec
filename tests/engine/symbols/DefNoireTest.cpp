// Black and grace-note heads drawn as tilted filled ellipses on a strip of interline 20 whose first
// staff line is row 60 (balls are searched on the pitch rows 60, 70, 80, ... inside the staff).
#include <gtest/gtest.h>

#include <cmath>

#include "engine/records/Sonata.h"
#include "engine/symbols/DefNoire.h"
#include "engine/symbols/DefToolKit.h"
#include "engine/symbols/ExtraitFormes.h"
#include "tests/engine/symbols/BandesDessinees.h"

namespace {

constexpr float kInterligne = 20.0f;
constexpr double kPente = 30.0;  // tilt of the heads, degrees

/// A head of half-axes a and 0.75 a, tilted like a printed note head.
void DessineTete(BandeDessinee& bande, double cx, double cy, double a) { bande.Ellipse(cx, cy, a, 0.75 * a, kPente); }

int16_t ProbAttendue(int16_t diametre, double cible) {
  return static_cast<int16_t>(550.0 - std::fabs(diametre - cible * kInterligne) * 560.0 / kInterligne);
}

TEST(DefNoire, ChordOfThreeHeadsGivesThreeCandidatesLargestFirst) {
  BandeDessinee bande(200, 240, kInterligne, 60.0);
  // Three heads of different sizes on one stem: rows 60, 100 and 140.
  DessineTete(bande, 50, 60, 12.5);
  DessineTete(bande, 50, 100, 14.75);
  DessineTete(bande, 50, 140, 11.0);
  bande.Rectangle(59, 60, 61, 141);
  ASSERT_TRUE(bande.Coupe());
  ASSERT_EQ(bande.Table().nbGraphes, 1);
  GraphElt* graphe = bande.Table().tabGraphe[0];

  const auto occurrences = RechercheSurGraphe(DetermineProbPresenceCorpsNoire, graphe, kInterligne);
  ASSERT_EQ(occurrences.size(), 3u);
  EXPECT_EQ(occurrences[0].pos.v, 100);
  EXPECT_EQ(occurrences[1].pos.v, 60);
  EXPECT_EQ(occurrences[2].pos.v, 140);
  EXPECT_GT(occurrences[0].prob, occurrences[1].prob);
  EXPECT_GT(occurrences[1].prob, occurrences[2].prob);
  for (const Occurrence& o : occurrences) {
    // The column is the head's left edge: left of the centre by about half a head.
    EXPECT_LT(o.pos.h, 50);
    EXPECT_GT(o.pos.h, 50 - 12);
  }
  // The stem's own small balls stay for the other kinds.
  EXPECT_EQ(graphe->actif, 1);
}

struct CasTaille {
  double demiAxe;        // of the drawn ellipse
  int16_t diametre;      // of its ball
  bool accepte;
};

class DefNoireTaille : public ::testing::TestWithParam<CasTaille> {};

TEST_P(DefNoireTaille, HeadsNotLargerThanSixTenthsOfAnInterlineAreRejected) {
  const CasTaille cas = GetParam();
  BandeDessinee bande(120, 240, kInterligne, 60.0);
  DessineTete(bande, 50, 80, cas.demiAxe);
  ASSERT_TRUE(bande.Coupe());
  ASSERT_EQ(bande.Table().nbGraphes, 1);
  GraphElt* graphe = bande.Table().tabGraphe[0];
  ASSERT_GT(GetNbBouleGraphe(graphe), 0);
  const BouleElt* boule = PlusGrandeBouleDansForme(graphe);
  ASSERT_NE(boule, nullptr);
  ASSERT_EQ(boule->taille, cas.diametre);

  const auto occurrences = RechercheSurGraphe(DetermineProbPresenceCorpsNoire, graphe, kInterligne);
  if (!cas.accepte) {
    EXPECT_TRUE(occurrences.empty());
    EXPECT_EQ(boule->actif, 1);
    return;
  }
  ASSERT_EQ(occurrences.size(), 1u);
  EXPECT_EQ(occurrences[0].prob, ProbAttendue(cas.diametre, 0.85));
  EXPECT_EQ(occurrences[0].pos.v, 80);
  EXPECT_EQ(occurrences[0].pos.h, boule->x - cas.diametre / 2);
  EXPECT_EQ(boule->actif, 0);
}

// trunc(0.6 x 20) = 12 is the largest diameter rejected; 17 = 0.85 x 20 is a perfect head.
INSTANTIATE_TEST_SUITE_P(Diametres, DefNoireTaille,
                         ::testing::Values(CasTaille{10.25, 12, false}, CasTaille{11.0, 13, true},
                                           CasTaille{14.75, 17, true}));

TEST(DefNoire, GraphWithoutBallsGivesNothing) {
  BandeDessinee bande(120, 240, kInterligne, 60.0);
  bande.Rectangle(40, 40, 42, 120);  // a thin bar: no ball of a head's size
  ASSERT_TRUE(bande.Coupe());
  ASSERT_EQ(bande.Table().nbGraphes, 1);
  EXPECT_TRUE(RechercheSurGraphe(DetermineProbPresenceCorpsNoire, bande.Table().tabGraphe[0], kInterligne).empty());
}

TEST(DefAppogiature, HalfInterlineHeadWithStemOnItsRightScoresFullMarks) {
  BandeDessinee bande(120, 240, kInterligne, 60.0);
  DessineTete(bande, 50, 80, 8.5);     // ball of 10 = 0.5 interline
  bande.Rectangle(56, 40, 58, 80);     // stem rising from the head's right side
  ASSERT_TRUE(bande.Coupe());
  ASSERT_EQ(bande.Table().nbGraphes, 1);
  GraphElt* graphe = bande.Table().tabGraphe[0];

  const auto occurrences = RechercheSurGraphe(DetermineProbPresenceCorpsAppogiature, graphe, kInterligne);
  ASSERT_EQ(occurrences.size(), 1u);
  EXPECT_EQ(occurrences[0].prob, 550);
  EXPECT_EQ(occurrences[0].pos.v, 80);
  EXPECT_LT(occurrences[0].pos.h, 50);
}

TEST(DefAppogiature, OtherHeadsOfTheSameColumnAreSpentWithTheFirst) {
  BandeDessinee bande(120, 240, kInterligne, 60.0);
  // Two grace heads a third apart; the stem ends between them, close enough to both, and a thin
  // bar on their left holds them together.
  DessineTete(bande, 50, 80, 8.5);
  DessineTete(bande, 50, 100, 8.5);
  bande.Rectangle(56, 40, 58, 91);
  bande.Rectangle(42, 80, 44, 100);
  ASSERT_TRUE(bande.Coupe());
  ASSERT_EQ(bande.Table().nbGraphes, 1);
  GraphElt* graphe = bande.Table().tabGraphe[0];

  const auto occurrences = RechercheSurGraphe(DetermineProbPresenceCorpsAppogiature, graphe, kInterligne);
  ASSERT_EQ(occurrences.size(), 1u);
  EXPECT_EQ(occurrences[0].pos.v, 100);  // the lowest head
  EXPECT_EQ(occurrences[0].prob, 550);
}

TEST(DefAppogiature, HeadsWithoutARightStemOrOfANormalSizeAreNoGraceNotes) {
  struct Cas {
    const char* nom;
    double demiAxe;
    int stemX;  // column of a 2-pixel stem, rising from row 80
  };
  const Cas cas[] = {
      {"stem on the left", 8.5, 42},
      {"head of a normal note", 14.75, 62},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    BandeDessinee bande(140, 240, kInterligne, 60.0);
    DessineTete(bande, 50, 80, c.demiAxe);
    bande.Rectangle(c.stemX, 40, c.stemX + 2, 80);
    ASSERT_TRUE(bande.Coupe());
    ASSERT_EQ(bande.Table().nbGraphes, 1);
    EXPECT_TRUE(
        RechercheSurGraphe(DetermineProbPresenceCorpsAppogiature, bande.Table().tabGraphe[0], kInterligne).empty());
  }
}

TEST(DefAppogiature, AFullSmallHeadIsAGraceNoteOnlyInAGraphAsShortAsOne) {
  // A ball of 12 (0.6 interline): a small head drawn full, larger than a grace head in any graph
  // may be (0.59) and no black head either (more than 0.6), smaller than a normal one (17).
  struct Cas {
    const char* nom;
    int haut;  // top row of the stem, which rises from row 80
    bool accepte;
  };
  const Cas cas[] = {
      {"short stem: a grace note", 40, true},
      {"stem of a normal note", 5, false},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    BandeDessinee bande(140, 240, kInterligne, 60.0);
    DessineTete(bande, 50, 80, 10.5);
    bande.Rectangle(58, c.haut, 60, 80);
    ASSERT_TRUE(bande.Coupe());
    ASSERT_EQ(bande.Table().nbGraphes, 1);
    const auto occurrences =
        RechercheSurGraphe(DetermineProbPresenceCorpsAppogiature, bande.Table().tabGraphe[0], kInterligne);
    ASSERT_EQ(occurrences.size(), c.accepte ? 1u : 0u);
    if (c.accepte) {
      EXPECT_EQ(occurrences[0].pos.v, 80);
      EXPECT_EQ(occurrences[0].prob, ProbAttendue(12, 0.5));
    }
  }
}

TEST(DefAppogiature, GraphNoTallerThanAnInterlineIsNoGraceNote) {
  BandeDessinee bande(120, 240, kInterligne, 60.0);
  DessineTete(bande, 50, 80, 8.5);
  ASSERT_TRUE(bande.Coupe());
  ASSERT_EQ(bande.Table().nbGraphes, 1);
  ASSERT_LE(bande.Table().tabGraphe[0]->nbLignes, kInterligne);
  EXPECT_TRUE(RechercheSurGraphe(DetermineProbPresenceCorpsAppogiature, bande.Table().tabGraphe[0], kInterligne).empty());
}

TEST(DefAppogiature, ABeamBetweenTwoStemsIsNoGraceHead) {
  // Two eighths with stems down joined by a beam half a space thick: every ball of the beam is
  // as thick as a grace head and has a stem ending beside it, but its rows run on from stem to
  // stem.
  BandeDessinee bande(140, 240, kInterligne, 60.0);
  bande.Rectangle(40, 20, 42, 86);
  bande.Rectangle(72, 20, 74, 86);
  bande.Rectangle(40, 76, 74, 86);
  ASSERT_TRUE(bande.Coupe());
  ASSERT_EQ(bande.Table().nbGraphes, 1);
  EXPECT_TRUE(RechercheSurGraphe(DetermineProbPresenceCorpsAppogiature, bande.Table().tabGraphe[0], kInterligne).empty());
}

TEST(DefAppogiature, ALedgerLineThroughAGraceHeadKeepsIt) {
  BandeDessinee bande(120, 240, kInterligne, 60.0);
  DessineTete(bande, 50, 80, 8.5);
  bande.Rectangle(56, 40, 58, 80);
  bande.Rectangle(38, 79, 64, 81);  // a line through the head's middle, longer than the head
  ASSERT_TRUE(bande.Coupe());
  ASSERT_EQ(bande.Table().nbGraphes, 1);
  EXPECT_EQ(RechercheSurGraphe(DetermineProbPresenceCorpsAppogiature, bande.Table().tabGraphe[0], kInterligne).size(),
            1u);
}

TEST(DefNoire, BlackHeadOfTheMusicFont) {
  // Drawn at the font size whose staff space is the strip's interline, on the second line.
  BandeDessinee bande(160, 240, kInterligne, 60.0);
  if (!bande.Glyphe(SONATA_CORPS_NOIRE, static_cast<int16_t>(4 * kInterligne), 50, 80)) GTEST_SKIP() << "no music font";
  ASSERT_TRUE(bande.Coupe());
  ASSERT_EQ(bande.Table().nbGraphes, 1);
  const auto occurrences = RechercheSurGraphe(DetermineProbPresenceCorpsNoire, bande.Table().tabGraphe[0], kInterligne);
  ASSERT_EQ(occurrences.size(), 1u);
  EXPECT_GT(occurrences[0].prob, 500);
  EXPECT_EQ(occurrences[0].pos.v, 80);
  EXPECT_NEAR(occurrences[0].pos.h, 50, 5);
}

}  // namespace
