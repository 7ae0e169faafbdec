// Hollow heads drawn as rings (an ellipse with a smaller one cleared inside) on a strip of
// interline 20 whose first staff line is row 60, with stems drawn as bars.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "engine/records/Sonata.h"
#include "engine/symbols/DefBlanche.h"
#include "engine/symbols/DefToolKit.h"
#include "engine/symbols/ExtraitFormes.h"
#include "tests/engine/symbols/BandesDessinees.h"

namespace {

constexpr float kInterligne = 20.0f;

/// A half-note head centred on (cx, cy): a tilted ring with a slit-like interior, its sides
/// thick enough not to be taken for strokes.
void DessineTeteBlanche(BandeDessinee& bande, double cx, double cy) {
  bande.Ellipse(cx, cy, 13.0, 10.0, 30.0);
  bande.EffaceEllipse(cx, cy, 6.0, 3.5, 30.0);
}

/// A whole note centred on (cx, cy): a wide flat ring whose interior leans the other way.
void DessineRonde(BandeDessinee& bande, double cx, double cy) {
  bande.Ellipse(cx, cy, 18.0, 10.5, 0.0);
  bande.EffaceEllipse(cx, cy, 10.0, 6.0, -30.0);
}

/// The longest vertical stroke of a graph, its length.
int LongueurTige(GraphElt* graphe) {
  GetNbLigneVertGraphe(graphe);
  const LigneVertElt* tige = PlusGrandeLigneVertDansForme(graphe);
  return tige == nullptr ? 0 : tige->y2 - tige->y1;
}

// Head centred on (60, 140); the stem (2 pixels wide) rises from the head's right edge, where it
// meets the head 6 rows above the head's centre.
constexpr int kCentreX = 60;
constexpr int kCentreY = 140;
constexpr int kTigeX = 72;

TEST(RechercheCorpsVides, RingGivesItsInteriorAndAFilledHeadNone) {
  BandeDessinee bande(200, 240, kInterligne, 60.0);
  DessineTeteBlanche(bande, 50, 140);
  bande.Ellipse(130, 140, 12.0, 9.0, 30.0);
  ASSERT_TRUE(bande.Coupe());
  ASSERT_EQ(bande.Table().nbGraphes, 2);

  CorpsVide corps[kMaxCorpsVides];
  GraphElt* anneau = bande.Graphe(50, 140);
  ASSERT_NE(anneau, nullptr);
  ASSERT_EQ(RechercheCorpsVides(anneau, kInterligne, false, corps), 1);
  // Columns in strip coordinates around the ring's centre, rows in the graph's rows.
  EXPECT_LT(corps[0].premiereColonne, 50);
  EXPECT_GT(corps[0].derniereColonne, 50);
  const int centre = anneau->bound.top + (corps[0].haut + corps[0].bas) / 2;
  EXPECT_NEAR(centre, 140, 1);

  GraphElt* plein = bande.Graphe(130, 140);
  ASSERT_NE(plein, nullptr);
  EXPECT_EQ(RechercheCorpsVides(plein, kInterligne, false, corps), 0);
}

struct CasTige {
  int lignesDessinees;  // rows of the stem drawn above the head's centre
  int longueur;         // length of its vertical stroke
  bool accepte;
};

class DefBlancheTige : public ::testing::TestWithParam<CasTige> {};

TEST_P(DefBlancheTige, StemFromTwoUpToFiveInterlinesExclusive) {
  const CasTige cas = GetParam();
  BandeDessinee bande(200, 260, kInterligne, 60.0);
  DessineTeteBlanche(bande, kCentreX, kCentreY);
  bande.Rectangle(kTigeX, kCentreY - cas.lignesDessinees, kTigeX + 2, kCentreY);
  ASSERT_TRUE(bande.Coupe());
  ASSERT_EQ(bande.Table().nbGraphes, 1);
  GraphElt* graphe = bande.Table().tabGraphe[0];
  ASSERT_EQ(LongueurTige(graphe), cas.longueur);

  const auto occurrences = RechercheSurGraphe(DetermineProbPresenceCorpsBlanche, graphe, kInterligne);
  if (!cas.accepte) {
    EXPECT_TRUE(occurrences.empty());
    return;
  }
  ASSERT_EQ(occurrences.size(), 1u);
  EXPECT_NEAR(occurrences[0].pos.v, kCentreY, 3);
  EXPECT_LT(occurrences[0].pos.h, kCentreX);
  EXPECT_GT(occurrences[0].prob, 700);
  EXPECT_LE(occurrences[0].prob, 900);
}

INSTANTIATE_TEST_SUITE_P(Longueurs, DefBlancheTige,
                         ::testing::Values(CasTige{46, 40, true}, CasTige{45, 39, false}, CasTige{105, 99, true},
                                           CasTige{106, 100, false}));

TEST(DefBlanche, StemUpOnTheRightOrDownOnTheLeft) {
  struct Cas {
    const char* nom;
    int x0, y0, x1, y1;  // the stem's rectangle
  };
  const Cas cas[] = {
      {"up on the right", kTigeX, kCentreY - 66, kTigeX + 2, kCentreY},
      {"down on the left", kCentreX - 14, kCentreY, kCentreX - 12, kCentreY + 66},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    BandeDessinee bande(200, 260, kInterligne, 60.0);
    DessineTeteBlanche(bande, kCentreX, kCentreY);
    bande.Rectangle(c.x0, c.y0, c.x1, c.y1);
    ASSERT_TRUE(bande.Coupe());
    ASSERT_EQ(bande.Table().nbGraphes, 1);
    const auto occurrences = RechercheSurGraphe(DetermineProbPresenceCorpsBlanche, bande.Table().tabGraphe[0], kInterligne);
    ASSERT_EQ(occurrences.size(), 1u);
    EXPECT_NEAR(occurrences[0].pos.v, kCentreY, 3);
    EXPECT_GT(occurrences[0].pos.h, kCentreX - 13);
    EXPECT_LT(occurrences[0].pos.h, kCentreX);
  }
}

TEST(DefBlanche, ChordOfTwoHalfNotesOnOneStemGivesBothHeads) {
  BandeDessinee bande(200, 260, kInterligne, 60.0);
  DessineTeteBlanche(bande, kCentreX, kCentreY);
  DessineTeteBlanche(bande, kCentreX, kCentreY - 40);
  bande.Rectangle(kTigeX, kCentreY - 100, kTigeX + 2, kCentreY);
  ASSERT_TRUE(bande.Coupe());
  ASSERT_EQ(bande.Table().nbGraphes, 1);
  GraphElt* graphe = bande.Table().tabGraphe[0];

  const auto occurrences = RechercheSurGraphe(DetermineProbPresenceCorpsBlanche, graphe, kInterligne);
  ASSERT_EQ(occurrences.size(), 2u);
  int rangees[2] = {occurrences[0].pos.v, occurrences[1].pos.v};
  if (rangees[0] > rangees[1]) std::swap(rangees[0], rangees[1]);
  EXPECT_NEAR(rangees[0], kCentreY - 40, 3);
  EXPECT_NEAR(rangees[1], kCentreY, 3);
  // The heads found are counted on the graph, which stays active for the next kinds.
  EXPECT_EQ(graphe->compteurTmp, 2);
  EXPECT_EQ(graphe->actif, 1);
}

TEST(DefBlanche, ChordStemCountsOnlyBeyondItsOuterHeads) {
  // Half notes an octave (3.5 interlines) and two octaves apart on one stem rising 3.3
  // interlines above the top head: the stem is far longer than a single head's, but not beyond
  // the heads. The octave's stem beside its lowest head alone is too long for a half note.
  struct Cas {
    const char* nom;
    int tetes;
    int tige;  // rows of the stem above the lowest head's centre
    size_t trouves;
  };
  constexpr int kBas = 230;
  constexpr int kPas = 70;
  const Cas cas[] = {{"one head", 1, kPas + 66, 0}, {"octave", 2, kPas + 66, 2}, {"two octaves", 3, 2 * kPas + 66, 3}};
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    BandeDessinee bande(200, 260, kInterligne, 60.0);
    for (int k = 0; k < c.tetes; ++k) DessineTeteBlanche(bande, kCentreX, kBas - k * kPas);
    bande.Rectangle(kTigeX, kBas - c.tige, kTigeX + 2, kBas);
    ASSERT_TRUE(bande.Coupe());
    ASSERT_EQ(bande.Table().nbGraphes, 1);
    const auto occurrences = RechercheSurGraphe(DetermineProbPresenceCorpsBlanche, bande.Table().tabGraphe[0], kInterligne);
    ASSERT_EQ(occurrences.size(), c.trouves);
    for (const Occurrence& o : occurrences) {
      // On one of the heads' middle rows.
      EXPECT_LE(std::abs((kBas - o.pos.v + kPas / 2) % kPas - kPas / 2), 3) << o.pos.v;
      EXPECT_GT(o.prob, 700);
    }
  }
}

TEST(DefBlanche, TwoParallelStemsOfTheSameLengthAreTwoVoicesNotAHalfNote) {
  for (const bool deuxTiges : {false, true}) {
    SCOPED_TRACE(deuxTiges ? "stems on both sides" : "stem on the right only");
    BandeDessinee bande(200, 260, kInterligne, 60.0);
    DessineTeteBlanche(bande, kCentreX, kCentreY);
    bande.Rectangle(kTigeX, kCentreY - 66, kTigeX + 2, kCentreY);
    if (deuxTiges) bande.Rectangle(kCentreX - 13, kCentreY - 66, kCentreX - 11, kCentreY);
    ASSERT_TRUE(bande.Coupe());
    ASSERT_EQ(bande.Table().nbGraphes, 1);
    const auto occurrences = RechercheSurGraphe(DetermineProbPresenceCorpsBlanche, bande.Table().tabGraphe[0], kInterligne);
    EXPECT_EQ(occurrences.size(), deuxTiges ? 0u : 1u);
  }
}

TEST(DefBlanche, StemApartFromItsHeadStillFindsTheHead) {
  BandeDessinee bande(200, 260, kInterligne, 60.0);
  DessineTeteBlanche(bande, kCentreX, kCentreY);
  bande.Rectangle(kTigeX + 4, kCentreY - 60, kTigeX + 6, kCentreY);
  ASSERT_TRUE(bande.Coupe());
  ASSERT_EQ(bande.Table().nbGraphes, 2);
  GraphElt* tige = bande.Graphe(kTigeX + 4, kCentreY - 30);
  GraphElt* tete = bande.Graphe(kCentreX, kCentreY);
  ASSERT_NE(tige, tete);

  EXPECT_TRUE(RechercheSurGraphe(DetermineProbPresenceCorpsBlanche, tete, kInterligne).empty());
  const auto occurrences = RechercheSurGraphe(DetermineProbPresenceCorpsBlanche, tige, kInterligne);
  ASSERT_EQ(occurrences.size(), 1u);
  EXPECT_NEAR(occurrences[0].pos.v, kCentreY, 3);
  // The head graph was only looked at, not consumed.
  EXPECT_EQ(tete->actif, 1);
}

TEST(RechercheCorpsVides, KeepsAtMostTenInteriorsAndNoneTooNearTheGraphsLeft) {
  // A row of 13 boxes (walls 3 pixels, interiors 10 x 10): the first box's interior ends before
  // 0.7 interline from the graph's left and is dropped; of the 12 others the first 10 are kept.
  BandeDessinee bande(300, 240, kInterligne, 60.0);
  for (int k = 0; k < 13; ++k) {
    const int x = 20 + 13 * k;
    bande.Rectangle(x, 150, x + 16, 166);
    for (int y = 153; y < 163; ++y) {
      for (int xx = x + 3; xx < x + 13; ++xx) bande.Efface(xx, y);
    }
  }
  ASSERT_TRUE(bande.Coupe());
  ASSERT_EQ(bande.Table().nbGraphes, 1);
  CorpsVide corps[kMaxCorpsVides + 1];
  ASSERT_EQ(RechercheCorpsVides(bande.Table().tabGraphe[0], kInterligne, false, corps), kMaxCorpsVides);
  // Newest interiors first: the rightmost boxes.
  EXPECT_EQ(corps[0].premiereColonne, 20 + 13 * 12 + 3);
  EXPECT_EQ(corps[0].derniereColonne, 20 + 13 * 12 + 12);
  EXPECT_EQ(corps[kMaxCorpsVides - 1].premiereColonne, 20 + 13 * 3 + 3);
  for (int k = 0; k < kMaxCorpsVides; ++k) {
    EXPECT_EQ(corps[k].haut, 3);
    EXPECT_EQ(corps[k].bas, 12);
  }
}

TEST(DefRonde, ColumnOfTwoWholeNotesGivesTwoCandidates) {
  BandeDessinee bande(200, 240, kInterligne, 60.0);
  DessineRonde(bande, 60, 80);
  DessineRonde(bande, 60, 100);
  ASSERT_TRUE(bande.Coupe());
  ASSERT_EQ(bande.Table().nbGraphes, 1);
  GraphElt* graphe = bande.Table().tabGraphe[0];
  ASSERT_NEAR(graphe->nbLignes, 2 * kInterligne, 0.5 * kInterligne);

  const int32_t testsAvant = nbTestsRonde;
  const auto occurrences = RechercheSurGraphe(DetermineProbPresenceCorpsRonde, graphe, kInterligne);
  ASSERT_EQ(occurrences.size(), 2u);
  EXPECT_EQ(nbTestsRonde - testsAvant, 3);  // two heads, then the call that finds nothing more
  int rangees[2] = {occurrences[0].pos.v, occurrences[1].pos.v};
  if (rangees[0] > rangees[1]) std::swap(rangees[0], rangees[1]);
  EXPECT_NEAR(rangees[0], 80, 1);
  EXPECT_NEAR(rangees[1], 100, 1);
  for (const Occurrence& o : occurrences) {
    EXPECT_EQ(o.prob, 501);
    EXPECT_LT(o.pos.h, 60);
  }
}

TEST(DefRonde, ShapesThatAreNoWholeNotes) {
  struct Cas {
    const char* nom;
    void (*dessine)(BandeDessinee&);
  };
  const Cas cas[] = {
      {"filled head", [](BandeDessinee& b) { b.Ellipse(60, 80, 18.0, 10.5, 0.0); }},
      {"half-note head, its interior too small", [](BandeDessinee& b) { DessineTeteBlanche(b, 60, 80); }},
      {"whole note with a tail three interlines long",
       [](BandeDessinee& b) {
         DessineRonde(b, 60, 80);
         b.Rectangle(76, 20, 78, 80);
       }},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    BandeDessinee bande(200, 240, kInterligne, 60.0);
    c.dessine(bande);
    ASSERT_TRUE(bande.Coupe());
    ASSERT_EQ(bande.Table().nbGraphes, 1);
    EXPECT_TRUE(RechercheSurGraphe(DetermineProbPresenceCorpsRonde, bande.Table().tabGraphe[0], kInterligne).empty());
  }
}

/// A whole note in the space between the lines at rows 60 and 80 whose top and bottom rows went
/// with those lines: two facing arcs, the left one starting at column x.
void DessineRondeOuverte(BandeDessinee& bande, double cx) {
  DessineRonde(bande, cx, 70);
  for (int y = 55; y <= 84; ++y) {
    if (y > 62 && y < 78) continue;
    for (int x = 0; x < 200; ++x) bande.Efface(x, y);
  }
}

TEST(DefRonde, AWholeNoteOpenedByTheLinesAroundItsSpaceIsReadFromItsLeftArc) {
  BandeDessinee bande(200, 240, kInterligne, 60.0);
  DessineRondeOuverte(bande, 60);
  ASSERT_TRUE(bande.Coupe());
  ASSERT_EQ(bande.Table().nbGraphes, 2);  // the two arcs
  GraphElt* gauche = bande.Graphe(45, 70);
  GraphElt* droit = bande.Graphe(75, 70);
  ASSERT_NE(gauche, nullptr);
  ASSERT_NE(droit, nullptr);
  ASSERT_NE(gauche, droit);
  const auto rondes = RechercheSurGraphe(DetermineProbPresenceCorpsRonde, gauche, kInterligne);
  ASSERT_EQ(rondes.size(), 1u);  // one head, asked once more for nothing
  EXPECT_EQ(rondes[0].prob, 501);
  EXPECT_NEAR(rondes[0].pos.v, 70, 1);
  EXPECT_GT(rondes[0].pos.h, 42);
  EXPECT_LT(rondes[0].pos.h, 60);
  // The right arc alone, with nothing right of it, is no head.
  EXPECT_TRUE(RechercheSurGraphe(DetermineProbPresenceCorpsRonde, droit, kInterligne).empty());
}

TEST(DefRonde, ArcsThatMakeNoOpenWholeNote) {
  struct Cas {
    const char* nom;
    void (*dessine)(BandeDessinee&);
  };
  const Cas cas[] = {
      {"one arc alone",
       [](BandeDessinee& b) {
         DessineRondeOuverte(b, 60);
         for (int y = 0; y < 240; ++y) {
           for (int x = 60; x < 200; ++x) b.Efface(x, y);
         }
       }},
      {"two bars too far apart for one head", [](BandeDessinee& b) {
         b.Rectangle(40, 63, 46, 78);
         b.Rectangle(86, 63, 92, 78);
       }},
      {"two bars with no inside between them", [](BandeDessinee& b) {
         b.Rectangle(40, 63, 46, 78);
         b.Rectangle(48, 63, 64, 78);
       }},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    BandeDessinee bande(200, 240, kInterligne, 60.0);
    c.dessine(bande);
    ASSERT_TRUE(bande.Coupe());
    ASSERT_GE(bande.Table().nbGraphes, 1);
    EXPECT_TRUE(RechercheSurGraphe(DetermineProbPresenceCorpsRonde, bande.Graphe(42, 70), kInterligne).empty());
  }
}

TEST(DefBlanche, WholeNoteHasNoStemAndIsNoHalfNote) {
  BandeDessinee bande(200, 240, kInterligne, 60.0);
  DessineRonde(bande, 60, 80);
  ASSERT_TRUE(bande.Coupe());
  ASSERT_EQ(bande.Table().nbGraphes, 1);
  EXPECT_TRUE(RechercheSurGraphe(DetermineProbPresenceCorpsBlanche, bande.Table().tabGraphe[0], kInterligne).empty());
  const auto rondes = RechercheSurGraphe(DetermineProbPresenceCorpsRonde, bande.Table().tabGraphe[0], kInterligne);
  ASSERT_EQ(rondes.size(), 1u);
  EXPECT_NEAR(rondes[0].pos.v, 80, 1);
}

/// A letter "n" one x-height (the height of a whole head) tall standing on `bas`, its left leg at x.
void DessineLettreN(BandeDessinee& bande, int x, int bas) {
  bande.Rectangle(x, bas - 20, x + 3, bas);
  bande.Rectangle(x + 13, bas - 20, x + 16, bas);
  bande.Rectangle(x, bas - 21, x + 16, bas - 17);
}

struct CasLettres {
  const char* nom;
  int centre;     // row of the whole note's middle (staff lines at rows 60 to 140)
  int voisinX;    // left column of the neighbour, 0 for none
  int voisinBas;  // offset of the neighbour's bottom row from the note's
  bool lettre;    // the neighbour is drawn as a letter "n" (otherwise as a dot)
  bool ronde;     // a whole note is still found
};

class DefRondeLettres : public ::testing::TestWithParam<CasLettres> {};

// Tempo words, titles and lyrics stand beside a staff, their letters a fraction of a space apart on
// one baseline: an "o" among them is no whole note. A note stands clear of other shapes at its height.
TEST_P(DefRondeLettres, AHoleInARowOfLettersOffTheStaffIsNoWholeNote) {
  const CasLettres cas = GetParam();
  BandeDessinee bande(200, 240, kInterligne, 60.0);
  DessineRonde(bande, 60, cas.centre);
  const int bas = cas.centre + 10;  // the ring's bottom row
  if (cas.voisinX != 0) {
    if (cas.lettre) DessineLettreN(bande, cas.voisinX, bas + cas.voisinBas);
    else bande.Ellipse(cas.voisinX + 4, bas + cas.voisinBas - 4, 4.0, 4.0, 0.0);
  }
  ASSERT_TRUE(bande.Coupe());
  GraphElt* tete = bande.Graphe(44, cas.centre);
  ASSERT_NE(tete, nullptr);
  EXPECT_EQ(RechercheSurGraphe(DetermineProbPresenceCorpsRonde, tete, kInterligne).size(), cas.ronde ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Voisins, DefRondeLettres,
    ::testing::Values(CasLettres{"alone above the staff", 25, 0, 0, true, true},
                      CasLettres{"letter beside it above the staff", 25, 84, 0, true, false},
                      CasLettres{"letter beside it below the staff", 175, 84, 0, true, false},
                      CasLettres{"letter a word space away", 25, 100, 0, true, true},
                      CasLettres{"neighbour half a space lower, as in a chord", 25, 84, 10, true, true},
                      CasLettres{"dot after the note", 25, 84, -6, false, true},
                      CasLettres{"letter-like shape beside it inside the staff", 100, 84, 0, true, true}),
    [](const ::testing::TestParamInfo<CasLettres>& info) { return "Case" + std::to_string(info.index); });

TEST(DefBlanche, HalfNoteShapeInARowOfLettersIsLettering) {
  // A large "d" below the staff (a hollow bowl, its stem rising on the right), alone and then
  // followed by an "h" of the same height on the same baseline.
  constexpr int kCentre = 200;  // the staff's last line is row 140
  for (const bool suivie : {false, true}) {
    SCOPED_TRACE(suivie ? "followed by a letter" : "alone");
    BandeDessinee bande(200, 260, kInterligne, 60.0);
    DessineTeteBlanche(bande, kCentreX, kCentre);
    bande.Rectangle(kTigeX, kCentre - 48, kTigeX + 2, kCentre);
    if (suivie) {
      const int bas = kCentre + 10;  // the bowl's bottom row, 10.8 rows below its middle
      bande.Rectangle(kTigeX + 8, kCentre - 48, kTigeX + 12, bas);
      DessineLettreN(bande, kTigeX + 8, bas);
    }
    ASSERT_TRUE(bande.Coupe());
    GraphElt* forme = bande.Graphe(kTigeX + 1, kCentre - 30);
    ASSERT_NE(forme, nullptr);
    EXPECT_EQ(RechercheSurGraphe(DetermineProbPresenceCorpsBlanche, forme, kInterligne).size(), suivie ? 0u : 1u);
  }
}

TEST(DefBlanche, HeadsOfTheMusicFont) {
  // Drawn at the font size whose staff space is the strip's interline, on the middle line; the
  // half note gets a stem of 3 interlines on the right edge of its head.
  struct Cas {
    const char* nom;
    int16_t car;
    bool tige;
    Recogniseur recogniseur;
    int16_t prob;  // 0: any probability above 500
  };
  const Cas cas[] = {
      {"half note", SONATA_CORPS_BLANCHE, true, DetermineProbPresenceCorpsBlanche, 0},
      {"whole note", SONATA_RONDE, false, DetermineProbPresenceCorpsRonde, 501},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    BandeDessinee bande(200, 240, kInterligne, 60.0);
    if (!bande.Glyphe(c.car, static_cast<int16_t>(4 * kInterligne), 60, 100)) GTEST_SKIP() << "no music font";
    ASSERT_TRUE(bande.Coupe());
    ASSERT_EQ(bande.Table().nbGraphes, 1);
    const Rect tete = bande.Table().tabGraphe[0]->bound;
    if (c.tige) {
      bande.Rectangle(tete.right - 2, 100 - 60, tete.right, 100);
      ASSERT_TRUE(bande.Coupe());
      ASSERT_EQ(bande.Table().nbGraphes, 1);
    }
    const auto occurrences = RechercheSurGraphe(c.recogniseur, bande.Table().tabGraphe[0], kInterligne);
    ASSERT_EQ(occurrences.size(), 1u);
    if (c.prob != 0) {
      EXPECT_EQ(occurrences[0].prob, c.prob);
    } else {
      EXPECT_GT(occurrences[0].prob, 500);
    }
    EXPECT_NEAR(occurrences[0].pos.v, 100, 1);
    EXPECT_GT(occurrences[0].pos.h, tete.left);
    EXPECT_LT(occurrences[0].pos.h, (tete.left + tete.right) / 2);
  }
}

}  // namespace
