#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "GraphesDessines.h"
#include "engine/symbols/ExtraitFormes.h"

namespace {

/// A filled disc of radius r centred on (cx, cy).
std::vector<std::string> Disque(int r) {
  std::vector<std::string> motif;
  for (int y = -r; y <= r; ++y) {
    std::string ligne;
    for (int x = -r; x <= r; ++x) ligne += x * x + y * y <= r * r ? '#' : '.';
    motif.push_back(ligne);
  }
  return motif;
}

/// A block of `largeur` columns and `hauteur` pixel rows.
std::vector<std::string> Bloc(int largeur, int hauteur) {
  return std::vector<std::string>(static_cast<size_t>(hauteur), std::string(static_cast<size_t>(largeur), '#'));
}

/// Stacks motifs at the given column offsets, top to bottom.
std::vector<std::string> Empile(const std::vector<std::pair<int, std::vector<std::string>>>& morceaux) {
  std::vector<std::string> motif;
  for (const auto& [decalage, morceau] : morceaux) {
    for (const std::string& ligne : morceau) motif.push_back(std::string(static_cast<size_t>(decalage), '.') + ligne);
  }
  return motif;
}

template <typename Elt>
std::vector<const Elt*> Liste(const Elt* tete) {
  std::vector<const Elt*> elements;
  for (; tete != nullptr; tete = tete->suivante) elements.push_back(tete);
  return elements;
}

// The fixture's staff: staff space 16, first line at strip row 40, so the staff band runs from row
// 32 to row 128 and its pitch rows are 32, 40, 48, ... 128.

// ---- Balls ----

TEST_F(BandeTest, ANoteHeadGivesOneBallOnItsPitchRow) {
  struct Cas {
    const char* nom;
    int cy;          // centre row of the head in the strip
    bool dansBande;  // inside the band the ball lies on a pitch row
  };
  for (const Cas c : {Cas{"on a line", 56, true}, Cas{"in a space", 68, true}, Cas{"below the band", 160, false}}) {
    SCOPED_TRACE(c.nom);
    GraphElt* g = GrapheUnique(93, c.cy - 7, Disque(7));
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(GetNbBouleGraphe(g), 1);
    const BouleElt* b = g->premiereBoule;
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->suivante, nullptr);
    EXPECT_NEAR(b->x, 100, 2);
    const int rangee = b->y + g->bound.top;
    if (c.dansBande) {
      EXPECT_EQ((rangee - 40) % 8, 0) << rangee;
      EXPECT_NEAR(rangee, c.cy, 4);
    } else {
      EXPECT_NEAR(rangee, c.cy, 3);
    }
    EXPECT_GE(b->taille, 3);
    EXPECT_LE(b->taille, 16);
    EXPECT_EQ(b->proba, 100);
    EXPECT_EQ(b->actif, 1);
  }
}

TEST_F(BandeTest, ThinOrSmallShapesHaveNoBall) {
  for (const auto& motif : {Bloc(2, 40), Bloc(40, 2), Bloc(2, 3)}) {
    GraphElt* g = GrapheUnique(100, 50, motif);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(GetNbBouleGraphe(g), 0);
    EXPECT_EQ(g->premiereBoule, nullptr);
  }
}

TEST_F(BandeTest, TwoHeadsOnOneStemGiveTwoLargeBalls) {
  // Heads on rows 56 and 88 joined by a stem two columns wide. A run of even length covers a
  // column on either side of its centre, so the stem holds balls of size 3 at its pitch rows; the
  // heads are the only larger ones.
  GraphElt* g = GrapheUnique(93, 49, Empile({{0, Disque(7)}, {7, Bloc(2, 17)}, {0, Disque(7)}}));
  ASSERT_NE(g, nullptr);
  ASSERT_GE(GetNbBouleGraphe(g), 2);
  std::vector<int> rangees;
  for (const BouleElt* b : Liste(g->premiereBoule)) {
    if (b->taille > 3) rangees.push_back(b->y + g->bound.top);
  }
  std::sort(rangees.begin(), rangees.end());
  EXPECT_EQ(rangees, (std::vector<int>{56, 88}));
}

TEST_F(BandeTest, TheBallSearchReachesTheShapesLastRowWithoutReadingPastTheRows) {
  // The last row of each shape (outside its row table) is a row the search visits: a pitch row
  // inside the band, any row outside it.
  struct Cas {
    int x0, y0, hauteur;
  };
  for (const Cas c : {Cas{100, 50, 15}, Cas{100, 150, 20}, Cas{100, 185, 15}}) {
    GraphElt* g = GrapheUnique(c.x0, c.y0, Bloc(14, c.hauteur));
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->bound.bottom, c.y0 + c.hauteur - 1);
    GetNbBouleGraphe(g);
    for (const BouleElt* b : Liste(g->premiereBoule)) EXPECT_LT(b->y, g->nbLignes);
  }
}

TEST_F(BandeTest, PartsAreComputedOnceAndKept) {
  GraphElt* g = GrapheUnique(93, 49, Empile({{0, Disque(7)}, {7, Bloc(2, 30)}}));
  ASSERT_NE(g, nullptr);
  const int16_t boules = GetNbBouleGraphe(g);
  const int16_t traits = GetNbLigneVertGraphe(g);
  const BouleElt* premiereBoule = g->premiereBoule;
  const LigneVertElt* premierTrait = g->premiereLigneVert;
  EXPECT_GT(boules, 0);
  EXPECT_GT(traits, 0);
  EXPECT_EQ(GetNbBouleGraphe(g), boules);
  EXPECT_EQ(GetNbLigneVertGraphe(g), traits);
  EXPECT_EQ(g->premiereBoule, premiereBoule);
  EXPECT_EQ(g->premiereLigneVert, premierTrait);
  EXPECT_EQ(GetNbBouleGraphe(nullptr), 0);
}

TEST_F(BandeTest, SetActiviteGrapheSetsTheGraphAndEveryPart) {
  // A head with a stem and a beam: a ball, vertical strokes, curves and a horizontal stroke.
  GraphElt* g = GrapheUnique(93, 49, Empile({{7, Bloc(20, 4)}, {7, Bloc(2, 30)}, {0, Disque(7)}}));
  ASSERT_NE(g, nullptr);
  ASSERT_GT(GetNbBouleGraphe(g), 0);
  ASSERT_GT(GetNbLigneVertGraphe(g), 0);
  ASSERT_GT(GetNbCourbeGraphe(g), 0);
  ASSERT_GT(GetNbLigneHorizGraphe(g), 0);
  auto tous = [&](uint8_t actif) {
    bool ok = g->actif == actif;
    for (const BouleElt* e : Liste(g->premiereBoule)) ok = ok && e->actif == actif;
    for (const LigneVertElt* e : Liste(g->premiereLigneVert)) ok = ok && e->actif == actif;
    for (const CourbeElt* e : Liste(g->premiereCourbe)) ok = ok && e->actif == actif;
    for (const LigneHorizElt* e : Liste(g->premiereLigneHoriz)) ok = ok && e->actif == actif;
    return ok;
  };
  g->boundTravail.left = 0;
  g->compteurTmp = 7;
  SetActiviteGraphe(g, 0);
  EXPECT_TRUE(tous(0));
  g->premiereBoule->actif = 1;
  g->compteurTmp = 3;
  g->boundTravail.top = 0;
  SetActiviteGraphe(g, 1);
  EXPECT_TRUE(tous(1));
  EXPECT_EQ(g->compteurTmp, 0);
  EXPECT_EQ(g->boundTravail.top, g->bound.top);
  EXPECT_EQ(g->boundTravail.left, g->bound.left);
  EXPECT_EQ(g->boundTravail.bottom, g->bound.bottom);
  EXPECT_EQ(g->boundTravail.right, g->bound.right);
}

// ---- Vertical strokes ----

struct CasTrait {
  const char* nom;
  std::vector<std::string> motif;
  std::vector<LigneVertElt> traits;  // expected, newest first
};

TEST_F(BandeTest, VerticalStrokes) {
  // Staff space 16: strokes need more than 4 rows and runs shorter than 16 / 3 + 1.
  const CasTrait cas[] = {
      {"exactly a quarter space of rows", Bloc(2, 5), {}},
      {"one row more", Bloc(2, 6), {LigneVertElt{1, 100, 0, 100, 5, 2, nullptr}}},
      {"six wide", Bloc(6, 21), {LigneVertElt{1, 102, 0, 102, 20, 6, nullptr}}},
      {"seven wide", Bloc(7, 21), {}},
      {"slanted", {"##.....", ".##....", "..##...", "...##..", "....##.", ".....##", "......#"},
       {LigneVertElt{1, 100, 0, 105, 6, 2, nullptr}}},
      {"broken by a wide run and joined", Empile({{5, Bloc(2, 10)}, {0, Bloc(12, 2)}, {5, Bloc(2, 11)}}),
       {LigneVertElt{1, 105, 0, 105, 22, 2, nullptr}}},
      {"joined across 11 rows", Empile({{5, Bloc(2, 10)}, {0, Bloc(12, 11)}, {5, Bloc(2, 11)}}),
       {LigneVertElt{1, 105, 0, 105, 31, 2, nullptr}}},
      {"not across 12 rows", Empile({{5, Bloc(2, 10)}, {0, Bloc(12, 12)}, {5, Bloc(2, 11)}}),
       {LigneVertElt{1, 105, 22, 105, 32, 2, nullptr}, LigneVertElt{1, 105, 0, 105, 10, 2, nullptr}}},
      {"not out of line", Empile({{0, Bloc(2, 10)}, {0, Bloc(12, 2)}, {8, Bloc(2, 11)}}),
       {LigneVertElt{1, 108, 12, 108, 22, 2, nullptr}, LigneVertElt{1, 100, 0, 100, 10, 2, nullptr}}},
  };
  for (const CasTrait& c : cas) {
    SCOPED_TRACE(c.nom);
    GraphElt* g = GrapheUnique(100, 60, c.motif);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(GetNbLigneVertGraphe(g), static_cast<int16_t>(c.traits.size()));
    const auto traits = Liste(g->premiereLigneVert);
    ASSERT_EQ(traits.size(), c.traits.size());
    for (size_t i = 0; i < traits.size(); ++i) {
      EXPECT_EQ(traits[i]->x1, c.traits[i].x1);
      EXPECT_EQ(traits[i]->y1, c.traits[i].y1);
      EXPECT_EQ(traits[i]->x2, c.traits[i].x2);
      EXPECT_EQ(traits[i]->y2, c.traits[i].y2);
      EXPECT_EQ(traits[i]->epaisseur, c.traits[i].epaisseur);
    }
  }
}

// ---- Curves ----

struct CasCourbe {
  const char* nom;
  std::vector<std::string> motif;
  std::vector<CourbeElt> courbes;  // expected, newest first
};

TEST_F(BandeTest, CurvesFollowGroupsOfRowsWithTheSameRunCount) {
  const CasCourbe cas[] = {
      // The chord divides by the group's row count: at row 7 it is 7 * 7 / 8 = 6, one left of 7.
      {"diagonal", {"#........", ".#.......", "..#......", "...#.....", "....#....", ".....#...", "......#..",
                    ".......#.", "........#"},
       {CourbeElt{1, 100, 0, 107, 7, 1, 0, 1, nullptr}}},
      {"arch", {".#####.", "##...##", "#.....#", "#.....#", "#.....#", "##...##", ".#####."},
       {CourbeElt{1, 105, 1, 105, 5, 1, 0, 1, nullptr}, CourbeElt{1, 100, 1, 100, 5, 0, 0, 1, nullptr}}},
      {"three rows are too few", {"#.#", "#.#", "#.#", "###"}, {}},
      {"four rows are enough", {"#.#", "#.#", "#.#", "#.#", "###"},
       {CourbeElt{1, 102, 0, 102, 3, 0, 0, 1, nullptr}, CourbeElt{1, 100, 0, 100, 3, 0, 0, 1, nullptr}}},
      {"bulge to the left", {"..##", ".##.", "##..", "##..", ".##.", "..##"},
       {CourbeElt{1, 102, 0, 101, 4, 0, 2, 2, nullptr}}},
  };
  for (const CasCourbe& c : cas) {
    SCOPED_TRACE(c.nom);
    GraphElt* g = GrapheUnique(100, 60, c.motif);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(GetNbCourbeGraphe(g), static_cast<int16_t>(c.courbes.size()));
    const auto courbes = Liste(g->premiereCourbe);
    ASSERT_EQ(courbes.size(), c.courbes.size());
    for (size_t i = 0; i < courbes.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(courbes[i]->x1, c.courbes[i].x1);
      EXPECT_EQ(courbes[i]->y1, c.courbes[i].y1);
      EXPECT_EQ(courbes[i]->x2, c.courbes[i].x2);
      EXPECT_EQ(courbes[i]->y2, c.courbes[i].y2);
      EXPECT_EQ(courbes[i]->deltaXPlus, c.courbes[i].deltaXPlus);
      EXPECT_EQ(courbes[i]->deltaXMoins, c.courbes[i].deltaXMoins);
      EXPECT_EQ(courbes[i]->epaisseur, c.courbes[i].epaisseur);
    }
  }
}

TEST(Courbes, LibereCourbesFreesAList) {
  auto* a = new CourbeElt;
  a->suivante = new CourbeElt;
  LibereCourbes(a);
  LibereCourbes(nullptr);
}

// ---- Horizontal strokes ----

struct CasLigneHoriz {
  const char* nom;
  std::vector<std::string> motif;
  std::vector<LigneHorizElt> traits;  // expected, newest first
};

TEST_F(BandeTest, HorizontalStrokes) {
  const CasLigneHoriz cas[] = {
      {"six wide", Bloc(6, 4), {}},
      {"seven wide", Bloc(7, 4), {LigneHorizElt{1, 100, 0, 106, 2, 3, nullptr}}},
      {"nine rows", Bloc(20, 10), {LigneHorizElt{1, 99, 0, 119, 8, 9, nullptr}}},  // centre 109, half 10
      {"ten rows", Bloc(20, 11), {}},
      // Rising to the right: from the right end of the top row to the left end of the bottom one.
      {"rising", {"....########", "...########.", "..########..", ".########...", "########...."},
       {LigneHorizElt{1, 111, 0, 100, 3, 4, nullptr}}},
      {"falling", {"########....", ".########...", "..########..", "...########.", "....########"},
       {LigneHorizElt{1, 99, 0, 110, 3, 4, nullptr}}},
  };
  for (const CasLigneHoriz& c : cas) {
    SCOPED_TRACE(c.nom);
    GraphElt* g = GrapheUnique(100, 60, c.motif);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(GetNbLigneHorizGraphe(g), static_cast<int16_t>(c.traits.size()));
    const auto traits = Liste(g->premiereLigneHoriz);
    ASSERT_EQ(traits.size(), c.traits.size());
    for (size_t i = 0; i < traits.size(); ++i) {
      EXPECT_EQ(traits[i]->x1, c.traits[i].x1);
      EXPECT_EQ(traits[i]->y1, c.traits[i].y1);
      EXPECT_EQ(traits[i]->x2, c.traits[i].x2);
      EXPECT_EQ(traits[i]->y2, c.traits[i].y2);
      EXPECT_EQ(traits[i]->epaisseur, c.traits[i].epaisseur);
    }
  }
}

TEST_F(BandeTest, TooThickAHorizontalStrokeLeavesItsRunsMarked) {
  GraphElt* g = GrapheUnique(100, 60, Bloc(7, 11));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(GetNbLigneHorizGraphe(g), 0);
  for (int i = 0; i < g->nbLignes; ++i) EXPECT_EQ(g->ligne[i].pt[0].used, 1) << i;
  // Every finder starts from free runs.
  EXPECT_EQ(GetNbCourbeGraphe(g), 1);
  EXPECT_EQ(g->ligne[0].pt[0].used, 0);
}

}  // namespace
