/*
 * Tests the recent-files list. AjouteFichierMenu puts an entry on top and drops any earlier entry
 * for the same file, along with the oldest entry past kNbMaxFichiersRecents. It then rewrites the
 * preference file and calls the callback set by FixeReconstruitMenuFichiers. After
 * OublieFichiersMenu the list reflects the file's contents, which lets the tests check the stored
 * layout and how damaged files are read.
 */
#include "engine/storage/LastFichiers.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/storage/Path.h"
#include "support/TestHome.h"
#include "support/TestSupport.h"
#include "toolbox/Folders.h"

namespace {

/// Each test gets its own home with its folders set up and an empty list in memory.
class LastFichiersTest : public ::testing::Test {
 protected:
  // InitChemins runs first so the preference file resolves inside this test's home; only then are
  // the list and callback cleared.
  void SetUp() override {
    ASSERT_TRUE(InitChemins());
    OublieFichiersMenu();
    FixeReconstruitMenuFichiers(nullptr);
  }
  // A callback may capture a test's locals by reference, so it is dropped before they go out of
  // scope.
  void TearDown() override {
    FixeReconstruitMenuFichiers(nullptr);
    OublieFichiersMenu();
  }

  static std::string Fichier() { return CheminFichierPref(kNomFichierFichiersRecents); }

  TestHome home_{"recents"};
};

// Names are collected from index 0, the most recent entry, downwards.
std::vector<std::string> Noms() {
  std::vector<std::string> noms;
  for (int index = 0; index < NbFichiersMenu(); ++index) noms.emplace_back(FichierMenu(index)->nom);
  return noms;
}

TEST_F(LastFichiersTest, TheTwentyFifthFileDropsTheOldest) {
  // With a cap of 24, page25 ends at index 0 and page2 at 23, while page1 is dropped; index 24 and
  // a negative index both give null.
  for (int numero = 1; numero <= 25; ++numero) {
    AjouteFichierMenu(FICHIER_RECENT_IMAGE, 0, 7, "/scans", ("page" + std::to_string(numero) + ".tif").c_str());
  }
  ASSERT_EQ(NbFichiersMenu(), kNbMaxFichiersRecents);
  EXPECT_STREQ(FichierMenu(0)->nom, "page25.tif");
  EXPECT_STREQ(FichierMenu(23)->nom, "page2.tif");
  EXPECT_EQ(FichierMenu(24), nullptr);
  EXPECT_EQ(FichierMenu(-1), nullptr);
}

TEST_F(LastFichiersTest, SameFileInAnotherCaseMovesToTheTop) {
  AjouteFichierMenu(FICHIER_RECENT_PROJET, 0, 3, "/home/u/docs", "Sonate.fsf");
  AjouteFichierMenu(FICHIER_RECENT_PROJET, 0, 3, "/home/u/docs", "Etude.fsf");
  // The folder and name match the first entry apart from case and the trailing slash, so this
  // entry replaces it on top and carries the new name and dossier 4.
  AjouteFichierMenu(FICHIER_RECENT_PROJET, 0, 4, "/home/u/docs/", "SONATE.FSF");
  EXPECT_EQ(Noms(), (std::vector<std::string>{"SONATE.FSF", "Etude.fsf"}));
  EXPECT_EQ(FichierMenu(0)->dossier, 4);
}

TEST_F(LastFichiersTest, SameNameInAnotherFolderIsAnotherFile) {
  AjouteFichierMenu(FICHIER_RECENT_PROJET, 0, 3, "/home/u/a", "Sonate.fsf");
  AjouteFichierMenu(FICHIER_RECENT_PROJET, 0, 5, "/home/u/b", "Sonate.fsf");
  ASSERT_EQ(NbFichiersMenu(), 2);
  EXPECT_STREQ(FichierMenu(0)->chemin, "/home/u/b");
  EXPECT_STREQ(FichierMenu(1)->chemin, "/home/u/a");
}

TEST_F(LastFichiersTest, FileLayoutAndReadingBack) {
  int reconstructions = 0;
  FixeReconstruitMenuFichiers([&reconstructions] { ++reconstructions; });
  AjouteFichierMenu(FICHIER_RECENT_IMAGE, 0, 12, "/scans", "p1.bmp");
  AjouteFichierMenu(FICHIER_RECENT_PROJET, 0, -3, "/projets", "Messe.fsf");
  EXPECT_EQ(reconstructions, 2);
  // The layout is the magic line, then the count, then for each entry, newest first: the type (0
  // for a project, 1 for an image), the second argument, the dossier, the path and the name. Each
  // add called the callback once.
  EXPECT_EQ(ReadWholeFile(Fichier()), "1418133505\n2\n0\n0\n-3\n/projets\nMesse.fsf\n1\n0\n12\n/scans\np1.bmp\n");

  OublieFichiersMenu();
  ASSERT_EQ(NbFichiersMenu(), 2);
  const FichierRecent* premier = FichierMenu(0);
  EXPECT_EQ(premier->type, FICHIER_RECENT_PROJET);
  EXPECT_EQ(premier->dossier, -3);
  EXPECT_STREQ(premier->chemin, "/projets");
  EXPECT_STREQ(premier->nom, "Messe.fsf");
  EXPECT_EQ(FichierMenu(1)->type, FICHIER_RECENT_IMAGE);

  EXPECT_TRUE(SupprimeFichierMenu(0));
  // Index 5 is out of range, so the call returns false without a rebuild and the count reaches
  // only 3.
  EXPECT_FALSE(SupprimeFichierMenu(5));
  EXPECT_EQ(reconstructions, 3);
  EXPECT_EQ(ReadWholeFile(Fichier()), "1418133505\n1\n1\n0\n12\n/scans\np1.bmp\n");
}

TEST_F(LastFichiersTest, DamagedFilesAreReadCleanly) {
  std::string trente;
  for (int index = 0; index < 30; ++index) trente += "0\n0\n1\n/d\nf" + std::to_string(index) + "\n";
  const std::string longNom(200, 'n');
  const std::string longChemin(900, 'c');
  // Expected counts: a wrong magic gives none, a count of 30 stops at 24, and a count of 3 with
  // one complete entry keeps 1. An empty file gives none, and overlong texts keep their entry.
  const struct {
    const char* nom;
    std::string contenu;
    int nombre;
  } cas[] = {
      {"wrong magic", "1418133506\n1\n0\n0\n1\n/d\nf\n", 0},
      {"count above 24", "1418133505\n30\n" + trente, 24},
      {"cut short", "1418133505\n3\n0\n0\n1\n/d\nf\n0\n0\n", 1},
      {"empty", "", 0},
      {"overlong texts", "1418133505\n1\n0\n0\n1\n" + longChemin + "\n" + longNom + "\n", 1},
  };
  for (const auto& c : cas) {
    ASSERT_TRUE(WriteWholeFile(Fichier(), c.contenu));
    OublieFichiersMenu();
    EXPECT_EQ(NbFichiersMenu(), c.nombre) << c.nom;
  }
  // The last case stays loaded; each text keeps one byte less than its field, which leaves room
  // for the terminator.
  EXPECT_EQ(std::string(FichierMenu(0)->nom), longNom.substr(0, kTailleNomRecent - 1));
  EXPECT_EQ(std::string(FichierMenu(0)->chemin), longChemin.substr(0, kTailleCheminRecent - 1));
}

TEST_F(LastFichiersTest, OverlongArgumentsAreCutToTheirFields) {
  const std::string longNom(300, 'n');
  const std::string longChemin(1000, 'c');
  AjouteFichierMenu(FICHIER_RECENT_IMAGE, 0, 1, longChemin.c_str(), longNom.c_str());
  ASSERT_EQ(NbFichiersMenu(), 1);
  EXPECT_EQ(std::string(FichierMenu(0)->nom), longNom.substr(0, kTailleNomRecent - 1));
  EXPECT_EQ(std::string(FichierMenu(0)->chemin), longChemin.substr(0, kTailleCheminRecent - 1));
  // A null name is stored as an empty string.
  AjouteFichierMenu(FICHIER_RECENT_IMAGE, 0, 1, nullptr, nullptr);
  EXPECT_STREQ(FichierMenu(0)->nom, "");
}

}  // namespace
