// Digit passes: time-signature digits (one or two stacked), small digits and fingering digits,
// compared with models taken from shapes drawn here.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

#include "engine/frame/Status.h"
#include "engine/records/Sonata.h"
#include "engine/symbols/DefChiffres.h"
#include "engine/symbols/ExtraitFormes.h"
#include "engine/symbols/Silhouette.h"
#include "tests/engine/symbols/BandeSymboles.h"

namespace {

// Staff space 20, first line at row 60.
constexpr float kF = 20.0f;

/// An L: a stem 6 wide and a foot 6 high in a box of `largeur` x `lignes` from (x0, y0).
void DessineL(BandeSymboles& bande, int x0, int y0, int largeur, int lignes) {
  // Stem: 6 columns wide, the full height of the box.
  bande.Rectangle(x0, y0, x0 + 6, y0 + lignes);
  // Foot: the last 6 rows across the full width. It overlaps the stem's bottom, so the L cuts into
  // a single graph.
  bande.Rectangle(x0, y0 + lignes - 6, x0 + largeur, y0 + lignes);
}
/// A 7: a bar 6 high on top and a slanted stem 6 wide down to the left, in a box of 24 x 41.
void Dessine7(BandeSymboles& bande, int x0, int y0) {
  bande.Rectangle(x0, y0, x0 + 24, y0 + 6);
  for (int y = y0 + 6; y < y0 + 41; ++y) {
    // The stem moves 10/35 of a column per row, with integer division. At y0+6, x is x0+18, under
    // the bar's right end. At y0+40, x is x0+18-9 = x0+9. Each step is under one column, so the
    // 6-wide rows stay connected.
    const int x = x0 + 18 - (y - y0 - 6) * 10 / 35;
    bande.Rectangle(x, y, x + 6, y + 1);
  }
}

/// A model taken from the profiles of a shape drawn alone.
class Modele {
 public:
  // Draws the shape alone on the same 300 x 240 strip the tests use, cuts it, and requires exactly
  // one graph. It then standardises the left and right profiles and copies them. If the cut gives
  // any other count, the vectors stay empty and Entree returns a zero-length entry.
  explicit Modele(const std::function<void(BandeSymboles&)>& dessin) {
    BandeSymboles bande(300, 240, kF, 60);
    dessin(bande);
    EXPECT_TRUE(bande.Coupe());
    EXPECT_EQ(bande.table.nbGraphes, 1);
    if (bande.table.nbGraphes != 1) return;
    const GraphElt* graphe = bande.table.tabGraphe[0];
    int16_t* g = nullptr;
    int16_t* d = nullptr;
    HistogrammeGrapheHorizontal(graphe, &g, &d);
    StandardiseSilhouette(g, d, graphe->nbLignes);
    gauche_.assign(g, g + graphe->nbLignes);
    droite_.assign(d, d + graphe->nbLignes);
    poids_.assign(graphe->nbLignes, 100);
    // The profile arrays come back from HistogrammeGrapheHorizontal and are released here with
    // delete[], after being copied.
    delete[] g;
    delete[] d;
  }
  // The entry points into this object's vectors, so the Modele must outlive every entry made from
  // it. Both weight pointers share poids_, so every row is weighted 100.
  EntreeModeleSilhouette Entree() const {
    const int16_t n = static_cast<int16_t>(gauche_.size());
    return EntreeModeleSilhouette{{n, 0, gauche_.data()}, {n, 0, droite_.data()}, poids_.data(), poids_.data()};
  }

 private:
  std::vector<int16_t> gauche_, droite_, poids_;
};

// The three models are built in declaration order, before the constructor body fills the slots of
// `modeles` that point into them.
class ChiffresTest : public SymbolesTest {
 protected:
  ChiffresTest()
      : modeleL([](BandeSymboles& b) { DessineL(b, 100, 60, 24, 41); }),
        modele7([](BandeSymboles& b) { Dessine7(b, 100, 60); }),
        petitL([](BandeSymboles& b) { DessineL(b, 100, 20, 14, 17); }) {
    // The L stands for a 4 and, through the entries of the 1, for a 1; the 7 for itself.
    modeles[1] = modeleL.Entree();
    modeles[4] = modeleL.Entree();
    modeles[10] = modeleL.Entree();
    modeles[7] = modele7.Entree();
  }
  struct Trouve {
    int16_t car;
    int16_t v;
    bool operator==(const Trouve&) const = default;
    friend void PrintTo(const Trouve& t, std::ostream* os) { *os << "{" << t.car << ", " << t.v << "}"; }
  };
  // Reduces the candidates to (car, v) pairs so a whole result is compared in one EXPECT. PrintTo
  // makes failures print those pairs.
  static std::vector<Trouve> Trouves() {
    std::vector<Trouve> t;
    for (const ProbCar& c : Candidats()) t.push_back({c.car, c.pos.v});
    return t;
  }
  Modele modeleL, modele7, petitL;
  // Slots without a model stay zero. ModelsWithoutSamplesAddNothing shows that empty entries
  // produce no candidate.
  EntreeModeleSilhouette modeles[11] = {};
};

TEST_F(ChiffresTest, OneDigitOnTheFirstOrTheMiddleLine) {
  struct Cas {
    const char* nom;
    std::function<void(BandeSymboles&)> dessin;
    std::vector<int16_t> cars;
    int16_t v;
  };
  // In both accepted cases, v is the top row plus one staff space: 60 + 20 = 80 and 100 + 20 =
  // 120. The L starting at row 70 is rejected, and so is the 55-row L.
  const Cas cas[] = {
      // The entry of the 1 is skipped; the combined entry gives the 1.
      {"L on the first line", [](BandeSymboles& b) { DessineL(b, 100, 60, 24, 41); }, {SONATA_4, SONATA_1}, 80},
      {"7 on the middle line", [](BandeSymboles& b) { Dessine7(b, 100, 100); }, {SONATA_7}, 120},
      {"L between the lines", [](BandeSymboles& b) { DessineL(b, 100, 70, 24, 41); }, {}, 0},
      {"L too high for one digit", [](BandeSymboles& b) { DessineL(b, 100, 60, 24, 55); }, {}, 0},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    // Clears the candidate table so Candidats() holds only this case's results.
    LibereTableauPossibiliteCaracteres();
    BandeSymboles bande(300, 240, kF, 60);
    c.dessin(bande);
    ASSERT_TRUE(bande.Coupe());
    ASSERT_TRUE(AjoutePossibiliteCaractereChiffre(bande.table, kF, modeles));
    const std::vector<ProbCar> trouves = Candidats();
    ASSERT_EQ(trouves.size(), c.cars.size());
    const Rect b = bande.table.tabGraphe[0]->bound;
    for (size_t i = 0; i < trouves.size(); ++i) {
      EXPECT_EQ(trouves[i].car, c.cars[i]);
      EXPECT_EQ(trouves[i].prob, 1000) << "a shape scores 1000 against its own profiles";
      EXPECT_EQ(trouves[i].pos.v, c.v);
      EXPECT_EQ(trouves[i].pos.h, (b.left + b.right) / 2);
      EXPECT_EQ(trouves[i].idGraphe, 0);
    }
    // This is checked for every case, the rejected ones included: the pass leaves the graph
    // inactive either way.
    EXPECT_EQ(bande.table.tabGraphe[0]->actif, 0);
  }
}

TEST_F(ChiffresTest, TwoStackedDigitsAreCutAtTheirFirstEmptyRow) {
  struct Cas {
    const char* nom;
    int ecart;  // white rows between the digits; 0: they touch
    int16_t vBas;
  };
  // The L covers rows 60 to 100. With ecart 1 the 7 starts at row 102, leaving row 101 white, and
  // its v is 102 + 20 = 122. Touching, the 7 starts at row 101 and v is 120.
  for (const Cas& c : {Cas{"apart", 1, 122}, Cas{"touching", 0, 120}}) {
    SCOPED_TRACE(c.nom);
    LibereTableauPossibiliteCaracteres();
    BandeSymboles bande(300, 240, kF, 60);
    DessineL(bande, 100, 60, 24, 41);
    Dessine7(bande, 100, 101 + c.ecart);
    ASSERT_TRUE(bande.Coupe());
    ASSERT_TRUE(AjoutePossibiliteCaractereChiffre(bande.table, kF, modeles));
    EXPECT_EQ(Trouves(), (std::vector<Trouve>{{SONATA_4, 80}, {SONATA_1, 80}, {SONATA_7, c.vBas}}));
    for (const ProbCar& p : Candidats()) {
      EXPECT_GT(p.prob, 500);
      EXPECT_EQ(p.idGraphe, 0) << "candidates of the graph whose zone took both digits";
    }
    // Every graph of the strip ends up inactive, not only the one that carried the candidates.
    for (int16_t i = 0; i < bande.table.nbGraphes; ++i) EXPECT_EQ(bande.table.tabGraphe[i]->actif, 0);
  }
}

TEST_F(ChiffresTest, ModelsWithoutSamplesAddNothing) {
  BandeSymboles bande(300, 240, kF, 60);
  DessineL(bande, 100, 60, 24, 41);
  // A small L, so that the small and fingering passes also have a shape to look at.
  DessineL(bande, 200, 20, 14, 17);
  ASSERT_TRUE(bande.Coupe());
  const EntreeModeleSilhouette vides[11] = {};
  // With all-empty models, each pass still returns true but adds no candidate.
  EXPECT_TRUE(AjoutePossibiliteCaractereChiffre(bande.table, kF, vides));
  EXPECT_TRUE(AjoutePossibiliteCaracterePetitChiffre(bande.table, kF, vides));
  EXPECT_TRUE(AjoutePossibiliteCaractereFingerChiffre(bande.table, kF, vides));
  EXPECT_EQ(pageScan.nbProbCar, 0);
  for (int16_t i = 0; i < bande.table.nbGraphes; ++i) EXPECT_EQ(bande.table.tabGraphe[i]->actif, 0);
}

TEST_F(ChiffresTest, SmallAndFingeringDigitsHaveTheirOwnSizeWindows) {
  // Slot 3 of the small-digit models and slot 2 of the fingering models are both read back below
  // as SONATA_PETIT_3.
  EntreeModeleSilhouette petits[10] = {};
  petits[3] = petitL.Entree();
  EntreeModeleSilhouette doigtes[5] = {};
  doigtes[2] = petitL.Entree();  // the third finger
  struct Cas {
    const char* nom;
    int largeur, lignes;
    bool petit, doigte;
  };
  const Cas cas[] = {
      {"small", 14, 17, true, true},
      {"a staff space high", 14, 21, true, false},
      {"too small", 8, 17, false, false},
      {"too large", 14, 31, false, false},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    BandeSymboles bande(300, 240, kF, 60);
    DessineL(bande, 100, 20, c.largeur, c.lignes);
    ASSERT_TRUE(bande.Coupe());
    const Rect b = bande.table.tabGraphe[0]->bound;
    // The expected row is the top plus half the drawn height rounded down: for 17 rows, top + 8.
    const Point attendu{static_cast<int16_t>(b.top + (c.lignes - 1) / 2), static_cast<int16_t>((b.left + b.right) / 2)};

    // Cleared before each pass, so nbProbCar counts that pass's candidates alone.
    LibereTableauPossibiliteCaracteres();
    ASSERT_TRUE(AjoutePossibiliteCaracterePetitChiffre(bande.table, kF, petits));
    ASSERT_EQ(CandidatsDe(SONATA_PETIT_3).size(), c.petit ? 1u : 0u);
    EXPECT_EQ(pageScan.nbProbCar, c.petit ? 1 : 0);
    if (c.petit) {
      EXPECT_EQ(Candidats()[0].pos.v, attendu.v);
      EXPECT_EQ(Candidats()[0].pos.h, attendu.h);
    }

    LibereTableauPossibiliteCaracteres();
    ASSERT_TRUE(AjoutePossibiliteCaractereFingerChiffre(bande.table, kF, doigtes));
    // At 21 rows, one staff space plus one, the shape is still a small digit but no longer a
    // fingering. 8-wide and 31-high shapes are refused by both passes.
    EXPECT_EQ(CandidatsDe(SONATA_PETIT_3).size(), c.doigte ? 1u : 0u);
    EXPECT_EQ(pageScan.nbProbCar, c.doigte ? 1 : 0);
  }
}

TEST_F(ChiffresTest, AUserBreakStopsEveryPass) {
  BandeSymboles bande(300, 240, kF, 60);
  DessineL(bande, 100, 60, 24, 41);
  ASSERT_TRUE(bande.Coupe());
  // Once the break is set, each pass returns false and adds no candidate, even with the fixture's
  // models.
  SetModeBreak(1);
  EXPECT_FALSE(AjoutePossibiliteCaractereChiffre(bande.table, kF, modeles));
  EXPECT_FALSE(AjoutePossibiliteCaracterePetitChiffre(bande.table, kF));
  EXPECT_FALSE(AjoutePossibiliteCaractereFingerChiffre(bande.table, kF));
  EXPECT_EQ(pageScan.nbProbCar, 0);
}

}  // namespace
