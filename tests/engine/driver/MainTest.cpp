// Start-up and exit: the unclean-exit marker, the configuration files it may delete, the
// hand-over list deleted at start-up, and temporary files closed and deleted at exit.
#include <gtest/gtest.h>

#include <string>

#include "engine/driver/Compute.h"
#include "engine/driver/Main.h"
#include "engine/storage/File.h"
#include "engine/storage/Path.h"
#include "support/TestSupport.h"
#include "toolbox/Folders.h"

namespace {

class MainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InitChemins());
    DeleteFile(CheminMarqueurExecution());
  }
  void TearDown() override { DeleteFile(CheminMarqueurExecution()); }

  AlertRecorder alertes_;
};

TEST_F(MainTest, NormalRunWritesTheMarkerAndRemovesItAtExit) {
  ASSERT_TRUE(WriteWholeFile(CheminListeFichiersTraites(), "old.sxf\n0\n/x\n1\n"));
  ASSERT_TRUE(DemarreOrvellaScan());
  EXPECT_TRUE(FileExists(CheminMarqueurExecution()));
  EXPECT_FALSE(ReadWholeFile(CheminMarqueurExecution()).empty());
  EXPECT_FALSE(FileExists(CheminListeFichiersTraites()));
  EXPECT_TRUE(alertes_.messages().empty());

  std::FILE* temporaire = CreeFichierTemporaire();
  ASSERT_NE(temporaire, nullptr);
  const std::string cheminTemporaire = NomFichierTemporaire(temporaire);
  TermineOrvellaScan();
  EXPECT_FALSE(FileExists(CheminMarqueurExecution()));
  EXPECT_FALSE(FileExists(cheminTemporaire));
}

TEST_F(MainTest, UncleanExitDeletesTheConfigurationFilesOnlyOnAnswerTwo) {
  const char* fichiers[] = {"VeskFiles.Cfg", "OrvellaLangue.cfg", "LastFileScan.cfg"};
  for (const int reponse : {1, 2}) {
    SCOPED_TRACE(reponse);
    for (const char* nom : fichiers) ASSERT_TRUE(WriteWholeFile(CheminFichierPref(nom), "x"));
    ASSERT_TRUE(WriteWholeFile(CheminMarqueurExecution(), "earlier run\n"));
    int questions = 0;
    ASSERT_TRUE(DemarreOrvellaScan([&] {
      ++questions;
      return reponse;
    }));
    EXPECT_EQ(questions, 1);
    for (const char* nom : fichiers) EXPECT_EQ(FileExists(CheminFichierPref(nom)), reponse != 2) << nom;
    TermineOrvellaScan();
  }
}

TEST_F(MainTest, UncleanExitWithoutAQuestionKeepsTheFilesAndSaysSo) {
  ASSERT_TRUE(WriteWholeFile(CheminFichierPref("VeskFiles.Cfg"), "x"));
  ASSERT_TRUE(WriteWholeFile(CheminMarqueurExecution(), "earlier run\n"));
  ASSERT_TRUE(DemarreOrvellaScan());
  EXPECT_TRUE(alertes_.Contains("did not end normally"));
  EXPECT_TRUE(FileExists(CheminFichierPref("VeskFiles.Cfg")));
  TermineOrvellaScan();
}

}  // namespace
