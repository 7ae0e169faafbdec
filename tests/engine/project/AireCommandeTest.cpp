// Command areas: the 14-byte records, painting into the page, the hit test with its margin and
// edges, editing with the undo copy, and the forced characters handed to the candidate build.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProjetTestSupport.h"
#include "engine/driver/Compute.h"
#include "engine/records/PageScan.h"
#include "engine/records/Sonata.h"
#include "toolbox/Memory.h"

namespace {

// Each test starts from a project holding one page of 64 x 48 pixels with no areas and the
// modified flag cleared; Rect literals are top, left, bottom, right and Point literals are v, h.
class AireCommandeTest : public ProjetTest {
 protected:
  void SetUp() override {
    ProjetTest::SetUp();
    dossier_ = MakeTestFolder("aires");
    EcritPage(dossier_, "page.bmp", 64, 48);
    ASSERT_TRUE(Ajoute(dossier_, "page.bmp"));
    // Cleared after the add so that the tests below can see an edit set it to 1 again.
    listeFichiers.modifie = 0;
  }
  void TearDown() override {
    // Frees the page-run result that the forced-area tests fill, so that it does not carry over to
    // the next test.
    LibereResultatPageScan();
    ProjetTest::TearDown();
  }

  // Entry 0 is the only page SetUp adds.
  static FichierScan& Page() { return EntreeFichierScan(0); }
  static void AjouteAire(Rect aire, int16_t commande, int32_t param = 0) {
    // An ASSERT inside a void helper only leaves the helper, so a refused add fails the test but
    // does not stop it.
    ASSERT_TRUE(AjouteAireCommande(Page(), AireCommande{aire, commande, param}));
  }
  // One byte per pixel, row y starting at y * rowBytes; the product is done in long before x is
  // added.
  static uint8_t Pixel(int x, int y) {
    return listeFichiers.offscreenGeneral->pixels[static_cast<long>(y) * listeFichiers.offscreenGeneral->rowBytes + x];
  }
  // Walks width x height only, so any row padding past the width is never counted.
  static int PixelsNoirs() {
    int nb = 0;
    for (int y = 0; y < listeFichiers.offscreenGeneral->height; ++y) {
      for (int x = 0; x < listeFichiers.offscreenGeneral->width; ++x) nb += Pixel(x, y) == idxCouleurNoir;
    }
    return nb;
  }

  std::string dossier_;
};

TEST_F(AireCommandeTest, AreasAreFourteenBytesAndCountedByTheBlockSize) {
  EXPECT_EQ(sizeof(AireCommande), 14u);
  EXPECT_EQ(NombreAiresCommande(Page()), 0);
  AjouteAire(Rect{0, 0, 5, 5}, CMD_ERASE);
  AjouteAire(Rect{1, 1, 6, 6}, CMD_CARACTERE, SONATA_CLE_SOL);
  // Two areas give 28 bytes, so the count is the block size divided by 14.
  EXPECT_EQ(GetHandleSize(Page().aireCommandes), 28u);
  EXPECT_EQ(NombreAiresCommande(Page()), 2);
  EXPECT_EQ(int32_t{TabAiresCommande(Page())[1].param}, SONATA_CLE_SOL);  // copied: the field is packed
  // Both refused adds leave the block as it was, which the count of 2 below confirms.
  EXPECT_FALSE(AjouteAireCommande(Page(), AireCommande{Rect{0, 0, 5, 5}, 3, 0}));
  EXPECT_FALSE(AjouteAireCommande(Page(), AireCommande{Rect{0, 0, 5, 5}, CMD_CARACTERE, 70000}));
  EXPECT_EQ(NombreAiresCommande(Page()), 2);
}

TEST_F(AireCommandeTest, PaintingFollowsTheCommandAndTheSizeAndStaysOnTheBitmap) {
  const struct Cas {
    const char* nom;
    Rect aire;
    int16_t commande;
    int noirs;  // black pixels of the white page afterwards
  } cas[] = {
      {"a character area of 8 x 8 forces without painting", {10, 10, 18, 18}, CMD_CARACTERE, 0},
      {"one of 9 x 4 paints black", {10, 10, 14, 19}, CMD_CARACTERE, 36},
      {"an erase area paints white", {0, 0, 48, 64}, CMD_ERASE, 0},
      {"an area of no command paints nothing", {0, 0, 48, 64}, CMD_NONE, 0},
      {"an area over the edges is clipped", {-20, 60, 2, 200}, CMD_CARACTERE, 8},
      {"an area wholly outside paints nothing", {100, 100, 200, 200}, CMD_CARACTERE, 0},
      {"an inverted area is skipped", {30, 30, 10, 10}, CMD_CARACTERE, 0},
      {"an empty area is skipped", {10, 10, 10, 40}, CMD_CARACTERE, 0},
  };
  // Each case clears the areas and whitens the page first, so only that case's single area paints;
  // every case passes SONATA_CLE_SOL, even for erase and no-command areas.
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    DeleteAiresCommande(Page());
    EraseSurface(*listeFichiers.offscreenGeneral, idxCouleurBlanc);
    AjouteAire(c.aire, c.commande, SONATA_CLE_SOL);
    AppliqueAireCommandes();
    // Clipping example: {-20, 60, 2, 200} keeps rows 0 and 1 and columns 60 to 63 of the 64-wide
    // page, 2 x 4 = 8 pixels.
    EXPECT_EQ(PixelsNoirs(), c.noirs);
    EXPECT_EQ(NombreAiresCommande(Page()), 1);
    // The flag follows the command alone: the 8 x 8 and wholly-outside cases paint nothing yet
    // still set it.
    EXPECT_EQ(IsCommandeAltereOffscreen(), c.commande != CMD_NONE);
  }
  // Areas are painted in order: an erase area after a character area whitens its part again.
  DeleteAiresCommande(Page());
  EraseSurface(*listeFichiers.offscreenGeneral, idxCouleurBlanc);
  AjouteAire(Rect{0, 0, 10, 10}, CMD_CARACTERE, SONATA_CLE_SOL);
  AjouteAire(Rect{0, 0, 10, 5}, CMD_ERASE);
  AppliqueAireCommandes();
  // The 10 x 10 character area blackens 100 pixels; the erase area {0, 0, 10, 5} whitens columns 0
  // to 4 of those rows, leaving 50.
  EXPECT_EQ(PixelsNoirs(), 50);
  EXPECT_EQ(Pixel(4, 4), idxCouleurBlanc);
  // Pixel takes x first: x = 5 lies just right of the erase area's exclusive right edge.
  EXPECT_EQ(Pixel(5, 4), idxCouleurNoir);
}

// Areas are tried in list order and the first within reach wins, so area 0 is reported wherever
// both areas reach.
TEST_F(AireCommandeTest, TheHitTestGrowsAreasByEightPixelsAndNamesTheNearEdges) {
  AjouteAire(Rect{100, 100, 200, 300}, CMD_ERASE);
  AjouteAire(Rect{90, 90, 400, 400}, CMD_ERASE);
  const struct Cas {
    Point point;
    bool trouve;
    int16_t index;
    int16_t bords;
  } cas[] = {
      {{150, 305}, true, 0, POS_AIRE_RIGHT},  // 5 pixels outside the right side
      {{150, 200}, true, 0, POS_AIRE_NONE},
      {{95, 95}, true, 0, POS_AIRE_LEFT_TOP},
      {{199, 299}, true, 0, POS_AIRE_RIGHT_BOTTOM},
      {{205, 100}, true, 0, POS_AIRE_LEFT_BOTTOM},
      {{100, 297}, true, 0, POS_AIRE_RIGHT_TOP},
      {{150, 308}, true, 1, POS_AIRE_NONE},    // 8 pixels out: only the larger area
      {{91, 92}, true, 1, POS_AIRE_LEFT_TOP},  // above the smaller area's margin
      {{83, 150}, true, 1, POS_AIRE_TOP},
      {{81, 150}, false, -1, -1},
      {{500, 500}, false, -1, -1},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(testing::Message() << c.point.v << "," << c.point.h);
    // Both outputs start at -1 and a miss leaves -1 in each.
    int16_t index = -1;
    int16_t bords = -1;
    EXPECT_EQ(LocaliseAireCommande(c.point, &index, &bords), c.trouve);
    EXPECT_EQ(index, c.index);
    EXPECT_EQ(bords, c.bords);
  }
}

TEST_F(AireCommandeTest, DeletingTheOnlyAreaLeavesAnEmptyBlockAndABadIndexIsRefused) {
  AjouteAire(Rect{0, 0, 10, 10}, CMD_ERASE);
  EXPECT_TRUE(IsCommandeAltereOffscreen());
  EXPECT_TRUE(DeleteAireCommande(0));
  // The emptied block stays allocated with a size of zero rather than being released.
  ASSERT_NE(Page().aireCommandes, nullptr);
  EXPECT_EQ(GetHandleSize(Page().aireCommandes), 0u);
  EXPECT_FALSE(IsCommandeAltereOffscreen());
  EXPECT_EQ(listeFichiers.modifie, 1);
  // The deletion set the modified flag and took an undo copy.
  EXPECT_TRUE(IsPreserveListeFichierScan());
  alertes_.Clear();
  EXPECT_FALSE(DeleteAireCommande(0));
  EXPECT_TRUE(alertes_.Contains("DeleteAireCommande : bad index"));

  AjouteAire(Rect{0, 0, 1, 1}, CMD_ERASE);
  AjouteAire(Rect{0, 0, 2, 2}, CMD_ERASE);
  AjouteAire(Rect{0, 0, 3, 3}, CMD_ERASE);
  // Removing the middle of three areas shifts the last one down; their bottoms of 1 and 3 tell
  // them apart.
  EXPECT_TRUE(DeleteAireCommande(1));
  ASSERT_EQ(NombreAiresCommande(Page()), 2);
  EXPECT_EQ(TabAiresCommande(Page())[0].aire.bottom, 1);
  EXPECT_EQ(TabAiresCommande(Page())[1].aire.bottom, 3);
}

TEST_F(AireCommandeTest, MovingAndResizingKeepEightPixelsAtLeast) {
  const struct Cas {
    const char* nom;
    int16_t bords;
    int16_t dv, dh;
    Rect attendu;
  } cas[] = {
      {"the whole area", POS_AIRE_NONE, 5, -7, {105, 93, 125, 133}},
      {"the right edge", POS_AIRE_RIGHT, 5, 10, {100, 100, 120, 150}},
      {"the right edge past the left", POS_AIRE_RIGHT, 0, -100, {100, 100, 120, 108}},
      {"the left edge past the right", POS_AIRE_LEFT, 0, 60, {100, 132, 120, 140}},
      {"the top-left corner", POS_AIRE_LEFT_TOP, -10, -20, {90, 80, 120, 140}},
      {"the bottom edge up past the top", POS_AIRE_BOTTOM, -50, 0, {100, 100, 108, 140}},
      {"to the end of the plane", POS_AIRE_NONE, 32767, 0, {32747, 100, 32767, 140}},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    DeleteAiresCommande(Page());
    AjouteAire(Rect{100, 100, 120, 140}, CMD_ERASE);
    ASSERT_TRUE(DeplaceAireCommande(0, c.bords, c.dv, c.dh));
    const Rect r = TabAiresCommande(Page())[0].aire;
    EXPECT_EQ(r.top, c.attendu.top);
    EXPECT_EQ(r.left, c.attendu.left);
    EXPECT_EQ(r.bottom, c.attendu.bottom);
    EXPECT_EQ(r.right, c.attendu.right);
  }
  EXPECT_FALSE(DeplaceAireCommande(3, POS_AIRE_NONE, 1, 1));
}

TEST_F(AireCommandeTest, TheMouseHandlerAddsMovesAndDeletesWithAnUndoCopyBeforeEachChange) {
  // A drag from (30, 40) up and left to (10, 12) adds a character area.
  std::vector<Point> chemin = {{20, 20}, {10, 12}};
  size_t pas = 0;
  // Feeds the next drag point on each call; returning false ends the drag.
  auto souris = [&](Point& p) {
    if (pas >= chemin.size()) return false;
    p = chemin[pas++];
    return true;
  };
  // The start (30, 40) and the end (10, 12) are put in order, so the area spans top 10, left 12,
  // bottom 30, right 40.
  ASSERT_TRUE(DoClickAireCommande(Point{30, 40}, MODE_AJOUTE, CMD_CARACTERE, SONATA_BEMOL, souris));
  ASSERT_EQ(NombreAiresCommande(Page()), 1);
  AireCommande aire = TabAiresCommande(Page())[0];
  EXPECT_EQ(aire.aire.top, 10);
  EXPECT_EQ(aire.aire.left, 12);
  EXPECT_EQ(aire.aire.bottom, 30);
  EXPECT_EQ(aire.aire.right, 40);
  EXPECT_EQ(int32_t{aire.param}, SONATA_BEMOL);
  EXPECT_EQ(listeFichiers.modifie, 1);

  // Dragging the right edge by 6 pixels, redrawn after each movement.
  chemin = {{20, 42}, {20, 42}, {20, 46}};
  pas = 0;
  int dessins = 0;
  // A click at h = 40 is on the right edge; three points give two redraws, the second point
  // repeating the first.
  ASSERT_TRUE(DoClickAireCommande(Point{20, 40}, MODE_DEPLACE, 0, 0, souris, [&] { ++dessins; }));
  EXPECT_EQ(TabAiresCommande(Page())[0].aire.right, 46);
  EXPECT_EQ(TabAiresCommande(Page())[0].aire.left, 12);
  EXPECT_EQ(dessins, 2);

  // Undo brings back the area as it was before the move.
  ASSERT_TRUE(RestaureListeFichierScan());
  EXPECT_EQ(TabAiresCommande(Page())[0].aire.right, 40);

  // The mouse source is already exhausted, so every click below has no drag.
  pas = chemin.size();
  EXPECT_FALSE(DoClickAireCommande(Point{200, 200}, MODE_SUPPRIME, 0, 0, souris));
  // (10, 12) is the area's top-left corner, a hit.
  ASSERT_TRUE(DoClickAireCommande(Point{10, 12}, MODE_SUPPRIME, 0, 0, souris));
  EXPECT_EQ(NombreAiresCommande(Page()), 0);
  EXPECT_FALSE(DoClickAireCommande(Point{10, 12}, MODE_AUSLASSEN, 0, 0, souris));
  // A click without a drag makes no area.
  EXPECT_FALSE(DoClickAireCommande(Point{10, 12}, MODE_AJOUTE, CMD_ERASE, 0, souris));
}

TEST_F(AireCommandeTest, CharacterAreasOfTheCurrentPageBecomeForcedAreasOfThePageRun) {
  // The erase area and the empty character area are left out of the forced areas; the other two
  // keep their order.
  AjouteAire(Rect{5, 5, 25, 25}, CMD_ERASE);
  AjouteAire(Rect{10, 20, 30, 40}, CMD_CARACTERE, SONATA_CLE_SOL);
  AjouteAire(Rect{10, 20, 10, 40}, CMD_CARACTERE, SONATA_BEMOL);  // empty
  AjouteAire(Rect{1, 2, 3, 4}, CMD_CARACTERE, SONATA_DIESE);
  // The page run notes them before the staff search: a search that finds nothing is enough.
  FixeRecherchePortees([](OffscreenPtr* page) {
    DisposeOffscreen(page);
    return true;
  });
  DoComputePortee(Point{0, 0});
  // Cleared so that later tests use the usual staff search.
  FixeRecherchePortees(nullptr);
  ASSERT_EQ(pageScan.nbAiresCaractereForce, 2);
  const AireCaractereForce* aires = TabAiresCaractereForce(pageScan);
  EXPECT_EQ(aires[0].car, SONATA_CLE_SOL);
  EXPECT_EQ(aires[0].aire.left, 20);
  EXPECT_EQ(aires[0].aire.bottom, 30);
  EXPECT_EQ(aires[1].car, SONATA_DIESE);

  // Another current page has none.
  EcritPage(dossier_, "autre.bmp");
  ASSERT_TRUE(Ajoute(dossier_, "autre.bmp"));
  ASSERT_TRUE(RempliAiresCaractereForce());
  EXPECT_EQ(pageScan.nbAiresCaractereForce, 0);
}

TEST_F(AireCommandeTest, AreasFollowAPageRecognitionReduced) {
  // The areas are kept in image pixels; the page being recognised is half the image's size.
  pageScan.echelleImage = 2.0f;
  EraseSurface(*listeFichiers.offscreenGeneral, idxCouleurBlanc);
  AjouteAire(Rect{10, 20, 30, 60}, CMD_CARACTERE, SONATA_DIESE);
  AppliqueAireCommandes();
  // Image area {10, 20, 30, 60} divided by the scale of 2 becomes rows 5 to 14 and columns 10 to
  // 29: 10 x 20 pixels.
  EXPECT_EQ(PixelsNoirs(), 10 * 20);
  EXPECT_EQ(Pixel(10, 5), idxCouleurNoir);
  // Bottom and right are exclusive, so (30, 15) stays white.
  EXPECT_EQ(Pixel(30, 15), idxCouleurBlanc);
  ASSERT_TRUE(RempliAiresCaractereForce());
  ASSERT_EQ(pageScan.nbAiresCaractereForce, 1);
  const AireCaractereForce forcee = TabAiresCaractereForce(pageScan)[0];
  EXPECT_EQ(forcee.aire.top, 5);
  EXPECT_EQ(forcee.aire.left, 10);
  EXPECT_EQ(forcee.aire.bottom, 15);
  EXPECT_EQ(forcee.aire.right, 30);
  EXPECT_EQ(TabAiresCommande(Page())[0].aire.right, 60);  // the stored area keeps image pixels
}

}  // namespace
