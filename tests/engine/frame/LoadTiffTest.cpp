#include "engine/frame/LoadTiff.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "ImageFiles.h"
#include "engine/frame/LoadImage.h"
#include "engine/storage/File.h"
#include "support/TestSupport.h"
#include "toolbox/Folders.h"

namespace {

class LoadTiffTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCouleurs();
    FixeDossierTemporaire(MakeTestFolder("tmp-tiff"));
    dossier_ = MakeTestFolder("tiffs");
  }
  void TearDown() override { EXPECT_EQ(NombreFichiersTemporaires(), 0); }

  /// Writes a TIFF of 8-bit samples, one strip, rows top first. `photometrique` and
  /// `echantillons` give the colour model; `pixels` holds width x height x samples bytes.
  std::string EcritTiff(const std::string& nom, uint32_t largeur, uint32_t hauteur, uint16_t echantillons,
                        uint16_t bits, uint16_t photometrique, const std::vector<uint8_t>& pixels,
                        uint16_t compression = COMPRESSION_NONE) {
    const std::string chemin = JoinPath(dossier_, nom);
    TIFF* tif = TIFFOpen(chemin.c_str(), "w");
    EXPECT_NE(tif, nullptr);
    if (tif == nullptr) return chemin;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, largeur);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, hauteur);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, echantillons);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometrique);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, hauteur);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    const size_t octetsLigne = (static_cast<size_t>(largeur) * echantillons * bits + 7) / 8;
    std::vector<uint8_t> ligne(octetsLigne);
    for (uint32_t y = 0; y < hauteur; ++y) {
      std::copy(pixels.begin() + static_cast<ptrdiff_t>(y * octetsLigne),
                pixels.begin() + static_cast<ptrdiff_t>((y + 1) * octetsLigne), ligne.begin());
      EXPECT_EQ(TIFFWriteScanline(tif, ligne.data(), y, 0), 1);
    }
    TIFFClose(tif);
    return chemin;
  }

  std::string dossier_;
  AlertRecorder alertes;
};

TEST_F(LoadTiffTest, TheTopRowLandsInBitmapRowZero) {
  // 2 x 3 RGB: red row on top, white in the middle, blue at the bottom.
  const std::vector<uint8_t> pixels = {255, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0, 255, 0, 0, 255};
  const std::string chemin = EcritTiff("rgb.tif", 2, 3, 3, 8, PHOTOMETRIC_RGB, pixels);
  PagePtr page(LoadTiffScanFile(chemin.c_str()));
  ASSERT_TRUE(page);
  ASSERT_EQ(page->width, 2);
  ASSERT_EQ(page->height, 3);
  EXPECT_EQ(Pixel(page.get(), 0, 0), idxCouleurRouge);
  EXPECT_EQ(Pixel(page.get(), 1, 0), idxCouleurRouge);
  EXPECT_EQ(Pixel(page.get(), 0, 1), idxCouleurBlanc);
  EXPECT_EQ(Pixel(page.get(), 1, 1), idxCouleurNoir);
  EXPECT_EQ(Pixel(page.get(), 0, 2), idxCouleurBleu);
  EXPECT_TRUE(alertes.messages().empty());
}

TEST_F(LoadTiffTest, BilevelPagesGiveBlackAndWhite) {
  // 9 x 2, 1 bit, 0 is white: row 0 = 1000 0000 1, row 1 = 0000 0001 0.
  const std::vector<uint8_t> pixels = {0x80, 0x80, 0x01, 0x00};
  const std::string chemin = EcritTiff("fax.tif", 9, 2, 1, 1, PHOTOMETRIC_MINISWHITE, pixels);
  PagePtr page(LoadTiffScanFile(chemin.c_str()));
  ASSERT_TRUE(page);
  for (int x = 0; x < 9; ++x) {
    EXPECT_EQ(Pixel(page.get(), x, 0), x == 0 || x == 8 ? idxCouleurNoir : idxCouleurBlanc) << x;
    EXPECT_EQ(Pixel(page.get(), x, 1), x == 7 ? idxCouleurNoir : idxCouleurBlanc) << x;
  }
}

TEST_F(LoadTiffTest, GreyPagesReadRowByRowTakeTheIndexesOfTheSameColoursInRgb) {
  // One row of five greys, stored as grey (0 black), inverted grey (0 white) and RGB: the grey
  // images are read straight into the bitmap, the RGB one through libtiff's colour raster.
  const std::vector<uint8_t> gris = {0, 60, 128, 200, 255};
  std::vector<uint8_t> inverse, rgb;
  for (const uint8_t g : gris) {
    inverse.push_back(static_cast<uint8_t>(255 - g));
    rgb.insert(rgb.end(), {g, g, g});
  }
  PagePtr noirZero(LoadTiffScanFile(EcritTiff("grey.tif", 5, 1, 1, 8, PHOTOMETRIC_MINISBLACK, gris).c_str()));
  PagePtr blancZero(LoadTiffScanFile(EcritTiff("greyw.tif", 5, 1, 1, 8, PHOTOMETRIC_MINISWHITE, inverse).c_str()));
  PagePtr couleurs(LoadTiffScanFile(EcritTiff("greyrgb.tif", 5, 1, 3, 8, PHOTOMETRIC_RGB, rgb).c_str()));
  ASSERT_TRUE(noirZero && blancZero && couleurs);
  for (int x = 0; x < 5; ++x) {
    EXPECT_EQ(Pixel(noirZero.get(), x, 0), Pixel(couleurs.get(), x, 0)) << x;
    EXPECT_EQ(Pixel(blancZero.get(), x, 0), Pixel(couleurs.get(), x, 0)) << x;
  }
  EXPECT_EQ(Pixel(noirZero.get(), 0, 0), idxCouleurNoir);
  EXPECT_EQ(Pixel(noirZero.get(), 4, 0), idxCouleurBlanc);
  // The row's padding bytes are paper.
  ASSERT_EQ(noirZero->rowBytes, 8);
  for (int x = 5; x < 8; ++x) EXPECT_EQ(noirZero->pixels[x], idxCouleurBlanc) << x;
  EXPECT_TRUE(alertes.messages().empty());
}

TEST_F(LoadTiffTest, ImagesLibtiffCannotGiveAsRgbaAreRefusedWithItsReason) {
  const std::string chemin = EcritTiff("cmyk1.tif", 2, 2, 1, 8, PHOTOMETRIC_SEPARATED, std::vector<uint8_t>(4, 0));
  EXPECT_EQ(LoadTiffScanFile(chemin.c_str()), nullptr);
  ASSERT_EQ(alertes.messages().size(), 1u);
  EXPECT_EQ(alertes.messages()[0].rfind("TIFF error ", 0), 0u) << alertes.messages()[0];
  EXPECT_GT(alertes.messages()[0].size(), std::string("TIFF error ").size());
}

TEST_F(LoadTiffTest, SidesAbove32767AreRefused) {
  const std::string chemin = EcritTiff("wide.tif", 40000, 1, 1, 8, PHOTOMETRIC_MINISBLACK, std::vector<uint8_t>(40000, 0));
  EXPECT_EQ(LoadTiffScanFile(chemin.c_str()), nullptr);
  EXPECT_EQ(alertes.messages(), std::vector<std::string>{"TIFF error image size 40000x1 not supported (sides of 1 to 32767 pixels)"});
  // 32766 pixels pad to 32768 row bytes, more than a page bitmap's row can hold.
  alertes.Clear();
  const std::string large = EcritTiff("padded.tif", 32766, 1, 1, 8, PHOTOMETRIC_MINISBLACK, std::vector<uint8_t>(32766, 0));
  EXPECT_EQ(LoadTiffScanFile(large.c_str()), nullptr);
  EXPECT_EQ(alertes.messages(), std::vector<std::string>{"TIFF error image size 32766x1 not supported (sides of 1 to 32767 pixels)"});
}

TEST_F(LoadTiffTest, BrokenAndMissingFilesGiveNoBitmap) {
  const std::string casse = JoinPath(dossier_, "broken.tif");
  ASSERT_TRUE(WriteWholeFile(casse, std::string("II*\0\x08\0\0\0\xFF\xFF", 10)));
  EXPECT_EQ(LoadTiffScanFile(casse.c_str()), nullptr);
  EXPECT_EQ(LoadTiffScanFile(JoinPath(dossier_, "absent.tif").c_str()), nullptr);
}

// Files whose samples, bits or colour model are not those of a page scan: refused from the
// directory's fields, before libtiff or the loader allocate anything for the pixels.
struct CasPasUnePage {
  const char* nom;
  uint16_t echantillons;
  uint16_t bits;
  uint16_t photometrique;
  const char* alerte;
};

void PrintTo(const CasPasUnePage& cas, std::ostream* os) { *os << cas.nom; }

class PasUnePageTest : public LoadTiffTest, public ::testing::WithParamInterface<CasPasUnePage> {};

TEST_P(PasUnePageTest, IsRefusedWithTheField) {
  const CasPasUnePage& cas = GetParam();
  const size_t octets = (size_t{4} * cas.echantillons * cas.bits + 7) / 8 * 2;
  const std::string chemin = EcritTiff(std::string(cas.nom) + ".tif", 4, 2, cas.echantillons, cas.bits,
                                       cas.photometrique, std::vector<uint8_t>(octets, 0x55));
  EXPECT_EQ(LoadTiffScanFile(chemin.c_str()), nullptr);
  EXPECT_EQ(alertes.messages(), std::vector<std::string>{cas.alerte});
}

INSTANTIATE_TEST_SUITE_P(
    Champs, PasUnePageTest,
    ::testing::Values(
        CasPasUnePage{"SixSamples", 6, 8, PHOTOMETRIC_MINISBLACK, "TIFF error 6 samples per pixel not supported (1 to 5)"},
        CasPasUnePage{"TwelveBits", 1, 12, PHOTOMETRIC_MINISBLACK,
                      "TIFF error 12 bits per sample not supported (1, 2, 4, 8 or 16)"},
        CasPasUnePage{"ThirtyTwoBits", 1, 32, PHOTOMETRIC_MINISBLACK,
                      "TIFF error 32 bits per sample not supported (1, 2, 4, 8 or 16)"},
        CasPasUnePage{"Lab", 3, 8, PHOTOMETRIC_CIELAB,
                      "TIFF error colour model 8 (photometric interpretation) not supported"}),
    [](const ::testing::TestParamInfo<CasPasUnePage>& info) { return std::string(info.param.nom); });

TEST_F(LoadTiffTest, SixteenBitGreyAndFourSampleColourAreStillPages) {
  // 2 x 1, 16-bit grey: black then white (big values are light).
  const std::string gris = EcritTiff("grey16.tif", 2, 1, 1, 16, PHOTOMETRIC_MINISBLACK, {0, 0, 0xFF, 0xFF});
  PagePtr page(LoadTiffScanFile(gris.c_str()));
  ASSERT_TRUE(page);
  EXPECT_EQ(Pixel(page.get(), 0, 0), idxCouleurNoir);
  EXPECT_EQ(Pixel(page.get(), 1, 0), idxCouleurBlanc);
  // 1 x 1 RGB with an alpha sample.
  const std::string rgba = EcritTiff("rgba.tif", 1, 1, 4, 8, PHOTOMETRIC_RGB, {0, 0, 255, 255});
  PagePtr couleur(LoadTiffScanFile(rgba.c_str()));
  ASSERT_TRUE(couleur);
  EXPECT_EQ(Pixel(couleur.get(), 0, 0), idxCouleurBleu);
  EXPECT_TRUE(alertes.messages().empty()) << ::testing::PrintToString(alertes.messages());
}

TEST_F(LoadTiffTest, CorruptPixelDataFailsWithLibtiffsReasonOnOneLine) {
  // 16 x 16 grey, deflate; then the compressed strip (after the two zlib header bytes) is garbage.
  const std::string chemin = EcritTiff("corrupt.tif", 16, 16, 1, 8, PHOTOMETRIC_MINISBLACK,
                                       std::vector<uint8_t>(256, 0x80), COMPRESSION_ADOBE_DEFLATE);
  uint64_t debutBande = 0;
  {
    TIFF* tif = TIFFOpen(chemin.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    uint64_t* positions = nullptr;
    ASSERT_EQ(TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &positions), 1);
    debutBande = positions[0];
    TIFFClose(tif);
  }
  std::string octets = ReadWholeFile(chemin);
  ASSERT_GT(octets.size(), debutBande + 12);
  std::fill_n(octets.begin() + static_cast<ptrdiff_t>(debutBande + 2), 10, '\xFF');
  ASSERT_TRUE(WriteWholeFile(chemin, octets));

  EXPECT_EQ(LoadTiffScanFile(chemin.c_str()), nullptr);
  ASSERT_EQ(alertes.messages().size(), 1u) << ::testing::PrintToString(alertes.messages());
  EXPECT_EQ(alertes.messages()[0].rfind("TIFF error ZIPDecode: ", 0), 0u) << alertes.messages()[0];
  EXPECT_EQ(alertes.messages()[0].find('\n'), std::string::npos);
}

TEST_F(LoadTiffTest, LibtiffAllocatesNoSingleBufferAboveWhatTheLargestPageNeeds) {
  // 2048 x 2048 RGBA of 16-bit samples in one deflate strip: 4 M pixels pass a 4 M pixel limit,
  // but the 32 MB strip buffer is above the 16 MB that limit allows libtiff.
  const int64_t precedent = FixeNombreMaxPixelsImage(int64_t{1} << 22);
  const uint32_t cote = 2048;
  const std::string chemin = JoinPath(dossier_, "strip.tif");
  TIFF* tif = TIFFOpen(chemin.c_str(), "w");
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, cote);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, cote);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  const uint16_t alpha = EXTRASAMPLE_UNASSALPHA;
  TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &alpha);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, cote);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  std::vector<uint8_t> ligne(size_t{cote} * 8, 0);
  for (uint32_t y = 0; y < cote; ++y) ASSERT_EQ(TIFFWriteScanline(tif, ligne.data(), y, 0), 1);
  TIFFClose(tif);

  PagePtr page(LoadTiffScanFile(chemin.c_str()));
  FixeNombreMaxPixelsImage(precedent);
  EXPECT_FALSE(page);
  ASSERT_EQ(alertes.messages().size(), 1u) << ::testing::PrintToString(alertes.messages());
  EXPECT_NE(alertes.messages()[0].find("16777216 byte limit"), std::string::npos) << alertes.messages()[0];
}

TEST_F(LoadTiffTest, ImagesInMemoryLoadLikeFiles) {
  const std::vector<uint8_t> pixels = {255, 0, 0, 0, 0, 255};
  const std::string chemin = EcritTiff("memory.tif", 2, 1, 3, 8, PHOTOMETRIC_RGB, pixels);
  const std::string octets = ReadWholeFile(chemin);
  const auto* debut = reinterpret_cast<const uint8_t*>(octets.data());
  PagePtr page(LoadTiffScanMemoire(debut, octets.size(), "memory.tif"));
  ASSERT_TRUE(page);
  EXPECT_EQ(Pixel(page.get(), 0, 0), idxCouleurRouge);
  EXPECT_EQ(Pixel(page.get(), 1, 0), idxCouleurBleu);
  // The same bytes cut anywhere before the pixel data's end never give a page.
  for (size_t longueur : {size_t{0}, size_t{4}, size_t{9}, octets.size() / 2}) {
    EXPECT_FALSE(PagePtr(LoadTiffScanMemoire(debut, longueur, "cut.tif"))) << longueur;
  }
}

TEST_F(LoadTiffTest, EachImageOfAMultiPageFileIsAPage) {
  // Two grey images: the first black, the second white, of different sizes.
  const std::string chemin = JoinPath(dossier_, "two.tif");
  TIFF* tif = TIFFOpen(chemin.c_str(), "w");
  ASSERT_NE(tif, nullptr);
  for (const uint32_t page : {0u, 1u}) {
    const uint32_t largeur = 3 + page;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, largeur);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 2u);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    std::vector<uint8_t> ligne(largeur, page == 0 ? 0 : 255);
    for (uint32_t y = 0; y < 2; ++y) ASSERT_EQ(TIFFWriteScanline(tif, ligne.data(), y, 0), 1);
    ASSERT_EQ(TIFFWriteDirectory(tif), 1);
  }
  TIFFClose(tif);

  EXPECT_EQ(NombreImagesTiff(chemin.c_str()), 2);
  EXPECT_EQ(NombrePagesFichierImage(chemin), 2);
  PagePtr premiere(LoadTiffScanFile(chemin.c_str()));
  PagePtr seconde(LoadTiffScanFile(chemin.c_str(), 2));
  ASSERT_TRUE(premiere && seconde);
  EXPECT_EQ(premiere->width, 3);
  EXPECT_EQ(Pixel(premiere.get(), 0, 0), idxCouleurNoir);
  EXPECT_EQ(seconde->width, 4);
  EXPECT_EQ(Pixel(seconde.get(), 0, 0), idxCouleurBlanc);
  EXPECT_TRUE(alertes.messages().empty()) << testing::PrintToString(alertes.messages());

  EXPECT_FALSE(PagePtr(LoadTiffScanFile(chemin.c_str(), 3)));
  EXPECT_TRUE(alertes.Contains("has no image 3")) << testing::PrintToString(alertes.messages());
  // Over the page budget, the file brings no page at all.
  alertes.Clear();
  const int32_t precedent = FixeNombreMaxPagesFichier(1);
  EXPECT_EQ(NombrePagesFichierImage(chemin), 0);
  FixeNombreMaxPagesFichier(precedent);
  EXPECT_TRUE(alertes.Contains("over the limit of 1 pages")) << testing::PrintToString(alertes.messages());
  // A file libtiff cannot read is no page count.
  alertes.Clear();
  ASSERT_TRUE(WriteWholeFile(JoinPath(dossier_, "bad.tif"), std::string("II\x2A\x00\xFF\xFF\xFF\x00", 8)));
  EXPECT_EQ(NombreImagesTiff(JoinPath(dossier_, "bad.tif").c_str()), -1);
  EXPECT_FALSE(alertes.messages().empty());
}

struct CasSignature {
  const char* nom;
  std::string debut;
  bool tiff;
};

void PrintTo(const CasSignature& cas, std::ostream* os) { *os << cas.nom; }

class SignatureTiffTest : public LoadTiffTest, public ::testing::WithParamInterface<CasSignature> {};

TEST_P(SignatureTiffTest, IsRecognised) {
  const std::string chemin = JoinPath(dossier_, "signature");
  ASSERT_TRUE(WriteWholeFile(chemin, GetParam().debut));
  EXPECT_EQ(IsTiffFile(chemin.c_str()), GetParam().tiff);
}

INSTANTIATE_TEST_SUITE_P(
    Debuts, SignatureTiffTest,
    ::testing::Values(CasSignature{"LittleEndian", std::string("II\x2A\x00", 4), true},
                      CasSignature{"BigEndian", std::string("MM\x00\x2A", 4), true},
                      CasSignature{"LittleEndianWithBigEndianValue", std::string("II\x00\x2A", 4), false},
                      CasSignature{"BigTiff", std::string("II\x2B\x00", 4), false},
                      CasSignature{"Bitmap", std::string("BM\x2A\x00", 4), false},
                      CasSignature{"TooShort", std::string("II\x2A", 3), false}),
    [](const ::testing::TestParamInfo<CasSignature>& info) { return std::string(info.param.nom); });

}  // namespace
