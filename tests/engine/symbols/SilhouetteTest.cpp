/*
 * Tests of the three silhouette steps in the order the digit pass runs them:
 * HistogrammeGrapheHorizontal gives each row's outermost left and right columns, with -1 for a row
 * without runs; StandardiseSilhouette turns these into distances from the shape's outermost column
 * on each side; CompareSilhouette scores both profiles against a model. A perfect match scores 500
 * per side. The histogram's arrays are the caller's, released with delete[].
 */
#include <gtest/gtest.h>

#include <vector>

#include "GraphesDessines.h"
#include "engine/symbols/Silhouette.h"

namespace {

using Profil = std::vector<int16_t>;

TEST(Silhouettes, HistogramGivesTheOuterColumnsOfEachRow) {
  // Row 0: runs 4..6 and 10; row 1: none; row 2: a run of length 4 centred on 7 (5..9 by halves).
  GraphElt* g = GrapheManuel(Rect{0, 0, 3, 12}, {{{5, 3, 0}, {10, 1, 0}}, {}, {{7, 4, 0}}});
  ASSERT_NE(g, nullptr);
  int16_t* gauche = nullptr;
  int16_t* droite = nullptr;
  HistogrammeGrapheHorizontal(g, &gauche, &droite);
  ASSERT_NE(gauche, nullptr);
  ASSERT_NE(droite, nullptr);
  EXPECT_EQ(Profil(gauche, gauche + 3), (Profil{4, -1, 5}));
  EXPECT_EQ(Profil(droite, droite + 3), (Profil{10, -1, 9}));
  delete[] gauche;
  delete[] droite;
  LibereGraphe(g);
  // A null graph leaves both outputs null, so the delete[] calls above must come first or the null
  // checks would fail on live pointers.
  HistogrammeGrapheHorizontal(nullptr, &gauche, &droite);
  EXPECT_EQ(gauche, nullptr);
  EXPECT_EQ(droite, nullptr);
}

struct CasStandard {
  const char* nom;
  Profil gauche, droite;
  Profil gaucheAttendu, droiteAttendu;
};

TEST(Silhouettes, StandardiseMeasuresFromTheOuterEdges) {
  const CasStandard cas[] = {
      {"rows without runs copy the row above", {4, -1, 5}, {10, -1, 9}, {0, 0, 1}, {0, 0, 1}},
      {"several in a row", {3, -1, -1, 5}, {9, -1, -1, 7}, {0, 0, 0, 2}, {0, 0, 0, 2}},
      {"a first row without runs takes the first later one", {-1, 8, 6}, {-1, 10, 12}, {2, 2, 0}, {2, 2, 0}},
      {"no row has runs", {-1, -1}, {-1, -1}, {0, 0}, {0, 0}},
  };
  for (const CasStandard& c : cas) {
    SCOPED_TRACE(c.nom);
    Profil gauche = c.gauche, droite = c.droite;
    // In place: gauche {4, -1, 5} fills its empty row from above to {4, 4, 5}, then subtracts its
    // minimum 4 to give {0, 0, 1}; droite is measured down from its maximum, 10 - {10, 10, 9} =
    // {0, 0, 1}.
    StandardiseSilhouette(gauche.data(), droite.data(), static_cast<int16_t>(gauche.size()));
    EXPECT_EQ(gauche, c.gaucheAttendu);
    EXPECT_EQ(droite, c.droiteAttendu);
  }
}

struct CasComparaison {
  const char* nom;
  Profil profil;
  Profil modele;
  Profil poids;
  float interligne;
  int16_t largeur;
  int32_t scoreParCote;
};

TEST(Silhouettes, ComparisonScoresEachSideAgainstItsModel) {
  const CasComparaison cas[] = {
      {"perfect", {0, 1, 2, 3, 2, 1}, {0, 1, 2, 3, 2, 1}, {100, 100, 100, 100, 100, 100}, 16, 10, 500},
      // Six rows against three samples: every other row, values scaled by 3 / 6.
      {"resampled", {0, 0, 2, 2, 4, 4}, {0, 1, 2}, {100, 100, 100}, 16, 10, 500},
      {"a stray first row is trimmed", {9, 0, 1, 2, 3}, {0, 1, 2, 3}, {100, 100, 100, 100}, 8, 10, 500},
      {"a sample of weight 0 does not count", {0, 5, 0, 0}, {0, 0, 0, 0}, {100, 0, 100, 100}, 4, 10, 500},
      // Every trim pair errs by 4; the last pair tried (one row off each end, scale 2) sets the
      // score: 500 - 4 * 2000 / (4 * 2 * 10).
      {"off by one everywhere", {0, 0, 0, 0}, {1, 1, 1, 1}, {100, 100, 100, 100}, 8, 10, 400},
      {"no trim pair below four pixels of staff space", {0, 1, 2}, {0, 1, 2}, {100, 100, 100}, 3, 10, 0},
  };
  for (const CasComparaison& c : cas) {
    SCOPED_TRACE(c.nom);
    // The same model and profile serve both sides, so the expected total is twice one side's
    // score.
    const ModeleSilhouette modele{static_cast<int16_t>(c.modele.size()), 0, c.modele.data()};
    const int16_t n = static_cast<int16_t>(c.profil.size());
    EXPECT_EQ(CompareSilhouette(c.profil.data(), c.profil.data(), n, c.largeur, modele, modele, c.poids.data(),
                                c.poids.data(), c.interligne),
              2 * c.scoreParCote);
  }
}

// Left is off by one in every row against the ones, which scores 400 as in "off by one
// everywhere"; right matches its ramp for 500, so 400 + 500 = 900.
TEST(Silhouettes, TheScoreIsTheSumOfBothSides) {
  const Profil gauche = {0, 0, 0, 0}, droite = {0, 1, 2, 3};
  const Profil uns = {1, 1, 1, 1}, rampe = {0, 1, 2, 3}, poids = {100, 100, 100, 100};
  const ModeleSilhouette modeleGauche{4, 1, uns.data()};
  const ModeleSilhouette modeleDroite{4, 3, rampe.data()};
  EXPECT_EQ(CompareSilhouette(gauche.data(), droite.data(), 4, 10, modeleGauche, modeleDroite, poids.data(),
                              poids.data(), 8.0f),
            900);
}

TEST_F(BandeTest, ProfilesOfACutShape) {
  // A right-pointing wedge: the left edge is straight, the right one steps out and back.
  GraphElt* g = GrapheUnique(50, 20, {"#...", "##..", "###.", "####", "###.", "##..", "#...", "#..."});
  ASSERT_NE(g, nullptr);
  int16_t* gauche = nullptr;
  int16_t* droite = nullptr;
  HistogrammeGrapheHorizontal(g, &gauche, &droite);
  ASSERT_NE(gauche, nullptr);
  ASSERT_NE(droite, nullptr);
  // The profiles hold g->nbLignes entries, seven here for eight drawn rows, and they must be
  // standardised before any comparison.
  StandardiseSilhouette(gauche, droite, g->nbLignes);
  // Runs of even length reach a column further left by their halves.
  EXPECT_EQ(Profil(gauche, gauche + g->nbLignes), (Profil{1, 0, 1, 0, 1, 0, 1}));
  EXPECT_EQ(Profil(droite, droite + g->nbLignes), (Profil{3, 2, 1, 0, 1, 2, 3}));
  // The graph itself belongs to table_, which TearDown frees, so no LibereGraphe here.
  delete[] gauche;
  delete[] droite;
}

}  // namespace
