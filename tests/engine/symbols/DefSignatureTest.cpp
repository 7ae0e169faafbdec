// The time signatures C and C with a stroke: a shape between the second and fourth staff lines,
// sized by strict windows and scored by its silhouette.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/symbols/DefSignature.h"
#include "engine/symbols/ExtraitFormes.h"
#include "tests/engine/symbols/BandeSymboles.h"

namespace {

using SignatureTest = SymbolesTest;

/// A C: a ring `epaisseur` thick in the box (x0, y0, largeur, lignes), open on the right over the
/// middle third of its height.
void DessineC(BandeSymboles& bande, int x0, int y0, int largeur, int lignes, int epaisseur) {
  const double cx = x0 + largeur / 2.0;
  const double cy = y0 + lignes / 2.0;
  const double a = largeur / 2.0;
  const double b = lignes / 2.0;
  for (int y = y0; y < y0 + lignes; ++y) {
    for (int x = x0; x < x0 + largeur; ++x) {
      const double dx = x + 0.5 - cx;
      const double dy = y + 0.5 - cy;
      const bool dedans = (dx / a) * (dx / a) + (dy / b) * (dy / b) <= 1.0;
      const double ai = a - epaisseur;
      const double bi = b - epaisseur;
      const bool trou = (dx / ai) * (dx / ai) + (dy / bi) * (dy / bi) < 1.0;
      const bool ouverture = dx > 0 && std::abs(dy) < lignes / 6.0;
      if (dedans && !trou && !ouverture) bande.Pixel(x, y);
    }
  }
}

// Staff space 20, lines at rows 60 to 140: a C stands between rows 80 and 120.
TEST_F(SignatureTest, HeightWindowsOfTheTwoSigns) {
  struct Cas {
    const char* nom;
    int lignes;  // rows drawn; the graph's height is one less
    bool c, cBarre;
  };
  const Cas cas[] = {
      {"2 staff spaces", 41, true, false},
      {"exactly 1.8 staff spaces", 37, false, false},
      {"exactly 2.2 staff spaces", 45, true, false},
      {"exactly 2.4 staff spaces", 49, false, true},
      {"exactly 4 staff spaces", 81, false, false},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    for (const bool barre : {false, true}) {
      BandeSymboles bande(400, 240, 20.0f, 60);
      DessineC(bande, 100, 100 - c.lignes / 2, 32, c.lignes, 6);
      ASSERT_TRUE(bande.Coupe());
      GraphElt* graphe = bande.GrapheEn(103, 100);
      ASSERT_NE(graphe, nullptr);
      EXPECT_EQ(graphe->nbLignes, c.lignes - 1);
      const Rect b = graphe->bound;
      SetActiviteGraphe(graphe, 1);
      Point pos{-1, -1};
      const int16_t prob = barre ? DetermineProbPresenceCBarre(graphe, bande.f, &pos)
                                 : DetermineProbPresenceC(graphe, bande.f, &pos);
      EXPECT_EQ(prob > 0, barre ? c.cBarre : c.c) << (barre ? "C with a stroke" : "C") << ", prob " << prob;
      EXPECT_LE(prob, 1000);
      EXPECT_EQ(graphe->actif, 0) << "the merged shape is consumed whatever its score";
      if (prob > 0) {
        EXPECT_EQ(pos.h, (b.left + b.right) / 2);
        EXPECT_EQ(pos.v, (b.top + b.bottom) / 2);
      }
    }
  }
}

TEST_F(SignatureTest, ACWellDrawnScoresAboveOneWithAStroke) {
  BandeSymboles bande(400, 240, 20.0f, 60);
  DessineC(bande, 100, 80, 32, 41, 6);
  ASSERT_TRUE(bande.Coupe());
  GraphElt* graphe = bande.GrapheEn(103, 100);
  ASSERT_NE(graphe, nullptr);
  Point pos;
  SetActiviteGraphe(graphe, 1);
  EXPECT_GT(DetermineProbPresenceC(graphe, bande.f, &pos), 500);
}

TEST_F(SignatureTest, AShapeAwayFromTheMiddleLinesIsLeftAlone) {
  BandeSymboles bande(400, 240, 20.0f, 60);
  DessineC(bande, 100, 10, 32, 41, 6);  // rows 10..50, above the second line
  ASSERT_TRUE(bande.Coupe());
  GraphElt* graphe = bande.GrapheEn(103, 30);
  ASSERT_NE(graphe, nullptr);
  SetActiviteGraphe(graphe, 1);
  Point pos;
  EXPECT_EQ(DetermineProbPresenceC(graphe, bande.f, &pos), 0);
  EXPECT_EQ(DetermineProbPresenceCBarre(graphe, bande.f, &pos), 0);
  EXPECT_EQ(graphe->actif, 1);
}

}  // namespace
