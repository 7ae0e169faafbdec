/*
 * Tests how break-sign candidates become measure data on a one-staff page. The fixture builds the
 * page in `pageScan` and adds boundaries with `AjouteMesurePortee`.
 * `TransformeCarRupturesEnMesure` then either fills the type slots of a boundary near a candidate
 * or appends a new boundary. `TraiteCarRepetitionMesure` flags the measure holding a
 * measure-repeat sign. `ElimineSymbolesSurRepeteMesure` and `ElimineSymbolesSurRuptures` only
 * switch off the `actif` flag of competing candidates. Every test reads results back through
 * `TabMesures` or the candidates' `actif` flags.
 */
#include <gtest/gtest.h>

#include <array>
#include <new>
#include <string>
#include <vector>

#include "engine/music/GereMesures.h"
#include "engine/music/Ruptures.h"
#include "engine/records/PageScan.h"
#include "engine/records/Sonata.h"
#include "engine/storage/Memory.h"

namespace {

using Slots = std::array<uint8_t, kNbRupturesMesure>;

// Builds a candidate at row 40 and column `x`; `idGraphe` groups candidates read from the same
// shape, and `actif` 0 marks one already dropped.
ProbCar Candidat(int16_t car, int16_t x, int16_t prob, int16_t idGraphe = 0, uint8_t actif = 1) {
  ProbCar c;
  c.car = car;
  c.pos = Point{40, x};
  c.prob = prob;
  c.idGraphe = idGraphe;
  c.actif = actif;
  return c;
}

/// A page of one staff with an interline of 10, a clef area ending at column 50 and boundaries
/// at 100, 300 and 900.
class RupturesPortee : public ::testing::Test {
 protected:
  // The staff table is cleared and rebuilt for each test, and the staff is built in place with
  // placement new on the zeroed handle, so no state carries over between tests.
  void SetUp() override {
    LiberePorteesScan();
    pageScan = PageScan{};
    pageScan.tabPortees = NewHandleClear(sizeof(PorteeScan));
    pageScan.nbPortees = 1;
    new (&Portee()) PorteeScan{};
    Portee().interligne = 10.0f;
    Portee().clef.limiteDroite = 50;
    // Boundaries are appended in this order; a boundary added by a pass goes at the end of the
    // table, unsorted, as `Bornes()` shows.
    for (int16_t x : {100, 300, 900}) AjouteMesurePortee(Portee(), x);
  }
  void TearDown() override {
    LiberePorteesScan();
    pageScan = PageScan{};
  }
  PorteeScan& Portee() { return PorteeScanIndex(0); }
  std::vector<int16_t> Bornes() {
    std::vector<int16_t> xs;
    for (int16_t m = 0; m < Portee().nbMesures; ++m) xs.push_back(TabMesures(Portee())[m].x);
    return xs;
  }
  // Copies the `kNbRupturesMesure` type slots of one boundary so that whole arrays compare in one
  // assertion.
  Slots SlotsDe(int16_t index) {
    Slots s;
    for (int k = 0; k < kNbRupturesMesure; ++k) s[k] = TabMesures(Portee())[index].typeRupture[k];
    return s;
  }
  // Runs the pass on staff 0 with a null fourth argument and a default `ConfigCalcul`.
  void Transforme(const std::vector<ProbCar>& cars) {
    TransformeCarRupturesEnMesure(0, cars.data(), static_cast<int16_t>(cars.size()), nullptr, ConfigCalcul{});
  }
};

// Jump and repeat characters map to their coda types; a thick bar and a sharp map to `AUCUN_CODA`.
TEST(TypeCoda, BreakCharactersGiveTheirType) {
  const std::vector<std::pair<int16_t, uint8_t>> cas{
      {SONATA_FIN_SAUT, CODA_FIN_SAUT},         {SONATA_DEBUT_SAUT, CODA_DEBUT_SAUT},
      {SONATA_DEBUT_REPET, CODA_DEBUT_REPETITION}, {SONATA_FIN_REPET, CODA_FIN_REPETITION},
      {SONATA_FIN_MUSIQUE, CODA_FIN_MUSIQUE},   {SONATA_BARLINE_EPAISSE, AUCUN_CODA},
      {SONATA_DIESE, AUCUN_CODA}};
  for (const auto& [car, type] : cas) EXPECT_EQ(TypeCodaCaractere(car), type) << car;
}

struct CasRupture {
  std::string nom;
  ProbCar candidat;
  std::vector<int16_t> bornes;  // table order after the pass
  int16_t marquee;              // index of the boundary whose slots are checked
  Slots slots;
};

class RuptureUnique : public RupturesPortee, public ::testing::WithParamInterface<CasRupture> {};

TEST_P(RuptureUnique, MarksANearBoundaryOrAddsOne) {
  const CasRupture& cas = GetParam();
  Transforme({cas.candidat});
  EXPECT_EQ(Bornes(), cas.bornes);
  EXPECT_EQ(SlotsDe(cas.marquee), cas.slots);
  // Only the checked boundary may hold slot values; every other boundary keeps all slots zero.
  for (int16_t m = 0; m < Portee().nbMesures; ++m) {
    if (m != cas.marquee) {
      EXPECT_EQ(SlotsDe(m), (Slots{})) << m;
    }
  }
}

// The fixture's boundaries, expected when a candidate marks an existing boundary or is ignored.
const std::vector<int16_t> kInchangees{100, 300, 900};

INSTANTIATE_TEST_SUITE_P(
    Cas, RuptureUnique,
    ::testing::Values(
        CasRupture{"RepeatStartOnABarLine", Candidat(SONATA_DEBUT_REPET, 330, 500), kInchangees, 1, {3, 0, 0}},
        CasRupture{"RepeatEndOnABarLine", Candidat(SONATA_FIN_REPET, 261, 500), kInchangees, 1, {4, 0, 0}},
        CasRupture{"FinalBarOnTheStaffEnd", Candidat(SONATA_FIN_MUSIQUE, 895, 500), kInchangees, 2, {2, 0, 0}},
        CasRupture{"JumpMarkNearABoundaryLeavesItsSlots", Candidat(SONATA_FIN_SAUT, 330, 500), kInchangees, 1, {}},
        CasRupture{"FinalBarElsewhere", Candidat(SONATA_FIN_MUSIQUE, 600, 500), {100, 300, 900, 600}, 3, {2, 0, 0}},
        CasRupture{"JustBeyondFourInterlines", Candidat(SONATA_FIN_MUSIQUE, 340, 500), {100, 300, 900, 340}, 3, {2, 0, 0}},
        // Jump marks are no break signs of the candidate table: they leave the measures alone.
        CasRupture{"JumpStartElsewhere", Candidat(SONATA_DEBUT_SAUT, 600, 500), kInchangees, 0, {}},
        CasRupture{"JumpEndElsewhere", Candidat(SONATA_FIN_SAUT, 600, 500), kInchangees, 0, {}},
        CasRupture{"ThickBarElsewhereHasNoType", Candidat(SONATA_BARLINE_EPAISSE, 600, 500), {100, 300, 900, 600}, 3, {}},
        CasRupture{"BelowTheProbability", Candidat(SONATA_FIN_MUSIQUE, 600, 299), kInchangees, 0, {}},
        CasRupture{"AtTheProbability", Candidat(SONATA_FIN_MUSIQUE, 600, 300), {100, 300, 900, 600}, 3, {2, 0, 0}},
        CasRupture{"Inactive", Candidat(SONATA_FIN_MUSIQUE, 600, 500, 0, 0), kInchangees, 0, {}},
        CasRupture{"OnTheClefAreaEnd", Candidat(SONATA_DEBUT_REPET, 50, 500), kInchangees, 0, {}},
        CasRupture{"NotABreakSign", Candidat(SONATA_DIESE, 600, 500), kInchangees, 0, {}}),
    [](const auto& info) { return info.param.nom; });

// All four signs lie within 4 interlines of 600. The first one found appends boundary 600, and the
// next two fill its slots in candidate order, not column order, so the end of music at 590 comes
// third. The fourth sign, at 605, finds no free slot and is dropped.
TEST_F(RupturesPortee, SignsOnOneBoundaryFillItsSlotsInOrderUpToThree) {
  Transforme({Candidat(SONATA_FIN_REPET, 600, 500), Candidat(SONATA_DEBUT_REPET, 610, 500),
              Candidat(SONATA_FIN_MUSIQUE, 590, 500), Candidat(SONATA_DEBUT_REPET, 605, 500)});
  EXPECT_EQ(Bornes(), (std::vector<int16_t>{100, 300, 900, 600}));
  EXPECT_EQ(SlotsDe(3), (Slots{CODA_FIN_REPETITION, CODA_DEBUT_REPETITION, CODA_FIN_MUSIQUE}));
}

// After sorting, the boundaries are 100, 300, 600 and 900. A sign at 450 sets the flag on index 1,
// the boundary at 300 that opens its measure. Signs on a boundary, past the last boundary or in
// the clef area set nothing. So do signs that are weak (below 300), inactive, or of another kind.
TEST_F(RupturesPortee, TheMeasureEnclosingARepeatSignRepeatsThePreviousOne) {
  AjouteMesurePortee(Portee(), 600);
  TrieLesMesures(Portee());
  const std::vector<ProbCar> cars{
      Candidat(SONATA_REPETE_DERNIERE_MESURE, 450, 400),       // inside measure 1
      Candidat(SONATA_REPETE_DERNIERE_MESURE, 600, 400),       // on a boundary
      Candidat(SONATA_REPETE_DERNIERE_MESURE, 950, 400),       // right of the last boundary
      Candidat(SONATA_REPETE_DERNIERE_MESURE, 40, 400),        // in the clef area
      Candidat(SONATA_REPETE_DERNIERE_MESURE, 700, 299),       // too weak
      Candidat(SONATA_REPETE_DERNIERE_MESURE, 200, 400, 0, 0),  // inactive
      Candidat(SONATA_DIESE, 750, 400)};
  TraiteCarRepetitionMesure(Portee(), cars.data(), static_cast<int16_t>(cars.size()));
  std::vector<int> repetes;
  for (int16_t m = 0; m < Portee().nbMesures; ++m) repetes.push_back(TabMesures(Portee())[m].repetePrecedente);
  EXPECT_EQ(repetes, (std::vector<int>{0, 1, 0, 0}));
}

// A strong, active measure-repeat sign at column 500, the `xs` sharps around it, and a weak
// measure-repeat sign at 505.
struct CasRepete {
  std::string nom;
  int16_t probRepete;
  uint8_t actifRepete;
  std::vector<int16_t> xs;         // candidates beside the sign at 500
  std::vector<uint8_t> actifs;     // their state afterwards
};

class NettoyageRepete : public ::testing::TestWithParam<CasRepete> {};

TEST_P(NettoyageRepete, ClearsOtherKindsWithinThreeWholeInterlines) {
  const CasRepete& cas = GetParam();
  std::vector<ProbCar> cars{Candidat(SONATA_REPETE_DERNIERE_MESURE, 500, cas.probRepete, 1, cas.actifRepete)};
  for (int16_t x : cas.xs) cars.push_back(Candidat(SONATA_DIESE, x, 800, 2));
  cars.push_back(Candidat(SONATA_REPETE_DERNIERE_MESURE, 505, 100, 3));
  // With an interline of 10.9 the zone is 3 whole interlines, 3 × 10 = 30. So 471 and 529
  // (distance 29) are cleared, while 470 and 530 (distance 30) stay.
  ElimineSymbolesSurRepeteMesure(cars.data(), static_cast<int16_t>(cars.size()), 10.9f);  // zone 30
  std::vector<uint8_t> actifs;
  // Only the sharps between the first and last candidates are collected, in the same order as
  // `xs`.
  for (size_t c = 1; c + 1 < cars.size(); ++c) actifs.push_back(cars[c].actif);
  EXPECT_EQ(actifs, cas.actifs);
  EXPECT_EQ(cars.front().actif, cas.actifRepete);
  EXPECT_EQ(cars.back().actif, 1);  // another measure-repeat sign is kept
}

INSTANTIATE_TEST_SUITE_P(Cas, NettoyageRepete,
                         ::testing::Values(CasRepete{"Counting", 300, 1, {470, 471, 500, 529, 530}, {1, 0, 0, 0, 1}},
                                           CasRepete{"TooWeak", 299, 1, {480, 520}, {1, 1}},
                                           CasRepete{"Inactive", 900, 0, {480, 520}, {1, 1}}),
                         [](const auto& info) { return info.param.nom; });

// In shape 1 the repeat start (probability 300) switches off the sharp, but the thick bar in the
// same shape stays active. In shape 2 the repeat end at 299 is too weak, so its sharp stays.
// Shapes 3 and 4 hold a single candidate each and are left alone.
TEST(NettoyageRuptures, ABreakSignTakesTheWholeShapeFromOtherKinds) {
  std::vector<ProbCar> cars{
      Candidat(SONATA_DIESE, 100, 900, 1),  Candidat(SONATA_DEBUT_REPET, 100, 300, 1),
      Candidat(SONATA_BARLINE_EPAISSE, 100, 200, 1), Candidat(SONATA_DIESE, 200, 900, 2),
      Candidat(SONATA_FIN_REPET, 200, 299, 2), Candidat(SONATA_DIESE, 300, 900, 3),
      Candidat(SONATA_FIN_MUSIQUE, 400, 900, 4)};
  ElimineSymbolesSurRuptures(cars.data(), static_cast<int16_t>(cars.size()));
  std::vector<uint8_t> actifs;
  for (const ProbCar& c : cars) actifs.push_back(c.actif);
  EXPECT_EQ(actifs, (std::vector<uint8_t>{0, 1, 1, 1, 1, 1, 1}));
}

}  // namespace
