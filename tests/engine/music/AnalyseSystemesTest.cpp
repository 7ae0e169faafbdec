#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "engine/music/AnalyseSystemes.h"
#include "engine/music/GereMesures.h"
#include "engine/records/CleScan.h"
#include "engine/records/ListeFichiers.h"
#include "engine/records/Sonata.h"
#include "engine/staff/PagesDessinees.h"
#include "engine/storage/Memory.h"
#include "support/TestSupport.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Grouping on drawn pages: staves of interline 16 from column 100 to 899, whose systems are
// joined at the left end of their lines by a thin system line or a wide brace.

constexpr int kGauche = 100;

struct Jonction {
  int premiere;    // first staff joined
  int derniere;    // last staff joined
  bool accolade;   // a brace 20 pixels wide left of the lines, else a 2-pixel line on their left end
};

struct PageSystemes {
  std::vector<double> hauts;  // row of the top line of every staff
  std::vector<Jonction> jonctions;
  bool noms = false;  // an instrument name left of every staff, running into its first column
};

class GroupementSystemes : public StaffTest {
 protected:
  /// Draws the page, finds its staves and groups them.
  bool Analyse(const PageSystemes& dessin, int hauteurPage, const std::vector<int>& tablatures = {},
               const std::function<void()>& avant = {}) {
    Page page(1000, static_cast<int16_t>(hauteurPage));
    std::vector<PorteeDessinee> portees;
    for (double haut : dessin.hauts) {
      PorteeDessinee p;
      p.yHaut = haut;
      p.Dessine(page);
      portees.push_back(p);
      // Letters of three horizontal strokes, evenly spaced like lines and long enough to pass the
      // horizontal-run filter, a few pixels apart; the last one touches the staff.
      for (int x = 10; dessin.noms && x < kGauche; x += 18) {
        for (int k = 0; k < 3; ++k) {
          const int y = static_cast<int>(haut) + 10 + 12 * k;
          Noircit(page, x, y, std::min(x + 14, kGauche + 1), y + 2);
        }
      }
    }
    for (const Jonction& j : dessin.jonctions) {
      const int y0 = portees[j.premiere].Ligne(0, kGauche);
      const int y1 = portees[j.derniere].Ligne(4, kGauche) + 2;
      if (j.accolade) {
        Noircit(page, kGauche - 26, y0, kGauche - 6, y1);
      } else {
        Noircit(page, kGauche, y0, kGauche + 2, y1);
      }
    }
    EXPECT_TRUE(Recherche(page));
    EXPECT_EQ(pageScan.nbPortees, static_cast<int16_t>(dessin.hauts.size()));
    for (int t : tablatures) PorteeScanIndex(static_cast<int16_t>(t)).isTablature = 1;
    if (avant) avant();
    // The search releases the page it is given: group on the drawn page itself.
    return AnalyseSystemes(pageScan, VueOffscreen(page));
  }
  std::vector<int> Champ(int16_t PorteeScan::*champ) {
    std::vector<int> valeurs;
    for (int16_t s = 0; s < pageScan.nbPortees; ++s) valeurs.push_back(PorteeScanIndex(s).*champ);
    return valeurs;
  }
  std::vector<int> Accolades() {
    std::vector<int> valeurs;
    for (int16_t s = 0; s < pageScan.nbPortees; ++s) valeurs.push_back(PorteeScanIndex(s).accolade);
    return valeurs;
  }
};

TEST_F(GroupementSystemes, APianoSystemIsJoinedByItsBrace) {
  ASSERT_TRUE(Analyse({{100, 250}, {{0, 1, true}}}, 450));
  EXPECT_EQ(Champ(&PorteeScan::numGroupe), (std::vector<int>{0, 0}));
  EXPECT_EQ(Champ(&PorteeScan::indexDansGroupe), (std::vector<int>{0, 1}));
  EXPECT_EQ(Accolades(), (std::vector<int>{1, 0}));
  EXPECT_EQ(pageScan.nbGroupesPortees, 1);
  EXPECT_EQ(pageScan.nbPorteesReelles, 2);
}

TEST_F(GroupementSystemes, AThinSystemLineJoinsWithoutABrace) {
  ASSERT_TRUE(Analyse({{100, 250}, {{0, 1, false}}}, 450));
  EXPECT_EQ(Champ(&PorteeScan::numGroupe), (std::vector<int>{0, 0}));
  EXPECT_EQ(Accolades(), (std::vector<int>{0, 0}));
  EXPECT_EQ(pageScan.nbPorteesReelles, 2);
}

TEST_F(GroupementSystemes, AWideGapBetweenJoinedStavesIsMeasuredWhole) {
  // 21 interlines between the voice staff and the next (verses of lyrics): the analysis areas of
  // the two staves leave rows between them, which the system line still crosses.
  ASSERT_TRUE(Analyse({{100, 500}, {{0, 1, false}}}, 700));
  EXPECT_EQ(Champ(&PorteeScan::numGroupe), (std::vector<int>{0, 0}));
  EXPECT_EQ(Champ(&PorteeScan::indexDansGroupe), (std::vector<int>{0, 1}));
  EXPECT_EQ(pageScan.nbGroupesPortees, 1);
}

TEST_F(GroupementSystemes, NamesTouchingTheStavesLeaveThemInTheirSystem) {
  // Two staves joined by a system line, each with its name written against its lines, above a
  // staff of a system of its own.
  PageSystemes dessin{{100, 250, 450}, {{0, 1, false}}};
  dessin.noms = true;
  ASSERT_TRUE(Analyse(dessin, 650));
  for (int16_t s = 0; s < 3; ++s) EXPECT_NEAR(PorteeScanIndex(s).airePortee.left, kGauche, 3) << s;
  EXPECT_EQ(Champ(&PorteeScan::numGroupe), (std::vector<int>{0, 0, 1}));
  EXPECT_EQ(pageScan.nbGroupesPortees, 2);
}

TEST_F(GroupementSystemes, AStaffWhoseLinesLostTheirLeftEndStaysInItsSystem) {
  // The middle staff's lines are found from column 160 only (faint on a scan): its neighbours,
  // which begin at the system line, stand for its left end, and it stands for none of theirs.
  ASSERT_TRUE(Analyse({{100, 250, 400}, {{0, 2, false}}}, 600, {},
                      [] { PorteeScanIndex(1).airePortee.left = kGauche + 60; }));
  const int premiere = PorteeScanIndex(0).airePortee.left;
  const int derniere = PorteeScanIndex(2).airePortee.left;
  EXPECT_EQ(GaucheSysteme(pageScan, 1), std::max(premiere, derniere));
  for (int16_t s = 0; s < 3; ++s) EXPECT_LT(GaucheSysteme(pageScan, s), kGauche + 10) << s;
  EXPECT_EQ(Champ(&PorteeScan::numGroupe), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(pageScan.nbGroupesPortees, 1);
}

TEST_F(GroupementSystemes, AStaffWithoutAClefTakesThatOfItsStaffInAnotherSystem) {
  // Two piano systems; the clef and key of the second bass staff were not read.
  const auto cles = [] {
    for (int16_t s = 0; s < 4; ++s) {
      CleScan& cle = PorteeScanIndex(s).clef;
      cle = CleScan{};
      if (s == 3) continue;
      cle.typeCle = s % 2 == 0 ? TYPE_CLE_SOL : TYPE_CLE_FA;
      cle.car = s % 2 == 0 ? SONATA_CLE_SOL : SONATA_CLE_FA;
      cle.nbDieses = 2;
    }
  };
  ASSERT_TRUE(Analyse({{100, 220, 400, 520}, {{0, 1, true}, {2, 3, true}}}, 700, {}, cles));
  EXPECT_EQ(pageScan.nbGroupesPortees, 2);
  const CleScan& cle = PorteeScanIndex(3).clef;
  EXPECT_EQ(cle.typeCle, TYPE_CLE_FA);
  EXPECT_EQ(cle.car, SONATA_CLE_FA);
  EXPECT_EQ(cle.nbDieses, 2);
  EXPECT_EQ(PorteeScanIndex(2).clef.typeCle, TYPE_CLE_SOL);  // a clef read stays
}

TEST_F(GroupementSystemes, AStaffWithoutAClefAndNoOtherSystemKeepsNone) {
  ASSERT_TRUE(Analyse({{100, 250}, {{0, 1, true}}}, 450, {}, [] {
    PorteeScanIndex(0).clef = CleScan{};
    PorteeScanIndex(1).clef = CleScan{};
    PorteeScanIndex(1).clef.typeCle = TYPE_CLE_FA;
  }));
  EXPECT_EQ(PorteeScanIndex(0).clef.typeCle, TYPE_CLE_INCONNU);
}

TEST_F(GroupementSystemes, SingleStavesAreSystemsOfTheirOwn) {
  ASSERT_TRUE(Analyse({{100, 250, 400}, {}}, 600));
  EXPECT_EQ(Champ(&PorteeScan::numGroupe), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(Champ(&PorteeScan::indexDansGroupe), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(Accolades(), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(pageScan.nbGroupesPortees, 3);
  EXPECT_EQ(pageScan.nbPorteesReelles, 1);
}

TEST_F(GroupementSystemes, SmallerSystemsTakeTheIndexesAfterTheFullestOne) {
  // Three staves, then two systems of two: the staff that closes the first system counts
  // towards the indexes in use, and both smaller systems share indexes 3 and 4.
  ASSERT_TRUE(Analyse({{100, 250, 400, 600, 750, 950, 1100},
                       {{0, 2, false}, {3, 4, true}, {5, 6, true}}},
                      1300));
  EXPECT_EQ(Champ(&PorteeScan::numGroupe), (std::vector<int>{0, 0, 0, 1, 1, 2, 2}));
  EXPECT_EQ(Champ(&PorteeScan::indexDansGroupe), (std::vector<int>{0, 1, 2, 3, 4, 3, 4}));
  EXPECT_EQ(Accolades(), (std::vector<int>{0, 0, 0, 1, 0, 1, 0}));
  EXPECT_EQ(pageScan.nbGroupesPortees, 3);
  EXPECT_EQ(pageScan.nbPorteesReelles, 5);
}

TEST_F(GroupementSystemes, ATablatureBelongsToNoSystem) {
  ASSERT_TRUE(Analyse({{100, 250, 450}, {{0, 1, false}}}, 650, {1}));
  EXPECT_EQ(Champ(&PorteeScan::numGroupe), (std::vector<int>{0, -1, 1}));
  EXPECT_EQ(Champ(&PorteeScan::indexDansGroupe), (std::vector<int>{0, -1, 0}));
  EXPECT_EQ(pageScan.nbGroupesPortees, 2);
  EXPECT_EQ(pageScan.nbPorteesReelles, 1);
}

TEST_F(GroupementSystemes, IndentationOfTheFirstSystemInMeanInterlines) {
  // Two piano systems; the clef of the first one stands 5 mean interlines right of the second's.
  ASSERT_TRUE(Analyse({{100, 250, 450, 600}, {{0, 1, true}, {2, 3, true}}}, 800, {}, [] {
    pageScan.interligneMoyenne = 16.0f;
    const int16_t cles[] = {200, 200, 120, 120};
    for (int16_t s = 0; s < 4; ++s) PorteeScanIndex(s).clef.posCle.h = cles[s];
  }));
  EXPECT_EQ(Champ(&PorteeScan::numGroupe), (std::vector<int>{0, 0, 1, 1}));
  EXPECT_FLOAT_EQ(pageScan.retraitPremierGroupe, 5.0f);
}

TEST_F(GroupementSystemes, APageWithoutStavesIsOneEmptySystem) {
  Page page(200, 200);
  pageScan.nbGroupesPortees = 7;
  pageScan.nbPorteesReelles = 7;
  EXPECT_TRUE(AnalyseSystemes(pageScan, VueOffscreen(page)));
  EXPECT_EQ(pageScan.nbGroupesPortees, 1);
  EXPECT_EQ(pageScan.nbPorteesReelles, 1);
  EXPECT_TRUE(TraiteCoherenceGroupes());
}

TEST_F(GroupementSystemes, WithoutAPageBitmapNothingIsGrouped) {
  AlertRecorder alertes;
  OffscreenPtr page = listeFichiers.offscreenGeneral;
  listeFichiers.offscreenGeneral = nullptr;
  EXPECT_FALSE(DoAnalyseSystemes());
  listeFichiers.offscreenGeneral = page;
  EXPECT_TRUE(alertes.Contains("DoAnalyseSystemes:no offscreen"));
}

// ---------------------------------------------------------------------------------------------
// Connection of two staves from a margin profile: staff 0 ends at row 10, staff 1 starts at
// row 20 (10 rows between), mean interline 4.

struct CasConnexion {
  std::string nom;
  int16_t yFin;     // yDerniereLigne of staff 0
  int16_t yDebut;   // yPremiereLigne of staff 1
  std::vector<int32_t> profil;  // rows 10.. of the profile
  int connexion;
};

class Connexion : public ::testing::TestWithParam<CasConnexion> {};

TEST_P(Connexion, RatiosAreTakenOverTheRowsBetweenTheStaves) {
  const CasConnexion& cas = GetParam();
  PorteeScan portees[2];
  portees[0].yDerniereLigne = cas.yFin;
  portees[1].yPremiereLigne = cas.yDebut;
  Handle table = NewHandleClear(sizeof(portees));
  std::memcpy(*table, portees, sizeof(portees));
  PageScan page;
  page.tabPortees = table;
  page.nbPortees = 2;
  page.interligneMoyenne = 4.0f;
  std::vector<int32_t> profil(10, 0);
  profil.insert(profil.end(), cas.profil.begin(), cas.profil.end());
  profil.resize(40, 0);
  EXPECT_EQ(CalculeConnexionPortees(page, profil, 0), cas.connexion);
  EXPECT_EQ(CalculeConnexionPortees(page, profil, 1), 0);  // the last staff has no next one
  LibereHandle(&table);
}

INSTANTIATE_TEST_SUITE_P(
    Cas, Connexion,
    ::testing::Values(CasConnexion{"SevenRowsOfTen", 10, 20, {2, 2, 2, 2, 2, 2, 2, 0, 0, 0}, 0},
                      CasConnexion{"EightRowsOfTen", 10, 20, {2, 2, 2, 2, 2, 2, 2, 2, 0, 0}, 1},
                      CasConnexion{"InkOfOneInterline", 10, 20, {4, 4, 4, 4, 4, 4, 4, 4, 4, 4}, 1},
                      CasConnexion{"InkBeyondOneInterline", 10, 20, {4, 4, 4, 4, 4, 4, 4, 4, 4, 5}, 2},
                      CasConnexion{"NoRowsBetween", 10, 10, {9, 9, 9}, 0},
                      CasConnexion{"OverlappingStaves", 12, 10, {9, 9, 9}, 0}),
    [](const auto& info) { return info.param.nom; });

// ---------------------------------------------------------------------------------------------
// Measure agreement on staff records: interline 10, so that boundaries of adjacent staves agree
// within 20 columns.

struct PorteeEssai {
  int16_t groupe;
  int16_t index;
  std::vector<int16_t> bornes;
  bool tablature = false;
  bool cle = true;  // a clef was read: the music begins at the first boundary
};

class Coherence : public ::testing::Test {
 protected:
  void TearDown() override {
    LiberePorteesScan();
    pageScan = PageScan{};
  }
  void Page(const std::vector<PorteeEssai>& portees, int16_t nbGroupes) {
    LiberePorteesScan();
    pageScan = PageScan{};
    pageScan.tabPortees = NewHandleClear(portees.size() * sizeof(PorteeScan));
    pageScan.nbPortees = static_cast<int16_t>(portees.size());
    pageScan.nbGroupesPortees = nbGroupes;
    for (size_t s = 0; s < portees.size(); ++s) {
      PorteeScan& p = *new (&TabPortees()[s]) PorteeScan{};
      p.interligne = 10.0f;
      p.numGroupe = portees[s].tablature ? int16_t{-1} : portees[s].groupe;
      p.indexDansGroupe = portees[s].tablature ? int16_t{-1} : portees[s].index;
      p.isTablature = portees[s].tablature;
      p.numMesureJouee = -5;
      if (portees[s].cle && !portees[s].bornes.empty()) p.clef.limiteDroite = portees[s].bornes.front();
      for (int16_t x : portees[s].bornes) {
        const int16_t m = AjouteMesureElt(p);
        TabMesures(p)[m].x = x;
      }
    }
  }
  std::vector<int16_t> Bornes(int16_t s) {
    std::vector<int16_t> xs;
    const PorteeScan& p = PorteeScanIndex(s);
    for (int16_t m = 0; m < p.nbMesures; ++m) xs.push_back(TabMesures(p)[m].x);
    return xs;
  }
};

struct CasCoherence {
  std::string nom;
  std::vector<PorteeEssai> portees;
  std::vector<std::vector<int16_t>> attendues;
};

class CoherenceSysteme : public Coherence, public ::testing::WithParamInterface<CasCoherence> {};

TEST_P(CoherenceSysteme, BoundariesOfASystemAgree) {
  const CasCoherence& cas = GetParam();
  Page(cas.portees, 1);
  EXPECT_TRUE(TraiteCoherenceGroupes());
  for (size_t s = 0; s < cas.attendues.size(); ++s) {
    EXPECT_EQ(Bornes(static_cast<int16_t>(s)), cas.attendues[s]) << "staff " << s;
  }
}

using B = std::vector<int16_t>;

INSTANTIATE_TEST_SUITE_P(
    Cas, CoherenceSysteme,
    ::testing::Values(
        CasCoherence{"AgreeingStavesStayAsTheyAre",
                     {{0, 0, {50, 450, 850}}, {0, 1, {50, 450, 850}}},
                     {B{50, 450, 850}, B{50, 450, 850}}},
        CasCoherence{"ABarLineOfOneStaffThatKeepsMeasuresRegularIsCopied",
                     {{0, 0, {50, 250, 650, 850}}, {0, 1, {50, 250, 450, 650, 850}}, {0, 2, {50, 250, 650, 850}}},
                     {B{50, 250, 450, 650, 850}, B{50, 250, 450, 650, 850}, B{50, 250, 450, 650, 850}}},
        CasCoherence{"ABarLineOfOneStaffThatBreaksTheRegularityIsRemoved",
                     {{0, 0, {50, 250, 450, 650, 850}},
                      {0, 1, {50, 250, 300, 450, 650, 850}},
                      {0, 2, {50, 250, 450, 650, 850}}},
                     {B{50, 250, 450, 650, 850}, B{50, 250, 450, 650, 850}, B{50, 250, 450, 650, 850}}},
        CasCoherence{"AShiftUnderTwoInterlinesJoinsAndTheMissingStaffTakesTheLastOne",
                     {{0, 0, {50, 450, 850}}, {0, 1, {50, 465, 850}}, {0, 2, {50, 850}}},
                     {B{50, 450, 850}, B{50, 465, 850}, B{50, 465, 850}}},
        CasCoherence{"AMissingFirstStaffTakesTheFirstMemberColumn",
                     {{0, 0, {50, 850}}, {0, 1, {50, 455, 850}}, {0, 2, {50, 450, 850}}},
                     {B{50, 455, 850}, B{50, 455, 850}, B{50, 450, 850}}},
        CasCoherence{"AShiftOfTwoInterlinesOpensAnotherCluster",
                     {{0, 0, {50, 450, 850}}, {0, 1, {50, 470, 850}}, {0, 2, {50, 850}}},
                     {B{50, 470, 850}, B{50, 470, 850}, B{50, 470, 850}}},
        CasCoherence{"StavesTwoApartAgreeWithinFourInterlines",
                     {{0, 0, {50, 450, 850}}, {0, 1, {50, 850}}, {0, 2, {50, 489, 850}}},
                     {B{50, 450, 850}, B{50, 450, 850}, B{50, 489, 850}}},
        CasCoherence{"ASmallerSystemCompletesOverItsOwnIndexes",
                     {{0, 3, {50, 450, 850}}, {0, 4, {50, 850}}},
                     {B{50, 450, 850}, B{50, 450, 850}}},
        CasCoherence{"TheLastBoundaryOfEveryStaffIsKept",
                     {{0, 0, {50, 450, 850}}, {0, 1, {50, 450, 900}}},
                     {B{50, 450, 850}, B{50, 450, 900}}},
        CasCoherence{"NoBoundaryIsAddedBeyondTheEndOfAStaff",
                     {{0, 0, {50, 850}}, {0, 1, {50, 840, 900}}},
                     {B{50, 850}, B{50, 840, 900}}},
        // A staff whose clef was not read opens a measure at its lines' start, left of the music
        // of the others: that measure is none of the system's.
        CasCoherence{"TheOpeningLineOfAStaffWithoutAClefIsNoBarLine",
                     {{0, 0, {200, 450, 1300}}, {0, 1, {50, 200, 450, 1300}, false, false}, {0, 2, {200, 450, 1300}}},
                     {B{200, 450, 1300}, B{200, 450, 1300}, B{200, 450, 1300}}},
        // A staff whose time signature was not read opens its music left of the column where
        // the system's signatures end: that opening is no bar line of the system.
        CasCoherence{"AnOpeningLeftOfTheOthersOpeningsIsNoBarLine",
                     {{0, 0, {120, 450, 1300}}, {0, 1, {200, 450, 1300}}, {0, 2, {200, 450, 1300}}},
                     {B{200, 450, 1300}, B{200, 450, 1300}, B{200, 450, 1300}}},
        // The later opening of one staff alone is the system's, kept for all.
        CasCoherence{"ALaterOpeningOfOneStaffIsTheSystemsOpening",
                     {{0, 0, {267, 800, 1375}}, {0, 1, {193, 800, 1375}}},
                     {B{267, 800, 1375}, B{267, 800, 1375}}},
        // A bar line of some staves before the others' openings is no opening of theirs: kept.
        CasCoherence{"AnEarlyBoundaryThatIsNoOpeningStays",
                     {{0, 0, {50, 120, 450, 1300}}, {0, 1, {50, 120, 450, 1300}}, {0, 2, {200, 450, 1300}}},
                     {B{50, 120, 200, 450, 1300}, B{50, 120, 200, 450, 1300}, B{50, 120, 200, 450, 1300}}},
        CasCoherence{"ATablatureIsLeftAlone",
                     {{0, 0, {50, 450, 850}}, {0, 0, {50, 300, 850}, true}, {0, 1, {50, 450, 850}}},
                     {B{50, 450, 850}, B{50, 300, 850}, B{50, 450, 850}}}),
    [](const auto& info) { return info.param.nom; });

TEST_F(Coherence, MeasuresAreNumberedAcrossSystemsFromTheirLastStaff) {
  Page({{0, 0, {50, 450, 850}}, {0, 1, {50, 250, 450, 850}}, {1, 0, {50, 850}}, {1, 1, {}},
        {2, 0, {50, 850}}, {0, 0, {}, true}},
       3);
  EXPECT_TRUE(TraiteCoherenceGroupes());
  std::vector<int> numeros;
  for (int16_t s = 0; s < pageScan.nbPortees; ++s) numeros.push_back(PorteeScanIndex(s).numMesureJouee);
  // System 0 has two measures once its staves agree (the irregular bar line at 250 goes);
  // system 1 ends on a staff that has its boundaries from the agreement; the tablature keeps its
  // number.
  EXPECT_EQ(Bornes(1), (std::vector<int16_t>{50, 450, 850}));
  EXPECT_EQ(Bornes(3), (std::vector<int16_t>{50, 850}));
  EXPECT_EQ(numeros, (std::vector<int>{0, 0, 2, 2, 3, -5}));
}

TEST_F(Coherence, AnEmptyTableCountsNoMeasure) {
  Page({{0, 0, {}}, {1, 0, {50, 850}}}, 2);
  EXPECT_TRUE(TraiteCoherenceGroupes());
  EXPECT_EQ(PorteeScanIndex(1).numMesureJouee, 0);
}

struct CasIrregularite {
  std::string nom;
  std::vector<int16_t> xs;
  double valeur;
};

class Irregularite : public ::testing::TestWithParam<CasIrregularite> {};

TEST_P(Irregularite, IsTheMeanAbsoluteDeviationOfTheGaps) {
  EXPECT_DOUBLE_EQ(IrregulariteGroupes(GetParam().xs), GetParam().valeur);
}

INSTANTIATE_TEST_SUITE_P(Cas, Irregularite,
                         ::testing::Values(CasIrregularite{"None", {}, 9999.9}, CasIrregularite{"OneCluster", {50}, 9999.9},
                                           CasIrregularite{"OneGap", {50, 850}, 500.0},
                                           CasIrregularite{"RegularGaps", {50, 250, 450, 650}, 0.0},
                                           CasIrregularite{"TwoGaps", {0, 100, 300}, 50.0},
                                           CasIrregularite{"ThreeGaps", {0, 100, 200, 500}, 88.888888888888886}),
                         [](const auto& info) { return info.param.nom; });

// ---------------------------------------------------------------------------------------------
// Staff height and base line.

struct CasHauteur {
  std::string nom;
  int16_t index;
  bool tablatureDessous;
  bool trouve;
  float hauteur;
  float base;
};

class HauteurPortee : public ::testing::TestWithParam<CasHauteur> {};

TEST_P(HauteurPortee, MeasuresFromTheMiddleOfTheGapsOrFourInterlinesAtThePageEdges) {
  const CasHauteur& cas = GetParam();
  PorteeScan portees[2];
  portees[0].yPremiereLigne = 100;
  portees[0].yDerniereLigne = 164;
  portees[0].indexDansGroupe = 0;
  portees[0].haveTablature = cas.tablatureDessous;
  portees[1].yPremiereLigne = 250;
  portees[1].yDerniereLigne = 314;
  portees[1].indexDansGroupe = cas.tablatureDessous ? int16_t{-1} : int16_t{1};
  Handle table = NewHandleClear(sizeof(portees));
  std::memcpy(*table, portees, sizeof(portees));
  PageScan page;
  page.tabPortees = table;
  page.nbPortees = 2;
  page.interligneMoyenne = 16.0f;
  float hauteur = -1.0f;
  float base = -1.0f;
  EXPECT_EQ(CalculeHauteurPortee(page, cas.index, &hauteur, &base), cas.trouve);
  if (cas.trouve) {
    EXPECT_FLOAT_EQ(hauteur, cas.hauteur);
    EXPECT_FLOAT_EQ(base, cas.base);
  }
  LibereHandle(&table);
}

INSTANTIATE_TEST_SUITE_P(Cas, HauteurPortee,
                         ::testing::Values(CasHauteur{"UpperStaff", 0, false, true, 171.0f / 16, 128.0f / 16},
                                           CasHauteur{"LowerStaff", 1, false, true, 171.0f / 16, 107.0f / 16},
                                           CasHauteur{"WithTheTablatureBelow", 0, true, true, 342.0f / 16, 128.0f / 16},
                                           CasHauteur{"NoStaffWithThatIndex", 2, false, false, 0.0f, 0.0f}),
                         [](const auto& info) { return info.param.nom; });

}  // namespace
