// Files that once made a page loader crash, hang or take gigabytes, kept under data/crashers.
// Each must be refused cleanly: no bitmap, one alert saying why, no temporary file left. A file
// added to the folder needs its row here, with the reason the loader gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>

#include "ImageFiles.h"
#include "engine/frame/LoadBmp.h"
#include "engine/frame/LoadTiff.h"
#include "engine/storage/File.h"
#include "support/TestSupport.h"

namespace {

const std::string kDossierCrashers = std::string(ORVELLA_SOURCE_DIR) + "/tests/engine/frame/data/crashers";

struct Crasher {
  const char* fichier;
  const char* alerte;  // part of the alert the refusal shows
};

void PrintTo(const Crasher& cas, std::ostream* os) { *os << cas.fichier; }

const Crasher kCrashers[] = {
    // 20 x 32767 pixels, 16 bits, deflate, 65535 samples a pixel: the raster path asked for 86 GB.
    {"tiff-huge-samples-per-pixel.tif", "TIFF error 65535 samples per pixel not supported"},
    // A deflate strip of garbage: libtiff's error used to be dropped and a blank page loaded.
    {"tiff-corrupt-deflate-strip.tif", "TIFF error ZIPDecode"},
    // Headers of a 16384 x 16384 8-bit image and nothing after them: a white 268 MB page.
    {"bmp-16384-square-header-only.bmp", "BMP: no pixel data."},
    // The same headers and one byte of pixels: a 268 MB page made from nothing, with a warning.
    {"bmp-16384-square-one-byte.bmp", "BMP: damaged file, it holds only 1 of the 268435456 bytes"},
    // The same headers as RLE8 with only the end-of-image code: the same page, without a warning.
    {"bmp-16384-square-rle8-end-only.bmp", "BMP: damaged file, its compressed pixel data ends before the first row"},
};

class CrasherTest : public ::testing::TestWithParam<Crasher> {
 protected:
  void SetUp() override {
    InitCouleurs();
    FixeDossierTemporaire(MakeTestFolder("tmp-crashers"));
  }
  void TearDown() override { EXPECT_EQ(NombreFichiersTemporaires(), 0); }
  AlertRecorder alertes;
};

TEST_P(CrasherTest, IsRefusedCleanly) {
  const std::string chemin = kDossierCrashers + "/" + GetParam().fichier;
  ASSERT_TRUE(std::filesystem::exists(chemin)) << chemin;
  const bool bmp = IsBmpFile(chemin.c_str());
  ASSERT_TRUE(bmp || IsTiffFile(chemin.c_str())) << "a crasher of a loader not walked here";
  PagePtr page(bmp ? LoadBmpScanFile(chemin.c_str()) : LoadTiffScanFile(chemin.c_str()));
  EXPECT_FALSE(page);
  EXPECT_TRUE(alertes.Contains(GetParam().alerte)) << ::testing::PrintToString(alertes.messages());
  for (const std::string& message : alertes.messages()) {
    EXPECT_EQ(message.find('\n'), std::string::npos) << "alerts are one line: " << message;
  }
}

INSTANTIATE_TEST_SUITE_P(Fichiers, CrasherTest, ::testing::ValuesIn(kCrashers),
                         [](const ::testing::TestParamInfo<Crasher>& info) {
                           std::string nom = info.param.fichier;
                           std::replace_if(nom.begin(), nom.end(), [](char c) { return !std::isalnum(c); }, '_');
                           return nom;
                         });

TEST(Crashers, EveryFileOfTheFolderHasItsRow) {
  std::set<std::string> dansLaTable;
  for (const Crasher& cas : kCrashers) dansLaTable.insert(cas.fichier);
  std::set<std::string> dansLeDossier;
  for (const auto& entree : std::filesystem::directory_iterator(kDossierCrashers)) {
    dansLeDossier.insert(entree.path().filename().string());
  }
  EXPECT_EQ(dansLeDossier, dansLaTable);
}

}  // namespace
