#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "PorteeCandidats.h"
#include "engine/music/TupletsNotes.h"
#include "engine/records/Sonata.h"
#include "engine/storage/Offscreen.h"
#include "toolbox/Surface.h"

namespace {

/// A note as the note assembly leaves it: head, stem and beam group.
struct Tete {
  int16_t h, v;
  int16_t posQueue = QUEUE_HAUT_DROITE;
  int16_t hauteurQueue = 56;
  int16_t idAccroche = 1;
  int16_t typeCorps = TYPE_CORPS_NOIRE;
};

/// One staff in pageScan with its notes and candidates, the configuration restored afterwards.
class PorteeNotes : public PorteeCandidats {
 protected:
  void SetUp() override {
    PorteeCandidats::SetUp();
    listeFichiers.configCalcul.autoriserTuplets = 1;
    listeFichiers.configCalcul.autoriserFinger = 1;
  }
  void Prepare(const std::vector<Tete>& tetes, const std::vector<Candidat>& candidats) {
    NoteScan* n = Notes(tetes.size());
    for (size_t k = 0; k < tetes.size(); ++k) {
      n[k].ptPos = Point{tetes[k].v, tetes[k].h};
      n[k].posQueue = tetes[k].posQueue;
      n[k].hauteurQueue = tetes[k].hauteurQueue;
      n[k].idAccroche = tetes[k].idAccroche;
      n[k].typeCorps = tetes[k].typeCorps;
    }
    AjouteCandidats(candidats);
  }
};

// Three eighths beamed together (group 1), stems up 56 pixels from heads on row 150: the stem
// ends on row 94, the beam-side rectangle of a head at x spans rows 30..77 and columns x-16..x+31,
// the head-side one rows 166..181. A fourth eighth belongs to group 2.
const std::vector<Tete> kTroisCrochesHaut = {{100, 150}, {130, 150}, {160, 150}, {300, 150, QUEUE_HAUT_DROITE, 56, 2}};
// The same group with stems down from heads on row 120: stem end on row 176, beam side rows
// 192..223, head side rows 88..103.
const std::vector<Tete> kTroisCrochesBas = {{100, 120, QUEUE_BAS_DROITE}, {130, 120, QUEUE_BAS_DROITE},
                                            {160, 120, QUEUE_BAS_DROITE}, {300, 120, QUEUE_BAS_DROITE, 56, 2}};

/// The count of a tuplet digit.
int16_t ValeurChiffre(int16_t car) {
  switch (car) {
    case SONATA_PETIT_3: return 3;
    case SONATA_PETIT_4: return 4;
    default: return 6;
  }
}

/// Sets the beams of note k of the staff.
void Poutres(int k, int16_t nbDiv) { TabNotes(PorteeScanIndex(0))[k].nbDivDuree = nbDiv; }

struct CasTuplet {
  std::string nom;
  std::vector<Tete> tetes;
  std::vector<Candidat> candidats;
  std::vector<int16_t> tuplets;  // expected per note
  int16_t prob;                  // expected on the notes with a tuplet
};

class CasTuplets : public PorteeNotes, public ::testing::WithParamInterface<CasTuplet> {};

TEST_P(CasTuplets, GivesTheDigitToTheWholeBeamGroup) {
  const CasTuplet& cas = GetParam();
  Prepare(cas.tetes, cas.candidats);
  ASSERT_TRUE(TraiteTupletsPortee());
  for (size_t k = 0; k < cas.tuplets.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(N(static_cast<int>(k)).tuplet, cas.tuplets[k]);
    EXPECT_EQ(N(static_cast<int>(k)).probPresenceTuplet, cas.tuplets[k] != 0 ? cas.prob : 0);
    EXPECT_EQ(N(static_cast<int>(k)).finger, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    BeamedGroups, CasTuplets,
    ::testing::Values(
        CasTuplet{"TripletOverStemsUp", kTroisCrochesHaut, {{SONATA_PETIT_3, 700, 60, 130}}, {3, 3, 3, 0}, 700},
        CasTuplet{"QuintupletUnderStemsDown", kTroisCrochesBas, {{SONATA_PETIT_5, 650, 200, 130}}, {5, 5, 5, 0}, 650},
        CasTuplet{"DigitOnTheHeadSide", kTroisCrochesHaut, {{SONATA_PETIT_6, 900, 170, 160}}, {6, 6, 6, 0}, 900},
        CasTuplet{"HeadSideStemsDown", kTroisCrochesBas, {{SONATA_PETIT_4, 800, 90, 100}}, {4, 4, 4, 0}, 800},
        // The beam side is searched first.
        CasTuplet{"BeamSideBeforeHeadSide",
                  kTroisCrochesHaut,
                  {{SONATA_PETIT_6, 900, 170, 100}, {SONATA_PETIT_3, 700, 60, 100}},
                  {3, 3, 3, 0},
                  700},
        CasTuplet{"ProbabilityOfTheThresholdIsNotEnough", kTroisCrochesHaut, {{SONATA_PETIT_3, 600, 60, 130}}, {0, 0, 0, 0}, 0},
        CasTuplet{"JustAboveTheThreshold", kTroisCrochesHaut, {{SONATA_PETIT_3, 601, 60, 130}}, {3, 3, 3, 0}, 601},
        CasTuplet{"SevenIsNoTuplet", kTroisCrochesHaut, {{SONATA_PETIT_7, 900, 60, 130}}, {0, 0, 0, 0}, 0},
        // Row 78 is the first row past the beam-side rectangle, row 29 the last before it.
        CasTuplet{"DigitBelowTheBeamSide", kTroisCrochesHaut, {{SONATA_PETIT_3, 900, 78, 130}}, {0, 0, 0, 0}, 0},
        CasTuplet{"DigitAboveTheBeamSide", kTroisCrochesHaut, {{SONATA_PETIT_3, 900, 29, 130}}, {0, 0, 0, 0}, 0},
        CasTuplet{"NotesWithoutBeam",
                  {{100, 150, QUEUE_HAUT_DROITE, 56, 0}, {130, 150, QUEUE_HAUT_DROITE, 56, 0}},
                  {{SONATA_PETIT_3, 900, 60, 130}},
                  {0, 0},
                  0},
        CasTuplet{"HalfNotesCarryNoTuplet",
                  {{100, 150, QUEUE_HAUT_DROITE, 56, 1, 250}, {130, 150, QUEUE_HAUT_DROITE, 56, 1, 250}},
                  {{SONATA_PETIT_3, 900, 60, 130}},
                  {0, 0},
                  0}),
    [](const auto& info) { return info.param.nom; });

TEST_F(PorteeNotes, ADigitCountsOnlyOverAGroupThatHoldsItsCountOfTheShortestValue) {
  // The beams of each note of group 1, the digit over it, and whether the group takes it.
  struct Cas {
    const char* nom;
    std::vector<int16_t> poutres;
    int16_t chiffre;
    bool pris;
  };
  const Cas cas[] = {
      {"three eighths under a 3", {1, 1, 1}, SONATA_PETIT_3, true},
      {"six sixteenths under a 3", {2, 2, 2, 2, 2, 2}, SONATA_PETIT_3, true},
      {"an eighth and two sixteenths under a 4", {1, 2, 2}, SONATA_PETIT_4, true},
      {"two eighths under a 4: a fingering", {1, 1}, SONATA_PETIT_4, false},
      {"four eighths under a 6", {1, 1, 1, 1}, SONATA_PETIT_6, false},
      {"four sixteenths under a 3", {2, 2, 2, 2}, SONATA_PETIT_3, false},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    if (&c != cas) {
      TearDown();
      SetUp();
    }
    std::vector<Tete> tetes;
    for (size_t k = 0; k < c.poutres.size(); ++k) tetes.push_back({static_cast<int16_t>(100 + 30 * k), 150});
    Prepare(tetes, {{c.chiffre, 700, 60, 130}});
    for (size_t k = 0; k < c.poutres.size(); ++k) Poutres(static_cast<int>(k), c.poutres[k]);
    ASSERT_TRUE(TraiteTupletsPortee());
    EXPECT_EQ(N(0).tuplet, c.pris ? ValeurChiffre(c.chiffre) : 0);
    EXPECT_EQ(N(static_cast<int>(c.poutres.size()) - 1).tuplet, c.pris ? ValeurChiffre(c.chiffre) : 0);
  }
}

TEST_F(PorteeNotes, TheHeadsOfAChordCountOnce) {
  // Three chords of two heads on one stem each, under a 3.
  Prepare({{100, 150}, {100, 134}, {130, 150}, {130, 134}, {160, 150}, {160, 134}}, {{SONATA_PETIT_3, 700, 60, 130}});
  for (int k = 0; k < 6; ++k) Poutres(k, 1);
  ASSERT_TRUE(TraiteTupletsPortee());
  EXPECT_EQ(N(0).tuplet, 3);
  EXPECT_EQ(N(5).tuplet, 3);
}

TEST_F(PorteeNotes, TheTupletDigitIsConsumed) {
  Prepare(kTroisCrochesHaut, {{SONATA_PETIT_3, 700, 60, 130}});
  ASSERT_TRUE(TraiteTupletsPortee());
  EXPECT_EQ(TabProbCar(pageScan)[0].actif, 0);
}

TEST_F(PorteeNotes, TupletsSwitchedOffAreNotRead) {
  listeFichiers.configCalcul.autoriserTuplets = 0;
  Prepare(kTroisCrochesHaut, {{SONATA_PETIT_3, 700, 60, 130}});
  ASSERT_TRUE(TraiteTupletsPortee());
  EXPECT_EQ(N(1).tuplet, 0);
  EXPECT_EQ(TabProbCar(pageScan)[0].actif, 1);
}

TEST_F(PorteeNotes, ABreakStopsBothPasses) {
  Prepare(kTroisCrochesHaut, {{SONATA_PETIT_3, 700, 60, 130}});
  SetModeBreak(1);
  EXPECT_FALSE(TraiteTupletsPortee());
  EXPECT_FALSE(TraiteFingerPortee());
}

struct CasDoigte {
  std::string nom;
  std::vector<Tete> tetes;
  std::vector<Candidat> candidats;
  std::vector<std::pair<int16_t, int16_t>> doigts;  // expected finger and probability per note
};

class CasDoigtes : public PorteeNotes, public ::testing::WithParamInterface<CasDoigte> {};

TEST_P(CasDoigtes, ReadsTheDigitOfEachNote) {
  const CasDoigte& cas = GetParam();
  Prepare(cas.tetes, cas.candidats);
  ASSERT_TRUE(TraiteFingerPortee());
  for (size_t k = 0; k < cas.doigts.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(N(static_cast<int>(k)).finger, cas.doigts[k].first);
    EXPECT_EQ(N(static_cast<int>(k)).probPresenceFinger, cas.doigts[k].second);
    EXPECT_EQ(N(static_cast<int>(k)).tuplet, 0);
  }
}

// The head at column 300 is alone in its group; its rectangles span columns 284..331.
INSTANTIATE_TEST_SUITE_P(
    Fingering, CasDoigtes,
    ::testing::Values(
        CasDoigte{"OneNoteOnly", kTroisCrochesHaut, {{SONATA_PETIT_2, 300, 60, 310}}, {{0, 0}, {0, 0}, {0, 0}, {2, 300}}},
        // Beam side above the first head, head side under the lone one.
        CasDoigte{"EachDigitItsNote",
                  kTroisCrochesHaut,
                  {{SONATA_PETIT_1, 250, 60, 95}, {SONATA_PETIT_5, 260, 170, 300}},
                  {{1, 250}, {0, 0}, {0, 0}, {5, 260}}},
        CasDoigte{"StemsDown", kTroisCrochesBas, {{SONATA_PETIT_4, 201, 200, 310}}, {{0, 0}, {0, 0}, {0, 0}, {4, 201}}},
        CasDoigte{"ThresholdIsNotEnough", kTroisCrochesHaut, {{SONATA_PETIT_3, 200, 60, 310}}, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        CasDoigte{"SixIsNoFinger", kTroisCrochesHaut, {{SONATA_PETIT_6, 900, 60, 310}}, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}}),
    [](const auto& info) { return info.param.nom; });

TEST_F(PorteeNotes, NotesOfATupletTakeNoFingering) {
  Prepare(kTroisCrochesHaut, {{SONATA_PETIT_3, 700, 60, 130}, {SONATA_PETIT_2, 300, 170, 130}});
  ASSERT_TRUE(TraiteTupletsPortee());
  ASSERT_TRUE(TraiteFingerPortee());
  EXPECT_EQ(N(1).tuplet, 3);
  EXPECT_EQ(N(1).finger, 0);
  EXPECT_EQ(TabProbCar(pageScan)[1].actif, 1);
}

TEST_F(PorteeNotes, FingeringSwitchedOffIsNotRead) {
  listeFichiers.configCalcul.autoriserFinger = 0;
  Prepare(kTroisCrochesHaut, {{SONATA_PETIT_2, 300, 60, 310}});
  ASSERT_TRUE(TraiteFingerPortee());
  EXPECT_EQ(N(3).finger, 0);
}

}  // namespace

namespace {

/// A staff with its strip as printed, white but for the strokes a test draws: notes that share no beam under
/// a bracket. Stems up 56 pixels from heads on row 150 end on row 94; a rest stands on row 128.
class PorteeCrochet : public PorteeNotes {
 protected:
  void SetUp() override {
    PorteeNotes::SetUp();
    pageScan.offscreenLignes = CreeOffscreen(400, 256, 8);
    ASSERT_NE(pageScan.offscreenLignes, nullptr);
    EraseSurface(*pageScan.offscreenLignes, idxCouleurBlanc);
  }
  void TearDown() override {
    if (pageScan.offscreenLignes != nullptr) DisposeOffscreen(&pageScan.offscreenLignes);
    PorteeNotes::TearDown();
  }
  /// Black rectangle of rows v0 .. v1 and columns h0 .. h1 (included).
  static void Trace(int v0, int h0, int v1, int h1) {
    const VueImage bande = VueOffscreen(pageScan.offscreenLignes);
    for (int y = v0; y <= v1; ++y) {
      for (int x = h0; x <= h1; ++x) bande.Ligne(y)[x] = idxCouleurNoir;
    }
  }
  /// A bracket's arm on row `v` from column h0 to h1, 2 rows thick, with a hook of `crochet` rows
  /// at column `hCrochet`: down when positive, up when negative.
  static void Bras(int v, int h0, int h1, int hCrochet, int crochet) {
    Trace(v, h0, v + 1, h1);
    if (crochet > 0) Trace(v, hCrochet, v + crochet, hCrochet + 1);
    if (crochet < 0) Trace(v + crochet, hCrochet, v + 1, hCrochet + 1);
  }
  /// Quarter notes at columns 100 and 280 and a quarter rest at 190, none beamed; a further note
  /// at 360 beyond the bracket.
  void Notes() {
    Prepare({{100, 150, QUEUE_HAUT_DROITE, 56, 0},
             {190, 128, QUEUE_HAUT_DROITE, 0, 0, TYPE_CORPS_SOUPIR},
             {280, 150, QUEUE_HAUT_DROITE, 56, 0},
             {360, 150, QUEUE_HAUT_DROITE, 56, 0}},
            {{SONATA_PETIT_3, 300, 60, 190}});
    TabNotes(PorteeScanIndex(0))[1].isSilence = 1;
  }
};

}  // namespace

// A digit in the gap of a bracket over notes that share no beam: the notes and rests under the
// bracket take it, read from a weaker digit than one over a beam would need. One arm is enough:
// the digit stands at the bracket's middle.
TEST_F(PorteeCrochet, ABracketGivesItsDigitToTheNotesUnderIt) {
  const struct {
    const char* nom;
    bool gauche, droite;
    int crochet;
    std::vector<int16_t> tuplets;
  } cas[] = {
      {"both arms with their hooks", true, true, 10, {3, 3, 3, 0}},
      {"the right arm alone", false, true, 10, {3, 3, 3, 0}},
      {"the left arm alone", true, false, 10, {3, 3, 3, 0}},
      {"no bracket: a lone digit is no tuplet", false, false, 10, {0, 0, 0, 0}},
      {"arms without hooks are a line, not a bracket", true, true, 0, {0, 0, 0, 0}},
      {"hooks pointing away: the bracket of the staff above", true, true, -10, {0, 0, 0, 0}},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    if (&c != cas) {
      TearDown();
      SetUp();
    }
    Notes();
    if (c.gauche) Bras(60, 95, 178, 95, c.crochet);
    if (c.droite) Bras(60, 202, 285, 284, c.crochet);
    ASSERT_TRUE(TraiteTupletsPortee());
    std::vector<int16_t> tuplets;
    for (int k = 0; k < 4; ++k) tuplets.push_back(N(k).tuplet);
    EXPECT_EQ(tuplets, c.tuplets);
    EXPECT_EQ(TabProbCar(pageScan)[0].actif, c.tuplets[0] != 0 ? 0 : 1);  // a digit taken is consumed
  }
}

// A bracket over an eighth with its own flag and a beamed pair, its 3 over the pair: the pair
// alone cannot hold the 3, so the digit stays for the bracket, which takes it as the 3 it is and
// not as the weaker 4 read from the same glyph. Taken, the digit leaves no reading behind.
TEST_F(PorteeCrochet, ADigitTheBeamGroupCannotHoldStaysForTheBracketAroundIt) {
  Prepare({{100, 150, QUEUE_HAUT_DROITE, 56, 0}, {150, 150, QUEUE_HAUT_DROITE, 56, 1}, {200, 150, QUEUE_HAUT_DROITE, 56, 1}},
          {{SONATA_PETIT_3, 700, 60, 145}, {SONATA_PETIT_4, 460, 60, 145}});
  for (int k = 0; k < 3; ++k) Poutres(k, 1);
  Bras(60, 95, 133, 95, 10);
  Bras(60, 157, 205, 204, 10);
  ASSERT_TRUE(TraiteTupletsPortee());
  for (int k = 0; k < 3; ++k) EXPECT_EQ(N(k).tuplet, 3) << k;
  EXPECT_EQ(TabProbCar(pageScan)[0].actif, 0);
  EXPECT_EQ(TabProbCar(pageScan)[1].actif, 0);
}

namespace {

/// A white strip of 300 x 100, released at the end of the test.
class BandeBlanche {
 public:
  BandeBlanche() : image_(CreeOffscreen(300, 100, 8)) {
    if (image_ != nullptr) EraseSurface(*image_, idxCouleurBlanc);
  }
  ~BandeBlanche() {
    if (image_ != nullptr) DisposeOffscreen(&image_);
  }
  BandeBlanche(const BandeBlanche&) = delete;
  BandeBlanche& operator=(const BandeBlanche&) = delete;
  VueImage Vue() const { return VueOffscreen(image_); }

 private:
  OffscreenPtr image_;
};

}  // namespace

// The arm of a bracket: level with the digit, thin, long enough, with its hook at the end.
TEST(BrasCrochet, FollowsAThinArmToItsHook) {
  const BandeBlanche page;
  const VueImage bande = page.Vue();
  ASSERT_FALSE(bande.Vide());
  const auto trace = [&](int v0, int h0, int v1, int h1) {
    for (int y = v0; y <= v1; ++y) {
      for (int x = h0; x <= h1; ++x) bande.Ligne(y)[x] = idxCouleurNoir;
    }
  };
  constexpr double kIl = 16.0;
  const Point chiffre{50, 100};  // the digit's centre; the arm starts 12 columns right of it
  // An arm of 2 rows, level with the digit, from column 112 to 200, hook down at 199..200.
  trace(50, 112, 51, 160);
  trace(51, 161, 52, 200);  // a slight slope
  trace(50, 199, 60, 200);
  EXPECT_NEAR(BoutBrasCrochet(bande, chiffre, 1, 1, kIl), 200, 2);
  EXPECT_EQ(BoutBrasCrochet(bande, chiffre, -1, 1, kIl), -1);  // nothing on the left
  EXPECT_EQ(BoutBrasCrochet(bande, chiffre, 1, -1, kIl), -1);  // its hook points down, not up
  // A gap of two columns is bridged.
  trace(50, 140, 52, 141);
  for (int y = 50; y <= 52; ++y) bande.Ligne(y)[140] = bande.Ligne(y)[141] = idxCouleurBlanc;
  EXPECT_NEAR(BoutBrasCrochet(bande, chiffre, 1, 1, kIl), 200, 2);
  // A beam is too thick to be an arm.
  const BandeBlanche poutre;
  const VueImage bandePoutre = poutre.Vue();
  for (int y = 48; y <= 55; ++y) {
    for (int x = 112; x <= 200; ++x) bandePoutre.Ligne(y)[x] = idxCouleurNoir;
  }
  for (int y = 48; y <= 65; ++y) bandePoutre.Ligne(y)[200] = idxCouleurNoir;
  EXPECT_EQ(BoutBrasCrochet(bandePoutre, chiffre, 1, 1, kIl), -1);
  // A stroke shorter than one and a half spaces is no arm.
  const BandeBlanche court;
  const VueImage bandeCourt = court.Vue();
  for (int x = 112; x <= 130; ++x) bandeCourt.Ligne(50)[x] = bandeCourt.Ligne(51)[x] = idxCouleurNoir;
  for (int y = 50; y <= 60; ++y) bandeCourt.Ligne(y)[130] = idxCouleurNoir;
  EXPECT_EQ(BoutBrasCrochet(bandeCourt, chiffre, 1, 1, kIl), -1);
}
