/*
 * Tests the temporary-file registry. Files are opened in the folder set by FixeDossierTemporaire,
 * under names that carry the process id. NomFichierTemporaire maps a stream back to its full path.
 * Files are removed one by one, all at once at exit, or through the purge when their process is no
 * longer running. SetUp gives each test a fresh folder, so files never pass between tests.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/storage/File.h"
#include "support/TestSupport.h"
#include "toolbox/Folders.h"

namespace {

class TemporaryFileTest : public ::testing::Test {
 protected:
  // The folder must exist and be set before any test creates a file, because creation opens the
  // file inside it.
  void SetUp() override {
    folder_ = MakeTestFolder("temporary");
    FixeDossierTemporaire(folder_);
  }
  std::string folder_;
};

TEST_F(TemporaryFileTest, CreateKeepsFullPathAcrossFolderChanges) {
  std::FILE* first = CreeFichierTemporaire();
  std::FILE* second = CreeFichierTemporaire();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  const std::string path = NomFichierTemporaire(first);
  EXPECT_NE(path, NomFichierTemporaire(second));
  // rfind at position 0 matches only at the start, so this checks a prefix: for process 4321 the
  // name must begin with the folder followed by /Vesk4321-.
  EXPECT_EQ(path.rfind(folder_ + "/Vesk" + std::to_string(getpid()) + "-", 0), 0u) << path;
  EXPECT_TRUE(FileExists(path));

  // The delete from the root folder succeeds only if the stored name is the full path rather than
  // one relative to the folder that was current at creation.
  const std::string previous = GetCurrentFolder();
  ASSERT_TRUE(SetCurrentFolder("/"));
  EffaceFichierTemporaire(first);
  EXPECT_FALSE(FileExists(path));
  ASSERT_TRUE(SetCurrentFolder(previous));
  EffaceFichierTemporaire(second);
}

TEST_F(TemporaryFileTest, UnknownFileAlertsAndNullDoesNothing) {
  AlertRecorder alerts;
  EffaceFichierTemporaire(nullptr);
  EXPECT_TRUE(alerts.messages().empty());
  // A stream from std::tmpfile was never recorded, so the lookup fails with exactly one alert and
  // the test closes the stream itself.
  std::FILE* stranger = std::tmpfile();
  EffaceFichierTemporaire(stranger);
  EXPECT_EQ(alerts.messages(), std::vector<std::string>{"EffaceFichierTemporaire; file not found"});
  std::fclose(stranger);
}

TEST_F(TemporaryFileTest, UncreatableFolderAlerts) {
  AlertRecorder alerts;
  // The subfolder is never created, so opening a file inside it fails.
  FixeDossierTemporaire(JoinPath(folder_, "missing"));
  EXPECT_EQ(CreeFichierTemporaire(), nullptr);
  EXPECT_EQ(alerts.messages(), std::vector<std::string>{"Can't open temporary file"});
}

TEST_F(TemporaryFileTest, TableGrowsPastTenEntries) {
  std::vector<std::FILE*> files;
  // Twenty-five files are open at once; an empty folder afterwards shows that no entry was lost
  // once the table held more than ten.
  for (int i = 0; i < 25; ++i) {
    files.push_back(CreeFichierTemporaire());
    ASSERT_NE(files.back(), nullptr);
  }
  for (std::FILE* file : files) EffaceFichierTemporaire(file);
  EXPECT_TRUE(std::filesystem::is_empty(folder_));
}

TEST_F(TemporaryFileTest, PurgeSparesOwnAndLiveInstancesFiles) {
  std::FILE* mine = CreeFichierTemporaire();
  ASSERT_NE(mine, nullptr);
  // live names the parent process, which runs for the whole test; dead names a process id assumed
  // not to exist; old has no serial after the id; other lacks the Vesk prefix. Only Vesk files of
  // processes that are not running should go.
  const std::string live = JoinPath(folder_, "Vesk" + std::to_string(getppid()) + "-3.tmp");
  const std::string dead = JoinPath(folder_, "Vesk999999999-1.tmp");
  const std::string old = JoinPath(folder_, "Vesk12.tmp");
  const std::string other = JoinPath(folder_, "notes.tmp");
  for (const std::string& path : {live, dead, old, other}) ASSERT_TRUE(WriteWholeFile(path, "x"));
  PurgeFichiersTemporaires();
  EXPECT_TRUE(FileExists(NomFichierTemporaire(mine)));
  EXPECT_TRUE(FileExists(live));
  EXPECT_FALSE(FileExists(dead));
  EXPECT_FALSE(FileExists(old));
  EXPECT_TRUE(FileExists(other));
  EffaceFichierTemporaire(mine);
}

TEST_F(TemporaryFileTest, CloseAtExitDeletesEveryOpenFile) {
  std::FILE* a = CreeFichierTemporaire();
  std::FILE* b = CreeFichierTemporaire();
  const std::string pathA = NomFichierTemporaire(a), pathB = NomFichierTemporaire(b);
  // After the bulk close the registry no longer knows a, so its name lookup gives an empty string.
  FermeFichiersTemporaires();
  EXPECT_FALSE(FileExists(pathA));
  EXPECT_FALSE(FileExists(pathB));
  EXPECT_EQ(NomFichierTemporaire(a), "");
}

}  // namespace
