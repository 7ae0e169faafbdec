#include "engine/frame/LoadPdf.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ImageFiles.h"
#include "engine/frame/LoadImage.h"
#include "engine/storage/File.h"
#include "support/ImagesEssai.h"
#include "support/TestSupport.h"
#include "toolbox/Folders.h"

namespace {

/// An 8 x 4 grey image: a checkerboard of black and white pixels, `decalage` shifting it.
std::string Damier(int decalage) {
  std::string pixels;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) pixels += static_cast<char>((x + y + decalage) % 2 == 0 ? 0 : 255);
  }
  return pixels;
}

std::string ImagePdf(const std::string& pixels) {
  return FluxPdf("/Type /XObject /Subtype /Image /Width 8 /Height 4 /ColorSpace /DeviceGray /BitsPerComponent 8",
                 pixels);
}

/// Pages of 72 x 36 points that each draw one 8 x 4 image over the whole page: scans at 8 dpi.
std::string PdfScans(int nombre) {
  std::vector<std::string> contenus;
  std::vector<std::string> images;
  std::string ressources = "/XObject << ";
  for (int i = 0; i < nombre; ++i) {
    const int objet = 3 + 2 * nombre + i;
    contenus.push_back("q 72 0 0 36 0 0 cm /Im" + std::to_string(i) + " Do Q");
    ressources += "/Im" + std::to_string(i) + " " + std::to_string(objet) + " 0 R ";
    images.push_back(ImagePdf(Damier(i)));
  }
  // Every page shares the resources; page k draws image k.
  return PdfDePages(72, 36, contenus, ressources + ">>", images);
}

/// A page of music drawn as vectors: two staves of five lines 7 points apart, 0.8 points thick.
std::string ContenuPortees() {
  std::string contenu = "0 g\n";
  for (const double haut : {170.0, 100.0}) {
    for (int k = 0; k < 5; ++k) {
      char ligne[64];
      std::snprintf(ligne, sizeof ligne, "20 %.1f 260 0.8 re f\n", haut - 7.0 * k);
      contenu += ligne;
    }
  }
  return contenu;
}

class LoadPdfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCouleurs();
    FixeDossierTemporaire(MakeTestFolder("tmp-pdf"));
    dossier_ = MakeTestFolder("pdfs");
  }
  void TearDown() override { EXPECT_EQ(NombreFichiersTemporaires(), 0); }
  std::string Ecrit(const std::string& nom, const std::string& octets) {
    const std::string chemin = JoinPath(dossier_, nom);
    EXPECT_TRUE(WriteWholeFile(chemin, octets));
    return chemin;
  }

  std::string dossier_;
  AlertRecorder alertes;
};

TEST_F(LoadPdfTest, AScannedPageIsTakenAtItsImagesOwnResolution) {
  const std::string chemin = Ecrit("scans.pdf", PdfScans(2));
  ASSERT_TRUE(IsPdfFile(chemin.c_str()));
  EXPECT_EQ(NombrePagesPdf(chemin.c_str()), 2);
  for (int numero = 1; numero <= 2; ++numero) {
    SCOPED_TRACE(numero);
    int16_t resolution = 0;
    PagePtr page(LoadPdfScanFile(chemin.c_str(), numero, 0.0f, &resolution));
    ASSERT_TRUE(page);
    EXPECT_EQ(resolution, 8);
    ASSERT_EQ(page->width, 8);
    ASSERT_EQ(page->height, 4);
    // Pixel for pixel, not resampled; page 2 draws the checkerboard shifted by one.
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(Pixel(page.get(), x, y), (x + y + numero - 1) % 2 == 0 ? idxCouleurNoir : idxCouleurBlanc)
            << x << "," << y;
      }
    }
  }
  int16_t resolution = 0;
  EXPECT_EQ(LoadPdfScanFile(chemin.c_str(), 3, 0.0f, &resolution), nullptr);
  EXPECT_TRUE(alertes.Contains("no page 3")) << testing::PrintToString(alertes.messages());
}

TEST_F(LoadPdfTest, AScanPlacedAQuarterTurnIsTakenAsThePageShowsIt) {
  // The image's rows run up the page: image pixel (i, j) shows at column j, row 7 - i.
  const std::string chemin = Ecrit("turned.pdf", PdfDePages(36, 72, {"q 0 72 -36 0 36 0 cm /Im0 Do Q"},
                                                           "/XObject << /Im0 5 0 R >>", {ImagePdf(Damier(0))}));
  int16_t resolution = 0;
  PagePtr page(LoadPdfScanFile(chemin.c_str(), 1, 0.0f, &resolution));
  ASSERT_TRUE(page);
  EXPECT_EQ(resolution, 8);
  ASSERT_EQ(page->width, 4);
  ASSERT_EQ(page->height, 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(Pixel(page.get(), x, y), (7 - y + x) % 2 == 0 ? idxCouleurNoir : idxCouleurBlanc) << x << "," << y;
    }
  }
}

TEST_F(LoadPdfTest, VectorMusicIsRenderedAtTheTargetStaffSpaceOrAtTheForcedScale) {
  const std::string chemin = Ecrit("music.pdf", PdfDePages(300, 200, {ContenuPortees()}));
  // 7 points at the target staff space of 14 pixels: 144 dpi.
  const double attendue = 72.0 * kInterlignePdfCible / 7.0;
  int16_t resolution = 0;
  PagePtr page(LoadPdfScanFile(chemin.c_str(), 1, 0.0f, &resolution));
  ASSERT_TRUE(page);
  EXPECT_NEAR(resolution, attendue, attendue * 0.05);
  EXPECT_NEAR(page->width, 300.0 * resolution / 72.0, 2.0);
  EXPECT_NEAR(page->height, 200.0 * resolution / 72.0, 2.0);

  PagePtr forcee(LoadPdfScanFile(chemin.c_str(), 1, 3.0f, &resolution));
  ASSERT_TRUE(forcee);
  EXPECT_EQ(resolution, 216);
  EXPECT_EQ(forcee->width, 900);
  EXPECT_EQ(forcee->height, 600);
  // A staff line lies on the page: 170 points from the bottom, at 3 pixels a point.
  const int y = 600 - 170 * 3 - 1;
  EXPECT_EQ(Pixel(forcee.get(), 450, y), idxCouleurNoir);
  EXPECT_EQ(Pixel(forcee.get(), 450, y + 10), idxCouleurBlanc);
  EXPECT_TRUE(alertes.messages().empty()) << testing::PrintToString(alertes.messages());
}

TEST_F(LoadPdfTest, TheStaffSpaceIsMeasuredOnTheColumns) {
  // Lines 2 pixels thick every 17 pixels, a stem and a note head that must not count.
  const int largeur = 120, hauteur = 200;
  std::vector<uint8_t> gris(static_cast<size_t>(largeur) * hauteur, 255);
  for (int portee : {20, 120}) {
    for (int k = 0; k < 5; ++k) {
      for (int y = portee + 17 * k; y < portee + 17 * k + 2; ++y) {
        for (int x = 0; x < largeur; ++x) gris[static_cast<size_t>(y) * largeur + x] = 0;
      }
    }
  }
  for (int y = 10; y < 90; ++y) gris[static_cast<size_t>(y) * largeur + 60] = 0;
  EXPECT_NEAR(EstimeInterligneGris(gris.data(), largeur, hauteur, largeur), 17.0, 0.1);
  const std::vector<uint8_t> blanc(static_cast<size_t>(largeur) * hauteur, 255);
  EXPECT_EQ(EstimeInterligneGris(blanc.data(), largeur, hauteur, largeur), 0.0);
}

TEST_F(LoadPdfTest, BadPdfsAreRefusedWithAClearReason) {
  struct Cas {
    const char* nom;
    std::string octets;
    const char* raison;
  };
  const std::string id = "<0123456789ABCDEF0123456789ABCDEF>";
  const std::string chiffre = "<" + std::string(64, 'A') + ">";
  const Cas cas[] = {
      {"damaged.pdf", "%PDF-1.4\nnothing of a PDF here\n", "not a readable PDF"},
      {"locked.pdf",
       FabriquePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>",
                    "<< /Filter /Standard /V 1 /R 2 /O " + chiffre + " /U " + chiffre + " /P -4 >>"},
                   "/Encrypt 3 0 R /ID [" + id + id + "]"),
       "encrypted"},
      {"huge.pdf", PdfDePages(20000, 20000, {""}), "not supported"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    alertes.Clear();
    const std::string chemin = Ecrit(c.nom, c.octets);
    int16_t resolution = -1;
    EXPECT_EQ(LoadPdfScanFile(chemin.c_str(), 1, 0.0f, &resolution), nullptr);
    EXPECT_EQ(resolution, 0);
    ASSERT_FALSE(alertes.messages().empty());
    EXPECT_NE(alertes.messages().back().find(c.raison), std::string::npos) << alertes.messages().back();
    EXPECT_NE(alertes.messages().back().find(c.nom), std::string::npos);
  }
}

TEST_F(LoadPdfTest, EveryPageOfAFileIsCountedWithinThePageBudget) {
  const std::string chemin = Ecrit("three.pdf", PdfScans(3));
  EXPECT_EQ(NombrePagesFichierImage(chemin), 3);
  const int32_t precedent = FixeNombreMaxPagesFichier(2);
  EXPECT_EQ(NombrePagesFichierImage(chemin), 0);
  FixeNombreMaxPagesFichier(precedent);
  EXPECT_TRUE(alertes.Contains("--max-pages")) << testing::PrintToString(alertes.messages());
}

TEST_F(LoadPdfTest, ThePageEntryPicksThePageAndKeepsItsResolution) {
  Ecrit("scans.pdf", PdfScans(2));
  FichierScan entree;
  entree.inverseVideo = 0;
  std::snprintf(entree.libPath, sizeof entree.libPath, "%s", dossier_.c_str());
  std::snprintf(entree.nom, sizeof entree.nom, "scans.pdf");
  entree.numPage = 2;
  OffscreenPtr page = nullptr;
  ASSERT_EQ(ChargeFichierScan(entree, &page), CHARGE_OK);
  PagePtr tenue(page);
  EXPECT_EQ(Pixel(page, 0, 0), idxCouleurBlanc) << "page 2's shifted checkerboard";
  EXPECT_EQ(entree.resolution, 8);
  EXPECT_EQ(ResolutionPageChargee(), 8);
}

}  // namespace
