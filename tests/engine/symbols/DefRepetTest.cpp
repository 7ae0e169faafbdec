// Repeat barlines (thick bar, thin bar and two dots), the measure-repeat sign and the break kinds.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "engine/records/Sonata.h"
#include "engine/symbols/DefRepet.h"
#include "engine/symbols/ExtraitFormes.h"
#include "tests/engine/symbols/BandeSymboles.h"

namespace {

using RepetTest = SymbolesTest;

// Staff space 20, first line at row 60 (lines at 60, 80, 100, 120, 140). The thick bar spans the
// staff: columns 200..211, rows 60..141.
constexpr int kBarreGauche = 200;
// Rectangle bounds are exclusive on the right and bottom, so 212 and 142 are one past the bar's
// last column 211 and last row 141, giving a bar 12 columns wide.
constexpr int kBarreDroite = 212;
constexpr int kHaut = 60;
constexpr int kBas = 142;

struct Dessin {
  const char* nom;
  int nbPoints;      // dots in the second and third spaces (a third one in between)
  bool barreFine;
  bool aGauche;      // thin bar and dots on the left of the thick bar (end of a repeat)
};

// On the left the thin bar takes columns 192..196 and the dots start at 180; on the right it takes
// 215..219 and the dots start at 224, leaving three white columns either way. A dot's top is 4
// rows above its centre, so its 9 rows centre on it.
void Dessine(BandeSymboles& bande, const Dessin& d) {
  bande.Rectangle(kBarreGauche, kHaut, kBarreDroite, kBas);
  const int xFine = d.aGauche ? kBarreGauche - 8 : kBarreDroite + 3;
  const int xPoints = d.aGauche ? kBarreGauche - 20 : kBarreDroite + 12;
  if (d.barreFine) bande.Rectangle(xFine, kHaut, xFine + 5, kBas);
  const int centres[] = {bande.Interligne(1), bande.Interligne(2), bande.Ligne(2)};
  for (int k = 0; k < d.nbPoints; ++k) bande.Ellipse(xPoints - (k == 2 ? 12 : 0), centres[k] - 4, 8, 9);
}

TEST_F(RepetTest, RepeatBarsScoreTheirBarTheirDotsAndTheirThinBar) {
  const Dessin dessins[] = {
      {"bar alone", 0, false, true},       {"bar and thin bar", 0, true, true}, {"one dot", 1, false, true},
      {"two dots", 2, false, true},        {"two dots and thin bar", 2, true, true},
      {"three dots and thin bar", 3, true, true},
      {"start: two dots and thin bar", 2, true, false}, {"start: two dots", 2, false, false},
  };
  // A thin bar adds 100 to the bar's 100; one dot gives 300 and two give 500, plus 100 with the
  // thin bar. A third dot between them brings 600 down to 400.
  const int16_t attendus[] = {100, 200, 300, 500, 600, 400, 600, 500};
  for (size_t i = 0; i < std::size(dessins); ++i) {
    const Dessin& d = dessins[i];
    SCOPED_TRACE(d.nom);
    BandeSymboles bande(400, 240, 20.0f, 60);
    Dessine(bande, d);
    ASSERT_TRUE(bande.Coupe());
    GraphElt* barre = bande.GrapheEn(205, 100);
    ASSERT_NE(barre, nullptr);
    Point pos;
    // The recogniser of the other side sees neither dots nor thin bar.
    SetActiviteGraphe(barre, 1);
    EXPECT_EQ(d.aGauche ? DetermineProbPresenceDebutRepet(barre, bande.f, &pos)
                        : DetermineProbPresenceFinRepet(barre, bande.f, &pos),
              100);
    // The graph is made active again so that the second recogniser scores the same graph the first
    // one saw.
    SetActiviteGraphe(barre, 1);
    EXPECT_EQ(d.aGauche ? DetermineProbPresenceFinRepet(barre, bande.f, &pos)
                        : DetermineProbPresenceDebutRepet(barre, bande.f, &pos),
              attendus[i]);
    EXPECT_EQ(barre->actif, 0);
    // The point is the bar's bottom-left corner: last row 141 and first column 200.
    EXPECT_EQ(pos.v, kBas - 1);
    EXPECT_EQ(pos.h, kBarreGauche);
  }
}

TEST_F(RepetTest, OnlyAFullThickBarOfStaffHeightIsARepeatBar) {
  struct Cas {
    const char* nom;
    int gauche, haut, droite, bas;
    bool creux;
  };
  // Set against the 12-column bar, these are 9 columns, 51 columns, rows stopping at 129 above the
  // lowest line at 140, and a 24-column frame.
  const Cas cas[] = {
      {"too thin", 200, 60, 209, 142, false},
      {"too wide", 200, 60, 251, 142, false},
      {"too short", 200, 60, 212, 130, false},
      {"hollow", 200, 60, 224, 142, true},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    BandeSymboles bande(400, 240, 20.0f, 60);
    bande.Rectangle(c.gauche, c.haut, c.droite, c.bas);
    if (c.creux) {
      // Whitening rows 63..138 and columns 203..220 leaves a rim three pixels thick around an
      // empty middle.
      for (int y = c.haut + 3; y < c.bas - 3; ++y) {
        for (int x = c.gauche + 3; x < c.droite - 3; ++x) bande.image->pixels[y * bande.image->rowBytes + x] = idxCouleurBlanc;
      }
    }
    ASSERT_TRUE(bande.Coupe());
    GraphElt* barre = bande.GrapheEn(static_cast<int16_t>(c.gauche), 100);
    ASSERT_NE(barre, nullptr);
    SetActiviteGraphe(barre, 1);
    Point pos;
    EXPECT_EQ(DetermineProbPresenceFinRepet(barre, bande.f, &pos), 0);
    EXPECT_EQ(DetermineProbPresenceDebutRepet(barre, bande.f, &pos), 0);
    // A refused bar stays active for the other recognisers.
    EXPECT_EQ(barre->actif, 1);
  }
}

TEST_F(RepetTest, AMeasureRepeatSignOutsideItsSizeWindowIsRejectedAndConsumed) {
  struct Cas {
    const char* nom;
    int largeur, lignes;
  };
  // Window (strict): 40 < width < 56, 34 < height < 46 for a staff space of 20.
  for (const Cas& c : {Cas{"too narrow", 40, 41}, Cas{"too wide", 56, 41}, Cas{"too low", 48, 35},
                       Cas{"too high", 48, 47}}) {
    SCOPED_TRACE(c.nom);
    BandeSymboles bande(400, 240, 20.0f, 60);
    // With height counted as rows but the last, 35 and 47 rows give 34 and 46, just outside the
    // window; 40 and 56 columns fall on the width bounds.
    bande.Rectangle(100, 80, 100 + c.largeur, 80 + c.lignes);
    ASSERT_TRUE(bande.Coupe());
    GraphElt* graphe = bande.GrapheEn(110, 90);
    ASSERT_NE(graphe, nullptr);
    SetActiviteGraphe(graphe, 1);
    Point pos;
    EXPECT_EQ(DetermineProbPresenceRepeteDerniereMesure(graphe, bande.f, &pos), 0);
    // Unlike a refused repeat bar, a refused sign is consumed.
    EXPECT_EQ(graphe->actif, 0);
  }
}

TEST_F(RepetTest, AMeasureRepeatSignNeedsItsDotsInOppositeCorners) {
  struct Cas {
    const char* nom;
    bool pointBasDroite;
    int16_t prob;
  };
  for (const Cas& c : {Cas{"dots top left and bottom right", true, 500}, Cas{"no dot at the bottom right", false, 0}}) {
    SCOPED_TRACE(c.nom);
    BandeSymboles bande(400, 240, 20.0f, 60);
    // A slash rising from bottom left to top right, 6 pixels thick, in a box of 48 x 41, and dots
    // 12 pixels across centred on the pitch rows 90 and 110.
    for (int y = 80; y < 121; ++y) {
      // Row 120 starts at column 100 and row 80 at column 147, so the slash climbs 47 columns over
      // 40 rows, clipped to the box.
      const int x = 100 + (120 - y) * 47 / 40;
      bande.Rectangle(std::max(100, x - 3), y, std::min(148, x + 3), y + 1);
    }
    bande.Ellipse(100, 84, 12, 13);
    // The dots cover rows 84..96 on the left and rows 104..116 on the right.
    if (c.pointBasDroite) bande.Ellipse(136, 104, 12, 13);
    ASSERT_TRUE(bande.Coupe());
    GraphElt* graphe = bande.GrapheEn(124, 100);
    ASSERT_NE(graphe, nullptr);
    SetActiviteGraphe(graphe, 1);
    Point pos{-1, -1};
    EXPECT_EQ(DetermineProbPresenceRepeteDerniereMesure(graphe, bande.f, &pos), c.prob);
    EXPECT_EQ(graphe->actif, 0);
    // Every graph, dots included, ends inactive, even when the sign is refused.
    for (int16_t i = 0; i < bande.table.nbGraphes; ++i) EXPECT_EQ(bande.table.tabGraphe[i]->actif, 0) << "merged, consumed";
    // The point is the middle of the merged box: rows 80..120 give 100 and columns 100..147 give
    // 124.
    EXPECT_EQ(pos.v, 100);
    EXPECT_EQ(pos.h, 124);
  }
}

TEST_F(RepetTest, BreakAndRepeatKinds) {
  struct Cas {
    int16_t car;
    bool rupture, repetition;
  };
  const Cas cas[] = {{SONATA_BARLINE_EPAISSE, true, false},       {SONATA_DEBUT_REPET, true, false},
                     {SONATA_FIN_REPET, true, false},             {SONATA_FIN_MUSIQUE, true, false},
                     {SONATA_BARLINE_SIMPLE, false, false},       {SONATA_BARLINE_POINTILLE, false, false},
                     {SONATA_REPETE_DERNIERE_MESURE, false, true}, {SONATA_REPETE_DERNIERE_2_MESURE, false, false},
                     {SONATA_AUCUN, false, false}};
  for (const Cas& c : cas) {
    // The breaks are the thick barline, both repeat bars and the end of the music; only the
    // one-measure repeat sign counts as a repetition.
    EXPECT_EQ(IsCarRupture(c.car), c.rupture) << c.car;
    EXPECT_EQ(IsCarRepetition(c.car), c.repetition) << c.car;
  }
}

}  // namespace
