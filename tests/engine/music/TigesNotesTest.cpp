/*
 * Checks how a note head is matched with a stem among a staff's vertical lines.
 * LocaliseLigneVertPourTige is driven with a fixed head zone and hand-made line tables to pin down
 * which end of a line counts, which sides are allowed and how beam counts choose between lines.
 * CalculePosTigeNote is then run through the Tiges fixture, which puts one staff of staff space 10
 * on the shared page and refuses reversed heads unless a test allows them. The last two tests draw
 * beamed groups into the staff strip, so that DoRechercheAccroches (and in one case
 * DoRechercheLignesVerticales) supplies the beam counts and ids the heads must inherit.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/music/RechercheAccroches.h"
#include "engine/music/TigesNotes.h"
#include "engine/records/ListeFichiers.h"
#include "engine/staff/RechercheLignesVert.h"
#include "engine/staff/PagesDessinees.h"
#include "support/TestSupport.h"
#include "toolbox/Memory.h"

namespace {

/// A vertical line of the staff's table.
struct Ligne {
  // haut is the top row and hauteur the length downward, so {110, 10, 45} covers rows 10 to 55.
  int16_t x, haut, hauteur;
  int16_t nbCroche = 0;
  int16_t idAccroche = 0;
};

/// Fills the vertical-line table of `portee` (released with the staff).
void DonneLignes(PorteeScan& portee, const std::vector<Ligne>& lignes) {
  // Cleared memory, so every field not set below, including the type the Tiges tests read back,
  // starts at zero.
  portee.tabLignesVert = NewHandleClear(lignes.size() * sizeof(LigneVertScan));
  portee.nbLignesVerticales = static_cast<int16_t>(lignes.size());
  for (size_t k = 0; k < lignes.size(); ++k) {
    LigneVertScan& l = TabLignesVert(portee)[k];
    // Point takes the row first and the column second.
    l.pos = Point{lignes[k].haut, lignes[k].x};
    l.hauteur = lignes[k].hauteur;
    l.epaisseur = 2;
    l.nbCroche = lignes[k].nbCroche;
    l.idAccroche = lignes[k].idAccroche;
  }
}

// One parametrised case: the lines, whether reversed heads are allowed, and the expected line
// index, stem position and length.
struct CasTige {
  std::string nom;
  std::vector<Ligne> lignes;
  bool corpsInverse;
  int16_t index;
  int16_t posQueue;
  int16_t longueur;
};

// Lets gtest name a failing case by its nom instead of dumping its bytes.
void PrintTo(const CasTige& cas, std::ostream* os) { *os << cas.nom; }

class CasLocalise : public ::testing::TestWithParam<CasTige> {};

// A head whose left edge is at column 100 and centre row 50, staff space 10: the zone runs from
// column 93 to 117 and from row 40 to 60, its centre is (105, 50).
TEST_P(CasLocalise, ChoosesTheStemAndItsDirection) {
  const CasTige& cas = GetParam();
  PorteeScan portee;
  DonneLignes(portee, cas.lignes);
  // Seeded with -9 so the expectations prove both outputs are written, including on a refusal.
  int16_t posQueue = -9;
  int16_t longueur = -9;
  // The Rect is top, left, bottom, right.
  EXPECT_EQ(LocaliseLigneVertPourTige(portee, Rect{40, 93, 60, 117}, cas.corpsInverse, &posQueue, &longueur),
            cas.index);
  EXPECT_EQ(posQueue, cas.posQueue);
  EXPECT_EQ(longueur, cas.longueur);
  LiberePorteeScan(portee);
}

// Lengths run from the head's centre row 50 to the line's far end: {110, 10, 45} ends on row 55
// and rises 40, while {100, 45, 40} reaches row 85 and hangs 35. Rows 15..80 give 35 up against 30
// down, so the line goes up; rows 20..80 give 30 each way and go down. In MoreBeams the line with
// 2 beams wins, yet the length stays the first line's 40 rather than its own 30.
INSTANTIATE_TEST_SUITE_P(
    Lignes, CasLocalise,
    ::testing::Values(
        CasTige{"UpOnTheRight", {{110, 10, 45}}, false, 0, QUEUE_HAUT_DROITE, 40},
        CasTige{"DownOnTheLeft", {{100, 45, 40}}, false, 0, QUEUE_BAS_GAUCHE, 35},
        CasTige{"UpOnTheLeftIsRefused", {{100, 10, 45}}, false, -1, PAS_DE_QUEUE, 0},
        CasTige{"UpOnTheLeftWhenAllowed", {{100, 10, 45}}, true, 0, QUEUE_HAUT_GAUCHE, 40},
        CasTige{"DownOnTheRightIsRefused", {{110, 45, 40}}, false, -1, PAS_DE_QUEUE, 0},
        CasTige{"DownOnTheRightWhenAllowed", {{110, 45, 40}}, true, 0, QUEUE_BAS_DROITE, 35},
        CasTige{"SpanningGoesToItsFartherEnd", {{110, 15, 65}}, false, 0, QUEUE_HAUT_DROITE, 35},
        CasTige{"SpanningEvenlyGoesDown", {{100, 20, 60}}, false, 0, QUEUE_BAS_GAUCHE, 30},
        CasTige{"NeitherEndNearTheHead", {{110, 70, 30}}, false, -1, PAS_DE_QUEUE, 0},
        CasTige{"LeftEdgeOfTheZoneCounts", {{93, 45, 40}}, false, 0, QUEUE_BAS_GAUCHE, 35},
        CasTige{"RightEdgeOfTheZoneDoesNot", {{117, 10, 45}}, false, -1, PAS_DE_QUEUE, 0},
        CasTige{"MoreBeamsWinLengthStaysLongest", {{110, 10, 45, 0, 0}, {112, 20, 35, 2, 1}}, false, 1,
                QUEUE_HAUT_DROITE, 40},
        CasTige{"FewerBeamsThanTheBestAreSkipped", {{110, 20, 35, 2, 1}, {112, 0, 55, 0, 0}}, false, 0,
                QUEUE_HAUT_DROITE, 30},
        CasTige{"NoLines", {}, false, -1, PAS_DE_QUEUE, 0}),
    [](const ::testing::TestParamInfo<CasTige>& info) { return info.param.nom; });

class Tiges : public StaffTest {
 protected:
  void SetUp() override {
    StaffTest::SetUp();
    // Saved so TearDown can restore the shared configuration; reversed heads stay refused unless a
    // test turns them on.
    corpsInverse_ = listeFichiers.configCalcul.autoriserCorpsInverse;
    listeFichiers.configCalcul.autoriserCorpsInverse = 0;
    // One cleared staff at index 0 with a staff space of 10, so the head zone matches the
    // parametrised cases.
    pageScan.tabPortees = NewHandleClear(sizeof(PorteeScan));
    pageScan.nbPortees = 1;
    pageScan.indexPortee = 0;
    PorteeScanIndex(0).interligne = 10.0f;
  }
  void TearDown() override {
    listeFichiers.configCalcul.autoriserCorpsInverse = corpsInverse_;
    StaffTest::TearDown();
  }
  // Reads back the type a call wrote into line k of staff 0.
  const LigneVertScan& LigneTable(int k) { return TabLignesVert(PorteeScanIndex(0))[k]; }

 private:
  uint8_t corpsInverse_ = 0;
};

TEST_F(Tiges, GivesTheHeadItsStemAndMarksTheLinesAroundIt) {
  // The stem at 110 carries 2 beams and id 3; column 114 is 4 away and 116 is 6, against half a
  // staff space of 5; column 60 lies outside the head zone.
  DonneLignes(PorteeScanIndex(0), {{110, 10, 45, 2, 3}, {114, 12, 40}, {116, 10, 45}, {60, 10, 45}});
  int16_t hauteurQueue = -1;
  int16_t nbDivDuree = -1;
  int16_t idAccroche = -1;
  EXPECT_EQ(CalculePosTigeNote(0, 100, 50, 0, &hauteurQueue, &nbDivDuree, &idAccroche), QUEUE_HAUT_DROITE);
  EXPECT_EQ(hauteurQueue, 40);
  EXPECT_EQ(nbDivDuree, 2);
  EXPECT_EQ(idAccroche, 3);
  // Lines within half a staff space of the stem become stems of the same direction.
  EXPECT_EQ(LigneTable(0).type, QUEUE_HAUT_DROITE);
  EXPECT_EQ(LigneTable(1).type, QUEUE_HAUT_DROITE);
  EXPECT_EQ(LigneTable(2).type, PAS_DE_QUEUE);
  EXPECT_EQ(LigneTable(3).type, PAS_DE_QUEUE);
}

TEST_F(Tiges, HeadWithoutStemGetsNothing) {
  DonneLignes(PorteeScanIndex(0), {{100, 10, 45, 1, 1}, {160, 10, 45, 1, 1}});  // rises on the head's left
  int16_t hauteurQueue = -1;
  int16_t nbDivDuree = -1;
  int16_t idAccroche = -1;
  EXPECT_EQ(CalculePosTigeNote(0, 100, 50, 0, &hauteurQueue, &nbDivDuree, &idAccroche), PAS_DE_QUEUE);
  // No stem resets every output to zero instead of leaving the -1 seeds.
  EXPECT_EQ(hauteurQueue, 0);
  EXPECT_EQ(nbDivDuree, 0);
  EXPECT_EQ(idAccroche, 0);
  EXPECT_EQ(LigneTable(0).type, PAS_DE_QUEUE);

  // Allowing reversed heads lets the same rising line on the left become the stem, and its type is
  // written into the table.
  listeFichiers.configCalcul.autoriserCorpsInverse = 1;
  EXPECT_EQ(CalculePosTigeNote(0, 100, 50, 0, &hauteurQueue, &nbDivDuree, &idAccroche), QUEUE_HAUT_GAUCHE);
  EXPECT_EQ(nbDivDuree, 1);
  EXPECT_EQ(LigneTable(0).type, QUEUE_HAUT_GAUCHE);

  // A staff the page does not have.
  EXPECT_EQ(CalculePosTigeNote(4, 100, 50, 0, &hauteurQueue, &nbDivDuree, &idAccroche), PAS_DE_QUEUE);
  // Zeroed again although the previous call had set nbDivDuree to 1.
  EXPECT_EQ(hauteurQueue, 0);
  EXPECT_EQ(nbDivDuree, 0);
  EXPECT_EQ(idAccroche, 0);
}

TEST_F(Tiges, ZoneFollowsTheLocalStaffSpace) {
  // Samples give a staff space of 20 here: the zone reaches 14 columns left of the head.
  PorteeScan& portee = PorteeScanIndex(0);
  portee.tabPointLigne = NewHandleClear(2 * sizeof(PointLigne));
  portee.nbPointLigne = 2;
  TabPointLigne(portee)[0] = PointLigne{1, 0.0f, 0.0f, 20.0f};
  TabPointLigne(portee)[1] = PointLigne{1, 1000.0f, 0.0f, 20.0f};
  DonneLignes(portee, {{88, 60, 40}});  // hangs down on the left, 12 columns left of the head
  int16_t hauteurQueue = 0;
  int16_t nbDivDuree = 0;
  int16_t idAccroche = 0;
  // With the staff space of 10 the zone would start at column 93 and miss column 88; the length is
  // the line's bottom row 100 less the head's row 50.
  EXPECT_EQ(CalculePosTigeNote(0, 100, 50, 0, &hauteurQueue, &nbDivDuree, &idAccroche), QUEUE_BAS_GAUCHE);
  EXPECT_EQ(hauteurQueue, 50);
}

/// Draws a group of four up-stems 25 columns apart from column x0 under `nbBarres` beams, heads on
/// the stems' left; \return the stems' columns and tops.
std::vector<Ligne> DessineGroupe(OffscreenPtr bande, int x0, int nbBarres) {
  std::vector<Ligne> tiges;
  // Beam b covers rows 20+8b to 25+8b and ends at x0+77, the right edge of the fourth stem.
  for (int b = 0; b < nbBarres; ++b) Noircit(bande, x0, 20 + 8 * b, x0 + 77, 25 + 8 * b);
  // Stems start on the bottom row of the lowest beam: 25 for one beam, 33 for two.
  const int haut = 25 + 8 * (nbBarres - 1);
  for (int x = x0; x < x0 + 100; x += 25) {
    Noircit(bande, x, haut, x + 2, 65);
    // The head covers rows 60..68 and starts 10 columns left of its stem.
    Noircit(bande, x - 10, 60, x + 2, 68);
    tiges.push_back({static_cast<int16_t>(x), static_cast<int16_t>(haut), static_cast<int16_t>(65 - haut)});
  }
  return tiges;
}

/// The heads of beamed groups take their beam count and beam id from the strokes found before.
TEST_F(Tiges, BeamedGroupsGiveEveryHeadItsCount) {
  pageScan.offscreenPortee = PageBlanche(240, 200);
  std::vector<Ligne> lignes = DessineGroupe(pageScan.offscreenPortee, 20, 1);
  for (const Ligne& l : DessineGroupe(pageScan.offscreenPortee, 130, 2)) lignes.push_back(l);
  DonneLignes(PorteeScanIndex(0), lignes);
  // Fills each line's beam count and id from the strip; the group at column 20 is expected to get
  // id 1 and the one at 130 id 2.
  ASSERT_TRUE(DoRechercheAccroches());
  for (size_t k = 0; k < lignes.size(); ++k) {
    SCOPED_TRACE(k);
    int16_t hauteurQueue = 0;
    int16_t nbDivDuree = 0;
    int16_t idAccroche = 0;
    // Each head is given by its left edge x-10 and its middle row 64.
    const int16_t tete = static_cast<int16_t>(lignes[k].x - 10);
    EXPECT_EQ(CalculePosTigeNote(0, tete, 64, 0, &hauteurQueue, &nbDivDuree, &idAccroche), QUEUE_HAUT_DROITE);
    // 64 - 25 = 39 in the first group, 64 - 33 = 31 in the second.
    EXPECT_EQ(hauteurQueue, 64 - lignes[k].haut);
    EXPECT_EQ(nbDivDuree, k < 4 ? 1 : 2);
    EXPECT_EQ(idAccroche, k < 4 ? 1 : 2);
  }
}

/// The same with the stems traced from the strip as the staff step does.
TEST_F(Tiges, BeamedGroupsOverTracedStems) {
  pageScan.offscreenPortee = PageBlanche(240, 200);
  std::vector<Ligne> tiges = DessineGroupe(pageScan.offscreenPortee, 20, 1);
  for (const Ligne& l : DessineGroupe(pageScan.offscreenPortee, 130, 2)) tiges.push_back(l);
  // Here the vertical-line table is traced from the strip instead of given, and only beam counts
  // and ids are checked.
  ASSERT_TRUE(DoRechercheLignesVerticales());
  ASSERT_TRUE(DoRechercheAccroches());
  for (size_t k = 0; k < tiges.size(); ++k) {
    SCOPED_TRACE(k);
    int16_t hauteurQueue = 0;
    int16_t nbDivDuree = 0;
    int16_t idAccroche = 0;
    const int16_t tete = static_cast<int16_t>(tiges[k].x - 10);
    EXPECT_EQ(CalculePosTigeNote(0, tete, 64, 0, &hauteurQueue, &nbDivDuree, &idAccroche), QUEUE_HAUT_DROITE);
    EXPECT_EQ(nbDivDuree, k < 4 ? 1 : 2);
    EXPECT_EQ(idAccroche, k < 4 ? 1 : 2);
  }
}

}  // namespace
