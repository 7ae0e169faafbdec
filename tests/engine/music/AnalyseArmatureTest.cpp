// Key signature analysis: clefs, keys, time signatures and C signs read from the candidate table,
// on staves drawn with the music font and on tables filled by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/frame/PoliceMusique.h"
#include "engine/music/AnalyseArmature.h"
#include "engine/records/ListeFichiers.h"
#include "engine/records/NoteScan.h"
#include "engine/records/PageScan.h"
#include "engine/records/Sonata.h"
#include "engine/staff/RecherchePortees.h"
#include "engine/storage/Memory.h"
#include "engine/symbols/CaractereFonte.h"
#include "engine/symbols/DetermineCaractere.h"
#include "support/PoliceEssai.h"
#include "support/TestSupport.h"
#include "tests/engine/symbols/BandeSymboles.h"

namespace {

constexpr float kF = 20.0f;             // staff space of every strip
constexpr int16_t kYPremiere = 120;     // strip row of the top line
constexpr int16_t kLargeur = 700;
constexpr int16_t kHauteur = 330;
constexpr int16_t kGaucheLignes = 40;   // first column of the staff lines

/// A page of `nb` staves that all share one strip, with the project's settings at their defaults
/// for the time of the test.
class ArmatureTest : public SymbolesTest {
 protected:
  void SetUp() override {
    SymbolesTest::SetUp();
    configAvant_ = listeFichiers.configCalcul;
    paramAvant_ = listeFichiers.paramCalcul;
    documentAvant_ = {listeFichiers.tonalite, listeFichiers.NbNoteRefParMesure, listeFichiers.NbNoteRefParRonde};
    modifieAvant_ = listeFichiers.modifie;
    aJourAvant_ = listeFichiers.bOutputFilesUpToDate;
    listeFichiers.configCalcul = ConfigCalcul{};
    listeFichiers.paramCalcul = ParamCalcul{};
    listeFichiers.tonalite = 0;
    listeFichiers.NbNoteRefParMesure = 0;
    listeFichiers.NbNoteRefParRonde = 0;
    taille_ = DetermineHauteurFonte(kF);
  }
  void TearDown() override {
    FixeSaisieTonalite({});
    listeFichiers.configCalcul = configAvant_;
    listeFichiers.paramCalcul = paramAvant_;
    listeFichiers.tonalite = documentAvant_.tonalite;
    listeFichiers.NbNoteRefParMesure = documentAvant_.numerateur;
    listeFichiers.NbNoteRefParRonde = documentAvant_.diviseur;
    listeFichiers.modifie = modifieAvant_;
    listeFichiers.bOutputFilesUpToDate = aJourAvant_;
    SymbolesTest::TearDown();
  }

  /// Gives the page `nb` staves placed like the strip, with the font size of its staff space.
  void Portees(int16_t nb) {
    pageScan.tabPortees = NewHandleClear(nb * sizeof(PorteeScan));
    pageScan.nbPortees = nb;
    for (int16_t s = 0; s < nb; ++s) {
      PorteeScan& p = PorteeScanIndex(s);
      bande_.InitPortee(p, kLargeur, kHauteur, 0);
      p.airePortee.left = kGaucheLignes;
      p.hauteurFonte = taille_;
    }
  }
  PorteeScan& Portee(int16_t s = 0) { return PorteeScanIndex(s); }

  /// A blank strip and an empty page again (the settings stay).
  void Recommence() {
    LibereResultatPageScan();
    pageScan = PageScan{};
    Remplit(bande_.image, 0, 0, kLargeur, kHauteur, idxCouleurBlanc);
  }

  /// Draws `car` with its ink's left column at h and its origin on row v (the row of the pitch
  /// for accidentals, the middle line for clefs). \return the ink's box.
  Rect Dessine(int16_t car, int h, int v) {
    Rect boite;
    OffscreenPtr seul = GetOffscreenCar(car, taille_, &boite);
    EXPECT_NE(seul, nullptr);
    if (seul != nullptr) DisposeOffscreen(&seul);
    const int decalage = boite.left - kOrigineOffscreenCar;
    Rect dessin;
    EXPECT_TRUE(DessineCaractereMusique(VueOffscreen(bande_.image), car, taille_, static_cast<int16_t>(h - decalage),
                                        static_cast<int16_t>(v), &dessin));
    return dessin;
  }
  /// Draws `car` with its ink's left column at h and its ink centred on row v (digits and C signs).
  Rect DessineCentre(int16_t car, int h, int v) {
    Rect boite;
    OffscreenPtr seul = GetOffscreenCar(car, taille_, &boite);
    if (seul != nullptr) DisposeOffscreen(&seul);
    const int centre = (boite.top + boite.bottom) / 2 - kOrigineOffscreenCar;
    return Dessine(car, h, v - centre);
  }
  /// Draws a key of `car` at the staff positions `positions` from column h, a third of a space
  /// apart. \return the column after the last one.
  int DessineArmature(int16_t car, const std::vector<int>& positions, int h) {
    for (const int p : positions) {
      const Rect boite = Dessine(car, h, kYPremiere + static_cast<int>(p * kF / 2));
      h = boite.right + static_cast<int>(kF / 3);
    }
    return h;
  }
  /// Draws a time signature of two digits from column h. \return the right edge of its ink.
  int DessineChiffres(int16_t haut, int16_t bas, int h) {
    const Rect a = DessineCentre(haut, h, bande_.Ligne(1));
    const Rect b = DessineCentre(bas, h, bande_.Ligne(3));
    return std::max(a.right, b.right);
  }

  /// Builds the candidate table of staff `s` from the strip and reads its start.
  void Analyse(int16_t s = 0) {
    pageScan.indexPortee = s;
    pageScan.offscreenPortee = DupliqueOffscreen(bande_.image);
    ASSERT_NE(pageScan.offscreenPortee, nullptr);
    ASSERT_TRUE(ConstruitTableauPossibiliteCaracteres(kF));
    TraiteArmatureDebutPortee(s, pageScan.offscreenPortee);
  }

  static std::vector<int> Alterations(const CleScan& cle) {
    std::vector<int> r;
    const int nb = std::min(cle.nbDieses + cle.nbBemols + cle.nbBecarres, 8);
    for (int k = 0; k < nb; ++k) r.push_back(cle.tabAltCle[k].alteration);
    return r;
  }
  static std::vector<int> Positions(const CleScan& cle) {
    std::vector<int> r;
    const int nb = std::min(cle.nbDieses + cle.nbBemols + cle.nbBecarres, 8);
    for (int k = 0; k < nb; ++k) r.push_back(cle.tabAltCle[k].interligne);
    return r;
  }

  bool Police() {
    std::string message;
    return PoliceMusiqueDisponible(&message) && taille_ > 0;
  }

  BandeSymboles bande_{kLargeur, kHauteur, kF, kYPremiere};
  int16_t taille_ = 0;
  ConfigCalcul configAvant_;
  ParamCalcul paramAvant_;
  TonaliteSaisie documentAvant_;
  uint8_t modifieAvant_ = 0;
  uint8_t aJourAvant_ = 0;
};

// ---- Staves drawn with the music font ----

TEST_F(ArmatureTest, GClefThreeFlatsAndThreeFourTime) {
  if (!Police()) GTEST_SKIP() << "no music font";
  const Rect clef = Dessine(SONATA_CLE_SOL, 50, bande_.Ligne(2));
  const int apres = DessineArmature(SONATA_BEMOL, {4, 1, 5}, clef.right + static_cast<int>(kF / 2));
  const int fin = DessineChiffres(SONATA_3, SONATA_4, apres + static_cast<int>(kF / 2));
  Portees(1);
  Analyse();
  const CleScan& cle = Portee().clef;
  EXPECT_EQ(cle.typeCle, TYPE_CLE_SOL);
  EXPECT_EQ(cle.car, SONATA_CLE_SOL);
  EXPECT_EQ(cle.nbBemols, 3);
  EXPECT_EQ(cle.nbDieses, 0);
  EXPECT_EQ(cle.nbBecarres, 0);
  EXPECT_EQ(Alterations(cle), std::vector<int>({ALTERATION_BEMOL, ALTERATION_BEMOL, ALTERATION_BEMOL}));
  EXPECT_EQ(Positions(cle), std::vector<int>({4, 1, 5}));
  EXPECT_EQ(cle.numerateur, 3);
  EXPECT_EQ(cle.diviseur, 4);
  EXPECT_EQ(cle.notationAbregee, 0);
  // Music may start at the right edge of the digits' ink, give or take the font's side bearing.
  EXPECT_NEAR(cle.limiteDroite, fin, kF / 4);
  // What was read is spent: the clef, the flats and the digits above their thresholds.
  struct Seuil {
    int16_t car, prob;
  };
  for (const ProbCar& c : Candidats()) {
    for (const Seuil s : {Seuil{SONATA_CLE_SOL, 500}, Seuil{SONATA_BEMOL, 400}, Seuil{SONATA_3, 500},
                          Seuil{SONATA_4, 500}}) {
      if (c.car == s.car && c.prob > s.prob) {
        EXPECT_EQ(c.actif, 0) << "kind " << c.car << " at " << c.pos.h;
      }
    }
  }
}

TEST_F(ArmatureTest, FClefTwoSharps) {
  if (!Police()) GTEST_SKIP() << "no music font";
  const Rect clef = Dessine(SONATA_CLE_FA, 50, bande_.Ligne(2));
  DessineArmature(SONATA_DIESE, {2, 5}, clef.right + static_cast<int>(kF / 2));
  Portees(1);
  Analyse();
  const CleScan& cle = Portee().clef;
  EXPECT_EQ(cle.typeCle, TYPE_CLE_FA);
  EXPECT_EQ(cle.car, SONATA_CLE_FA);
  EXPECT_EQ(cle.nbDieses, 2);
  EXPECT_EQ(cle.nbBemols, 0);
  EXPECT_EQ(Alterations(cle), std::vector<int>({ALTERATION_DIESE, ALTERATION_DIESE}));
  EXPECT_EQ(Positions(cle), std::vector<int>({2, 5}));
  EXPECT_EQ(cle.numerateur, 0);
}

TEST_F(ArmatureTest, CSignGivesFourFourWhenTheSettingAllowsIt) {
  if (!Police()) GTEST_SKIP() << "no music font";
  struct Cas {
    int16_t car;
    uint8_t permis;
    int16_t numerateur, diviseur;
  };
  for (const Cas& c : {Cas{SONATA_C, 1, 4, 4}, Cas{SONATA_C, 0, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << "sign " << c.car << " allowed " << int(c.permis));
    Recommence();
    listeFichiers.configCalcul.notationAbregee = c.permis;
    const Rect clef = Dessine(SONATA_CLE_SOL, 50, bande_.Ligne(2));
    const Rect signe = DessineCentre(c.car, clef.right + static_cast<int>(kF), bande_.Ligne(2));
    Portees(1);
    Analyse();
    const CleScan& cle = Portee().clef;
    EXPECT_EQ(cle.notationAbregee, c.permis);
    EXPECT_EQ(cle.numerateur, c.numerateur);
    EXPECT_EQ(cle.diviseur, c.diviseur);
    if (c.permis) {
      EXPECT_NEAR(cle.limiteDroite, signe.right, kF / 4);
    }
    // Without the C signs the clef is still read.
    EXPECT_EQ(cle.typeCle, TYPE_CLE_SOL);
  }
}

TEST_F(ArmatureTest, NaturalsCancellingTheOldKeyThenSharpsOfTheNewOne) {
  if (!Police()) GTEST_SKIP() << "no music font";
  const Rect clef = Dessine(SONATA_CLE_SOL, 50, bande_.Ligne(2));
  int h = DessineArmature(SONATA_BECARRE, {4, 1}, clef.right + static_cast<int>(kF / 2));
  DessineArmature(SONATA_DIESE, {0, 3}, h);
  Portees(1);
  Analyse();
  const CleScan& cle = Portee().clef;
  EXPECT_EQ(cle.nbBecarres, 2);
  EXPECT_EQ(cle.nbDieses, 2);
  EXPECT_EQ(cle.nbBemols, 0);
  EXPECT_EQ(Alterations(cle),
            std::vector<int>({ALTERATION_BECARRE, ALTERATION_BECARRE, ALTERATION_DIESE, ALTERATION_DIESE}));
  EXPECT_EQ(Positions(cle), std::vector<int>({4, 1, 0, 3}));
}

TEST_F(ArmatureTest, AStaffWithOnlyAClefKeepsIt) {
  if (!Police()) GTEST_SKIP() << "no music font";
  const Rect clef = Dessine(SONATA_CLE_SOL, 50, bande_.Ligne(2));
  Portees(1);
  Analyse();
  const CleScan& cle = Portee().clef;
  EXPECT_EQ(cle.typeCle, TYPE_CLE_SOL);
  EXPECT_EQ(cle.car, SONATA_CLE_SOL);
  EXPECT_GT(cle.probPresence, 500);
  EXPECT_NEAR(cle.posCle.h, clef.left, 2);
  EXPECT_EQ(cle.nbDieses + cle.nbBemols + cle.nbBecarres, 0);
  EXPECT_EQ(cle.numerateur, 0);
  EXPECT_EQ(cle.limiteDroite,
            static_cast<int>(cle.posCle.h + CalculeLargeurCar(Portee(), SONATA_CLE_SOL) - kF));
}

TEST_F(ArmatureTest, TheSmallEightOfAnOctaveClefGivesItsType) {
  if (!Police()) GTEST_SKIP() << "no music font";
  // The recognisers score a clef and its octave forms alike: the 8 drawn above or below the clef
  // decides, and a note head under a plain clef is no 8.
  struct Cas {
    int16_t car, type;
    bool teteDessous;
  };
  const Cas cas[] = {
      {SONATA_CLE_SOL, TYPE_CLE_SOL, false},
      {SONATA_CLE_SOL_OCTAVA, TYPE_CLE_SOL_OCTAVA, false},
      {SONATA_CLE_SOL_OCTAVA_BASSA, TYPE_CLE_SOL_OCTAVA_BASSA, false},
      {SONATA_CLE_SOL, TYPE_CLE_SOL, true},
      {SONATA_CLE_FA, TYPE_CLE_FA, false},
      {SONATA_CLE_FA_OCTAVA, TYPE_CLE_FA_OCTAVA, false},
      {SONATA_CLE_FA_OCTAVA_BASSA, TYPE_CLE_FA_OCTAVA_BASSA, false},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(testing::Message() << "clef " << c.car << (c.teteDessous ? " with a head under it" : ""));
    Recommence();
    const Rect clef = Dessine(c.car, 50, bande_.Ligne(2));
    if (c.teteDessous) Dessine(SONATA_CORPS_NOIRE, clef.left + static_cast<int>(kF / 2), clef.bottom + static_cast<int>(kF / 2));
    Portees(1);
    Analyse();
    EXPECT_EQ(Portee().clef.typeCle, c.type);
    EXPECT_EQ(Portee().clef.car, c.car);
  }
}

TEST_F(ArmatureTest, AnFClefUnderTheThresholdOpensTheStaffOnlyWithItsDots) {
  if (!Police()) GTEST_SKIP() << "no music font";
  // A threshold over every clef's score stands for a clef whose shape was broken: the staff's start
  // is walked again for an F clef from 0.6 of the threshold, which its two dots make sure of.
  struct Cas {
    const char* nom;
    int16_t car;
    bool sansPoints;
    int16_t type;
  };
  const Cas cas[] = {
      {"an F clef with its dots, and its key", SONATA_CLE_FA, false, TYPE_CLE_FA},
      {"an F clef shape without dots", SONATA_CLE_FA, true, TYPE_CLE_INCONNU},
      {"a G clef is not taken under the threshold", SONATA_CLE_SOL, false, TYPE_CLE_INCONNU},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    Recommence();
    listeFichiers.paramCalcul.SeuilReconnaissanceClef = 1000.0f;
    Rect clef = Dessine(c.car, 50, bande_.Ligne(2));
    if (c.car == SONATA_CLE_FA) {
      // Drawn again with its top on the top line, where its dots stand around the second line.
      const int haut = clef.top;
      Recommence();
      clef = Dessine(c.car, 50, bande_.Ligne(2) + kYPremiere - haut);
    }
    if (c.sansPoints) {
      const int gauche = clef.right - static_cast<int>(0.6f * kF);
      Remplit(bande_.image, gauche, 0, clef.right, kHauteur, idxCouleurBlanc);
    }
    // The key only where the clef keeps its dots: its sharps, close to the clef, stand where the
    // dots are looked for.
    if (!c.sansPoints) DessineArmature(SONATA_DIESE, {2, 5}, clef.right + static_cast<int>(kF / 2));
    Portees(1);
    Analyse();
    const CleScan& cle = Portee().clef;
    EXPECT_EQ(cle.typeCle, c.type);
    EXPECT_EQ(cle.nbDieses, c.type == TYPE_CLE_INCONNU || c.sansPoints ? 0 : 2);
  }
}

// ---- Candidate tables filled by hand (strip rows: top line 120, staff space 20) ----

constexpr int16_t kY1 = kYPremiere;
constexpr int16_t kColonneCle = 50;

class ArmatureTableTest : public ArmatureTest {
 protected:
  void SetUp() override {
    ArmatureTest::SetUp();
    Portees(2);
    pageScan.indexPortee = 0;
  }
  /// Adds a candidate on a graph of its own.
  int16_t Ajoute(int16_t car, int16_t prob, int v, int h) {
    return Ajoute(car, prob, v, h, prochainGraphe_++);
  }
  int16_t Ajoute(int16_t car, int16_t prob, int v, int h, int16_t graphe) {
    return AjouteEltProbCaractere(graphe, car, prob, Point{static_cast<int16_t>(v), static_cast<int16_t>(h)});
  }
  /// A G clef at column 50; \return the column where its key may start.
  int Cle(int16_t car = SONATA_CLE_SOL) {
    Ajoute(car, 800, kY1 + 60, kColonneCle);
    return static_cast<int>(kColonneCle + CalculeLargeurCar(Portee(), car) - kF);
  }
  /// A key of accidentals `cars` at staff positions `positions` from column h, `pas` apart.
  void Armature(const std::vector<int16_t>& cars, const std::vector<int>& positions, int h, int pas = 20) {
    for (size_t k = 0; k < cars.size(); ++k) {
      Ajoute(cars[k], 600, kY1 + positions[k] * 10, h + static_cast<int>(k) * pas);
    }
  }
  int Demi(int16_t car) { return CalculeLargeurCar(Portee(), car) / 2; }

  int16_t prochainGraphe_ = 0;
};

TEST_F(ArmatureTableTest, FourFlatsInTheirOrderWithMusicAQuarterSpaceAfterTheLast) {
  // Unequal probabilities: the widened zone holds the second and third flats together and the
  // better third one is found first, yet the key keeps the order printed.
  const int L = Cle();
  const int positions[] = {4, 1, 5, 2};
  const int16_t probs[] = {600, 450, 900, 700};
  for (int k = 0; k < 4; ++k) Ajoute(SONATA_BEMOL, probs[k], kY1 + positions[k] * 10, L + 10 + 20 * k);
  TraiteArmatureDebutPortee(0, nullptr);
  const CleScan& cle = Portee().clef;
  EXPECT_EQ(cle.nbBemols, 4);
  EXPECT_EQ(Alterations(cle), std::vector<int>(4, ALTERATION_BEMOL));
  EXPECT_EQ(Positions(cle), std::vector<int>({4, 1, 5, 2}));
  for (int k = 0; k < 4; ++k) EXPECT_EQ(cle.tabAltCle[k].probPresence, probs[k]);
  EXPECT_EQ(cle.limiteDroite, static_cast<int>(L + 10 + 60 + Demi(SONATA_BEMOL) + 0.25 * kF));
  for (const ProbCar& c : Candidats()) EXPECT_EQ(c.actif, 0);
}

TEST_F(ArmatureTableTest, AKeyIsOneKindWithNaturalsAndNaturalsFirstLeaveTheKindOpen) {
  struct Cas {
    const char* nom;
    std::vector<int16_t> cars;
    int16_t dieses, bemols, becarres;
  };
  const Cas cas[] = {
      {"a sharp after a flat is not taken", {SONATA_BEMOL, SONATA_DIESE, SONATA_BEMOL}, 0, 2, 0},
      {"a flat after a sharp is not taken", {SONATA_DIESE, SONATA_BEMOL}, 1, 0, 0},
      {"naturals then sharps", {SONATA_BECARRE, SONATA_BECARRE, SONATA_DIESE, SONATA_DIESE}, 2, 0, 2},
      {"naturals then flats, then no sharp", {SONATA_BECARRE, SONATA_BEMOL, SONATA_DIESE}, 0, 1, 1},
      {"a natural after a sharp is not the key's", {SONATA_DIESE, SONATA_BECARRE, SONATA_DIESE}, 2, 0, 0},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    LibereTableauPossibiliteCaracteres();
    Portee().clef = CleScan{};
    const int L = Cle();
    Armature(c.cars, std::vector<int>(c.cars.size(), 4), L + 10);
    TraiteArmatureDebutPortee(0, nullptr);
    const CleScan& cle = Portee().clef;
    EXPECT_EQ(cle.nbDieses, c.dieses);
    EXPECT_EQ(cle.nbBemols, c.bemols);
    EXPECT_EQ(cle.nbBecarres, c.becarres);
  }
}

TEST_F(ArmatureTableTest, BeyondEightAccidentalsTheCountsGrowAndEachExtraOneIsReported) {
  AlertRecorder alertes;
  const int L = Cle();
  Armature(std::vector<int16_t>(10, SONATA_DIESE), std::vector<int>(10, 3), L + 10, 15);
  TraiteArmatureDebutPortee(0, nullptr);
  const CleScan& cle = Portee().clef;
  EXPECT_EQ(cle.nbDieses, 10);
  EXPECT_EQ(Alterations(cle), std::vector<int>(8, ALTERATION_DIESE));
  EXPECT_EQ(alertes.messages(), std::vector<std::string>(2, "Trop d'alterations a la clef portee 0"));
}

TEST_F(ArmatureTableTest, TimeSignaturesInSimpleAndComplexModes) {
  // A digit of the time signature, with the second reading the digit pass may give its shape.
  struct Chiffre {
    int16_t car;
    int dx;  // column right of the clef's limit
    int16_t autre = 0;
    int16_t probAutre = 0;
  };
  struct Cas {
    const char* nom;
    uint8_t mode;
    std::vector<Chiffre> haut, bas;
    int16_t numerateur, diviseur;
  };
  const Chiffre un{SONATA_1, 14, SONATA_7, 650};
  const Cas cas[] = {
      {"3/4 simple", MODE_ARMATURE_SIMPLE, {{SONATA_3, 20}}, {{SONATA_4, 20}}, 3, 4},
      {"5/4 simple is not read", MODE_ARMATURE_SIMPLE, {{SONATA_5, 20}}, {{SONATA_4, 20}}, 0, 0},
      {"5/4 complex", MODE_ARMATURE_COMPLEXE, {{SONATA_5, 20}}, {{SONATA_4, 20}}, 5, 4},
      {"12/8 complex", MODE_ARMATURE_COMPLEXE, {un, {SONATA_2, 30}}, {{SONATA_8, 22}}, 12, 8},
      {"3/16 complex", MODE_ARMATURE_COMPLEXE, {{SONATA_3, 22}}, {un, {SONATA_6, 30}}, 3, 16},
      {"a lone 1 is 1", MODE_ARMATURE_COMPLEXE, {{SONATA_1, 22, SONATA_7, 650}}, {{SONATA_4, 22}}, 1, 4},
      {"a 7 that also reads as a 1 is 7", MODE_ARMATURE_COMPLEXE, {{SONATA_7, 22, SONATA_1, 600}},
       {{SONATA_4, 22}}, 7, 4},
      {"12/8 simple reads the 2 alone", MODE_ARMATURE_SIMPLE, {un, {SONATA_2, 30}}, {{SONATA_8, 22}}, 2, 8},
      {"an upper number alone stays in the record", MODE_ARMATURE_SIMPLE, {{SONATA_3, 20}}, {}, 3, 3},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    LibereTableauPossibiliteCaracteres();
    Portee().clef = CleScan{};
    listeFichiers.configCalcul.modeArmature = c.mode;
    const int L = Cle();
    for (const auto& [chiffres, v] : {std::pair{&c.haut, kY1 + 20}, std::pair{&c.bas, kY1 + 60}}) {
      for (const Chiffre& d : *chiffres) {
        const int16_t graphe = prochainGraphe_++;
        Ajoute(d.car, 700, v, L + d.dx, graphe);
        if (d.autre != 0) Ajoute(d.autre, d.probAutre, v, L + d.dx, graphe);
      }
    }
    TraiteArmatureDebutPortee(0, nullptr);
    const CleScan& cle = Portee().clef;
    EXPECT_EQ(cle.typeCle, TYPE_CLE_SOL);
    EXPECT_EQ(cle.numerateur, c.numerateur);
    EXPECT_EQ(cle.diviseur, c.diviseur);
    EXPECT_EQ(cle.notationAbregee, 0);
  }
}

TEST_F(ArmatureTableTest, ATimeSignatureEndsAtItsWidestDigitAndSpendsItsDigits) {
  listeFichiers.configCalcul.modeArmature = MODE_ARMATURE_COMPLEXE;
  const int L = Cle();
  Ajoute(SONATA_1, 700, kY1 + 20, L + 14);
  Ajoute(SONATA_2, 700, kY1 + 20, L + 30);
  const int16_t huit = Ajoute(SONATA_8, 700, kY1 + 60, L + 22);
  // Another reading of the 8's shape goes with it.
  const int16_t autre = Ajoute(SONATA_CORPS_NOIRE, 300, kY1 + 60, L + 22, Candidats()[huit].idGraphe);
  TraiteArmatureDebutPortee(0, nullptr);
  const CleScan& cle = Portee().clef;
  EXPECT_EQ(cle.numerateur, 12);
  EXPECT_EQ(cle.diviseur, 8);
  EXPECT_EQ(cle.limiteDroite, std::max(L + 30 + Demi(SONATA_2), L + 22 + Demi(SONATA_8)));
  for (const ProbCar& c : Candidats()) EXPECT_EQ(c.actif, 0) << "kind " << c.car;
  EXPECT_EQ(Candidats()[autre].car, SONATA_CORPS_NOIRE);
}

TEST_F(ArmatureTableTest, CSignsAboveTheirThresholdOnly) {
  struct Cas {
    int16_t car, prob;
    uint8_t abregee;
    int16_t numerateur;
  };
  // The C signs are read above 250 whatever higher threshold the parameters ask.
  for (const Cas& c : {Cas{SONATA_C_BARRE, 600, 1, 2}, Cas{SONATA_C, 251, 1, 4}, Cas{SONATA_C, 250, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << "sign " << c.car << " prob " << c.prob);
    LibereTableauPossibiliteCaracteres();
    Portee().clef = CleScan{};
    const int L = Cle();
    Ajoute(c.car, c.prob, kY1 + 40, L + 20);
    TraiteArmatureDebutPortee(0, nullptr);
    const CleScan& cle = Portee().clef;
    EXPECT_EQ(cle.notationAbregee, c.abregee);
    EXPECT_EQ(cle.numerateur, c.numerateur);
    EXPECT_EQ(cle.diviseur, c.numerateur);
    EXPECT_EQ(cle.limiteDroite, c.abregee ? L + 20 + Demi(c.car) : L);
  }
}

TEST_F(ArmatureTableTest, ACutCThatAlsoReadsAsACIsACutC) {
  const int L = Cle();
  Ajoute(SONATA_C, 600, kY1 + 40, L + 20);
  Ajoute(SONATA_C_BARRE, 400, kY1 + 40, L + 24);
  TraiteArmatureDebutPortee(0, nullptr);
  EXPECT_EQ(Portee().clef.numerateur, 2);
  EXPECT_EQ(Portee().clef.diviseur, 2);
}

TEST_F(ArmatureTableTest, TheKeyCountsUpToItsLastAccidentalInTheOrderKeysAreWritten) {
  struct Cas {
    const char* nom;
    int16_t car;
    std::vector<int> positions;  // half spaces from the top line, G clef
    int16_t dieses, bemols;
  };
  const Cas cas[] = {
      {"B and A flats: the E flat between them was lost", SONATA_BEMOL, {4, 5}, 0, 3},
      {"B and D flats drawn as two pairs", SONATA_BEMOL, {4, 2}, 0, 4},
      {"F and G sharps: the C sharp was lost", SONATA_DIESE, {0, -1}, 3, 0},
      {"a lone flat far in the order is one flat", SONATA_BEMOL, {7}, 0, 1},
      {"a full key", SONATA_DIESE, {0, 3, -1, 2}, 4, 0},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    LibereTableauPossibiliteCaracteres();
    Portee().clef = CleScan{};
    const int L = Cle();
    Armature(std::vector<int16_t>(c.positions.size(), c.car), c.positions, L + 10);
    TraiteArmatureDebutPortee(0, nullptr);
    EXPECT_EQ(Portee().clef.nbDieses, c.dieses);
    EXPECT_EQ(Portee().clef.nbBemols, c.bemols);
  }
}

TEST_F(ArmatureTableTest, TwoAccidentalsDrawnAsOneShapeLeaveRoomForTheNextPair) {
  // The middles of two touching pairs of flats lie over two staff spaces apart.
  const int L = Cle();
  Ajoute(SONATA_BEMOL, 900, kY1 + 40, L + 10);
  Ajoute(SONATA_BEMOL, 900, kY1 + 20, static_cast<int>(L + 10 + 2.7 * kF));
  TraiteArmatureDebutPortee(0, nullptr);
  EXPECT_EQ(Portee().clef.nbBemols, 4);
}

TEST_F(ArmatureTableTest, EveryClefGivesItsTypeAndNeedsAWindowOfTheWalk) {
  struct Cas {
    int16_t car, type;
    int h;
  };
  const Cas cas[] = {
      {SONATA_CLE_SOL, TYPE_CLE_SOL, 50},
      {SONATA_CLE_SOL_OCTAVA, TYPE_CLE_SOL_OCTAVA, 50},
      {SONATA_CLE_SOL_OCTAVA_BASSA, TYPE_CLE_SOL_OCTAVA_BASSA, 50},
      {SONATA_CLE_FA, TYPE_CLE_FA, 0},
      {SONATA_CLE_FA_OCTAVA, TYPE_CLE_FA_OCTAVA, 50},
      {SONATA_CLE_FA_OCTAVA_BASSA, TYPE_CLE_FA_OCTAVA_BASSA, 50},
      {SONATA_CLE_UT, TYPE_CLE_UT, 275},
      // The walk covers the columns from 4 staff spaces left of the lines to 12 right of them.
      {SONATA_CLE_SOL, TYPE_CLE_INCONNU, 280},
      {SONATA_CLE_SOL, TYPE_CLE_INCONNU, -41},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(testing::Message() << "clef " << c.car << " at " << c.h);
    LibereTableauPossibiliteCaracteres();
    Portee().clef = CleScan{};
    Ajoute(c.car, 800, kY1 + 60, c.h);
    TraiteArmatureDebutPortee(0, nullptr);
    const CleScan& cle = Portee().clef;
    EXPECT_EQ(cle.typeCle, c.type);
    if (c.type == TYPE_CLE_INCONNU) {
      EXPECT_EQ(cle.car, 0);
      continue;
    }
    EXPECT_EQ(cle.car, c.car);
    EXPECT_EQ(cle.probPresence, 800);
    EXPECT_EQ(cle.posCle.h, c.h);
    EXPECT_EQ(cle.posCle.v, kY1 + 60);
    EXPECT_EQ(cle.limiteDroite, std::max<int>(c.h + CalculeLargeurCar(Portee(), c.car) - kF, (c.h + 40) / 80 * 80 - 40));
  }
}

TEST_F(ArmatureTableTest, AWindowWithoutAClefReadsAKeyOnlyWhenNoClefIsRequired) {
  const int x = 200;
  Armature({SONATA_DIESE, SONATA_DIESE}, {0, 3}, x + 5);
  struct Cas {
    bool cleObligatoire, resultat;
    int16_t dieses;
  };
  for (const Cas& c : {Cas{true, false, 0}, Cas{false, true, 2}}) {
    SCOPED_TRACE(c.cleObligatoire);
    CleScan cle;
    cle.nbBemols = 5;
    EXPECT_EQ(TraiteArmaturePortee(0, x, 120, nullptr, c.cleObligatoire, &cle), c.resultat);
    EXPECT_EQ(cle.nbBemols, 0) << "the record is cleared first";
    EXPECT_EQ(cle.nbDieses, c.dieses);
    EXPECT_EQ(cle.typeCle, TYPE_CLE_INCONNU);
    EXPECT_EQ(cle.posCle.v, kY1 + 80);
    EXPECT_EQ(cle.posCle.h, x);
  }
  CleScan vide;
  EXPECT_FALSE(TraiteArmaturePortee(0, 400, 120, nullptr, false, &vide)) << "nothing at all";
}

TEST_F(ArmatureTableTest, ThePageModeReadsOnlyTheFirstStaff) {
  struct Cas {
    uint8_t mode;
    int16_t typeSecondePortee;
  };
  for (const Cas& c : {Cas{MODE_RECHERCHE_CLE_PAGE, TYPE_CLE_INCONNU}, Cas{MODE_RECHERCHE_CLE_PORTEE, TYPE_CLE_FA},
                       Cas{MODE_RECHERCHE_CLE_MESURE, TYPE_CLE_FA}}) {
    SCOPED_TRACE(int(c.mode));
    listeFichiers.configCalcul.rechercheChangementClef = c.mode;
    for (int16_t s = 0; s < 2; ++s) {
      LibereTableauPossibiliteCaracteres();
      Portee(s).clef = CleScan{};
      pageScan.indexPortee = s;
      Cle(s == 0 ? SONATA_CLE_SOL : SONATA_CLE_FA);
      TraiteArmatureDebutPortee(s, nullptr);
    }
    EXPECT_EQ(Portee(0).clef.typeCle, TYPE_CLE_SOL);
    EXPECT_EQ(Portee(1).clef.typeCle, c.typeSecondePortee);
  }
}

TEST_F(ArmatureTableTest, TheManualModeImposesTheDocumentsKeyAndMetre) {
  listeFichiers.configCalcul.modeArmature = MODE_ARMATURE_MANUELLE;
  listeFichiers.NbNoteRefParMesure = 6;
  listeFichiers.NbNoteRefParRonde = 8;
  struct Cas {
    int16_t tonalite;
    bool clef;
    int16_t dieses, bemols;
  };
  for (const Cas& c : {Cas{10, true, 0, 3}, Cas{3, true, 3, 0}, Cas{0, false, 0, 0}, Cas{14, false, 0, 7},
                       Cas{7, true, 7, 0}, Cas{8, true, 0, 1}}) {
    SCOPED_TRACE(testing::Message() << "key " << c.tonalite << (c.clef ? " with" : " without") << " a clef");
    LibereTableauPossibiliteCaracteres();
    Portee().clef = CleScan{};
    listeFichiers.tonalite = c.tonalite;
    if (c.clef) {
      const int L = Cle(SONATA_CLE_FA);
      Armature({SONATA_DIESE, SONATA_DIESE}, {2, 5}, L + 10);
    }
    TraiteArmatureDebutPortee(0, nullptr);
    const CleScan& cle = Portee().clef;
    EXPECT_EQ(cle.nbDieses, c.dieses);
    EXPECT_EQ(cle.nbBemols, c.bemols);
    EXPECT_EQ(cle.numerateur, 6);
    EXPECT_EQ(cle.diviseur, 8);
    if (c.clef) {
      EXPECT_EQ(cle.typeCle, TYPE_CLE_FA);
    } else {
      // A G clef is assumed, on the bottom line at the column where the walk ended.
      EXPECT_EQ(cle.typeCle, TYPE_CLE_SOL);
      EXPECT_EQ(cle.car, SONATA_CLE_SOL);
      EXPECT_EQ(cle.posCle.v, Portee().yDerniereLigne);
      EXPECT_EQ(cle.posCle.h, kGaucheLignes - 80 + 4 * 80);
    }
  }
}

TEST_F(ArmatureTableTest, TheGeneralPassAsksTheDialogOnlyInTheManualMode) {
  struct Cas {
    uint8_t mode;
    bool dialogue, reponse, resultat;
    int appels;
    int16_t tonalite;
  };
  const Cas cas[] = {
      {MODE_ARMATURE_SIMPLE, true, true, true, 0, 2},     {MODE_ARMATURE_COMPLEXE, true, false, true, 0, 2},
      {MODE_ARMATURE_MANUELLE, true, true, true, 1, 11},  {MODE_ARMATURE_MANUELLE, true, false, false, 1, 2},
      {MODE_ARMATURE_MANUELLE, false, false, true, 0, 2},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " dialog " << c.dialogue << " answer " << c.reponse);
    listeFichiers.configCalcul.modeArmature = c.mode;
    listeFichiers.tonalite = 2;
    listeFichiers.NbNoteRefParMesure = 4;
    listeFichiers.NbNoteRefParRonde = 4;
    listeFichiers.modifie = 0;
    int appels = 0;
    TonaliteSaisie vue;
    FixeSaisieTonalite(c.dialogue ? DialogueSaisieTonalite([&](TonaliteSaisie& s) {
      ++appels;
      vue = s;
      s = TonaliteSaisie{11, 3, 2};
      return c.reponse;
    })
                                  : DialogueSaisieTonalite{});
    EXPECT_EQ(TraiteArmatureGenerale(), c.resultat);
    EXPECT_EQ(appels, c.appels);
    EXPECT_EQ(listeFichiers.tonalite, c.tonalite);
    if (appels > 0) {
      EXPECT_EQ(vue.tonalite, 2) << "the dialog starts from the document's values";
      EXPECT_EQ(vue.numerateur, 4);
    }
    if (c.tonalite == 11) {
      EXPECT_EQ(listeFichiers.NbNoteRefParMesure, 3);
      EXPECT_EQ(listeFichiers.NbNoteRefParRonde, 2);
      EXPECT_EQ(listeFichiers.modifie, 1);
    } else {
      EXPECT_EQ(listeFichiers.NbNoteRefParMesure, 4);
      EXPECT_EQ(listeFichiers.modifie, 0);
    }
  }
}

}  // namespace

TEST_F(ArmatureTableTest, AKeyAfterABarLineOpensWithTheFirstSharpOrFlatUnderTheClefInForce) {
  struct Cas {
    const char* nom;
    int16_t typeOuverture;  // the staff's opening clef
    int16_t cleAvant;       // a clef candidate before the bar line, 0 none
    int16_t car;
    int position;           // half spaces from the top line
    int16_t dieses, bemols;
  };
  const Cas cas[] = {
      {"an F sharp under a G clef", TYPE_CLE_SOL, 0, SONATA_DIESE, 0, 1, 0},
      {"a sharp on the top line of a bass staff is a note's", TYPE_CLE_FA, 0, SONATA_DIESE, 0, 0, 0},
      {"an F sharp of a bass staff", TYPE_CLE_FA, 0, SONATA_DIESE, 2, 1, 0},
      {"a sharp on the first note's D", TYPE_CLE_SOL, 0, SONATA_DIESE, 2, 0, 0},
      {"a B flat under a G clef drawn before the bar line", TYPE_CLE_FA, SONATA_CLE_SOL, SONATA_BEMOL, 4, 0, 1},
      {"a B flat of a bass staff", TYPE_CLE_FA, 0, SONATA_BEMOL, 6, 0, 1},
      {"an F sharp an octave below a key's, in the first space, is a note's", TYPE_CLE_SOL, 0, SONATA_DIESE, 7, 0, 0},
      {"a B flat an octave above a key's, above the staff, is a note's", TYPE_CLE_SOL, 0, SONATA_BEMOL, -3, 0, 0},
      {"a B flat an octave below a key's under a bass clef is a note's", TYPE_CLE_FA, 0, SONATA_BEMOL, 13, 0, 0},
  };
  const int x = 200;
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    LibereTableauPossibiliteCaracteres();
    Portee().clef = CleScan{};
    Portee().clef.typeCle = c.typeOuverture;
    Portee().clef.limiteDroite = 60;
    if (c.cleAvant != 0) Ajoute(c.cleAvant, 900, kY1 + 60, x - 60);
    const int16_t alteration = Ajoute(c.car, 600, kY1 + c.position * 10, x + 10);
    CleScan cle;
    EXPECT_EQ(TraiteArmaturePortee(0, x, 120, nullptr, false, &cle), c.dieses + c.bemols > 0);
    EXPECT_EQ(cle.nbDieses, c.dieses);
    EXPECT_EQ(cle.nbBemols, c.bemols);
    // An accidental the key does not take stays for the notes.
    EXPECT_EQ(Candidats()[alteration].actif, c.dieses + c.bemols > 0 ? 0 : 1);
  }
}

TEST_F(ArmatureTableTest, AnAccidentalAfterABarLineBelongsToTheHeadsAroundIt) {
  // A G-clef staff, a bar line at column 200 and an F sharp on the top line 60 pixels (three
  // spaces) right of it, where a key change's first sharp stands; the heads of the measure, placed
  // by the cases, decide whether it opens a key.
  struct Tete {
    int dx;        // column of the head's left edge, pixels right of the sharp's middle
    int position;  // half spaces from the top line
  };
  struct Cas {
    const char* nom;
    std::vector<Tete> tetes;
    bool cle;
  };
  const int x = 200;
  const int diese = x + 60;
  const int demi = Demi(SONATA_DIESE);
  const Cas cas[] = {
      {"no head: a key change", {}, true},
      {"the measure's first note two and a half spaces on: a key change", {{50, 4}}, true},
      {"a head read on the sharp's own ink: still a key change", {{0, 0}}, true},
      {"a head read on the sharp's ink, overlapping its left edge: still a key change", {{-15, 0}}, true},
      {"the head of a chord between the bar line and the sharp: the sharp is a later note's",
       {{-40, 2}, {-40, 4}}, false},
      {"its own head a space right of it: a note's", {{18, 0}}, false},
      {"its own head lost, its chord a space right of it: a note's", {{15, 2}, {15, 4}}, false},
      {"a head a space right of it but three spaces lower: a key change", {{20, 6}}, true},
      {"a head of the previous measure: a key change", {{-(60 + 20), 0}}, true},
  };
  ASSERT_LE(-40 + CalculeLargeurCar(Portee(), TYPE_CORPS_NOIRE), -demi) << "the chord ends left of the sharp";
  ASSERT_GT(-15 + CalculeLargeurCar(Portee(), TYPE_CORPS_NOIRE), -demi) << "the head overlaps the sharp";
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    LibereTableauPossibiliteCaracteres();
    LibereTable(&Portee().tabNotes, &Portee().nbNotes);
    Portee().clef = CleScan{};
    Portee().clef.typeCle = TYPE_CLE_SOL;
    Portee().clef.limiteDroite = 60;
    for (const Tete& t : c.tetes) {
      const size_t taille = static_cast<size_t>(Portee().nbNotes + 1) * sizeof(NoteScan);
      if (Portee().tabNotes == nullptr) {
        Portee().tabNotes = NewHandleClear(taille);
        ASSERT_NE(Portee().tabNotes, nullptr);
      } else {
        ASSERT_TRUE(RetailleHandle(Portee().tabNotes, taille));
      }
      NoteScan& note = TabNotes(Portee())[Portee().nbNotes++];
      note = NoteScan{};
      note.typeCorps = TYPE_CORPS_NOIRE;
      note.posInterligne = static_cast<int16_t>(t.position);
      note.ptPos = Point{static_cast<int16_t>(kY1 + t.position * 10), static_cast<int16_t>(diese + t.dx)};
    }
    const int16_t alteration = Ajoute(SONATA_DIESE, 600, kY1, diese);
    CleScan cle;
    EXPECT_EQ(TraiteArmaturePortee(0, x, 120, nullptr, false, &cle), c.cle);
    EXPECT_EQ(cle.nbDieses, c.cle ? 1 : 0);
    EXPECT_EQ(Candidats()[alteration].actif, c.cle ? 0 : 1);
  }
  LibereTable(&Portee().tabNotes, &Portee().nbNotes);
}

TEST_F(ArmatureTableTest, AnAccidentalReadOnTheTimeSignatureEndsTheKey) {
  struct Cas {
    const char* nom;
    bool chiffres;  // a time signature in digits, else a cut C
    int16_t dieses, bemols;
    int16_t numerateur;
  };
  // Three flats (the E flat lost with a staff line: B and A read) or three sharps, then the metre,
  // a piece of which reads as one more accidental of the key's kind in its column.
  const Cas cas[] = {{"the end of a cut C's bowl read as a flat", false, 0, 3, 2},
                     {"the lower digit of 6/8 read as a sharp", true, 3, 0, 6}};
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    LibereTableauPossibiliteCaracteres();
    Portee().clef = CleScan{};
    const int L = Cle();
    int metre = 0;
    if (c.chiffres) {
      Armature({SONATA_DIESE, SONATA_DIESE, SONATA_DIESE}, {0, 3, -1}, L + 10);
      metre = L + 10 + 2 * 20 + 2 * static_cast<int>(kF);
      Ajoute(SONATA_6, 800, kY1 + 20, metre);
      Ajoute(SONATA_8, 800, kY1 + 60, metre);
      Ajoute(SONATA_DIESE, 480, kY1 + 50, metre);  // A, the fifth sharp
    } else {
      Armature({SONATA_BEMOL, SONATA_BEMOL}, {4, 5}, L + 10, 40);
      metre = L + 10 + 40 + 3 * static_cast<int>(kF);
      Ajoute(SONATA_C_BARRE, 450, kY1 + 40, metre);
      Ajoute(SONATA_BEMOL, 980, kY1 + 30, metre + static_cast<int>(kF) / 4);  // C, the sixth flat
    }
    TraiteArmatureDebutPortee(0, nullptr);
    EXPECT_EQ(Portee().clef.nbDieses, c.dieses);
    EXPECT_EQ(Portee().clef.nbBemols, c.bemols);
    EXPECT_EQ(Portee().clef.numerateur, c.numerateur);
  }
}


TEST_F(ArmatureTableTest, AnAccidentalFourSpacesPastTheClefOpensAKeyOnlyAsItsFirstOrSecond) {
  struct Cas {
    const char* nom;
    int position;  // half spaces from the top line, G clef
    int16_t dieses;
  };
  // The F sharp's strokes were broken with the staff lines; the C sharp stands a space further.
  // A sharp there on another line or space is the first note's.
  const Cas cas[] = {{"the C sharp of a key whose F sharp was lost", 3, 2},
                     {"a sharp on D, the first note's", 2, 0}};
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    LibereTableauPossibiliteCaracteres();
    Portee().clef = CleScan{};
    const int L = Cle();
    const int16_t diese = Ajoute(SONATA_DIESE, 1000, kY1 + c.position * 10, L + static_cast<int>(3.75 * kF));
    TraiteArmatureDebutPortee(0, nullptr);
    EXPECT_EQ(Portee().clef.nbDieses, c.dieses);
    EXPECT_EQ(Candidats()[diese].actif, c.dieses > 0 ? 0 : 1);
  }
}
