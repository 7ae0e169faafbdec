#include <gtest/gtest.h>

#include "PagesDessinees.h"
#include "engine/storage/Memory.h"
#include "engine/staff/CalcPosInterligne.h"
#include "engine/staff/RecherchePortees.h"

namespace {

/// One staff described by hand: first line at row `y0` of its strip, space `interligne`, with its
/// strip (lines 2 rows thick, drawn from row y0) in pageScan.offscreenLignes.
class PositionsPortee : public StaffTest {
 protected:
  void Portee(double y0, double interligne, int nbLignes, int16_t hauteurBande = 400) {
    pageScan.tabPortees = NewHandleClear(sizeof(PorteeScan));
    pageScan.nbPortees = 1;
    PorteeScan portee;
    portee.nbLignes = static_cast<int16_t>(nbLignes);
    portee.interligne = static_cast<float>(interligne);
    portee.airePorteeAnalyse = Rect{0, 0, hauteurBande, 800};
    portee.tabPointLigne = NewHandleClear(2 * sizeof(PointLigne));
    portee.nbPointLigne = 2;
    TabPortees()[0] = portee;
    PointLigne* points = TabPointLigne(PorteeScanIndex(0));
    points[0] = PointLigne{1, 0.0f, static_cast<float>(y0), static_cast<float>(interligne)};
    points[1] = PointLigne{1, 800.0f, static_cast<float>(y0), static_cast<float>(interligne)};
    pageScan.offscreenLignes = PageBlanche(800, hauteurBande);
    for (int k = 0; k < nbLignes; ++k) Ligne(0, 800, y0 + k * interligne);
  }
  void Ligne(int x0, int x1, double y) {
    Noircit(pageScan.offscreenLignes, x0, static_cast<int>(y), x1, static_cast<int>(y) + 2);
  }
  /// Position of (400, y); -100 when the result is false.
  int Position(int y, bool lignesSupplementaires = true) {
    int16_t position = -99;
    const bool reussi = CalculePosInterligne(0, 400, static_cast<int16_t>(y), &position, lignesSupplementaires);
    return reussi ? position : -100 - position;
  }
};

TEST_F(PositionsPortee, InsideTheStaffCountsHalfSpaces) {
  Portee(100.0, 16.0, 5);
  struct Cas {
    int y;
    int position;
  };
  for (const Cas cas : {Cas{92, -1},     // half a space above the top line is still inside
                        Cas{100, 0}, Cas{103, 0}, Cas{105, 1}, Cas{108, 1}, Cas{116, 2},
                        Cas{164, 8},     // bottom line
                        Cas{172, 9}}) {  // half a space below it
    EXPECT_EQ(Position(cas.y), cas.position) << cas.y;
  }
  // Without the ledger search, far points are extrapolated on the grid.
  EXPECT_EQ(Position(36, false), -8);
}

TEST_F(PositionsPortee, LedgerLinesAboveAreWalkedOneByOne) {
  Portee(100.0, 16.0, 5);
  Ligne(380, 420, 84);
  Ligne(380, 420, 68);
  Noircit(pageScan.offscreenLignes, 392, 62, 408, 77);  // a note head on the second ledger line
  EXPECT_EQ(Position(84), -2);
  EXPECT_EQ(Position(68), -4);
  EXPECT_EQ(Position(60), -5);  // the space above the second ledger line
}

TEST_F(PositionsPortee, TopLineFoundAboveItsSampledRowKeepsTheSpacingOfTheLedgerLines) {
  // The samples put the top line two rows below the rows it is drawn on (100 and 101).
  Portee(100.0, 16.0, 5);
  for (int k = 0; k < 2; ++k) TabPointLigne(PorteeScanIndex(0))[k].y = 102.0f;
  Ligne(380, 420, 84);
  EXPECT_EQ(Position(84), -2);
  EXPECT_EQ(Position(80), -3);
  // A space and a half above the ledger line is too far from it.
  EXPECT_EQ(Position(61), -100 - 0);
}

TEST_F(PositionsPortee, BelowWithoutLedgerLinesOnlyNearTheBottomLine) {
  Portee(100.0, 16.0, 5);
  EXPECT_EQ(Position(172), 9);  // a head hanging from the bottom line
  EXPECT_EQ(Position(176), 9);
  // A space or more below the bottom line a head sits on or below a ledger line, and none is
  // printed: no note stands there (a pedal mark, a dynamic read as a head).
  EXPECT_EQ(Position(184), -100 - 8);
  EXPECT_EQ(Position(194), -100 - 8);  // too far from a printed line: false, bottom line's position
  Ligne(380, 420, 180);
  Ligne(380, 420, 196);
  EXPECT_EQ(Position(196), 12);
}

TEST_F(PositionsPortee, SixLineStaffBottomLineIsTen) {
  Portee(100.0, 16.0, 6);
  EXPECT_EQ(Position(180), 10);
}

TEST_F(PositionsPortee, StaffSpaceBelowTwoPixelsFails) {
  Portee(100.0, 1.5, 5);
  EXPECT_EQ(Position(101), -100 - 2);
}

TEST_F(PositionsPortee, EmptyWindowEndsTheWalkEvenForATinyStaff) {
  // With a space of 3 pixels any row would pass the minimum count of 0.
  Portee(200.0, 3.0, 5);
  EXPECT_EQ(Position(150), -100 - 0);
}

TEST_F(PositionsPortee, WalkAtTheStripEdgeReadsNothingOutside) {
  Portee(100.0, 16.0, 5, 200);
  Ligne(380, 420, 180);
  Ligne(380, 420, 196);
  EXPECT_EQ(Position(199), 12);
  int16_t position = 0;
  EXPECT_TRUE(CalculePosInterligne(0, 0, 199, &position, true) || position == 8);
  EXPECT_TRUE(CalculePosInterligne(0, 799, 10, &position, true) || position == 0);
}

TEST_F(PositionsPortee, ThinLineCountIgnoresCrossingSymbols) {
  Portee(100.0, 16.0, 5);
  OffscreenPtr bande = pageScan.offscreenLignes;
  // A full staff line: 38 columns each side of x.
  EXPECT_EQ(ComptePointsLigneSupplementaire(0, bande, 400, 100, 16.0), 2 * static_cast<int>(2.4 * 16.0));
  // A stem through the line: the columns of the stem do not count, the line beyond it does.
  Noircit(bande, 400, 60, 402, 140);
  EXPECT_EQ(ComptePointsLigneSupplementaire(0, bande, 400, 100, 16.0), 2 * 38 - 2);
  // An empty row counts nothing.
  EXPECT_EQ(ComptePointsLigneSupplementaire(0, bande, 200, 150, 16.0), 0);
}

}  // namespace
