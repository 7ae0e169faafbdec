// Staff strips drawn in code for the candidate and recogniser tests: a white strip with the lines
// already removed, the staff record that places its first line, and the shapes drawn on it cut
// into a graph table.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/frame/Status.h"
#include "engine/records/PageScan.h"
#include "engine/records/ProbCar.h"
#include "engine/storage/Memory.h"
#include "engine/storage/Offscreen.h"
#include "engine/symbols/DetermineCaractere.h"
#include "engine/symbols/ExtraitFormes.h"
#include "engine/staff/PagesDessinees.h"

/// A staff of staff space `f` whose first line lies at strip row `yPremiere` (flat), drawn on a
/// white strip of `largeur` x `hauteur` that sits at page row `origine`.
class BandeSymboles {
 public:
  BandeSymboles(int16_t largeur, int16_t hauteur, float f, int16_t yPremiere, int16_t origine = 0)
      : f(f), yPremiere(yPremiere) {
    InitCouleurs();
    image = PageBlanche(largeur, hauteur);
    InitPortee(portee, largeur, hauteur, origine);
  }
  ~BandeSymboles() {
    LibereTableauGraphes(table);
    LiberePorteeScan(portee);
    if (image != nullptr) DisposeOffscreen(&image);
  }
  BandeSymboles(const BandeSymboles&) = delete;
  BandeSymboles& operator=(const BandeSymboles&) = delete;

  /// Fills the staff record of this strip (with its own line samples) into `p`.
  void InitPortee(PorteeScan& p, int16_t largeur, int16_t hauteur, int16_t origine) const {
    p = PorteeScan{};
    p.airePorteeDansOffscreenGeneral = Rect{origine, 0, static_cast<int16_t>(origine + hauteur), largeur};
    p.airePorteeAnalyse = p.airePorteeDansOffscreenGeneral;
    p.yPremiereLigne = static_cast<int16_t>(origine + yPremiere);
    p.yDerniereLigne = static_cast<int16_t>(origine + yPremiere + 4 * f + 1);
    p.airePortee = Rect{p.yPremiereLigne, 0, p.yDerniereLigne, largeur};
    p.nbLignes = 5;
    p.interligne = f;
    p.nbPointLigne = 2;
    p.tabPointLigne = NewHandleClear(2 * sizeof(PointLigne));
    PointLigne* points = TabPointLigne(p);
    for (int i = 0; i < 2; ++i) {
      points[i].groupe = 1;
      points[i].x = i == 0 ? 0.0f : static_cast<float>(largeur);
      points[i].y = static_cast<float>(origine + yPremiere);
      points[i].interligne = f;
    }
  }

  /// Inks columns x0..x1-1 of rows y0..y1-1.
  void Rectangle(int x0, int y0, int x1, int y1) { Noircit(image, x0, y0, x1, y1); }
  /// Inks the ellipse that fills the box of `largeur` columns and `hauteur` rows from (x0, y0).
  void Ellipse(int x0, int y0, int largeur, int hauteur) {
    const double cx = x0 + largeur / 2.0;
    const double cy = y0 + hauteur / 2.0;
    for (int y = y0; y < y0 + hauteur; ++y) {
      for (int x = x0; x < x0 + largeur; ++x) {
        const double dx = (x + 0.5 - cx) / (largeur / 2.0);
        const double dy = (y + 0.5 - cy) / (hauteur / 2.0);
        if (dx * dx + dy * dy <= 1.0) Pixel(x, y);
      }
    }
  }
  void Pixel(int x, int y) { Noircit(image, x, y, x + 1, y + 1); }

  /// Cuts the strip into `table`.
  bool Coupe() { return ConstruitTableauGraphes(VueOffscreen(image), portee, table); }
  /// The graph holding the pixel (x, y), or null.
  GraphElt* GrapheEn(int16_t x, int16_t y) const { return RechercheGrapheSelonPoint(table, x, y); }
  /// Index of `graphe` in the table, -1 when absent.
  int16_t IndexDe(const GraphElt* graphe) const {
    for (int16_t i = 0; i < table.nbGraphes; ++i) {
      if (table.tabGraphe[i] == graphe) return i;
    }
    return -1;
  }
  /// Row of staff line k (0 top) and of the middle of space k (0 between lines 1 and 2).
  int Ligne(int k) const { return yPremiere + static_cast<int>(k * f); }
  int Interligne(int k) const { return yPremiere + static_cast<int>((k + 0.5f) * f); }

  float f;
  int16_t yPremiere;
  OffscreenPtr image = nullptr;
  PorteeScan portee;
  TableGraphes table;
};

/// Fresh page record (no candidates, no forced areas, no break) for every test.
class SymbolesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCouleurs();
    LibereResultatPageScan();
    pageScan = PageScan{};
    SetModeBreak(0);
  }
  void TearDown() override {
    LibereResultatPageScan();
    pageScan = PageScan{};
    SetModeBreak(0);
  }

  /// A copy of the candidate table.
  static std::vector<ProbCar> Candidats() {
    const ProbCar* tab = TabProbCar(pageScan);
    return tab ? std::vector<ProbCar>(tab, tab + pageScan.nbProbCar) : std::vector<ProbCar>{};
  }
  /// The candidates of kind `car`.
  static std::vector<ProbCar> CandidatsDe(int16_t car) {
    std::vector<ProbCar> resultat;
    for (const ProbCar& c : Candidats()) {
      if (c.car == car) resultat.push_back(c);
    }
    return resultat;
  }
};
