// Clefs drawn in code on a strip of interline 20 whose first staff line is row 60: shapes built of
// bars and rings whose run counts and sizes are known.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/records/Sonata.h"
#include "engine/symbols/DefCleFa.h"
#include "engine/symbols/DefCleSol.h"
#include "engine/symbols/DefCleUt.h"
#include "engine/symbols/DefToolKit.h"
#include "engine/symbols/ExtraitFormes.h"
#include "tests/engine/symbols/BandesDessinees.h"

namespace {

constexpr float kInterligne = 20.0f;
constexpr int kPremiereLigne = 60;

/// A G clef reduced to its run counts, 40 columns wide and 101 rows high from (x, y): a spine with
/// a loop on its right (rows 10-29, two runs), a waist (one run), a loop on its left (rows 40-49,
/// two runs), a body of three runs (rows 50-79) and a tail (one run).
void DessineCleSolSchematique(BandeDessinee& b, int x, int y) {
  b.Rectangle(x + 16, y, x + 20, y + 101);        // spine
  b.Rectangle(x + 16, y + 9, x + 40, y + 10);     // top of the right loop
  b.Rectangle(x + 36, y + 10, x + 40, y + 30);    // right loop
  b.Rectangle(x + 16, y + 30, x + 40, y + 31);    // bottom of the right loop
  b.Rectangle(x + 0, y + 39, x + 20, y + 40);     // top of the left loop
  b.Rectangle(x + 0, y + 40, x + 4, y + 80);      // left side, down through the body
  b.Rectangle(x + 36, y + 50, x + 40, y + 80);    // right side of the body
  b.Rectangle(x + 0, y + 80, x + 40, y + 81);     // bottom of the body
}

/// A frame (outline 6 pixels thick) of `largeur` columns and `lignes` rows from (x, y).
void DessineCadre(BandeDessinee& b, int x, int y, int largeur, int lignes) {
  b.Rectangle(x, y, x + largeur, y + lignes);
  for (int yy = y + 6; yy < y + lignes - 6; ++yy) {
    for (int xx = x + 6; xx < x + largeur - 6; ++xx) b.Efface(xx, yy);
  }
}

TEST(DefCleSol, ShapeFollowingEveryStepOfTheRunTableScoresNineHundred) {
  BandeDessinee bande(200, 240, kInterligne, kPremiereLigne);
  DessineCleSolSchematique(bande, 50, 30);
  ASSERT_TRUE(bande.Coupe());
  ASSERT_EQ(bande.Table().nbGraphes, 1);
  GraphElt* graphe = bande.Table().tabGraphe[0];
  ASSERT_EQ(graphe->nbLignes, 100);

  const auto occurrences = RechercheSurGraphe(DetermineProbPresenceCleSol, graphe, kInterligne);
  ASSERT_EQ(occurrences.size(), 1u);
  EXPECT_EQ(occurrences[0].prob, 900);
  EXPECT_EQ(occurrences[0].pos.v, 130 - 20);  // one interline above the lowest row
  EXPECT_EQ(occurrences[0].pos.h, 50);
  EXPECT_EQ(graphe->actif, 0);
}

struct CasFenetreSol {
  const char* nom;
  int largeur;  // columns
  int lignes;   // rows drawn; the graph's height is one less
  bool accepte;
};

class DefCleSolFenetre : public ::testing::TestWithParam<CasFenetreSol> {};

TEST_P(DefCleSolFenetre, SizeWindow) {
  const CasFenetreSol cas = GetParam();
  BandeDessinee bande(260, 240, kInterligne, kPremiereLigne);
  DessineCadre(bande, 40, 30, cas.largeur, cas.lignes);
  ASSERT_TRUE(bande.Coupe());
  ASSERT_EQ(bande.Table().nbGraphes, 1);
  GraphElt* graphe = bande.Table().tabGraphe[0];
  const float proportion = ProportionPixelAllumes(graphe);
  ASSERT_GE(proportion, 15.0f);
  ASSERT_LT(proportion, 50.0f);

  const auto occurrences = RechercheSurGraphe(DetermineProbPresenceCleSol, graphe, kInterligne);
  EXPECT_EQ(occurrences.size(), cas.accepte ? 1u : 0u);
  // Only a clef is consumed.
  EXPECT_EQ(graphe->actif, cas.accepte ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Tailles, DefCleSolFenetre,
                         ::testing::Values(CasFenetreSol{"exactly 5 interlines high", 40, 101, true},
                                           CasFenetreSol{"one row short of 5 interlines", 40, 100, false},
                                           CasFenetreSol{"exactly 6 interlines wide", 120, 101, false},
                                           CasFenetreSol{"one column narrower than 6 interlines", 119, 101, true},
                                           CasFenetreSol{"exactly 1.8 interlines wide", 36, 101, true},
                                           CasFenetreSol{"narrower than 1.8 interlines", 35, 101, false}),
                         [](const auto& info) { return "cas" + std::to_string(info.index); });

TEST(DefCleSol, DensityOutsideFifteenToFiftyPercentIsNoClef) {
  struct Cas {
    const char* nom;
    int epaisseur;  // of the frame's outline
  };
  const Cas cas[] = {{"thick outline", 12}, {"thin outline", 1}};
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    BandeDessinee bande(200, 240, kInterligne, kPremiereLigne);
    bande.Rectangle(40, 30, 100, 141);
    for (int y = 30 + c.epaisseur; y < 141 - c.epaisseur; ++y) {
      for (int x = 40 + c.epaisseur; x < 100 - c.epaisseur; ++x) bande.Efface(x, y);
    }
    ASSERT_TRUE(bande.Coupe());
    ASSERT_EQ(bande.Table().nbGraphes, 1);
    const float proportion = ProportionPixelAllumes(bande.Table().tabGraphe[0]);
    ASSERT_TRUE(proportion < 15.0f || proportion >= 50.0f) << proportion;
    EXPECT_TRUE(RechercheSurGraphe(DetermineProbPresenceCleSol, bande.Table().tabGraphe[0], kInterligne).empty());
  }
}

TEST(DefCleSol, InactiveGraphIsNotLookedAt) {
  BandeDessinee bande(200, 240, kInterligne, kPremiereLigne);
  DessineCleSolSchematique(bande, 50, 30);
  ASSERT_TRUE(bande.Coupe());
  GraphElt* graphe = bande.Table().tabGraphe[0];
  SetActiviteGraphe(graphe, 0);
  Point pos;
  EXPECT_EQ(DetermineProbPresenceCleSol(graphe, kInterligne, &pos), 0);
}

/// An F clef whose body is a thick half ring hanging from row `haut` at column x and bulging to
/// the right (sens 1) or, drawn as the mirror image about column x, to the left (sens -1); a knob
/// at the body's start and two dots beside it on the bulging side.
void DessineCleFa(BandeDessinee& b, int x, int haut, int sens) {
  const int cy = haut + 30;
  for (int y = haut; y <= haut + 60; ++y) {
    for (int dx = 0; dx <= 26; ++dx) {
      const double dy = y - cy;
      const double exterieur = (dx * dx) / (26.0 * 26.0) + (dy * dy) / (30.0 * 30.0);
      const double interieur = (dx * dx) / (21.0 * 21.0) + (dy * dy) / (25.0 * 25.0);
      if (exterieur <= 1.0 && interieur > 1.0) b.Pixel(x + sens * dx, y);
    }
  }
  b.Ellipse(x - sens * 2, haut + 8, 6.0, 6.0, 0.0);
  b.Ellipse(x + sens * 34, haut + 10, 3.0, 3.0, 0.0);
  b.Ellipse(x + sens * 34, haut + 30, 3.0, 3.0, 0.0);
}

/// Cuts the strip and runs the F-clef search on the graph holding (x, y).
std::vector<Occurrence> ChercheCleFa(BandeDessinee& bande, int x, int y) {
  EXPECT_TRUE(bande.Coupe());
  GraphElt* graphe = bande.Graphe(x, y);
  EXPECT_NE(graphe, nullptr);
  return RechercheSurGraphe(DetermineProbPresenceCleFa, graphe, kInterligne);
}

TEST(DefCleFa, BodyBulgingToTheRightEarnsTheBulgeBonus) {
  BandeDessinee droite(200, 240, kInterligne, kPremiereLigne);
  DessineCleFa(droite, 80, kPremiereLigne, 1);
  const auto clefs = ChercheCleFa(droite, 100, kPremiereLigne + 30);
  BandeDessinee gauche(200, 240, kInterligne, kPremiereLigne);
  DessineCleFa(gauche, 120, kPremiereLigne, -1);
  const auto miroirs = ChercheCleFa(gauche, 100, kPremiereLigne + 30);
  ASSERT_EQ(clefs.size(), 1u);
  ASSERT_EQ(miroirs.size(), 1u);

  // Both have the same rows of runs: only the direction of the bulge differs.
  EXPECT_GE(clefs[0].prob, 50 + 25 + 100 + 300);
  EXPECT_EQ(clefs[0].prob - miroirs[0].prob, 300);
  // The reference row is the bottom line.
  EXPECT_EQ(clefs[0].pos.v, kPremiereLigne + 80);
}

TEST(DefCleFa, ClefNotStartingOnTheTopLineGetsTheBaseScoreOnly) {
  // The strip is cut lower on the page: the staff's lines are read at strip rows all the same.
  struct Cas {
    int haut;    // first row of the clef
    bool bonus;  // starts within an interline of the top line
  };
  for (const Cas& c : {Cas{kPremiereLigne, true}, Cas{kPremiereLigne + 40, false}}) {
    SCOPED_TRACE(c.haut);
    BandeDessinee bande(200, 260, kInterligne, kPremiereLigne, 500, 300);
    DessineCleFa(bande, 80, c.haut, 1);
    const auto clefs = ChercheCleFa(bande, 100, c.haut + 30);
    ASSERT_EQ(clefs.size(), 1u);
    if (c.bonus) {
      EXPECT_GE(clefs[0].prob, 50 + 25 + 100 + 300);
    } else {
      EXPECT_EQ(clefs[0].prob, 50);
    }
    EXPECT_EQ(clefs[0].pos.v, kPremiereLigne + 80);
    EXPECT_EQ(clefs[0].pos.h, 80 - 2 - 6);  // the knob's left edge
  }
}

/// A narrow F-clef body (23 columns from column x, rows `haut` to haut + 60) and its knob drawn as
/// a shape of its own, two columns left of it.
void DessineCleFaEtroite(BandeDessinee& b, int x, int haut) {
  const int cy = haut + 30;
  for (int y = haut; y <= haut + 60; ++y) {
    for (int dx = 0; dx <= 22; ++dx) {
      const double dy = y - cy;
      const double exterieur = (dx * dx) / (22.0 * 22.0) + (dy * dy) / (30.0 * 30.0);
      const double interieur = (dx * dx) / (17.0 * 17.0) + (dy * dy) / (25.0 * 25.0);
      if (exterieur <= 1.0 && interieur > 1.0) b.Pixel(x + dx, y);
    }
  }
  b.Ellipse(x - 6, haut + 8, 3.5, 3.5, 0.0);
}

TEST(DefCleFa, NarrowBodyTakesTheKnobOnItsLeftUnlessATallShapeStandsThere) {
  for (const bool barre : {false, true}) {
    SCOPED_TRACE(barre ? "bar line through the knob" : "knob alone");
    BandeDessinee bande(200, 240, kInterligne, kPremiereLigne);
    DessineCleFaEtroite(bande, 80, kPremiereLigne);
    if (barre) bande.Rectangle(76, 40, 77, 141);  // 5 interlines high, in the zone widened by f / 4
    ASSERT_TRUE(bande.Coupe());
    GraphElt* corps = bande.Graphe(95, kPremiereLigne + 30);
    ASSERT_NE(corps, nullptr);
    ASSERT_LE(corps->bound.right - corps->bound.left, 32);
    const auto clefs = RechercheSurGraphe(DetermineProbPresenceCleFa, corps, kInterligne);
    ASSERT_EQ(clefs.size(), 1u);
    if (barre) {
      // The body alone: on the top line, but one curve only.
      EXPECT_EQ(clefs[0].prob, 50 + 25);
    } else {
      EXPECT_GE(clefs[0].prob, 50 + 25 + 100 + 300);
    }
    EXPECT_EQ(clefs[0].pos.h, 80);
  }
}

TEST(DefCleFa, ShapesOutsideTheSizeWindowStayActive) {
  struct Cas {
    const char* nom;
    int largeur;
    int lignes;
  };
  // 1.5 to 4.5 interlines high, 1 to 6 interlines wide (6 excluded).
  const Cas cas[] = {{"too low", 30, 29}, {"too high", 30, 92}, {"too narrow", 19, 60}, {"too wide", 120, 60}};
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    BandeDessinee bande(260, 240, kInterligne, kPremiereLigne);
    DessineCadre(bande, 40, kPremiereLigne, c.largeur, c.lignes);
    ASSERT_TRUE(bande.Coupe());
    ASSERT_EQ(bande.Table().nbGraphes, 1);
    GraphElt* graphe = bande.Table().tabGraphe[0];
    EXPECT_TRUE(RechercheSurGraphe(DetermineProbPresenceCleFa, graphe, kInterligne).empty());
    EXPECT_EQ(graphe->actif, 1);
  }
}

/// A C clef of `lignes` rows from row y at column x: a thick bar standing alone, then a thin bar
/// with the two lobes joined to it at the middle.
void DessineCleUt(BandeDessinee& b, int x, int y, int lignes) {
  b.Rectangle(x, y, x + 10, y + lignes);                // thick bar
  b.Rectangle(x + 12, y, x + 15, y + lignes);           // thin bar, two pixels apart
  const int milieu = y + lignes / 2;
  b.Rectangle(x + 15, milieu - 2, x + 22, milieu + 2);  // the join
  for (int sens : {-1, 1}) {
    const double cy = milieu + sens * lignes / 4.0;
    b.Ellipse(x + 30, cy, 12.0, lignes / 4.0, 0.0);
    b.EffaceEllipse(x + 28, cy, 8.0, lignes / 4.0 - 4.0, 0.0);
  }
}

TEST(DefCleUt, PiecesAroundTheGraphAreMergedConsumedAndScoredAsOneClef) {
  BandeDessinee bande(300, 240, kInterligne, kPremiereLigne);
  DessineCleUt(bande, 40, kPremiereLigne - 5, 90);
  bande.Ellipse(200, 100, 9.0, 7.0, 30.0);  // a note head well right of the clef
  ASSERT_TRUE(bande.Coupe());
  GraphElt* barre = bande.Graphe(42, 100);
  GraphElt* corps = bande.Graphe(70, 100);
  GraphElt* tete = bande.Graphe(200, 100);
  ASSERT_NE(barre, nullptr);
  ASSERT_NE(corps, nullptr);
  ASSERT_NE(barre, corps);
  ASSERT_NE(tete, nullptr);

  SetActiviteGraphe(barre, 1);
  Point pos;
  const int16_t prob = DetermineProbPresenceCleUt(barre, kInterligne, &pos);
  EXPECT_EQ(barre->actif, 0);
  EXPECT_EQ(corps->actif, 0);
  EXPECT_EQ(tete->actif, 1);
  // The pieces together have the silhouette of a C clef.
  EXPECT_GT(prob, 500);
  // The row of the clef's middle and its left edge: the clef spans rows 55 to 145.
  EXPECT_EQ(pos.v, 100);
  EXPECT_EQ(pos.h, 40);
}

TEST(DefCleUt, AClefAsTallAsTheStaffIsACClef) {
  // An engraved C clef spans the staff from its top line to its bottom line: four interlines, a
  // row less once the line removal has shaved its ends.
  for (const int lignes : {80, 79}) {
    SCOPED_TRACE(lignes);
    BandeDessinee bande(300, 240, kInterligne, kPremiereLigne);
    DessineCleUt(bande, 40, kPremiereLigne, lignes);
    ASSERT_TRUE(bande.Coupe());
    const auto occurrences = RechercheSurGraphe(DetermineProbPresenceCleUt, bande.Graphe(42, 100), kInterligne);
    ASSERT_EQ(occurrences.size(), 1u);
    EXPECT_GT(occurrences[0].prob, 500);
    EXPECT_NEAR(occurrences[0].pos.v, kPremiereLigne + lignes / 2, 1);
    EXPECT_EQ(occurrences[0].pos.h, 40);
  }
}

TEST(DefCleUt, TheLineOpeningTheSystemLeftOfTheClefIsNoPieceOfIt) {
  // The line joining the staves of a system runs down the whole strip a few pixels left of the
  // clef: merged, the clef would be twelve interlines high.
  BandeDessinee bande(300, 260, kInterligne, kPremiereLigne);
  bande.Rectangle(30, 0, 33, 260);
  DessineCleUt(bande, 40, kPremiereLigne, 80);
  ASSERT_TRUE(bande.Coupe());
  GraphElt* ligne = bande.Graphe(31, 10);
  ASSERT_NE(ligne, nullptr);
  const auto occurrences = RechercheSurGraphe(DetermineProbPresenceCleUt, bande.Graphe(42, 100), kInterligne);
  ASSERT_EQ(occurrences.size(), 1u);
  EXPECT_GT(occurrences[0].prob, 500);
  EXPECT_EQ(occurrences[0].pos.h, 40);
  EXPECT_EQ(ligne->actif, 1) << "left out of the merge, not consumed";
}

TEST(DefCleUt, TheSignatureRightOfTheClefIsNoPieceOfIt) {
  // The thick bar joined to the thin one (a blurred print), so that the clef's first shape reaches
  // into the bows and the zone around it reaches the key signature, two sharps 6 pixels right of
  // the clef: merged, the shape would be 3.4 interlines wide and no C clef's silhouette.
  BandeDessinee bande(300, 240, kInterligne, kPremiereLigne);
  DessineCleUt(bande, 40, kPremiereLigne, 80);
  bande.Rectangle(50, 98, 52, 102);
  for (const int x : {88, 112}) {
    bande.Rectangle(x + 4, kPremiereLigne, x + 7, kPremiereLigne + 60);
    bande.Rectangle(x + 13, kPremiereLigne, x + 16, kPremiereLigne + 60);
    bande.Rectangle(x, kPremiereLigne + 18, x + 20, kPremiereLigne + 24);
    bande.Rectangle(x, kPremiereLigne + 36, x + 20, kPremiereLigne + 42);
  }
  ASSERT_TRUE(bande.Coupe());
  GraphElt* cle = bande.Graphe(42, 100);
  ASSERT_NE(cle, nullptr);
  GraphElt* diese = bande.Graphe(93, 80);
  ASSERT_NE(diese, nullptr);
  const auto occurrences = RechercheSurGraphe(DetermineProbPresenceCleUt, cle, kInterligne);
  ASSERT_EQ(occurrences.size(), 1u);
  EXPECT_GT(occurrences[0].prob, 500);
  EXPECT_EQ(occurrences[0].pos.h, 40);
  EXPECT_EQ(diese->actif, 1) << "left out of the merge, not consumed";
}

TEST(DefCleUt, ShapesOutsideTheSizeWindowAreNoCClef) {
  struct Cas {
    const char* nom;
    int lignes;
  };
  // The window is 3.5 to 5.5 interlines high.
  const Cas cas[] = {{"three interlines high", 60}, {"six interlines high", 120}};
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    BandeDessinee bande(300, 260, kInterligne, kPremiereLigne);
    DessineCleUt(bande, 40, 30, c.lignes);
    ASSERT_TRUE(bande.Coupe());
    GraphElt* barre = bande.Graphe(42, 30 + c.lignes / 2);
    ASSERT_NE(barre, nullptr);
    EXPECT_TRUE(RechercheSurGraphe(DetermineProbPresenceCleUt, barre, kInterligne).empty());
    EXPECT_EQ(barre->actif, 0);
  }
}

TEST(DefCleUt, ShapeOfAClefsSizeWithAnotherSilhouetteIsNoCClef) {
  BandeDessinee bande(300, 240, kInterligne, kPremiereLigne);
  DessineCadre(bande, 40, kPremiereLigne - 5, 50, 90);
  ASSERT_TRUE(bande.Coupe());
  ASSERT_EQ(bande.Table().nbGraphes, 1);
  EXPECT_TRUE(RechercheSurGraphe(DetermineProbPresenceCleUt, bande.Table().tabGraphe[0], kInterligne).empty());
}

TEST(DefCleUt, ABarLineAndTheNoteAfterItAreNoCClef) {
  // Cut from an engraved scale: merged, a thin bar line and the quarter note after it have the
  // height of a C clef and its straight left side, but a clef's left bar is thick.
  std::ifstream fichier(std::string(ORVELLA_SOURCE_DIR) + "/tests/engine/symbols/data/barre-et-noire.pbm");
  std::string ligne;
  std::vector<std::string> pixels;
  int largeur = 0, hauteur = 0;
  while (std::getline(fichier, ligne)) {
    if (ligne.empty() || ligne[0] == '#' || ligne == "P1") continue;
    if (largeur == 0) {
      std::istringstream(ligne) >> largeur >> hauteur;
      continue;
    }
    pixels.push_back(ligne);
  }
  ASSERT_EQ(static_cast<int>(pixels.size()), hauteur);
  BandeDessinee bande(static_cast<int16_t>(largeur + 40), static_cast<int16_t>(hauteur + 40), 21.0f, 30.0);
  for (int y = 0; y < hauteur; ++y) {
    for (int x = 0; x < largeur; ++x) {
      if (pixels[y][x] == '1') bande.Rectangle(x + 20, y + 20, x + 21, y + 21);
    }
  }
  ASSERT_TRUE(bande.Coupe());
  GraphElt* barre = bande.Graphe(20 + 14, 20 + 40);
  ASSERT_NE(barre, nullptr);
  EXPECT_TRUE(RechercheSurGraphe(DetermineProbPresenceCleUt, barre, 21.0f).empty());
}

// ---- The clefs of the music font, at the size whose staff space is the strip's interline, with
// their origin on the staff's middle line as the font places them ----

constexpr int kLigneMilieu = kPremiereLigne + 40;
constexpr int kColonneOrigine = 100;

TEST(DefClesGlyphes, GAndFClefsOfTheFontAreRecognisedByTheirOwnRecogniserOnly) {
  struct Cas {
    const char* nom;
    int16_t car;
    Recogniseur propre;
  };
  const Cas cas[] = {
      {"G clef", SONATA_CLE_SOL, DetermineProbPresenceCleSol},
      {"F clef", SONATA_CLE_FA, DetermineProbPresenceCleFa},
  };
  const Recogniseur tous[] = {DetermineProbPresenceCleSol, DetermineProbPresenceCleFa};
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    for (const Recogniseur r : tous) {
      BandeDessinee bande(300, 300, kInterligne, kPremiereLigne);
      if (!bande.Glyphe(c.car, static_cast<int16_t>(4 * kInterligne), kColonneOrigine, kLigneMilieu)) {
        GTEST_SKIP() << "no music font";
      }
      ASSERT_TRUE(bande.Coupe());
      GraphElt* graphe = bande.Graphe(kColonneOrigine + 2, kLigneMilieu);
      ASSERT_NE(graphe, nullptr);
      const auto occurrences = RechercheSurGraphe(r, graphe, kInterligne);
      if (r != c.propre) {
        EXPECT_TRUE(occurrences.empty());
        continue;
      }
      ASSERT_EQ(occurrences.size(), 1u);
      EXPECT_GT(occurrences[0].prob, 500);  // above the clef threshold's default
    }
  }
}

TEST(DefClesGlyphes, CClefOfTheFontMatchesItsModels) {
  // Drawn at the staff's own size, as engraved: four staff spaces high.
  BandeDessinee bande(300, 300, kInterligne, kPremiereLigne);
  if (!bande.Glyphe(SONATA_CLE_UT, static_cast<int16_t>(4 * kInterligne), kColonneOrigine, kLigneMilieu)) {
    GTEST_SKIP() << "no music font";
  }
  ASSERT_TRUE(bande.Coupe());
  GraphElt* graphe = bande.Graphe(kColonneOrigine + 2, kLigneMilieu);
  ASSERT_NE(graphe, nullptr);
  const auto occurrences = RechercheSurGraphe(DetermineProbPresenceCleUt, graphe, kInterligne);
  ASSERT_EQ(occurrences.size(), 1u);
  EXPECT_GT(occurrences[0].prob, 500);
  EXPECT_LE(occurrences[0].prob, 1000);
  // The clef's middle row marks the line it stands for, here the middle line.
  EXPECT_NEAR(occurrences[0].pos.v, kLigneMilieu, 1);
  EXPECT_NEAR(occurrences[0].pos.h, kColonneOrigine, 2);
}

}  // namespace
