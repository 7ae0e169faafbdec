// Silhouette models derived from the music font: their layout, and that each digit drawn with the
// font at a staff's font size is closest to its own model.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/frame/PoliceMusique.h"
#include "engine/records/Sonata.h"
#include "engine/symbols/CaractereFonte.h"
#include "engine/symbols/DefToolKit.h"
#include "engine/symbols/ModelesSilhouettes.h"
#include "engine/symbols/Silhouette.h"
#include "engine/symbols/GraphesDessines.h"

namespace {

void VerifieModele(const ModeleSilhouette& modele, const int16_t* poids, int Lmin, int Lmax) {
  ASSERT_NE(modele.echantillons, nullptr);
  ASSERT_NE(poids, nullptr);
  EXPECT_GE(modele.nbEchantillons, Lmin);
  EXPECT_LE(modele.nbEchantillons, Lmax);
  const int16_t* fin = modele.echantillons + modele.nbEchantillons;
  EXPECT_EQ(modele.valeurMax, *std::max_element(modele.echantillons, fin));
  EXPECT_GE(*std::min_element(modele.echantillons, fin), 0);
  for (int k = 0; k < modele.nbEchantillons; ++k) EXPECT_EQ(poids[k], 100);
}

TEST(ModelesSilhouettes, LayoutOfTheTables) {
  struct Table {
    const char* nom;
    const EntreeModeleSilhouette* entrees;
    int nb;
    int Lmin;
    int Lmax;
  };
  const Table tables[] = {{"digits", kModelesChiffres, 11, 42, 44},
                          {"small digits", kModelesPetitsChiffres, 10, 82, 87},
                          {"fingerings", kModelesDoigtes, 5, 82, 87},
                          {"C clef", kModelesCleUt, 2, 60, 60}};
  for (const Table& table : tables) {
    for (int i = 0; i < table.nb; ++i) {
      SCOPED_TRACE(std::string(table.nom) + " " + std::to_string(i));
      VerifieModele(table.entrees[i].gauche, table.entrees[i].poidsGauche, table.Lmin, table.Lmax);
      VerifieModele(table.entrees[i].droite, table.entrees[i].poidsDroite, table.Lmin, table.Lmax);
    }
  }
  // Entry 10 joins the left of the 1 and the right of the 2; the fingerings are the small 1 to 5.
  EXPECT_EQ(kModelesChiffres[10].gauche.echantillons, kModelesChiffres[1].gauche.echantillons);
  EXPECT_EQ(kModelesChiffres[10].droite.echantillons, kModelesChiffres[2].droite.echantillons);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(kModelesDoigtes[i].gauche.echantillons, kModelesPetitsChiffres[i + 1].gauche.echantillons);
    EXPECT_EQ(kModelesDoigtes[i].droite.echantillons, kModelesPetitsChiffres[i + 1].droite.echantillons);
  }
}

TEST(ModelesSilhouettes, DigitFourIsTheReferenceModel) {
  const std::vector<int16_t> gauche = {11, 11, 11, 10, 10, 11, 10, 10, 9, 10, 9, 9, 8, 9,
                                       8,  7,  8,  6,  7,  6,  5,  4,  3, 4,  3, 2, 1, 0,
                                       0,  0,  0,  1,  17, 17, 17, 17, 16, 13, 11, 12, 11, 11};
  std::vector<int16_t> droite = {7, 7, 7, 8, 8, 9, 10, 10, 11};
  droite.insert(droite.end(), 17, 5);
  droite.insert(droite.end(), {1, 0, 0, 0, 0, 1, 5, 5, 5, 5, 4, 1, 1, 0, 1, 1});
  const EntreeModeleSilhouette& quatre = kModelesChiffres[4];
  EXPECT_EQ(quatre.gauche.valeurMax, 17);
  EXPECT_EQ(quatre.droite.valeurMax, 11);
  EXPECT_EQ(std::vector<int16_t>(quatre.gauche.echantillons, quatre.gauche.echantillons + quatre.gauche.nbEchantillons), gauche);
  EXPECT_EQ(std::vector<int16_t>(quatre.droite.echantillons, quatre.droite.echantillons + quatre.droite.nbEchantillons), droite);
}

// A character drawn with the font on a strip whose staff space is `interligne`, at the staff's
// font size, cut into graphs and merged as the digit passes merge their zone: the scores of the
// merged graph against each entry of a model table.
class ChiffresDessines : public BandeTest {
 protected:
  std::vector<int32_t> Scores(int16_t car, float interligne, const EntreeModeleSilhouette* entrees, int nb) {
    Portee(interligne, 40.0);
    EraseSurface(*bande_, idxCouleurBlanc);
    Rect boite;
    EXPECT_TRUE(DessineCaractereMusique(VueOffscreen(bande_), car, TailleFonte(interligne), 100, 120, &boite));
    EXPECT_TRUE(Construit());
    std::vector<int32_t> scores;
    GraphElt* graphe = AjouteTousGraphesDansZone(table_, Rect{0, 0, kHauteur, kLargeur}, true, 0);
    if (graphe == nullptr) {
      ADD_FAILURE() << "nothing drawn";
      return scores;
    }
    int16_t* gauche = nullptr;
    int16_t* droite = nullptr;
    HistogrammeGrapheHorizontal(graphe, &gauche, &droite);
    StandardiseSilhouette(gauche, droite, graphe->nbLignes);
    const int16_t largeur = static_cast<int16_t>(graphe->bound.right - graphe->bound.left);
    for (int i = 0; i < nb; ++i) {
      scores.push_back(CompareSilhouette(gauche, droite, graphe->nbLignes, largeur, entrees[i].gauche,
                                         entrees[i].droite, entrees[i].poidsGauche, entrees[i].poidsDroite,
                                         interligne));
    }
    delete[] gauche;
    delete[] droite;
    LibereGraphe(graphe);
    return scores;
  }

  // The font size of a staff space, searched once per staff space.
  static int16_t TailleFonte(float interligne) {
    static std::map<float, int16_t> tailles;
    auto it = tailles.find(interligne);
    if (it == tailles.end()) it = tailles.emplace(interligne, DetermineHauteurFonte(interligne)).first;
    return it->second;
  }
};

// Each time-signature digit, drawn at staff spaces other than the one the models come from, is
// closest to its own model and scores above the 500 the digit pass asks for; the 4 too, although
// its model is the reference one rather than one derived from Emmentaler's 4.
TEST_F(ChiffresDessines, EachDigitIsClosestToItsOwnModel) {
  for (const float interligne : {12.0f, 16.0f, 24.0f}) {
    for (int chiffre = 0; chiffre < 10; ++chiffre) {
      SCOPED_TRACE("staff space " + std::to_string(interligne) + " digit " + std::to_string(chiffre));
      const std::vector<int32_t> scores =
          Scores(static_cast<int16_t>(SONATA_0 + chiffre), interligne, kModelesChiffres, 10);
      ASSERT_EQ(scores.size(), 10u);
      EXPECT_EQ(std::max_element(scores.begin(), scores.end()) - scores.begin(), chiffre);
      EXPECT_GT(scores[chiffre], 500);
    }
  }
}

// The small digits likewise against the small-digit models.
TEST_F(ChiffresDessines, EachSmallDigitIsClosestToItsOwnModel) {
  const int16_t petits[10] = {SONATA_PETIT_0, SONATA_PETIT_1, SONATA_PETIT_2, SONATA_PETIT_3,
                              SONATA_PETIT_4, SONATA_PETIT_5, SONATA_PETIT_6, SONATA_PETIT_7,
                              SONATA_PETIT_8, SONATA_PETIT_9};
  for (const float interligne : {16.0f, 24.0f}) {
    for (int chiffre = 0; chiffre < 10; ++chiffre) {
      SCOPED_TRACE("staff space " + std::to_string(interligne) + " digit " + std::to_string(chiffre));
      const std::vector<int32_t> scores = Scores(petits[chiffre], interligne, kModelesPetitsChiffres, 10);
      ASSERT_EQ(scores.size(), 10u);
      EXPECT_EQ(std::max_element(scores.begin(), scores.end()) - scores.begin(), chiffre);
    }
  }
}

}  // namespace
