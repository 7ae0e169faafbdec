// Staff strips drawn in code for the shape-graph tests: shapes given as rows of text ('#' is ink),
// a staff record with a known staff space and first line, and graphs cut from them.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/records/GraphElt.h"
#include "engine/records/PorteeScan.h"
#include "engine/staff/PagesDessinees.h"
#include "engine/symbols/ExtraitFormes.h"
#include "toolbox/Memory.h"

/// Draws `motif` with its top-left corner at (x0, y0): '#' is ink, any other character leaves the
/// pixel as it is.
inline void DessineMotif(OffscreenPtr page, int x0, int y0, const std::vector<std::string>& motif) {
  for (size_t r = 0; r < motif.size(); ++r) {
    for (size_t c = 0; c < motif[r].size(); ++c) {
      if (motif[r][c] == '#') Noircit(page, x0 + static_cast<int>(c), y0 + static_cast<int>(r),
                                      x0 + static_cast<int>(c) + 1, y0 + static_cast<int>(r) + 1);
    }
  }
}

/// A strip of a staff whose first line lies at row `premiereLigne` of the strip with a constant
/// staff space, and the graph table cut from it. The strip is the staff's area of the page, placed
/// at (gaucheBande, hautBande) of the page.
class BandeTest : public ::testing::Test {
 protected:
  static constexpr int16_t kLargeur = 400;
  static constexpr int16_t kHauteur = 200;

  void SetUp() override {
    InitCouleurs();
    bitmapsAvant_ = NombreOffscreensEnregistres();
    bande_ = PageBlanche(kLargeur, kHauteur);
    Portee(16.0, 40.0);
  }
  void TearDown() override {
    LibereTableauGraphes(table_);
    LiberePorteeScan(portee_);
    if (bande_ != nullptr) DisposeOffscreen(&bande_);
    EXPECT_EQ(NombreOffscreensEnregistres(), bitmapsAvant_);
  }

  /// Five lines, staff space `interligne`, first line at strip row `premiereLigne`, the strip cut
  /// at page row `hautBande` and page column `gaucheBande`.
  void Portee(double interligne, double premiereLigne, int16_t hautBande = 300, int16_t gaucheBande = 0) {
    LiberePorteeScan(portee_);
    portee_ = PorteeScan{};
    portee_.nbLignes = 5;
    portee_.interligne = static_cast<float>(interligne);
    portee_.airePorteeDansOffscreenGeneral =
        Rect{hautBande, gaucheBande, static_cast<int16_t>(hautBande + kHauteur), static_cast<int16_t>(gaucheBande + kLargeur)};
    portee_.airePorteeAnalyse = portee_.airePorteeDansOffscreenGeneral;
    portee_.airePortee = Rect{static_cast<int16_t>(hautBande + premiereLigne), gaucheBande,
                              static_cast<int16_t>(hautBande + premiereLigne + 4 * interligne), static_cast<int16_t>(gaucheBande + kLargeur)};
    portee_.tabPointLigne = NewHandleClear(2 * sizeof(PointLigne));
    portee_.nbPointLigne = 2;
    PointLigne* points = TabPointLigne(portee_);
    const float y = static_cast<float>(hautBande + premiereLigne);
    points[0] = PointLigne{1, static_cast<float>(gaucheBande), y, static_cast<float>(interligne)};
    points[1] = PointLigne{1, static_cast<float>(gaucheBande + kLargeur), y, static_cast<float>(interligne)};
  }

  /// Draws `motif` on the strip.
  void Dessine(int x0, int y0, const std::vector<std::string>& motif) { DessineMotif(bande_, x0, y0, motif); }

  /// Cuts the strip into table_.
  bool Construit() { return ConstruitTableauGraphes(VueOffscreen(bande_), portee_, table_); }

  /// Cuts a strip holding only `motif` at (x0, y0) and returns its one graph (null, with a
  /// failure, when the cut does not give exactly one).
  GraphElt* GrapheUnique(int x0, int y0, const std::vector<std::string>& motif) {
    EraseSurface(*bande_, idxCouleurBlanc);
    Dessine(x0, y0, motif);
    EXPECT_TRUE(Construit());
    EXPECT_EQ(table_.nbGraphes, 1);
    return table_.nbGraphes == 1 ? table_.tabGraphe[0] : nullptr;
  }

  OffscreenPtr bande_ = nullptr;
  PorteeScan portee_;
  TableGraphes table_;

 private:
  int bitmapsAvant_ = 0;
};

/// A graph made by hand: `bound` and, for each row, its runs as {centre, length}. Free it with
/// LibereGraphe.
inline GraphElt* GrapheManuel(Rect bound, const std::vector<std::vector<PtElt>>& lignes) {
  GraphElt* g = AlloueGraphe(bound, static_cast<int16_t>(lignes.size()),
                             [&](int16_t i) { return static_cast<int32_t>(lignes[i].size()); });
  if (g == nullptr) return nullptr;
  for (size_t i = 0; i < lignes.size(); ++i) {
    g->ligne[i].nbPoints = static_cast<int16_t>(lignes[i].size());
    for (size_t j = 0; j < lignes[i].size(); ++j) g->ligne[i].pt[j] = lignes[i][j];
  }
  return g;
}

/// The runs of row i as {centre, length} pairs, for comparisons.
inline std::vector<std::pair<int, int>> Runs(const GraphElt* g, int i) {
  std::vector<std::pair<int, int>> runs;
  for (int j = 0; j < g->ligne[i].nbPoints; ++j) runs.emplace_back(g->ligne[i].pt[j].x, g->ligne[i].pt[j].epaisseur);
  return runs;
}
