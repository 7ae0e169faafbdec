// The page list operations the driver relies on: adding pages with the settings of a new entry,
// the same file added twice, making a page current, the score file's path and emptying the project.
#include <gtest/gtest.h>

#include <string>

#include "ProjetTestSupport.h"

namespace {

using ListeScanTest = ProjetTest;

// Each case pairs a name with what ajoute_extension returns for "sxf". Only the text after the
// last dot is replaced: "my.page.bmp" becomes "my.page.sxf". A dot inside a folder name does not
// count, so "/a.b/page" gets ".sxf" added. An empty name becomes just ".sxf".
TEST_F(ListeScanTest, ExtensionIsReplacedOrAdded) {
  const struct {
    const char* nom;
    const char* attendu;
  } cas[] = {{"doc.fsf", "doc.sxf"}, {"doc", "doc.sxf"}, {"my.page.bmp", "my.page.sxf"},
             {"/a.b/page", "/a.b/page.sxf"}, {"", ".sxf"}};
  for (const auto& c : cas) EXPECT_EQ(ajoute_extension(c.nom, "sxf"), c.attendu) << c.nom;
}

// The first page of an empty list gets fixed settings. After two of them are changed on that page,
// the second page copies the changed values from the last page. It does not copy the temporary
// file, the icon or the inversion.
TEST_F(ListeScanTest, FirstPageGetsNewListSettingsAndLaterPagesCopyTheLast) {
  const std::string dossier = MakeTestFolder("liste");
  EcritPage(dossier, "a.bmp");
  EcritPage(dossier, "b.bmp");
  ASSERT_TRUE(Ajoute(dossier, "a.bmp"));
  FichierScan& premiere = EntreeFichierScan(0);
  EXPECT_EQ(premiere.seuil, 182000);
  EXPECT_EQ(premiere.mangeMarge, 1);
  EXPECT_EQ(premiere.niveauMangePoussiere, 3);
  EXPECT_EQ(premiere.tx, 64);
  EXPECT_EQ(premiere.ty, 48);
  EXPECT_EQ(premiere.hauteurIcone, 16);
  premiere.seuil = 150000;
  premiere.nbRotations = 2;

  ASSERT_TRUE(Ajoute(dossier, "b.bmp"));
  ASSERT_EQ(listeFichiers.nbFichiers, 2);
  const FichierScan& seconde = EntreeFichierScan(1);
  EXPECT_EQ(seconde.seuil, 150000);
  EXPECT_EQ(seconde.nbRotations, 2);
  EXPECT_EQ(seconde.inverseVideo, 0);  // decided again when the page was prepared
  EXPECT_NE(seconde.ftemp, EntreeFichierScan(0).ftemp);
  EXPECT_EQ(seconde.icon, nullptr);
  // Adding a page also makes it current, so numPage is the new page's index (1 here), and the
  // cursor icon goes back to -1.
  EXPECT_EQ(listeFichiers.numPage, 1);
  EXPECT_EQ(listeFichiers.iconeCurseur, -1);
}

// Within one folder, names are compared without regard to case. "PAGE.BMP" finds "Page.bmp", so no
// page is added and page 0 becomes current. The same name in another folder counts as a new page.
TEST_F(ListeScanTest, SameFileTwiceSelectsThePageButAnotherFolderAddsOne) {
  const std::string dossier = MakeTestFolder("meme");
  const std::string autre = MakeTestFolder("autre");
  EcritPage(dossier, "Page.bmp");
  EcritPage(autre, "page.bmp");
  EcritPage(dossier, "second.bmp");
  ASSERT_TRUE(Ajoute(dossier, "Page.bmp"));
  ASSERT_TRUE(Ajoute(dossier, "second.bmp"));
  ASSERT_TRUE(Ajoute(dossier, "PAGE.BMP"));
  EXPECT_EQ(listeFichiers.nbFichiers, 2);
  EXPECT_EQ(listeFichiers.numPage, 0);
  ASSERT_TRUE(Ajoute(autre, "page.bmp"));
  EXPECT_EQ(listeFichiers.nbFichiers, 3);
}

// The entry is still added when its image can't be read, but the call returns false and raises an
// alert. Here the icon height is 32, against 16 when the image was read.
TEST_F(ListeScanTest, MissingImageLeavesThePageWithoutBitmap) {
  const std::string dossier = MakeTestFolder("absent");
  EXPECT_FALSE(Ajoute(dossier, "absent.bmp"));
  EXPECT_EQ(listeFichiers.nbFichiers, 1);
  EXPECT_EQ(listeFichiers.offscreenGeneral, nullptr);
  EXPECT_EQ(EntreeFichierScan(0).hauteurIcone, 32);
  EXPECT_FALSE(alertes_.messages().empty());
}

// With one page, index 1 is out of range: the call fails and leaves no page current and no bitmap.
// Index 0 then succeeds and loads the page's bitmap.
TEST_F(ListeScanTest, PageOutsideTheListMakesNoPageCurrent) {
  const std::string dossier = MakeTestFolder("hors");
  EcritPage(dossier, "a.bmp");
  ASSERT_TRUE(Ajoute(dossier, "a.bmp"));
  EXPECT_FALSE(ChangeScanCourantListe(1, false));
  EXPECT_EQ(listeFichiers.numPage, -1);
  EXPECT_EQ(listeFichiers.offscreenGeneral, nullptr);
  EXPECT_TRUE(ChangeScanCourantListe(0, true));
  EXPECT_NE(listeFichiers.offscreenGeneral, nullptr);
}

// The score path keeps the project's name, swaps "fsf" for "sxf" and joins it to the output
// folder.
TEST_F(ListeScanTest, ScoreFileLiesInTheOutputFolder) {
  CopieChamp(listeFichiers.nom, sizeof listeFichiers.nom, "Song.fsf");
  EXPECT_EQ(GetSxfFilepath(), JoinPath(CheminDossier(PathOutput), "Song.sxf"));
}

// Marking the list modified also clears the up-to-date flag. Emptying frees the pages and resets
// the current page, the modified mark and the calculation parameters, with TigeToleranceX back to
// 0.7. It leaves debugVerts as it was.
TEST_F(ListeScanTest, ModifyingClearsTheUpToDateFlagAndEmptyingResetsTheProject) {
  listeFichiers.bOutputFilesUpToDate = 1;
  FixeListeModifie();
  EXPECT_EQ(listeFichiers.modifie, 1);
  EXPECT_EQ(listeFichiers.bOutputFilesUpToDate, 0);

  const std::string dossier = MakeTestFolder("vide");
  EcritPage(dossier, "a.bmp");
  ASSERT_TRUE(Ajoute(dossier, "a.bmp"));
  listeFichiers.paramCalcul.TigeToleranceX = 9.0f;
  listeFichiers.paramCalcul.debugVerts = 1;
  LibereListeFichierScan();
  EXPECT_EQ(listeFichiers.nbFichiers, 0);
  EXPECT_EQ(listeFichiers.tabFichiers, nullptr);
  EXPECT_EQ(listeFichiers.offscreenGeneral, nullptr);
  EXPECT_EQ(listeFichiers.numPage, -1);
  EXPECT_EQ(listeFichiers.modifie, 0);
  EXPECT_FLOAT_EQ(listeFichiers.paramCalcul.TigeToleranceX, 0.7f);
  EXPECT_EQ(listeFichiers.paramCalcul.debugVerts, 1) << "the view's debug switches are not the project's";
  // The reset leaves this switch alone, so it is cleared by hand to keep it from reaching later
  // tests.
  listeFichiers.paramCalcul.debugVerts = 0;
}

// CopieChamp copies at most size minus one bytes and always ends with a terminator. An 8-byte
// field keeps "0123456", and a null source leaves an empty string.
TEST_F(ListeScanTest, FieldsAreFilledWithBoundedTerminatedCopies) {
  char champ[8];
  CopieChamp(champ, sizeof champ, "0123456789");
  EXPECT_STREQ(champ, "0123456");
  CopieChamp(champ, sizeof champ, nullptr);
  EXPECT_STREQ(champ, "");
}

}  // namespace
