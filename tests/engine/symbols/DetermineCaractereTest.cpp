// The candidate table: additions, zone selection, families, the dispatch of forced characters and
// the order and gates of the build.
#include <gtest/gtest.h>

#include <vector>

#include "engine/frame/Status.h"
#include "engine/records/ListeFichiers.h"
#include "engine/records/PageScan.h"
#include "engine/records/Sonata.h"
#include "engine/symbols/DetermineCaractere.h"
#include "engine/symbols/ExtraitFormes.h"
#include "tests/engine/symbols/BandeSymboles.h"

namespace {

// Fixture whose helpers write through the tested functions into the shared pageScan record, so
// each test reads back exactly what those calls left there.
class CandidatsTest : public SymbolesTest {
 protected:
  // Returns the index given to the new entry, or -1 when the table refuses it; Point takes the
  // vertical coordinate first, then the horizontal one.
  static int16_t Ajoute(int16_t car, int16_t prob, int16_t v, int16_t h, int16_t idGraphe = 0) {
    return AjouteEltProbCaractere(idGraphe, car, prob, Point{v, h});
  }
  // ASSERT_TRUE works here because the helper returns void: a refused area ends this helper and
  // marks the test failed, but the calling test body keeps running.
  static void Force(Rect aire, int16_t car) { ASSERT_TRUE(AjouteAireCaractereForce(pageScan, {aire, car})); }
};

// Sentinel outputs: set before a search and compared afterwards to show whether the search wrote
// that output or left it alone.
const Point kPosTemoin{-7, -7};
constexpr int16_t kIndexTemoin = -99;

// ---- Additions ----

TEST_F(CandidatsTest, AdditionsKeepTheirOrderAndFields) {
  // Indices follow the order of addition from 0; the repeated sharp at index 2, on the same graph
  // 3, is a separate entry and not a merge.
  EXPECT_EQ(Ajoute(SONATA_DIESE, 700, 10, 20, 3), 0);
  EXPECT_EQ(Ajoute(SONATA_BEMOL, 650, 11, 21, 4), 1);
  EXPECT_EQ(Ajoute(SONATA_DIESE, 320, 12, 22, 3), 2);
  const std::vector<ProbCar> c = Candidats();
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[1].car, SONATA_BEMOL);
  EXPECT_EQ(c[1].prob, 650);
  EXPECT_EQ(c[1].idGraphe, 4);
  EXPECT_EQ(c[1].pos.v, 11);
  EXPECT_EQ(c[1].pos.h, 21);
  for (const ProbCar& r : c) {
    EXPECT_EQ(r.actif, 1);
    EXPECT_EQ(r.utiliseParNote, 0);
  }
  // Freeing resets both the count and the pointer, so the next addition starts again at index 0.
  LibereTableauPossibiliteCaracteres();
  EXPECT_EQ(pageScan.nbProbCar, 0);
  EXPECT_EQ(pageScan.tabProbCar, nullptr);
}

TEST_F(CandidatsTest, AFullTableRefusesTheNextAddition) {
  // Indices are int16_t, so the table holds INT16_MAX entries, 0 through 32766; the next addition
  // returns -1 and leaves both the count and the last entry as they were.
  for (int i = 0; i < INT16_MAX; ++i) ASSERT_EQ(Ajoute(SONATA_POINTE, 100, 0, 0), i);
  EXPECT_EQ(Ajoute(SONATA_DIESE, 900, 1, 1), -1);
  EXPECT_EQ(pageScan.nbProbCar, INT16_MAX);
  EXPECT_EQ(Candidats().back().car, SONATA_POINTE);
}

// ---- Selection ----

TEST_F(CandidatsTest, ZoneTakesItsTopAndLeftEdgesButNotItsBottomAndRightEdges) {
  // Rect is {top, left, bottom, right}. A position is inside when top <= v < bottom and left <= h
  // < right, so (10, 20) is in, while (30, 30) fails on v = bottom and (20, 40) fails on h =
  // right.
  const Rect zone{10, 20, 30, 40};
  struct Cas {
    int16_t v, h;
    bool trouve;
  };
  const Cas cas[] = {{10, 20, true},  {29, 39, true},  {20, 30, true},  {30, 30, false},
                     {20, 40, false}, {9, 30, false},  {20, 19, false}, {30, 40, false}};
  for (const Cas& c : cas) {
    SCOPED_TRACE(testing::Message() << "pos (" << c.v << ", " << c.h << ")");
    LibereTableauPossibiliteCaracteres();
    Ajoute(SONATA_DIESE, 500, c.v, c.h);
    Point pos = kPosTemoin;
    int16_t prob = -1;
    // Arguments: consume flag, zone, position/probability/index outputs (a null index is
    // accepted), minimum probability, then a 0-terminated list of kinds; the result is the kind
    // found, or 0.
    const int16_t car = RechercheListeCaracteresDansZoneSelonFormes(false, zone, &pos, &prob, nullptr, 0,
                                                                    SONATA_DIESE, 0);
    EXPECT_EQ(car, c.trouve ? SONATA_DIESE : 0);
    // On a miss the probability output is set to 0, while the position keeps its sentinel.
    EXPECT_EQ(prob, c.trouve ? 500 : 0);
    EXPECT_EQ(pos.v, c.trouve ? c.v : kPosTemoin.v);
  }
}

TEST_F(CandidatsTest, TheFirstOfEqualCandidatesWinsAndOnlyAStrictlyBetterOneReplacesIt) {
  Ajoute(SONATA_DIESE, 300, 5, 5);
  Ajoute(SONATA_BEMOL, 300, 6, 6);
  const int16_t liste[] = {SONATA_DIESE, SONATA_BEMOL, 0};
  Point pos;
  int16_t prob = 0;
  int16_t index = kIndexTemoin;
  // Both entries score 300; the earlier one, index 0, wins because a later entry must be strictly
  // higher to replace it.
  EXPECT_EQ(RechercheCaractereDansZoneSelonFormes(false, Rect{0, 0, 50, 50}, &pos, &prob, &index, 0, liste),
            SONATA_DIESE);
  EXPECT_EQ(index, 0);
  // 301 beats 300 by one, enough for index 2 to take over, and the outputs now carry its
  // probability and position.
  Ajoute(SONATA_BEMOL, 301, 7, 7);
  EXPECT_EQ(RechercheCaractereDansZoneSelonFormes(false, Rect{0, 0, 50, 50}, &pos, &prob, &index, 0, liste),
            SONATA_BEMOL);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(prob, 301);
  EXPECT_EQ(pos.h, 7);
}

// With the consume flag on, each search returns the best active entry and deactivates it, so the
// three calls walk down 500 (index 1), 400 (index 2), then 200 (index 0).
TEST_F(CandidatsTest, ConsumingTwiceGivesTheBestThenTheSecondBest) {
  Ajoute(SONATA_CORPS_NOIRE, 200, 1, 1);
  Ajoute(SONATA_CORPS_NOIRE, 500, 2, 2);
  Ajoute(SONATA_CORPS_BLANCHE, 400, 3, 3);
  const Rect zone{0, 0, 10, 10};
  const int16_t attendus[][3] = {{SONATA_CORPS_NOIRE, 500, 1}, {SONATA_CORPS_BLANCHE, 400, 2},
                                 {SONATA_CORPS_NOIRE, 200, 0}};
  for (const auto& a : attendus) {
    Point pos;
    int16_t prob = 0;
    int16_t index = kIndexTemoin;
    EXPECT_EQ(RechercheListeCaracteresDansZoneSelonFormes(true, zone, &pos, &prob, &index, 0, SONATA_CORPS_NOIRE,
                                                          SONATA_CORPS_BLANCHE, 0),
              a[0]);
    EXPECT_EQ(prob, a[1]);
    EXPECT_EQ(index, a[2]);
  }
  // A fourth search finds nothing active: it returns 0 and zeroes the probability but leaves the
  // index sentinel untouched.
  Point pos = kPosTemoin;
  int16_t prob = -1;
  int16_t index = kIndexTemoin;
  EXPECT_EQ(RechercheListeCaracteresDansZoneSelonFormes(true, zone, &pos, &prob, &index, 0, SONATA_CORPS_NOIRE,
                                                        SONATA_CORPS_BLANCHE, 0),
            0);
  EXPECT_EQ(prob, 0);
  EXPECT_EQ(index, kIndexTemoin);
  for (const ProbCar& c : Candidats()) EXPECT_EQ(c.actif, 0);
}

// An entry must score strictly above the minimum: 200 passes with 199 and with -1, but not with
// 200.
TEST_F(CandidatsTest, TheMinimumIsExclusiveAndOnlyListedActiveKindsCount) {
  Ajoute(SONATA_DIESE, 200, 1, 1);
  Ajoute(SONATA_BECARRE, 900, 1, 1);
  Ajoute(SONATA_BEMOL, 950, 1, 1);
  SetActiviteProbCar(2, 0);
  const Rect zone{0, 0, 10, 10};
  struct Cas {
    int16_t probMin;
    int16_t attendu;
  };
  // Only sharps are asked for: the natural is not listed, the flat is consumed.
  for (const Cas& c : {Cas{199, SONATA_DIESE}, Cas{200, 0}, Cas{-1, SONATA_DIESE}}) {
    Point pos;
    int16_t prob = 0;
    EXPECT_EQ(RechercheListeCaracteresDansZoneSelonFormes(false, zone, &pos, &prob, nullptr, c.probMin, SONATA_DIESE,
                                                          SONATA_BEMOL, 0),
              c.attendu)
        << "minimum " << c.probMin;
  }
}

// Even with consume on, an empty table only zeroes the probability; position and index keep their
// sentinels.
TEST_F(CandidatsTest, AnEmptyTableGivesNothingAndLeavesTheOutputsAlone) {
  Point pos = kPosTemoin;
  int16_t prob = 77;
  int16_t index = kIndexTemoin;
  EXPECT_EQ(RechercheListeCaracteresDansZoneSelonFormes(true, Rect{0, 0, 100, 100}, &pos, &prob, &index, 0,
                                                        SONATA_DIESE, 0),
            0);
  EXPECT_EQ(prob, 0);
  EXPECT_EQ(pos.v, kPosTemoin.v);
  EXPECT_EQ(pos.h, kPosTemoin.h);
  EXPECT_EQ(index, kIndexTemoin);
}

// ---- Families ----

TEST_F(CandidatsTest, FamiliesAreTheCandidatesOfOneGraph) {
  Ajoute(SONATA_CORPS_NOIRE, 500, 1, 1, 4);  // 0
  Ajoute(SONATA_DIESE, 400, 1, 1, 7);        // 1
  Ajoute(SONATA_CORPS_NOIRE, 450, 2, 2, 4);  // 2
  Ajoute(SONATA_BEMOL, 300, 3, 3, 7);        // 3
  Ajoute(SONATA_POINTE, 900, 4, 4, 9);       // 4

  // Claiming through entry 2 marks every entry of its graph 4, here indices 0 and 2, and leaves
  // other graphs alone.
  SetUtiliseParNoteFamille(2);
  std::vector<ProbCar> c = Candidats();
  EXPECT_EQ(std::vector<int>({c[0].utiliseParNote, c[1].utiliseParNote, c[2].utiliseParNote, c[3].utiliseParNote,
                              c[4].utiliseParNote}),
            std::vector<int>({1, 0, 1, 0, 0}));
  for (const ProbCar& r : c) EXPECT_EQ(r.actif, 1) << "a claim alone consumes nothing";

  // Validating the claims deactivates entries 0 and 2; family 7 (entries 1 and 3) and entry 4 are
  // switched off by the next two calls, so all five end inactive.
  ValideUtiliseParNoteFamille();
  SetActiviteProbCarFamille(3, 0);
  SetActiviteProbCar(4, 0);
  c = Candidats();
  EXPECT_EQ(std::vector<int>({c[0].actif, c[1].actif, c[2].actif, c[3].actif, c[4].actif}),
            std::vector<int>({0, 0, 0, 0, 0}));

  // An index outside the table changes nothing.
  LibereTableauPossibiliteCaracteres();
  Ajoute(SONATA_POINTE, 900, 4, 4, 9);
  // -1 is below the table and 1 equals its count of one entry; each of the three calls ignores
  // both.
  for (const int16_t index : {int16_t{-1}, int16_t{1}}) {
    SetActiviteProbCar(index, 0);
    SetActiviteProbCarFamille(index, 0);
    SetUtiliseParNoteFamille(index);
  }
  EXPECT_EQ(Candidats()[0].actif, 1);
  EXPECT_EQ(Candidats()[0].utiliseParNote, 0);
}

// ---- Dispatch of forced characters ----

/// A strip at page row 500 with one bar (columns 100..129, rows 90..99) and a second shape far to
/// its right.
class ForceTest : public CandidatsTest {
 protected:
  // Draws the bar that SetUp picks as the tested graph, and a second shape that no forced area
  // here reaches.
  ForceTest() : bande(400, 200, 20.0f, 60, 500) {
    bande.Rectangle(100, 90, 130, 100);
    bande.Rectangle(300, 80, 310, 120);
  }
  void SetUp() override {
    CandidatsTest::SetUp();
    ASSERT_TRUE(bande.Coupe());
    // (110, 95) lies inside the bar, so the graph returned is the bar's.
    graphe = bande.GrapheEn(110, 95);
    ASSERT_NE(graphe, nullptr);
  }
  BandeSymboles bande;
  GraphElt* graphe = nullptr;
};

TEST_F(ForceTest, AForcedAreaGives32000AtItsCentreAndDeactivatesTheGraphForThatKindOnly) {
  // The area is in page coordinates; minus the strip's page row 500 it spans strip rows 80 to 110
  // and columns 90 to 120, overlapping the bar.
  Force(Rect{580, 90, 610, 120}, SONATA_RONDE);
  // Searching for the round adds one entry at kProbCaractereForce for the bar's graph and switches
  // that graph off.
  ASSERT_TRUE(AjoutePossibiliteCaractere(bande.table, SONATA_RONDE, bande.f));
  const std::vector<ProbCar> c = Candidats();
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].car, SONATA_RONDE);
  EXPECT_EQ(c[0].prob, kProbCaractereForce);
  EXPECT_EQ(c[0].idGraphe, bande.IndexDe(graphe));
  EXPECT_EQ(c[0].pos.v, 95);  // (580 + 610) / 2 - 500
  // 105 is (90 + 120) / 2, the centre of the area's columns.
  EXPECT_EQ(c[0].pos.h, 105);
  EXPECT_EQ(graphe->actif, 0);

  // The next kind's search starts by making the graph active again.
  ASSERT_TRUE(AjoutePossibiliteCaractere(bande.table, SONATA_MORDANT_SUP, bande.f));
  // No area names the mordent, so nothing is added and the count stays at 1.
  EXPECT_EQ(pageScan.nbProbCar, 1);
  EXPECT_EQ(graphe->actif, 1);
}

TEST_F(ForceTest, AreasAreMatchedInPageCoordinatesByKindAndInListOrder) {
  struct Cas {
    const char* nom;
    std::vector<AireCaractereForce> aires;
    bool trouve;
    Point pos;
  };
  // The bar covers page rows 590..599 and columns 100..129. Top 600 misses it by a row, and right
  // edge 100 misses it by a column. Top 599 with left 129 touches its last pixel, giving ((599 +
  // 610) / 2 - 500, (129 + 150) / 2) = (104, 139).
  const Cas cas[] = {
      {"strip coordinates are not page coordinates", {{Rect{85, 90, 105, 120}, SONATA_RONDE}}, false, {}},
      {"another kind", {{Rect{580, 90, 610, 120}, SONATA_BEMOL}}, false, {}},
      {"area just below the last row", {{Rect{600, 90, 620, 120}, SONATA_RONDE}}, false, {}},
      {"area ending at the bar's first column", {{Rect{580, 60, 610, 100}, SONATA_RONDE}}, false, {}},
      {"area on the bar's last row", {{Rect{599, 129, 610, 150}, SONATA_RONDE}}, true, {104, 139}},
      {"first matching area",
       {{Rect{580, 90, 610, 120}, SONATA_BEMOL},
        {Rect{570, 100, 600, 110}, SONATA_RONDE},
        {Rect{580, 90, 610, 120}, SONATA_RONDE}},
       true,
       {85, 105}},
  };
  // In the last case the flat's area is skipped and the second area beats the third by coming
  // first: (570 + 600) / 2 - 500 = 85.
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    LibereTableauPossibiliteCaracteres();
    LibereTable(&pageScan.tabAiresCaractereForce, &pageScan.nbAiresCaractereForce);
    for (const AireCaractereForce& a : c.aires) Force(a.aire, a.car);
    Point pos = kPosTemoin;
    // A match in an earlier case left the graph inactive; it is switched back on so every case
    // starts alike.
    SetActiviteGraphe(graphe, 1);
    // Returns kProbCaractereForce and writes the area's centre on a match; otherwise it returns 0,
    // the graph stays active, and the position is not checked.
    const int16_t prob = DetermineProbPresenceCaractereSelonFormes(graphe, bande.f, SONATA_RONDE, &pos);
    EXPECT_EQ(prob, c.trouve ? kProbCaractereForce : 0);
    EXPECT_EQ(graphe->actif, c.trouve ? 0 : 1);
    if (c.trouve) {
      EXPECT_EQ(pos.v, c.pos.v);
      EXPECT_EQ(pos.h, c.pos.h);
    }
  }
}

// ---- The build ----

class ConstructionTest : public CandidatsTest {
 protected:
  // A bar and a tall narrow stroke; only the bar lies under the area that ForceSurBarre registers.
  ConstructionTest() : bande(400, 200, 20.0f, 60, 500) {
    bande.Rectangle(100, 90, 130, 100);
    bande.Rectangle(200, 70, 205, 140);
  }
  /// Forces `car` over the first bar.
  static void ForceSurBarre(int16_t car) { Force(Rect{585, 100, 595, 120}, car); }
  /// Kinds of the forced candidates, in table order.
  static std::vector<int16_t> CarsForces() {
    std::vector<int16_t> cars;
    for (const ProbCar& c : Candidats()) {
      if (c.prob == kProbCaractereForce) cars.push_back(c.car);
    }
    return cars;
  }
  bool Construit(const ConfigCalcul& config) {
    return ConstruitTableauPossibiliteCaracteres(VueOffscreen(bande.image), bande.portee, config, bande.f);
  }
  // Switches off the four gated settings; every other field keeps its default.
  static ConfigCalcul SansOptions() {
    ConfigCalcul config;
    config.autoriserRondes = 0;
    config.autoriserAppogiatures = 0;
    config.autoriserRuptures = 0;
    config.autoriserEffets = 0;
    return config;
  }
  BandeSymboles bande;
};

TEST_F(ConstructionTest, GatedKindsAreAskedForOnlyWhenTheirSettingIsOn) {
  struct Cas {
    int16_t car;
    // Pointer to member, so one loop can switch on a different setting for each kind.
    uint8_t ConfigCalcul::*option;
  };
  const Cas cas[] = {{SONATA_RONDE, &ConfigCalcul::autoriserRondes},
                     {SONATA_PETITE_CROCHE_MONT, &ConfigCalcul::autoriserAppogiatures},
                     {SONATA_PETIT_DIESE, &ConfigCalcul::autoriserAppogiatures},
                     {SONATA_PETIT_BEMOL, &ConfigCalcul::autoriserAppogiatures},
                     {SONATA_PETIT_BECARRE, &ConfigCalcul::autoriserAppogiatures},
                     {SONATA_DEBUT_REPET, &ConfigCalcul::autoriserRuptures},
                     {SONATA_FIN_REPET, &ConfigCalcul::autoriserRuptures},
                     {SONATA_FIN_MUSIQUE, &ConfigCalcul::autoriserRuptures},
                     {SONATA_MORDANT_SUP, &ConfigCalcul::autoriserEffets},
                     {SONATA_FF, &ConfigCalcul::autoriserEffets},
                     {SONATA_CODA_ALT, &ConfigCalcul::autoriserEffets}};
  for (const Cas& c : cas) {
    SCOPED_TRACE(testing::Message() << "kind " << c.car);
    // Areas are cleared in each case so only this kind is forced; the candidate table needs no
    // clearing, since each build starts it empty.
    LibereTable(&pageScan.tabAiresCaractereForce, &pageScan.nbAiresCaractereForce);
    ForceSurBarre(c.car);
    ConfigCalcul config = SansOptions();
    ASSERT_TRUE(Construit(config));
    EXPECT_TRUE(CarsForces().empty());
    config.*c.option = 1;
    ASSERT_TRUE(Construit(config));
    EXPECT_EQ(CarsForces(), std::vector<int16_t>{c.car});
  }
}

TEST_F(ConstructionTest, KindsAreAskedForInTheSearchOrder) {
  // Areas listed out of order; the measure-repeat sign is asked for after the half rest.
  for (const int16_t car : {SONATA_CODA_ALT, SONATA_PETIT_1, SONATA_9, SONATA_FIN_MUSIQUE, SONATA_REPETE_DERNIERE_MESURE,
                            SONATA_DEMI_PAUSE, SONATA_HAMPE_MONT_CROCHE, SONATA_PETIT_BEMOL, SONATA_POINTE,
                            SONATA_PETITE_CROCHE_MONT, SONATA_RONDE, SONATA_CORPS_BLANCHE, SONATA_CLE_SOL}) {
    ForceSurBarre(car);
  }
  // Default settings with appoggiaturas added; round, break and effect kinds also appear in the
  // result, so the defaults let those through.
  ConfigCalcul config;
  config.autoriserAppogiatures = 1;
  ASSERT_TRUE(Construit(config));
  // The table follows the order in which kinds are searched, not the order the areas were
  // registered.
  EXPECT_EQ(CarsForces(),
            (std::vector<int16_t>{SONATA_CLE_SOL, SONATA_CORPS_BLANCHE, SONATA_RONDE, SONATA_PETITE_CROCHE_MONT,
                                  SONATA_POINTE, SONATA_PETIT_BEMOL, SONATA_HAMPE_MONT_CROCHE, SONATA_DEMI_PAUSE,
                                  SONATA_REPETE_DERNIERE_MESURE, SONATA_FIN_MUSIQUE, SONATA_9, SONATA_PETIT_1,
                                  SONATA_CODA_ALT}));
  EXPECT_EQ(tableGraphesPortee.nbGraphes, 0) << "the graph table lives only during the build";
}

TEST_F(ConstructionTest, ABuildStartsFromAnEmptyTable) {
  // An entry from before the build must not survive it.
  AjouteEltProbCaractere(0, SONATA_DIESE, 700, Point{1, 1});
  ForceSurBarre(SONATA_CLE_SOL);
  ASSERT_TRUE(Construit(SansOptions()));
  EXPECT_EQ(CarsForces(), std::vector<int16_t>{SONATA_CLE_SOL});
  EXPECT_TRUE(CandidatsDe(SONATA_DIESE).empty());
}

TEST_F(ConstructionTest, AStripThatCannotBeCutGivesAnEmptyTableAndSuccess) {
  AjouteEltProbCaractere(0, SONATA_DIESE, 700, Point{1, 1});
  ForceSurBarre(SONATA_CLE_SOL);
  // An empty image view cannot be cut; the build still reports success, and the earlier entry is
  // gone.
  EXPECT_TRUE(ConstruitTableauPossibiliteCaracteres(VueImage{}, bande.portee, SansOptions(), bande.f));
  EXPECT_EQ(pageScan.nbProbCar, 0);
}

/// A status window whose cancel button is pressed at its n-th look at the events.
class ArretApres : public StatusSink {
 public:
  explicit ArretApres(int n) : restants_(n) {}
  // Decrements first, so with n = 4 the first three calls see 3, 2, 1 and return false, and the
  // fourth returns true.
  bool Idle() override { return --restants_ <= 0; }

 private:
  int restants_;
};

TEST_F(ConstructionTest, AUserBreakEndsTheBuildWithFailureAndKeepsWhatWasAdded) {
  ForceSurBarre(SONATA_CLE_SOL);
  ForceSurBarre(SONATA_CLE_FA);
  // Looks before each graph: both graphs for the G clef, the first one for the next kind, then
  // the break comes before the second graph of the octava G clef.
  ArretApres arret(4);
  // The sink is installed before the status opens and removed after it closes, so the break
  // reaches only this build and no later test.
  FixeStatusSink(&arret);
  OuvreStatus(1, nullptr);
  const bool ok = Construit(SansOptions());
  FermeStatus();
  FixeStatusSink(nullptr);
  EXPECT_FALSE(ok);
  // The G clef entry added before the break stays; no entry for the F clef is added.
  EXPECT_EQ(CarsForces(), std::vector<int16_t>{SONATA_CLE_SOL});
  EXPECT_EQ(tableGraphesPortee.nbGraphes, 0);

  // With break mode set before the build starts, the build fails and the candidate table is left
  // empty.
  SetModeBreak(1);
  EXPECT_FALSE(Construit(SansOptions()));
  EXPECT_EQ(pageScan.nbProbCar, 0);
}

// The one-argument entry takes the staff index, that staff's strip and the settings from the
// shared pageScan and listeFichiers records.
TEST_F(ConstructionTest, TheCheckedEntryBuildsOnTheStaffBeingAnalysed) {
  pageScan.tabPortees = NewHandleClear(2 * sizeof(PorteeScan));
  pageScan.nbPortees = 2;
  bande.InitPortee(PorteeScanIndex(1), 400, 200, 500);
  pageScan.indexPortee = 1;
  pageScan.offscreenPortee = DupliqueOffscreen(bande.image);
  listeFichiers.configCalcul = SansOptions();
  ForceSurBarre(SONATA_RONDE);
  ForceSurBarre(SONATA_C);
  EXPECT_TRUE(ConstruitTableauPossibiliteCaracteres(bande.f));
  // Rounds are off in SansOptions, so only the C is found.
  EXPECT_EQ(CarsForces(), std::vector<int16_t>{SONATA_C});

  listeFichiers.configCalcul.autoriserRondes = 1;
  EXPECT_TRUE(ConstruitTableauPossibiliteCaracteres(bande.f));
  // Once rounds are allowed both are found, C first, following the search order.
  EXPECT_EQ(CarsForces(), (std::vector<int16_t>{SONATA_C, SONATA_RONDE}));
  // The shared settings are reset so later tests start from the defaults.
  listeFichiers.configCalcul = ConfigCalcul{};

  // Without a strip, or on a staff the page does not have, the table is emptied.
  pageScan.indexPortee = 2;
  EXPECT_TRUE(ConstruitTableauPossibiliteCaracteres(bande.f));
  EXPECT_EQ(pageScan.nbProbCar, 0);
  pageScan.indexPortee = 1;
  // Releasing the strip leaves nothing to cut; the sharp added just before is cleared all the
  // same.
  DisposeOffscreen(&pageScan.offscreenPortee);
  AjouteEltProbCaractere(0, SONATA_DIESE, 700, Point{1, 1});
  EXPECT_TRUE(ConstruitTableauPossibiliteCaracteres(bande.f));
  EXPECT_EQ(pageScan.nbProbCar, 0);
}

}  // namespace
