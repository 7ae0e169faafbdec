/*
 * Tests ChargeFichierScan, which loads the page file named by a FichierScan entry, turns it by the
 * entry's quarter turns, settles an undecided inversion, and falls back to the project folder in
 * listeFichiers. It also covers the status it returns when a file is missing or cannot be decoded,
 * page counting with ExtraitNombreDePages, and the file-date getters. SetUp points the temporary
 * folder and listeFichiers at test folders. TearDown restores listeFichiers and requires that no
 * temporary file is left behind. Each loaded page is handed to a PagePtr so that it is released.
 */
#include "engine/frame/LoadImage.h"
#include "engine/frame/LoadPict.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ImageFiles.h"
#include "engine/frame/LoadBmp.h"
#include "engine/storage/File.h"
#include "support/TestSupport.h"
#include "toolbox/BmpWriter.h"
#include "toolbox/Folders.h"

namespace {

class ChargeFichierScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCouleurs();
    // A dedicated temporary folder lets TearDown count the files a load leaves behind.
    FixeDossierTemporaire(MakeTestFolder("tmp-charge"));
    images_ = MakeTestFolder("images");
    projet_ = MakeTestFolder("projet");
    // The global library path is saved here and restored in TearDown. Meanwhile it names the
    // project folder, which is the fallback searched for missing files.
    sauvegarde_ = listeFichiers.libPath;
    std::snprintf(listeFichiers.libPath, sizeof listeFichiers.libPath, "%s", projet_.c_str());
    // A distinctive volume number shows when the fallback copies it into the entry.
    listeFichiers.volRefNum = 7;
    entree_.inverseVideo = 0;
    std::snprintf(entree_.libPath, sizeof entree_.libPath, "%s", images_.c_str());
  }
  void TearDown() override {
    std::snprintf(listeFichiers.libPath, sizeof listeFichiers.libPath, "%s", sauvegarde_.c_str());
    listeFichiers.volRefNum = 0;
    // Every test must end with no temporary files, whether its load succeeded or failed.
    EXPECT_EQ(NombreFichiersTemporaires(), 0);
  }

  /// A 3 x 2 page with its top-left pixel black, written as a BMP.
  static void EcritPage(const std::string& chemin) {
    PagePtr page(PageBlanche(3, 2));
    // Only index 0, the top-left pixel, is black, so its position after a rotation identifies the
    // turn.
    page->pixels[0] = idxCouleurNoir;
    ASSERT_TRUE(WriteBmp8(chemin, *page));
  }

  void Nomme(const char* nom) { std::snprintf(entree_.nom, sizeof entree_.nom, "%s", nom); }

  std::string images_;
  std::string projet_;
  std::string sauvegarde_;
  FichierScan entree_;
  AlertRecorder alertes;
};

TEST_F(ChargeFichierScanTest, LoadsABitmapAndTurnsIt) {
  EcritPage(JoinPath(images_, "page.bmp"));
  Nomme("page.bmp");
  entree_.nbRotations = 1;
  OffscreenPtr page = nullptr;
  ASSERT_EQ(ChargeFichierScan(entree_, &page), CHARGE_OK);
  // The PagePtr takes ownership so that the loaded page is freed when the test ends.
  PagePtr tenue(page);
  EXPECT_EQ(page->width, 2);
  EXPECT_EQ(page->height, 3);
  // A clockwise quarter turn sends (x, y) to (oldHeight-1-y, x). With an old height of 2, pixel
  // (0,0) lands at (1,0), and the page becomes 2 wide and 3 high.
  EXPECT_EQ(Pixel(page, 1, 0), idxCouleurNoir) << "old top-left pixel after a clockwise quarter turn";
  EXPECT_TRUE(alertes.messages().empty());
}

TEST_F(ChargeFichierScanTest, AnUndecidedInversionIsDecidedAndStored) {
  EcritPage(JoinPath(images_, "page.bmp"));
  Nomme("page.bmp");
  entree_.inverseVideo = -1;
  OffscreenPtr page = nullptr;
  ASSERT_EQ(ChargeFichierScan(entree_, &page), CHARGE_OK);
  PagePtr tenue(page);
  // A value of -1 means undecided; the load decides it and writes the result back into the entry.
  EXPECT_EQ(entree_.inverseVideo, 0);
}

TEST_F(ChargeFichierScanTest, AMissingFileIsLookedForInTheProjectFolder) {
  EcritPage(JoinPath(projet_, "moved.bmp"));
  Nomme("moved.bmp");
  OffscreenPtr page = nullptr;
  ASSERT_EQ(ChargeFichierScan(entree_, &page), CHARGE_OK);
  PagePtr tenue(page);
  // After the fallback finds the file, the entry takes the project folder's path and volume
  // number.
  EXPECT_STREQ(entree_.libPath, projet_.c_str());
  EXPECT_EQ(entree_.volRefNum, 7);
}

TEST_F(ChargeFichierScanTest, AFileFoundNowhereIsStatusOne) {
  Nomme("nowhere.bmp");
  Surface ancienne;
  // The pointer starts non-null to prove that a failed load resets it.
  OffscreenPtr page = &ancienne;  // must be cleared
  EXPECT_EQ(ChargeFichierScan(entree_, &page), CHARGE_FICHIER_INTROUVABLE);
  EXPECT_EQ(page, nullptr);
  // A file found nowhere leaves the entry's folder unchanged.
  EXPECT_STREQ(entree_.libPath, images_.c_str());
  EXPECT_TRUE(alertes.messages().empty());
}

TEST_F(ChargeFichierScanTest, FilesNoDecoderReadsAreStatusTwo) {
  // Any other kind of file is tried as a picture, which this platform cannot draw.
  ASSERT_TRUE(WriteWholeFile(JoinPath(images_, "score.pct"), std::string(600, 'P')));
  Nomme("score.pct");
  OffscreenPtr page = nullptr;
  EXPECT_EQ(ChargeFichierScan(entree_, &page), CHARGE_FORMAT_INVALIDE);
  EXPECT_EQ(page, nullptr);

  ASSERT_TRUE(WriteWholeFile(JoinPath(images_, "cut.bmp"), "BM and nothing more"));
  Nomme("cut.bmp");
  EXPECT_EQ(ChargeFichierScan(entree_, &page), CHARGE_FORMAT_INVALIDE);
  // After a failed decode, the BMP reader keeps the reason for the failure.
  EXPECT_STREQ(RaisonEchecBmp(), "BMP: Bad header.");
}

TEST_F(ChargeFichierScanTest, FilesOfOneImageAreOnePage) {
  // Multi-page files are counted by their decoders' tests; a BMP, or a file that is no image at
  // all (refused when it is loaded), is one page.
  EcritPage(JoinPath(images_, "page.bmp"));
  EXPECT_EQ(ExtraitNombreDePages(0, IdentifiantDossier(images_), "page.bmp"), 1);
  // A folder identifier of 0 and a file that does not exist still count as one page.
  EXPECT_EQ(ExtraitNombreDePages(0, 0, "anything.tif"), 1);
  EXPECT_TRUE(IsPictFile("anything"));
  // Any name is taken as a picture, yet no picture can be loaded from it here.
  EXPECT_EQ(LoadPictScanFile("anything"), nullptr);
}

TEST_F(ChargeFichierScanTest, ModificationDatesOfAPageFile) {
  ASSERT_TRUE(WriteWholeFile(JoinPath(images_, "page.bmp"), "BM"));
  FichierScan entree;
  std::strcpy(entree.libPath, images_.c_str());
  std::strcpy(entree.nom, "page.bmp");
  const int64_t attendue = FileModificationTime(JoinPath(images_, "page.bmp"));
  EXPECT_EQ(GetDateCompleteFichier(entree), attendue);
  // The full date is in nanoseconds; the short date is whole seconds cut to 32 bits.
  EXPECT_EQ(GetDateFichier(entree), static_cast<uint32_t>(attendue / 1000000000));
  std::strcpy(entree.nom, "absent.bmp");
  EXPECT_EQ(GetDateFichier(entree), 0u);
  EXPECT_EQ(GetDateCompleteFichier(entree), 0);

  // An entry known only by its folder identifier.
  FichierScan parIdentifiant;
  // Only the folder identifier is set, with no path, so the file is located through the
  // identifier.
  parIdentifiant.vRefNum = IdentifiantDossier(images_);
  std::strcpy(parIdentifiant.nom, "page.bmp");
  EXPECT_EQ(GetDateCompleteFichier(parIdentifiant), attendue);
}

}  // namespace
