/*
 * Tests folder bookkeeping. InitChemins records the current folder as the application folder and
 * resolves the preference, temporary, user, output and documents folders under the test home, or
 * under the XDG variables when ORVELLA_HOME is unset. It creates those folders, writes a path
 * record and purges stale temporary files. Folders are known by int32 identifiers that
 * CheminDossier maps back to paths, and the Set and Fixe calls make a folder current.
 */
#include "engine/storage/Path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/storage/File.h"
#include "support/TestHome.h"
#include "support/TestSupport.h"
#include "toolbox/Folders.h"

namespace fs = std::filesystem;

namespace {

/// Each test gets its own home (ORVELLA_HOME) and an application folder made current; the
/// previous home and current folder come back afterwards.
class PathTest : public ::testing::Test {
 protected:
  // The application folder must be current before InitChemins, because that is the folder it
  // records as PathApplication.
  void SetUp() override {
    fs::create_directories(application_);
    ASSERT_TRUE(SetCurrentFolder(application_));
  }

  std::string Pref() const { return JoinPath(maison_, ".config/Brannholt Didoro"); }
  std::string UserVesk(const std::string& racine) const { return JoinPath(racine, "Orvella Documents/OrvellaScan"); }

  // Members initialise in declaration order, so home_ exists before maison_ and application_ read
  // its path.
  TestHome home_{"path"};
  const std::string maison_ = home_.path();
  const std::string application_ = JoinPath(maison_, "app");
};

TEST_F(PathTest, InitCheminsMakesEveryFolderUnderTheHome) {
  // Variables of the real desktop are not followed while ORVELLA_HOME is set.
  const std::string ailleurs = MakeTestFolder("path-ailleurs");
  // Both variables point at a folder that must stay empty; they are unset right after the call so
  // later tests do not inherit them.
  setenv("XDG_CONFIG_HOME", ailleurs.c_str(), 1);
  setenv("XDG_DOCUMENTS_DIR", ailleurs.c_str(), 1);
  // Docs exists in the application folder and Data does not, so only PathDocs resolves.
  fs::create_directories(JoinPath(application_, "Docs"));
  AlertRecorder alertes;

  ASSERT_TRUE(InitChemins());
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("XDG_DOCUMENTS_DIR");

  EXPECT_TRUE(alertes.messages().empty());
  EXPECT_TRUE(fs::is_empty(ailleurs));
  EXPECT_EQ(CheminDossier(PathApplication), application_);
  EXPECT_EQ(CheminDossier(PathPref), Pref());
  EXPECT_EQ(CheminDossier(PathTmp), JoinPath(Pref(), "Temporary"));
  const std::string documents = JoinPath(maison_, "Documents");
  EXPECT_EQ(CheminDossier(pathUserVesk), UserVesk(documents));
  EXPECT_EQ(CheminDossier(PathOutput), JoinPath(UserVesk(documents), "Results"));
  EXPECT_EQ(CheminDossier(PathDocuments), JoinPath(UserVesk(documents), "Documents"));
  EXPECT_TRUE(FolderExists(CheminDossier(PathOutput)));
  EXPECT_TRUE(FolderExists(CheminDossier(PathDocuments)));
  EXPECT_EQ(CheminDossier(PathDocs), JoinPath(application_, "Docs"));
  EXPECT_EQ(PathDonnees, 0);  // not there, and not made in the program's folder
  EXPECT_FALSE(FolderExists(JoinPath(application_, "Data")));
  EXPECT_EQ(DossierTemporaire(), CheminDossier(PathTmp));
  EXPECT_EQ(GetCurrentFolder(), application_);
  EXPECT_EQ(separateurChemin, '/');

  // The record holds the volume, the application path and its identifier, one per line.
  EXPECT_EQ(ReadWholeFile(JoinPath(Pref(), "OrvellaPath.cfg")),
            FormatMessage("%d\n%s\n%ld\n", volumeApplication, application_.c_str(), static_cast<long>(PathApplication)));
}

TEST_F(PathTest, WithoutOrvellaHomeTheXdgFoldersAreUsed) {
  const std::string config = MakeTestFolder("path-xdg-config");
  const std::string documents = MakeTestFolder("path-xdg-documents");
  unsetenv("ORVELLA_HOME");
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
  // The result is kept aside so the variables are unset even when InitChemins fails.
  const bool ok = InitChemins();
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("XDG_DOCUMENTS_DIR");
  ASSERT_TRUE(ok);
  EXPECT_EQ(CheminDossier(PathPref), JoinPath(config, "Brannholt Didoro"));
  EXPECT_EQ(CheminDossier(PathOutput), JoinPath(UserVesk(documents), "Results"));
}

TEST_F(PathTest, PathUserNamesTheDocumentsRootWhenItCanBeEntered) {
  const std::string choisi = MakeTestFolder("path-choisi");
  fs::create_directories(Pref());
  // PathUser.cfg names the documents root. An existing folder is taken, whether the record is
  // padded with NULs or short. A missing folder, or 700 bytes without a terminator, falls back to
  // home/Documents.
  const struct {
    const char* nom;
    std::string contenu;
    std::string racine;
  } cas[] = {
      {"existing folder", choisi + std::string(kTailleCheminDossier - choisi.size(), '\0'), choisi},
      {"existing folder, short file", choisi, choisi},
      {"missing folder", choisi + "/gone" + std::string(10, '\0'), JoinPath(maison_, "Documents")},
      {"512 bytes without terminator", std::string(700, 'x'), JoinPath(maison_, "Documents")},
  };
  for (const auto& c : cas) {
    ASSERT_TRUE(WriteWholeFile(JoinPath(Pref(), "PathUser.cfg"), c.contenu));
    ASSERT_TRUE(InitChemins()) << c.nom;
    EXPECT_EQ(CheminDossier(pathUserVesk), UserVesk(c.racine)) << c.nom;
  }
}

TEST_F(PathTest, InitCheminsPurgesTemporaryFilesLeftBehind) {
  const std::string temporaire = JoinPath(Pref(), "Temporary");
  fs::create_directories(temporaire);
  // Vesk12.tmp is stale; notes.txt has another name and must survive the purge.
  ASSERT_TRUE(WriteWholeFile(JoinPath(temporaire, "Vesk12.tmp"), "old"));
  ASSERT_TRUE(WriteWholeFile(JoinPath(temporaire, "notes.txt"), "keep"));
  ASSERT_TRUE(InitChemins());
  EXPECT_FALSE(FileExists(JoinPath(temporaire, "Vesk12.tmp")));
  EXPECT_TRUE(FileExists(JoinPath(temporaire, "notes.txt")));
}

TEST_F(PathTest, FolderThatCannotBeMadeIsReported) {
  // A file where the documents root should be.
  ASSERT_TRUE(WriteWholeFile(JoinPath(maison_, "Documents"), "not a folder"));
  // The documents subfolder cannot be made under a regular file, so InitChemins fails and its
  // alert names the full folder.
  AlertRecorder alertes;
  EXPECT_FALSE(InitChemins());
  EXPECT_TRUE(alertes.Contains("Can't create folder '" + JoinPath(maison_, "Documents/Orvella Documents") + "'"));
}

TEST_F(PathTest, SwitchingFolders) {
  ASSERT_TRUE(InitChemins());
  const struct {
    bool (*fixe)();
    int32_t* dossier;
  } cas[] = {{SetPathPref, &PathPref}, {SetPathTmp, &PathTmp}, {SetPathOutput, &PathOutput}, {SetPathApplication, &PathApplication}};
  for (const auto& c : cas) {
    ASSERT_TRUE(c.fixe());
    EXPECT_EQ(GetCurrentFolder(), CheminDossier(*c.dossier));
  }

  int16_t volume = -1;
  int32_t dossier = 0;
  char chemin[kTailleCheminDossier];
  SetPathOutput();
  // SaisitChemin reports the current folder as kVolumeRacine, its identifier and its path with a
  // trailing slash; a null path buffer still yields the identifier.
  SaisitChemin(volume, chemin, dossier);
  EXPECT_EQ(volume, kVolumeRacine);
  EXPECT_EQ(dossier, PathOutput);
  EXPECT_EQ(std::string(chemin), CheminDossier(PathOutput) + "/");
  SaisitChemin(volume, nullptr, dossier);
  EXPECT_EQ(dossier, PathOutput);

  SetPathApplication();
  // FixeCheminVesk tries the path first and then the identifier, failing only when neither works;
  // FixeVolPath rejects an unknown identifier.
  EXPECT_TRUE(FixeCheminVesk(volume, chemin, 0));                   // by its path
  EXPECT_EQ(GetCurrentFolder(), CheminDossier(PathOutput));
  SetPathApplication();
  EXPECT_TRUE(FixeCheminVesk(volume, "/no/such/folder", PathTmp));  // path gone: by identifier
  EXPECT_EQ(GetCurrentFolder(), CheminDossier(PathTmp));
  EXPECT_FALSE(FixeCheminVesk(volume, "/no/such/folder", 0));
  EXPECT_FALSE(FixeVolPath(volume, 99999));
  EXPECT_TRUE(FixeVolPath(volume, PathPref));
  EXPECT_EQ(GetCurrentFolder(), CheminDossier(PathPref));
  EXPECT_TRUE(SetPath(CheminDossier(PathOutput).c_str(), 0));
  EXPECT_EQ(GetCurrentFolder(), CheminDossier(PathOutput));

  // On success FixeCheminRelatif enters the subfolder and returns 0; on failure it returns nonzero
  // and leaves the current folder unchanged.
  EXPECT_EQ(FixeCheminRelatif(volumeUser, pathUserVesk, "Documents"), 0);
  EXPECT_EQ(GetCurrentFolder(), CheminDossier(PathDocuments));
  EXPECT_NE(FixeCheminRelatif(volumeUser, pathUserVesk, "Missing"), 0);
  EXPECT_EQ(GetCurrentFolder(), CheminDossier(PathDocuments));
}

TEST_F(PathTest, CreeRepertoireLeavesTheCurrentFolder) {
  int32_t identifiant = 0;
  // CreeRepertoire makes the folder inside the current one without entering it. An existing folder
  // gives the same identifier, and a regular file with that name fails with 0.
  ASSERT_TRUE(CreeRepertoire("Nouveau", identifiant));
  EXPECT_EQ(GetCurrentFolder(), application_);
  EXPECT_EQ(CheminDossier(identifiant), JoinPath(application_, "Nouveau"));
  int32_t encore = 0;
  ASSERT_TRUE(CreeRepertoire("Nouveau", encore));  // already there
  EXPECT_EQ(encore, identifiant);
  ASSERT_TRUE(WriteWholeFile(JoinPath(application_, "fichier"), "x"));
  EXPECT_FALSE(CreeRepertoire("fichier", encore));
  EXPECT_EQ(encore, 0);
  // A trailing slash does not change the identifier; an empty path gives 0, and identifier 0 gives
  // an empty path.
  EXPECT_EQ(IdentifiantDossier(application_ + "/Nouveau/"), identifiant);
  EXPECT_EQ(IdentifiantDossier(""), 0);
  EXPECT_EQ(CheminDossier(0), "");
}

TEST_F(PathTest, PreserveAndRestoreKeepOneFolder) {
  AlertRecorder alertes;
  // Only one folder can be saved, so a restore with nothing saved alerts once, and so does a
  // second save; the closing RestorePath balances the remaining save.
  PreservePath();
  SetCurrentFolder(maison_);
  RestorePath();
  EXPECT_EQ(GetCurrentFolder(), application_);
  EXPECT_TRUE(alertes.messages().empty());

  RestorePath();
  EXPECT_EQ(alertes.messages(), std::vector<std::string>{"RestorePath"});
  alertes.Clear();
  PreservePath();
  PreservePath();
  EXPECT_EQ(alertes.messages(), std::vector<std::string>{"PreservePath"});
  RestorePath();
}

TEST_F(PathTest, CurrentPathFitsItsField) {
  char grand[kTailleCheminDossier];
  GetNomCheminCourant(grand);
  EXPECT_EQ(std::string(grand), application_ + "/");

  char petit[8];
  std::memset(petit, '#', sizeof(petit));
  // With size 6, at most 5 characters and a terminator are written, so petit[6] keeps its filler.
  GetNomCheminCourant(petit, 6);
  EXPECT_EQ(std::string(petit), (application_ + "/").substr(0, 5));
  EXPECT_EQ(petit[6], '#');

  int16_t volume = 0;
  int32_t dossier = 0;
  SaisitChemin(volume, petit, dossier, 6);
  EXPECT_EQ(std::strlen(petit), 5u);
}

TEST_F(PathTest, FileExistSeesRegularFilesOnly) {
  ASSERT_TRUE(WriteWholeFile(JoinPath(application_, "page.bmp"), "BM"));
  // Names resolve against the current folder, which is the application folder here.
  EXPECT_TRUE(FileExist("page.bmp"));
  EXPECT_FALSE(FileExist("absent.bmp"));
  EXPECT_FALSE(FileExist(""));
  EXPECT_FALSE(FileExist(nullptr));
  // A folder opens for reading on this system, but it is not a file.
  EXPECT_FALSE(FileExist(application_.c_str()));

}

TEST_F(PathTest, PreferenceFilesOpenWithoutChangingTheCurrentFolder) {
  ASSERT_TRUE(InitChemins());
  // The file is opened by its full path in the preference folder, and the current folder is left
  // alone.
  std::FILE* fichier = OuvreFichierPref("Essai.cfg", "w");
  ASSERT_NE(fichier, nullptr);
  std::fputs("contenu", fichier);
  std::fclose(fichier);
  EXPECT_EQ(GetCurrentFolder(), application_);
  EXPECT_EQ(ReadWholeFile(JoinPath(Pref(), "Essai.cfg")), "contenu");
  EXPECT_EQ(CheminFichierPref("Essai.cfg"), JoinPath(Pref(), "Essai.cfg"));
  EXPECT_EQ(OuvreFichierPref("Absent.cfg", "r"), nullptr);
  EXPECT_EQ(OuvreFichierPref("", "r"), nullptr);
}

}  // namespace
