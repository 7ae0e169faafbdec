// Key signature analysis: clefs, keys, time signatures and C signs read from the candidate table,
// on staves drawn with the music font and on tables filled by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/frame/PoliceMusique.h"
#include "engine/music/AnalyseArmature.h"
#include "engine/records/ListeFichiers.h"
#include "engine/records/PageScan.h"
#include "engine/records/Sonata.h"
#include "engine/staff/RecherchePortees.h"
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

}  // namespace
