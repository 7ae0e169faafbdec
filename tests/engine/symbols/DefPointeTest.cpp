// Augmentation dots: a small round shape standing alone, scored from its merged box.
#include <gtest/gtest.h>

#include "engine/symbols/DefPointe.h"
#include "engine/symbols/ExtraitFormes.h"
#include "tests/engine/symbols/BandeSymboles.h"

namespace {

using PointeTest = SymbolesTest;

// Staff space 20: a dot is 4 to 12 pixels each way (a graph's height counts its rows but the last).
TEST_F(PointeTest, DotsAreScoredFromTheirWidthAndHeight) {
  // Each case draws an ellipse of largeur columns and lignes rows whose box starts at column and
  // row 100; its scored height is lignes minus one, so 9 rows make 8, which is 0.4 staff space.
  struct Cas {
    const char* nom;
    int largeur, lignes;
    int16_t prob;
  };
  // The two cases of twelve columns differ only in height: 13 rows give 12 and, with both sides at
  // 0.6 staff space, the dot is refused, while 12 rows give 11 and score 504.
  const Cas cas[] = {
      {"round, 0.4 staff space", 8, 9, 900},
      {"round, 0.3 staff space", 6, 7, 700},
      {"wider than high", 10, 9, 675},
      {"too narrow", 3, 9, 0},
      {"too wide", 13, 9, 0},
      {"too low", 8, 4, 0},
      {"too high", 8, 14, 0},
      {"both sides at 0.6 staff space", 12, 13, 0},
      {"0.6 by 0.55 staff space", 12, 12, 504},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    BandeSymboles bande(300, 200, 20.0f, 60);
    bande.Ellipse(100, 100, c.largeur, c.lignes);
    ASSERT_TRUE(bande.Coupe());
    GraphElt* point = bande.GrapheEn(100 + static_cast<int16_t>(c.largeur / 2), 100 + static_cast<int16_t>(c.lignes / 2));
    ASSERT_NE(point, nullptr);
    // The graph is made active before scoring, since the same shape scores 0 when inactive.
    SetActiviteGraphe(point, 1);
    Point pos{-1, -1};
    EXPECT_EQ(DetermineProbPresencePointe(point, bande.f, &pos), c.prob);
    EXPECT_EQ(point->actif, c.prob != 0 ? 0 : 1) << "a dot is consumed, anything else left alone";
    if (c.prob != 0) {
      // The position is the middle of the box: 9 rows put pos.v at 100 + 4 = 104, and 8 columns
      // put pos.h at 104.
      EXPECT_EQ(pos.v, 100 + (c.lignes - 1) / 2);
      EXPECT_EQ(pos.h, 100 + c.largeur / 2);
    }
  }
}

TEST_F(PointeTest, ADotBesideANoteHeadIsRejected) {
  struct Cas {
    const char* nom;
    int largeurTete;  // head from column 80: 19 leaves one white column before the dot, 20 touches it
  };
  for (const Cas& c : {Cas{"one column apart", 19}, Cas{"touching", 20}}) {
    SCOPED_TRACE(c.nom);
    BandeSymboles bande(300, 200, 20.0f, 60);
    bande.Ellipse(80, 95, c.largeurTete, 15);
    // The dot covers columns 100..107 and rows 100..108, the size that scores 900 when alone, so
    // the refusal comes from the head beside it.
    bande.Rectangle(100, 100, 108, 109);
    ASSERT_TRUE(bande.Coupe());
    GraphElt* point = bande.GrapheEn(104, 104);
    ASSERT_NE(point, nullptr);
    SetActiviteGraphe(point, 1);
    Point pos;
    EXPECT_EQ(DetermineProbPresencePointe(point, bande.f, &pos), 0);
    EXPECT_EQ(point->actif, 1);
  }
}

TEST_F(PointeTest, AnInactiveGraphIsNoDot) {
  BandeSymboles bande(300, 200, 20.0f, 60);
  // This is the same 8 by 9 shape that scores 900 when active.
  bande.Ellipse(100, 100, 8, 9);
  ASSERT_TRUE(bande.Coupe());
  GraphElt* point = bande.GrapheEn(104, 104);
  ASSERT_NE(point, nullptr);
  SetActiviteGraphe(point, 0);
  Point pos;
  EXPECT_EQ(DetermineProbPresencePointe(point, bande.f, &pos), 0);
}

}  // namespace
