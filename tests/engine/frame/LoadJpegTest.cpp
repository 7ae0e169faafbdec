#include "engine/frame/LoadJpeg.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "ImageFiles.h"
#include "engine/frame/LoadImage.h"
#include "engine/storage/File.h"
#include "support/TestSupport.h"
#include "toolbox/Folders.h"

namespace {

constexpr int kCote = 32;  // four 16 x 16 quadrants: a whole chroma block each

/// Writes a 32 x 32 JPEG of four quadrants (top left, top right, bottom left, bottom right) in
/// `espace` (JCS_GRAYSCALE, JCS_RGB or JCS_CMYK), each given as its samples.
std::string EcritJpeg(const std::string& chemin, J_COLOR_SPACE espace, const std::vector<std::vector<uint8_t>>& quarts,
                      bool progressif) {
  const int composantes = espace == JCS_GRAYSCALE ? 1 : espace == JCS_RGB ? 3 : 4;
  std::vector<uint8_t> pixels;
  for (int y = 0; y < kCote; ++y) {
    for (int x = 0; x < kCote; ++x) {
      const auto& quart = quarts[static_cast<size_t>((y >= kCote / 2) * 2 + (x >= kCote / 2))];
      pixels.insert(pixels.end(), quart.begin(), quart.end());
    }
  }
  jpeg_compress_struct info;
  jpeg_error_mgr erreurs;
  info.err = jpeg_std_error(&erreurs);
  jpeg_create_compress(&info);
  std::FILE* fichier = std::fopen(chemin.c_str(), "wb");
  EXPECT_NE(fichier, nullptr);
  jpeg_stdio_dest(&info, fichier);
  info.image_width = kCote;
  info.image_height = kCote;
  info.input_components = composantes;
  info.in_color_space = espace;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100, TRUE);
  if (progressif) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW ligne = pixels.data() + static_cast<size_t>(info.next_scanline) * kCote * composantes;
    jpeg_write_scanlines(&info, &ligne, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::fclose(fichier);
  return chemin;
}

class LoadJpegTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCouleurs();
    FixeDossierTemporaire(MakeTestFolder("tmp-jpeg"));
    dossier_ = MakeTestFolder("jpegs");
  }
  void TearDown() override { EXPECT_EQ(NombreFichiersTemporaires(), 0); }
  std::string Chemin(const std::string& nom) const { return JoinPath(dossier_, nom); }

  std::string dossier_;
  AlertRecorder alertes;
};

/// The colour of a palette index as 8-bit channels.
uint32_t Rvb(uint8_t index) {
  const RGBColor& c = DefaultPalette()[index];
  return (uint32_t{c.red} >> 8 << 16) | (uint32_t{c.green} >> 8 << 8) | (c.blue >> 8);
}

struct CasJpeg {
  const char* nom;
  J_COLOR_SPACE espace;
  bool progressif;
  std::vector<std::vector<uint8_t>> quarts;
  uint32_t attendues[4];
};

TEST_F(LoadJpegTest, BaselineProgressiveGreyColourAndCmykGiveTheNearestIndexes) {
  // CMYK as Adobe stores it (the marker libjpeg writes): 255 is no ink.
  const std::vector<std::vector<uint8_t>> cmjn = {
      {255, 255, 255, 0}, {255, 255, 255, 255}, {255, 0, 0, 255}, {0, 0, 255, 255}};
  const std::vector<std::vector<uint8_t>> rvb = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 0, 255}};
  const CasJpeg cas[] = {
      {"grey", JCS_GRAYSCALE, false, {{0}, {255}, {255}, {0}}, {0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000}},
      {"colour", JCS_RGB, false, rvb, {0x000000, 0xFFFFFF, 0xFF0000, 0x0000FF}},
      {"progressive", JCS_RGB, true, rvb, {0x000000, 0xFFFFFF, 0xFF0000, 0x0000FF}},
      {"cmyk", JCS_CMYK, false, cmjn, {0x000000, 0xFFFFFF, 0xFF0000, 0x0000FF}},
  };
  for (const CasJpeg& c : cas) {
    SCOPED_TRACE(c.nom);
    const std::string chemin = EcritJpeg(Chemin(std::string(c.nom) + ".jpg"), c.espace, c.quarts, c.progressif);
    ASSERT_TRUE(IsJpegFile(chemin.c_str()));
    PagePtr page(LoadJpegScanFile(chemin.c_str()));
    ASSERT_TRUE(page);
    ASSERT_EQ(page->width, kCote);
    ASSERT_EQ(page->height, kCote);
    for (int i = 0; i < 4; ++i) {
      const int x = (i % 2) * kCote / 2 + kCote / 4;
      const int y = (i / 2) * kCote / 2 + kCote / 4;
      EXPECT_EQ(Pixel(page.get(), x, y), IndexCouleur(c.attendues[i])) << "quadrant " << i;
    }
  }
  EXPECT_TRUE(alertes.messages().empty()) << testing::PrintToString(alertes.messages());
}

TEST_F(LoadJpegTest, AMiddleGreyStaysAGrey) {
  const std::string chemin = EcritJpeg(Chemin("grey.jpg"), JCS_GRAYSCALE, {{128}, {128}, {128}, {128}}, false);
  PagePtr page(LoadJpegScanFile(chemin.c_str()));
  ASSERT_TRUE(page);
  const uint32_t c = Rvb(Pixel(page.get(), 5, 5));
  EXPECT_EQ(c >> 16, c & 0xFF) << "a grey palette entry";
  EXPECT_EQ(c >> 16, (c >> 8) & 0xFF);
  EXPECT_NEAR(static_cast<int>(c & 0xFF), 128, 8);
}

TEST_F(LoadJpegTest, DamagedFilesAreNamedInTheAlert) {
  const std::string chemin =
      EcritJpeg(Chemin("page.jpg"), JCS_RGB, {{0, 0, 0}, {255, 255, 255}, {0, 0, 0}, {255, 255, 255}}, false);
  const std::string entier = ReadWholeFile(chemin);

  // Cut short in the scan data: decoded as far as it goes, with an alert.
  const size_t debutScan = entier.find("\xFF\xDA");
  ASSERT_NE(debutScan, std::string::npos);
  ASSERT_TRUE(WriteWholeFile(Chemin("cut.jpg"), entier.substr(0, debutScan + 20)));
  PagePtr coupee(LoadJpegScanFile(Chemin("cut.jpg").c_str()));
  EXPECT_TRUE(coupee);
  EXPECT_TRUE(alertes.Contains("damaged or cut short")) << testing::PrintToString(alertes.messages());

  // Cut inside the headers, and a start marker followed by text: refused.
  for (const std::string& octets : {entier.substr(0, 40), std::string("\xFF\xD8\xFF hello, this is text\n")}) {
    alertes.Clear();
    ASSERT_TRUE(WriteWholeFile(Chemin("bad.jpg"), octets));
    EXPECT_EQ(LoadJpegScanFile(Chemin("bad.jpg").c_str()), nullptr);
    ASSERT_EQ(alertes.messages().size(), 1u);
    EXPECT_NE(alertes.messages()[0].find("JPEG error"), std::string::npos);
  }

  // Over the page budget.
  alertes.Clear();
  const int64_t precedent = FixeNombreMaxPixelsImage(100);
  EXPECT_EQ(LoadJpegScanMemoire(reinterpret_cast<const uint8_t*>(entier.data()), entier.size(), "page.jpg"), nullptr);
  FixeNombreMaxPixelsImage(precedent);
  EXPECT_TRUE(alertes.Contains("--max-megapixels"));

  // Text named .jpg is not taken for a JPEG.
  ASSERT_TRUE(WriteWholeFile(Chemin("notes.jpg"), "these are my notes\n"));
  EXPECT_FALSE(IsJpegFile(Chemin("notes.jpg").c_str()));
}

}  // namespace
