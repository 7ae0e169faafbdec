#include "engine/frame/LoadTiff.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <ostream>
#include <string>
#include <vector>

#include "ImageFiles.h"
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
                        uint16_t bits, uint16_t photometrique, const std::vector<uint8_t>& pixels) {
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
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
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
  EXPECT_EQ(alertes.messages(), std::vector<std::string>{"TIFF error image size 40000x1 not supported"});
  // 32766 pixels pad to 32768 row bytes, more than a page bitmap's row can hold.
  alertes.Clear();
  const std::string large = EcritTiff("padded.tif", 32766, 1, 1, 8, PHOTOMETRIC_MINISBLACK, std::vector<uint8_t>(32766, 0));
  EXPECT_EQ(LoadTiffScanFile(large.c_str()), nullptr);
  EXPECT_EQ(alertes.messages(), std::vector<std::string>{"TIFF error image size 32766x1 not supported"});
}

TEST_F(LoadTiffTest, BrokenAndMissingFilesGiveNoBitmap) {
  const std::string casse = JoinPath(dossier_, "broken.tif");
  ASSERT_TRUE(WriteWholeFile(casse, std::string("II*\0\x08\0\0\0\xFF\xFF", 10)));
  EXPECT_EQ(LoadTiffScanFile(casse.c_str()), nullptr);
  EXPECT_EQ(LoadTiffScanFile(JoinPath(dossier_, "absent.tif").c_str()), nullptr);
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
