#include "engine/frame/LoadPng.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "ImageFiles.h"
#include "engine/frame/LoadImage.h"
#include "engine/storage/File.h"
#include "support/ImagesEssai.h"
#include "support/TestSupport.h"
#include "toolbox/Folders.h"

namespace {

class LoadPngTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCouleurs();
    FixeDossierTemporaire(MakeTestFolder("tmp-png"));
    dossier_ = MakeTestFolder("pngs");
  }
  void TearDown() override { EXPECT_EQ(NombreFichiersTemporaires(), 0); }

  std::string Ecrit(const std::string& nom, const PngEssai& png) {
    const std::string chemin = JoinPath(dossier_, nom);
    EXPECT_TRUE(EcritPng(chemin, png)) << nom;
    return chemin;
  }

  std::string dossier_;
  AlertRecorder alertes;
};

constexpr uint32_t kNoir = 0x000000, kBlanc = 0xFFFFFF, kRouge = 0xFF0000, kBleu = 0x0000FF, kGris = 0x808080;

struct CasPng {
  const char* nom;
  PngEssai png;
  uint32_t attendues[4];  // the 2 x 2 pixels, row by row
};

TEST_F(LoadPngTest, EveryKindOfPngGivesTheNearestPaletteIndexes) {
  PngEssai gris8{2, 2, PNG_COLOR_TYPE_GRAY, 8, false, {0, 255, 128, 0}, {}, {}};
  PngEssai gris16{2, 2, PNG_COLOR_TYPE_GRAY, 16, false, {0, 0, 0xFF, 0xFF, 0x80, 0x80, 0, 0}, {}, {}};
  PngEssai gris1{2, 2, PNG_COLOR_TYPE_GRAY, 1, false, {0x40, 0x80}, {}, {}};
  PngEssai palette{2, 2, PNG_COLOR_TYPE_PALETTE, 8, false, {0, 1, 2, 3}, {kNoir, kBlanc, kRouge, 0x00FF00},
                   {255, 255, 255, 0}};  // the green entry is transparent: paper
  PngEssai rvb16{2, 2, PNG_COLOR_TYPE_RGB, 16, false,
                 {0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // black, white
                  0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF},       // red, blue
                 {}, {}};
  PngEssai rvba{2, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, false,
                {0, 0, 0, 255, 255, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 255}, {}, {}};
  PngEssai grisAlpha{2, 2, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {0, 255, 0, 0, 128, 255, 255, 255}, {}, {}};
  PngEssai entrelace{2, 2, PNG_COLOR_TYPE_RGB, 8, true, {0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255}, {}, {}};
  const CasPng cas[] = {
      {"grey8", gris8, {kNoir, kBlanc, kGris, kNoir}},
      {"grey16", gris16, {kNoir, kBlanc, kGris, kNoir}},
      {"grey1", gris1, {kNoir, kBlanc, kBlanc, kNoir}},
      {"palette-trns", palette, {kNoir, kBlanc, kRouge, kBlanc}},
      {"rgb16", rvb16, {kNoir, kBlanc, kRouge, kBleu}},
      {"rgba", rvba, {kNoir, kBlanc, kRouge, kBleu}},
      {"grey-alpha", grisAlpha, {kNoir, kBlanc, kGris, kBlanc}},
      {"interlaced", entrelace, {kNoir, kBlanc, kRouge, kBleu}},
  };
  for (const CasPng& c : cas) {
    SCOPED_TRACE(c.nom);
    PagePtr page(LoadPngScanFile(Ecrit(std::string(c.nom) + ".png", c.png).c_str()));
    ASSERT_TRUE(page);
    ASSERT_EQ(page->width, 2);
    ASSERT_EQ(page->height, 2);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Pixel(page.get(), i % 2, i / 2), IndexCouleur(c.attendues[i])) << i;
  }
  EXPECT_TRUE(alertes.messages().empty());
}

TEST_F(LoadPngTest, AnInterlacedPageMatchesTheSamePageNotInterlaced) {
  // 13 x 11 so that every pass of the interlacing holds pixels, with a pattern no pass repeats.
  PngEssai png{13, 11, PNG_COLOR_TYPE_GRAY, 8, false, {}, {}, {}};
  for (uint32_t i = 0; i < 13 * 11; ++i) png.pixels.push_back(static_cast<uint8_t>((i * 37) % 3 == 0 ? 0 : 255));
  PagePtr simple(LoadPngScanFile(Ecrit("plain.png", png).c_str()));
  png.entrelace = true;
  PagePtr entrelace(LoadPngScanFile(Ecrit("adam7.png", png).c_str()));
  ASSERT_TRUE(simple && entrelace);
  for (int y = 0; y < 11; ++y) {
    for (int x = 0; x < 13; ++x) {
      ASSERT_EQ(Pixel(entrelace.get(), x, y), Pixel(simple.get(), x, y)) << x << "," << y;
      EXPECT_EQ(Pixel(simple.get(), x, y), png.pixels[y * 13 + x] == 0 ? idxCouleurNoir : idxCouleurBlanc);
    }
  }
}

/// A PNG chunk: length, type, data and CRC.
std::string Chunk(const std::string& type, const std::string& donnees) {
  std::string chunk;
  const uint32_t n = static_cast<uint32_t>(donnees.size());
  for (int d = 24; d >= 0; d -= 8) chunk += static_cast<char>((n >> d) & 0xFF);
  const std::string corps = type + donnees;
  chunk += corps;
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(corps.data()), static_cast<uInt>(corps.size()));
  for (int d = 24; d >= 0; d -= 8) chunk += static_cast<char>((crc >> d) & 0xFF);
  return chunk;
}

std::string Mot32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

TEST_F(LoadPngTest, BadFilesAreRefusedWithAReason) {
  // A header of 100 000 x 100 000 pixels, refused before any pixel is allocated.
  const std::string signature = "\x89PNG\r\n\x1a\n";
  const std::string enorme = signature + Chunk("IHDR", Mot32(100000) + Mot32(100000) + std::string("\x08\0\0\0\0", 5)) +
                             Chunk("IDAT", "x") + Chunk("IEND", "");
  ASSERT_TRUE(WriteWholeFile(JoinPath(dossier_, "huge.png"), enorme));
  EXPECT_EQ(LoadPngScanFile(JoinPath(dossier_, "huge.png").c_str()), nullptr);
  EXPECT_TRUE(alertes.Contains("100000x100000 not supported")) << testing::PrintToString(alertes.messages());

  // Within the sides but over the page budget: the text names the option that raises it.
  alertes.Clear();
  PngEssai png{40, 30, PNG_COLOR_TYPE_GRAY, 8, false, std::vector<uint8_t>(40 * 30, 255), {}, {}};
  const std::string chemin = Ecrit("page.png", png);
  const int64_t precedent = FixeNombreMaxPixelsImage(1000);
  EXPECT_EQ(LoadPngScanFile(chemin.c_str()), nullptr);
  FixeNombreMaxPixelsImage(precedent);
  EXPECT_TRUE(alertes.Contains("--max-megapixels"));

  // Cut short inside the image data, and data whose checksum is wrong.
  const std::string entier = ReadWholeFile(chemin);
  ASSERT_TRUE(WriteWholeFile(JoinPath(dossier_, "cut.png"), entier.substr(0, entier.size() - 20)));
  std::string abime = entier;
  abime[40] = static_cast<char>(abime[40] ^ 0x55);
  ASSERT_TRUE(WriteWholeFile(JoinPath(dossier_, "crc.png"), abime));
  for (const char* nom : {"cut.png", "crc.png"}) {
    alertes.Clear();
    EXPECT_EQ(LoadPngScanFile(JoinPath(dossier_, nom).c_str()), nullptr) << nom;
    ASSERT_EQ(alertes.messages().size(), 1u) << nom;
    EXPECT_NE(alertes.messages()[0].find("PNG error"), std::string::npos);
  }
}

TEST_F(LoadPngTest, MemoryAndFileGiveTheSamePage) {
  PngEssai png{3, 1, PNG_COLOR_TYPE_RGB, 8, false, {0, 0, 0, 255, 0, 0, 255, 255, 255}, {}, {}};
  const std::string octets = ReadWholeFile(Ecrit("m.png", png));
  PagePtr page(LoadPngScanMemoire(reinterpret_cast<const uint8_t*>(octets.data()), octets.size(), "m.png"));
  ASSERT_TRUE(page);
  EXPECT_EQ(Pixel(page.get(), 0, 0), idxCouleurNoir);
  EXPECT_EQ(Pixel(page.get(), 1, 0), idxCouleurRouge);
  EXPECT_EQ(Pixel(page.get(), 2, 0), idxCouleurBlanc);
  EXPECT_TRUE(IsPngFile(JoinPath(dossier_, "m.png").c_str()));
  EXPECT_EQ(LoadPngScanMemoire(reinterpret_cast<const uint8_t*>(octets.data()), 30, "m.png"), nullptr);
}

}  // namespace
