#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <vector>

#include "PagesDessinees.h"
#include "engine/storage/Memory.h"
#include "engine/staff/ElimineLignes.h"
#include "engine/staff/RecherchePortees.h"
#include "support/TestSupport.h"
#include "toolbox/Memory.h"

namespace {

/// A copy of the part `aire` of `page` (the staff strip a recognition run cuts from the page).
OffscreenPtr Decoupe(OffscreenPtr page, Rect aire) {
  OffscreenPtr bande = CreeOffscreen(static_cast<int16_t>(aire.right - aire.left),
                                     static_cast<int16_t>(aire.bottom - aire.top), 8);
  for (int y = aire.top; y < aire.bottom; ++y) {
    std::memcpy(bande->pixels + static_cast<size_t>(y - aire.top) * bande->rowBytes,
                page->pixels + static_cast<size_t>(y) * page->rowBytes + aire.left, bande->width);
  }
  return bande;
}

bool PixelNoir(OffscreenPtr bande, int x, int y) { return Noir(bande, x, y); }

/// A staff (space 16, lines 2 rows thick, first line at row 140) with what crosses or sits on its
/// lines, searched, and its strip cut out.
class EffacementLignes : public StaffTest {
 protected:
  void SetUp() override {
    StaffTest::SetUp();
    portee_.x0 = 40;
    portee_.x1 = 760;
    portee_.yHaut = 140;
    page_ = PageBlanche(800, 400);
    portee_.Dessine(page_);
    const int i = 16;
    // A gap in line 1 with a short dash in it.
    Remplit(page_, 490, portee_.Ligne(1, 490), 520, portee_.Ligne(1, 490) + 2, idxCouleurBlanc);
    Noircit(page_, 503, portee_.Ligne(1, 503), 507, portee_.Ligne(1, 503) + 2);
    // A stem crossing every line.
    Noircit(page_, 300, 130, 302, 230);
    // A dot sitting on line 2.
    Noircit(page_, 400, portee_.Ligne(2, 400) - 2, 405, portee_.Ligne(2, 400) + 3);
    // A thick smudge over line 3.
    Noircit(page_, 600, portee_.Ligne(3, 600) - 3, 620, portee_.Ligne(3, 600) + 5);
    // Ledger lines on the grid above (one and two spaces) and below (one space).
    for (int k : {-1, -2, 5}) Noircit(page_, 200, portee_.Ligne(k, 200), 230, portee_.Ligne(k, 200) + 2);
    // A short line off the grid, half a space above the first line.
    Noircit(page_, 650, 140 - i / 2, 680, 140 - i / 2 + 2);
    ASSERT_TRUE(Recherche(page_));
    ASSERT_EQ(pageScan.nbPortees, 1);
    aire_ = PorteeScanIndex(0).airePorteeDansOffscreenGeneral;
    bande_ = Decoupe(page_, aire_);
  }
  void TearDown() override {
    DisposeOffscreen(&bande_);
    DisposeOffscreen(&page_);
    StaffTest::TearDown();
  }
  /// Page row y in strip coordinates.
  int Y(int y) const { return y - aire_.top; }

  PorteeDessinee portee_;
  OffscreenPtr page_ = nullptr;
  OffscreenPtr bande_ = nullptr;
  Rect aire_;
};

TEST_F(EffacementLignes, ErasesTheLinesAndKeepsWhatCrossesThem) {
  ASSERT_TRUE(DoElimineLignesPortees(0, bande_));
  for (int k = 0; k < 5; ++k) {
    for (int x : {100, 350, 700}) {
      const int y = portee_.Ligne(k, x);
      EXPECT_FALSE(PixelNoir(bande_, x, Y(y)) || PixelNoir(bande_, x, Y(y + 1))) << "line " << k << " x " << x;
    }
  }
  // The stem keeps its pixels on every line.
  for (int k = 0; k < 5; ++k) EXPECT_TRUE(PixelNoir(bande_, 300, Y(portee_.Ligne(k, 300)))) << k;
  // The dot, the dash in the gap and the smudge stay.
  EXPECT_TRUE(PixelNoir(bande_, 402, Y(portee_.Ligne(2, 402))));
  EXPECT_TRUE(PixelNoir(bande_, 505, Y(portee_.Ligne(1, 505))));
  EXPECT_TRUE(PixelNoir(bande_, 610, Y(portee_.Ligne(3, 610))));
  // Ledger lines on the grid go, the line off the grid stays.
  for (int k : {-1, -2, 5}) EXPECT_FALSE(PixelNoir(bande_, 215, Y(portee_.Ligne(k, 215)))) << k;
  EXPECT_TRUE(PixelNoir(bande_, 665, Y(140 - 8)));
  // No erased pixel is left in red inside the swept rows.
  const int tolerance = static_cast<int>(0.4 * CalculeInterlignePortee(0, static_cast<int16_t>(bande_->width - 1)));
  for (int y = tolerance; y < bande_->height - tolerance; ++y) {
    for (int x = 0; x < bande_->width; ++x) {
      ASSERT_NE(bande_->pixels[static_cast<size_t>(y) * bande_->rowBytes + x], idxCouleurRouge) << x << "," << y;
    }
  }
}

TEST_F(EffacementLignes, BreakStopsBeforeTheRecolouring) {
  SetModeBreak(1);
  EXPECT_FALSE(DoElimineLignesPortees(0, bande_));
}

TEST(FiltreHorizontal, KeepsOnlyTheBeginningsOfLongRuns) {
  InitCouleurs();
  for (int64_t memoire : {int64_t{-1}, int64_t{0}}) {  // with a copy of the page, then through a file
    SetAvailableMemoryOverride(memoire);
    Page page(60, 3);
    Noircit(page, 5, 1, 17, 2);   // a run of 12
    Noircit(page, 30, 1, 35, 2);  // a run of 5
    Noircit(page, 50, 1, 60, 2);  // a run of 10 ending at the right edge
    ASSERT_TRUE(DoElimineLignesVerticalesOffscreen(page, 10));
    for (int x = 0; x < 60; ++x) {
      const bool attendu = (x >= 5 && x <= 7) || x == 50;
      EXPECT_EQ(Noir(page, x, 1), attendu) << "x " << x << " memory " << memoire;
      EXPECT_FALSE(Noir(page, x, 0));
    }
  }
  SetAvailableMemoryOverride(-1);
}

TEST(FiltreHorizontal, RunLongerThanThePageKeepsNothing) {
  InitCouleurs();
  Page page(20, 4);
  Noircit(page, 0, 0, 20, 4);
  ASSERT_TRUE(DoElimineLignesVerticalesOffscreen(page, 30));
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 20; ++x) EXPECT_FALSE(Noir(page, x, y));
  }
}

TEST(FiltreHorizontal, ShortWriteOfTheTemporaryFileFailsAndLeavesThePage) {
  InitCouleurs();
  AlertRecorder alertes;
  SetAvailableMemoryOverride(0);
  Page page(400, 100);
  Noircit(page, 0, 10, 400, 12);
  std::vector<uint8_t> avant(page->pixels, page->pixels + page->rowBytes * page->height);
  // Files may not grow past 1000 bytes: the filtered rows cannot all be written.
  rlimit ancienne{};
  getrlimit(RLIMIT_FSIZE, &ancienne);
  const auto ancienSignal = signal(SIGXFSZ, SIG_IGN);
  rlimit limite = ancienne;
  limite.rlim_cur = 1000;
  setrlimit(RLIMIT_FSIZE, &limite);
  const bool reussi = DoElimineLignesVerticalesOffscreen(page, 10);
  setrlimit(RLIMIT_FSIZE, &ancienne);
  signal(SIGXFSZ, ancienSignal);
  SetAvailableMemoryOverride(-1);
  EXPECT_FALSE(reussi);
  EXPECT_TRUE(alertes.Contains("can't write temporary file"));
  EXPECT_EQ(std::vector<uint8_t>(page->pixels, page->pixels + page->rowBytes * page->height), avant);
}

TEST(FiltreBloc, KeepsSolidAreasOnly) {
  InitCouleurs();
  Page page(100, 60);
  Noircit(page, 10, 10, 20, 20);  // a solid block
  Noircit(page, 30, 10, 70, 12);  // a thin horizontal line
  Noircit(page, 80, 5, 82, 50);   // a thin vertical line
  Noircit(page, 96, 40, 100, 50); // a block at the right edge
  OffscreenPtr blocs = DoElimineLignesHorizontalesEtVerticalesOffscreen(page, 4, 4);
  ASSERT_NE(blocs, nullptr);
  EXPECT_TRUE(Noir(blocs, 10, 10));
  EXPECT_TRUE(Noir(blocs, 16, 16));
  EXPECT_FALSE(Noir(blocs, 18, 18));  // fewer than 4 black pixels to the right
  EXPECT_FALSE(Noir(blocs, 40, 10));
  EXPECT_FALSE(Noir(blocs, 80, 20));
  EXPECT_TRUE(Noir(blocs, 98, 42));   // at the right edge only the vertical test counts
  EXPECT_TRUE(Noir(page, 40, 10));    // the source is unchanged
  DisposeOffscreen(&blocs);
}

TEST(EpaisseurVerticale, CountsNonWhiteRowsWithinTheBitmap) {
  InitCouleurs();
  Page page(10, 30);
  Noircit(page, 2, 0, 3, 30);  // a column through the whole bitmap
  Noircit(page, 5, 10, 6, 14);
  Remplit(page, 5, 14, 6, 16, idxCouleurRouge);  // erased pixels still count
  uint8_t* pixels = InitEnvironnement(page);
  int16_t haut = -1;
  EXPECT_EQ(CalculeEpaisseurVerticale(pixels, 2, 0, &haut), 30);
  EXPECT_EQ(haut, 0);
  EXPECT_EQ(CalculeEpaisseurVerticale(pixels, 2, 29, &haut), 30);
  EXPECT_EQ(CalculeEpaisseurVerticale(pixels, 5, 12, &haut), 6);
  EXPECT_EQ(haut, 10);
  EXPECT_EQ(CalculeEpaisseurVerticale(pixels, 7, 12, &haut), 0);
}

}  // namespace

namespace {

TEST_F(EffacementLignes, TheCoreOnAViewErasesWhatTheCheckedEntryErases) {
  OffscreenPtr copie = DupliqueOffscreen(bande_);
  ASSERT_NE(copie, nullptr);
  ASSERT_TRUE(DoElimineLignesPortees(0, bande_));
  // The core gets the strip, a copy of the staff record and the figures: nothing from pageScan.
  const PorteeScan portee = PorteeScanIndex(0);
  const float epaisseur = pageScan.epaisseurMoyenneLigne;
  const int16_t nbPortees = pageScan.nbPortees;
  pageScan.nbPortees = 0;
  pageScan.epaisseurMoyenneLigne = 0.0f;
  const bool efface = ElimineLignesPortee(VueOffscreen(copie), portee, 0.4, epaisseur);
  pageScan.nbPortees = nbPortees;
  EXPECT_TRUE(efface);
  for (int y = 0; y < copie->height; ++y) {
    ASSERT_EQ(std::memcmp(copie->pixels + static_cast<size_t>(y) * copie->rowBytes,
                          bande_->pixels + static_cast<size_t>(y) * bande_->rowBytes, copie->width),
              0)
        << "row " << y;
  }
  DisposeOffscreen(&copie);
}

}  // namespace
