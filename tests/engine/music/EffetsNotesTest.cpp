#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/music/EffetsNotes.h"
#include "engine/records/Sonata.h"
#include "PorteeCandidats.h"
#include "support/TestSupport.h"

namespace {

/// A note as the note assembly leaves it.
struct Tete {
  int16_t h, v;
  int16_t posQueue = QUEUE_BAS_DROITE;
  int16_t hauteurQueue = 56;
  int16_t typeCorps = TYPE_CORPS_NOIRE;
  uint8_t isSilence = 0;
};

// A head on row 120 (third space) with its stem down, at column 200. Effects are searched above
// it in rows 72..103, turns and dynamics from the first line: turns in rows 64..95, dynamics, the
// base raised to row 144, in rows 128..223 and columns 160..231.
const Tete kNoteBas{200, 120};
// A head on row 150 with its stem up to row 94: effects below it in rows 166..229, turns above the
// stem end in rows 46..77.
const Tete kNoteHaut{200, 150, QUEUE_HAUT_DROITE};

class PorteeEffets : public PorteeCandidats {
 protected:
  void SetUp() override {
    PorteeCandidats::SetUp();
    listeFichiers.configCalcul.autoriserVolume = 1;
  }
  void Prepare(const std::vector<Tete>& tetes, const std::vector<Candidat>& candidats) {
    NoteScan* n = Notes(tetes.size());
    for (size_t k = 0; k < tetes.size(); ++k) {
      n[k].ptPos = Point{tetes[k].v, tetes[k].h};
      n[k].posQueue = tetes[k].posQueue;
      n[k].hauteurQueue = tetes[k].hauteurQueue;
      n[k].typeCorps = tetes[k].typeCorps;
      n[k].isSilence = tetes[k].isSilence;
    }
    AjouteCandidats(candidats);
  }
  bool Actif(int k) const { return TabProbCar(pageScan)[k].actif != 0; }
};

struct CasCode {
  int16_t car;
  uint8_t valeur;
};

class CodesEffets : public PorteeEffets, public ::testing::WithParamInterface<CasCode> {};

TEST_P(CodesEffets, StoresTheValueOfTheSignAboveTheHead) {
  Prepare({kNoteBas}, {{GetParam().car, 500, 90, 210}});
  ASSERT_TRUE(TraiteEffetsNotes());
  EXPECT_EQ(N(0).effet, GetParam().valeur);
  EXPECT_FALSE(Actif(0));
}

INSTANTIATE_TEST_SUITE_P(
    EveryEffect, CodesEffets,
    ::testing::Values(CasCode{SONATA_MORDANT_SUP, MORDANT_SUPERIEUR}, CasCode{SONATA_MORDANT_INF, MORDANT_INFERIEUR},
                      CasCode{SONATA_DOUBLE_MORDANT_SUP, DOUBLE_MORDANT_SUPERIEUR},
                      CasCode{SONATA_DOUBLE_MORDANT_INF, DOUBLE_MORDANT_INFERIEUR}, CasCode{SONATA_PONT, PONT},
                      CasCode{SONATA_TRILLE, TRILLE}, CasCode{SONATA_POINT_ORGUE_HAUT, POINT_ORGUE_HAUT},
                      CasCode{SONATA_POINT_ORGUE_BAS, POINT_ORGUE_BAS}, CasCode{SONATA_AKZENT, AKZENT},
                      CasCode{SONATA_TRIANGLE_MONTANT, TRIANGLE_MONTANT},
                      CasCode{SONATA_TRIANGLE_DESCENDANT, TRIANGLE_DESCENDANT},
                      CasCode{SONATA_TRIANGLE_MONTANT_POINT, TRIANGLE_MONTANT_POINT},
                      CasCode{SONATA_TRIANGLE_DESCENDANT_POINT, TRIANGLE_DESCENDANT_POINT},
                      CasCode{SONATA_GROUPETTO_MONTANT, GROUPETTO_MONTANT},
                      CasCode{SONATA_GROUPETTO_DESCENDANT, GROUPETTO_DESCENDANT}));

class CodesVolumes : public PorteeEffets, public ::testing::WithParamInterface<CasCode> {};

TEST_P(CodesVolumes, StoresTheValueOfTheDynamicUnderTheStaff) {
  Prepare({kNoteBas}, {{GetParam().car, 500, 190, 190}});
  ASSERT_TRUE(TraiteVolume(1));
  EXPECT_EQ(N(0).volume, GetParam().valeur);
}

INSTANTIATE_TEST_SUITE_P(EveryDynamic, CodesVolumes,
                         ::testing::Values(CasCode{SONATA_P, PIANO}, CasCode{SONATA_PP, PP}, CasCode{SONATA_PPP, PPP},
                                           CasCode{SONATA_F, FORTE}, CasCode{SONATA_FF, FF}, CasCode{SONATA_FFF, FFF},
                                           CasCode{SONATA_MP, MP}, CasCode{SONATA_MF, MF}, CasCode{SONATA_SF, SF}));

/// Which pass, on which notes, with which candidates, and what each note must hold afterwards.
enum class Passe { Effets, Groupetto, Volume };

struct CasMarque {
  std::string nom;
  Passe passe;
  std::vector<Tete> tetes;
  std::vector<Candidat> candidats;
  std::vector<uint8_t> valeurs;  // the pass's field per note
};

class CasMarques : public PorteeEffets, public ::testing::WithParamInterface<CasMarque> {};

TEST_P(CasMarques, PlacesTheSearchRectangleFromHeadAndStem) {
  const CasMarque& cas = GetParam();
  Prepare(cas.tetes, cas.candidats);
  bool ok = false;
  switch (cas.passe) {
    case Passe::Effets: ok = TraiteEffetsNotes(); break;
    case Passe::Groupetto: ok = TraiteGroupetto(); break;
    case Passe::Volume: ok = TraiteVolume(1); break;
  }
  ASSERT_TRUE(ok);
  for (size_t k = 0; k < cas.valeurs.size(); ++k) {
    SCOPED_TRACE(k);
    const NoteScan& n = N(static_cast<int>(k));
    const uint8_t valeur = cas.passe == Passe::Effets ? n.effet : cas.passe == Passe::Groupetto ? n.groupetto : n.volume;
    EXPECT_EQ(valeur, cas.valeurs[k]);
  }
}

const Tete kAppogiature{200, 120, QUEUE_BAS_DROITE, 56, TYPE_CORPS_APPOGIATURE};
const Tete kSilence{200, 120, PAS_DE_QUEUE, 0, 206, 1};

INSTANTIATE_TEST_SUITE_P(
    Rectangles, CasMarques,
    ::testing::Values(
        CasMarque{"NoEffectFound", Passe::Effets, {kNoteBas}, {}, {AUCUN_EFFET}},
        CasMarque{"EffectBelowTheHeadWithTheStemUp", Passe::Effets, {kNoteHaut}, {{SONATA_AKZENT, 500, 200, 215}}, {AKZENT}},
        // Above the head with the stem down: rows 72..103 only.
        CasMarque{"EffectOnRow103", Passe::Effets, {kNoteBas}, {{SONATA_TRILLE, 500, 103, 200}}, {TRILLE}},
        CasMarque{"EffectOnRow104IsTooLow", Passe::Effets, {kNoteBas}, {{SONATA_TRILLE, 500, 104, 200}}, {AUCUN_EFFET}},
        CasMarque{"EffectOnRow71IsTooHigh", Passe::Effets, {kNoteBas}, {{SONATA_TRILLE, 500, 71, 200}}, {AUCUN_EFFET}},
        CasMarque{"EffectLeftOfTheHead", Passe::Effets, {kNoteBas}, {{SONATA_TRILLE, 500, 90, 199}}, {AUCUN_EFFET}},
        CasMarque{"EffectAtTheThreshold", Passe::Effets, {kNoteBas}, {{SONATA_TRILLE, 200, 90, 210}}, {AUCUN_EFFET}},
        CasMarque{"BestEffectWins",
                  Passe::Effets,
                  {kNoteBas},
                  {{SONATA_MORDANT_SUP, 300, 90, 210}, {SONATA_PONT, 400, 95, 210}},
                  {PONT}},
        // A staccato: a free dot next to the head away from the stem, rows 88..111 and columns 200..223
        // above the head with the stem down, rows 158..181 below it with the stem up.
        CasMarque{"StaccatoAboveTheHeadWithTheStemDown", Passe::Effets, {kNoteBas}, {{SONATA_POINTE, 500, 108, 205}}, {STACCATO}},
        CasMarque{"StaccatoBelowTheHeadWithTheStemUp", Passe::Effets, {kNoteHaut}, {{SONATA_POINTE, 500, 165, 205}}, {STACCATO}},
        CasMarque{"DotOnTheStemSideIsNoStaccato", Passe::Effets, {kNoteHaut}, {{SONATA_POINTE, 500, 140, 205}}, {AUCUN_EFFET}},
        CasMarque{"DotRightOfTheHeadIsNoStaccato", Passe::Effets, {kNoteBas}, {{SONATA_POINTE, 500, 108, 224}}, {AUCUN_EFFET}},
        CasMarque{"DotTouchingTheHeadIsNoStaccato", Passe::Effets, {kNoteBas}, {{SONATA_POINTE, 500, 112, 205}}, {AUCUN_EFFET}},
        CasMarque{"AnEffectComesBeforeAStaccato",
                  Passe::Effets,
                  {kNoteBas},
                  {{SONATA_POINTE, 500, 100, 205}, {SONATA_TRILLE, 300, 90, 210}},
                  {TRILLE}},
        // Grace notes and rests are left as they are.
        CasMarque{"GraceNoteAndRestTakeNoEffect", Passe::Effets, {kAppogiature, kSilence}, {{SONATA_TRILLE, 500, 90, 210}}, {0, 0}},
        CasMarque{"TurnAboveTheFirstLine", Passe::Groupetto, {kNoteBas}, {{SONATA_GROUPETTO_MONTANT, 300, 80, 210}}, {GROUPETTO_MONTANT}},
        CasMarque{"TurnOnTheFirstLineIsNotFound", Passe::Groupetto, {kNoteBas}, {{SONATA_GROUPETTO_MONTANT, 300, 96, 210}}, {AUCUN_GROUPETTO}},
        CasMarque{"TurnAboveTheStemEnd", Passe::Groupetto, {kNoteHaut}, {{SONATA_GROUPETTO_DESCENDANT, 300, 60, 210}}, {GROUPETTO_DESCENDANT}},
        CasMarque{"TurnBetweenStemEndAndStaffIsNotFound", Passe::Groupetto, {kNoteHaut}, {{SONATA_GROUPETTO_DESCENDANT, 300, 85, 210}}, {AUCUN_GROUPETTO}},
        // A head above the staff: the base is one space over the head (row 40), rows 8..39.
        CasMarque{"TurnOverAHeadAboveTheStaff", Passe::Groupetto, {{200, 56}}, {{SONATA_GROUPETTO_MONTANT, 300, 20, 210}}, {GROUPETTO_MONTANT}},
        CasMarque{"OtherSignsAreNoTurn", Passe::Groupetto, {kNoteBas}, {{SONATA_TRILLE, 500, 80, 210}}, {AUCUN_GROUPETTO}},
        CasMarque{"GraceNoteAndRestTakeNoTurn", Passe::Groupetto, {kAppogiature, kSilence}, {{SONATA_GROUPETTO_MONTANT, 500, 80, 210}}, {0, 0}},
        // Dynamics: rows 128..223 and columns 160..231 whatever the head.
        CasMarque{"DynamicUnderTheStaff", Passe::Volume, {kNoteBas}, {{SONATA_MF, 300, 200, 165}}, {MF}},
        CasMarque{"DynamicFourSpacesUnderTheBottomLine", Passe::Volume, {kNoteHaut}, {{SONATA_P, 300, 223, 200}}, {PIANO}},
        CasMarque{"DynamicFarBelowIsNotFound", Passe::Volume, {kNoteBas}, {{SONATA_P, 300, 224, 200}}, {AUCUN_VOLUME}},
        CasMarque{"DynamicTooFarLeft", Passe::Volume, {kNoteBas}, {{SONATA_P, 300, 200, 159}}, {AUCUN_VOLUME}},
        CasMarque{"DynamicAboveTheMiddleOfTheStaff", Passe::Volume, {kNoteBas}, {{SONATA_F, 300, 127, 200}}, {AUCUN_VOLUME}},
        CasMarque{"SfzIsNotRead", Passe::Volume, {kNoteBas}, {{SONATA_SFZ, 900, 200, 200}}, {AUCUN_VOLUME}},
        CasMarque{"GraceNoteAndRestTakeNoDynamic", Passe::Volume, {kAppogiature, kSilence}, {{SONATA_F, 500, 200, 200}}, {0, 0}}),
    [](const auto& info) { return info.param.nom; });

TEST_F(PorteeEffets, ATurnSignIsStoredAsTurnAndAsEffect) {
  // The turn pass runs first and consumes its candidate; the effect pass takes the sign's other
  // reading left in the table, storing a turn code as the note's effect.
  Prepare({kNoteBas}, {{SONATA_GROUPETTO_MONTANT, 600, 90, 210}, {SONATA_GROUPETTO_DESCENDANT, 400, 90, 210}});
  ASSERT_TRUE(TraiteGroupetto());
  ASSERT_TRUE(TraiteEffetsNotes());
  EXPECT_EQ(N(0).groupetto, GROUPETTO_MONTANT);
  EXPECT_EQ(N(0).effet, GROUPETTO_DESCENDANT);
}

TEST_F(PorteeEffets, DynamicsSwitchedOffAreNotRead) {
  listeFichiers.configCalcul.autoriserVolume = 0;
  Prepare({kNoteBas}, {{SONATA_F, 300, 200, 200}});
  ASSERT_TRUE(TraiteVolume(1));
  EXPECT_EQ(N(0).volume, 0);
  EXPECT_TRUE(Actif(0));
}

TEST_F(PorteeEffets, ABreakStopsEveryPass) {
  Prepare({kNoteBas}, {});
  SetModeBreak(1);
  EXPECT_FALSE(TraiteGroupetto());
  EXPECT_FALSE(TraiteEffetsNotes());
  EXPECT_FALSE(TraiteVolume(1));
}

TEST_F(PorteeEffets, WithoutAStaffThePassesSucceed) {
  LiberePorteesScan();
  EXPECT_TRUE(TraiteGroupetto());
  EXPECT_TRUE(TraiteEffetsNotes());
  EXPECT_TRUE(TraiteVolume(1));
}

}  // namespace
