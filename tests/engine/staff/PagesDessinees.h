// Pages drawn in code for the staff tests: staves of known staff space, slope and line thickness,
// and the marks that cross or sit on their lines.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "engine/storage/Offscreen.h"
#include "engine/records/PageScan.h"
#include "engine/frame/ParamCalcul.h"
#include "engine/frame/Status.h"
#include "engine/staff/RecherchePortees.h"
#include "engine/project/ListeScan.h"
#include "toolbox/Surface.h"

/// A white page.
inline OffscreenPtr PageBlanche(int16_t largeur, int16_t hauteur) {
  OffscreenPtr page = CreeOffscreen(largeur, hauteur, 8);
  if (page != nullptr) EraseSurface(*page, idxCouleurBlanc);
  return page;
}

/// A white page released when it goes out of scope.
class Page {
 public:
  Page(int16_t largeur, int16_t hauteur) : page_(PageBlanche(largeur, hauteur)) {}
  ~Page() {
    if (page_ != nullptr) DisposeOffscreen(&page_);
  }
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;
  operator OffscreenPtr() const { return page_; }
  OffscreenPtr operator->() const { return page_; }

 private:
  OffscreenPtr page_;
};

/// Fills columns x0..x1-1 and rows y0..y1-1 (clipped to the page) with `couleur`.
inline void Remplit(OffscreenPtr page, int x0, int y0, int x1, int y1, uint8_t couleur) {
  for (int y = std::max(y0, 0); y < std::min<int>(y1, page->height); ++y) {
    for (int x = std::max(x0, 0); x < std::min<int>(x1, page->width); ++x) {
      page->pixels[static_cast<size_t>(y) * page->rowBytes + x] = couleur;
    }
  }
}
inline void Noircit(OffscreenPtr page, int x0, int y0, int x1, int y1) { Remplit(page, x0, y0, x1, y1, idxCouleurNoir); }

inline bool Noir(OffscreenPtr page, int x, int y) {
  return page->pixels[static_cast<size_t>(y) * page->rowBytes + x] == idxCouleurNoir;
}

/// A staff drawn from column x0 to x1 - 1: line k has its top row at
/// yHaut + k * interligne + pente * (x - x0) (rounded down) and is `epaisseur` rows thick.
struct PorteeDessinee {
  int x0 = 100;
  int x1 = 900;
  double yHaut = 100.0;
  double interligne = 16.0;
  int nbLignes = 5;
  int epaisseur = 2;
  double pente = 0.0;

  int Ligne(int k, int x) const {
    return static_cast<int>(std::floor(yHaut + k * interligne + pente * (x - x0)));
  }
  /// Row of the centre of line k at column x.
  double Centre(int k, int x) const { return Ligne(k, x) + (epaisseur - 1) / 2.0; }
  void Dessine(OffscreenPtr page) const {
    for (int x = x0; x < x1; ++x) {
      for (int k = 0; k < nbLignes; ++k) Noircit(page, x, Ligne(k, x), x + 1, Ligne(k, x) + epaisseur);
    }
  }
};

/// Fresh page record and default parameters for every test; checks that no bitmap leaks.
class StaffTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCouleurs();
    InitDefautParamCalcul();
    LiberePorteesScan();
    pageScan = PageScan{};
    SetModeBreak(0);
    bitmapsAvant_ = NombreOffscreensEnregistres();
  }
  void TearDown() override {
    LiberePorteesScan();
    if (pageScan.offscreenLignes) DisposeOffscreen(&pageScan.offscreenLignes);
    if (pageScan.offscreenPortee) DisposeOffscreen(&pageScan.offscreenPortee);
    pageScan = PageScan{};
    SetModeBreak(0);
    EXPECT_EQ(NombreOffscreensEnregistres(), bitmapsAvant_);
  }

  /// Runs the staff search on a copy of `page` (the search consumes its bitmap).
  bool Recherche(OffscreenPtr page) {
    OffscreenPtr copie = DupliqueOffscreen(page);
    const bool resultat = DoRecherchePorteesEtLibereOffscreen(&copie);
    EXPECT_EQ(copie, nullptr);
    return resultat;
  }

 private:
  int bitmapsAvant_ = 0;
};
