// Start-up and exit: the unclean-exit marker, the configuration files it may delete, the
// hand-over list kept from one run to the next, and temporary files closed and deleted at exit.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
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
  ASSERT_TRUE(DemarreOrvellaScan());
  EXPECT_TRUE(FileExists(CheminMarqueurExecution()));
  // The marker names this process, and the name it was written under is gone (an instance
  // starting meanwhile never reads it half written).
  EXPECT_EQ(std::stol(ReadWholeFile(CheminMarqueurExecution())), static_cast<long>(getpid()));
  EXPECT_FALSE(FileExists(CheminMarqueurExecution() + "." + std::to_string(static_cast<long>(getpid()))));
  EXPECT_TRUE(alertes_.messages().empty());

  std::FILE* temporaire = CreeFichierTemporaire();
  ASSERT_NE(temporaire, nullptr);
  const std::string cheminTemporaire = NomFichierTemporaire(temporaire);
  TermineOrvellaScan();
  EXPECT_FALSE(FileExists(CheminMarqueurExecution()));
  EXPECT_FALSE(FileExists(cheminTemporaire));
}

TEST_F(MainTest, TheHandOverListSurvivesStartUpAndExitForTheNextProgram) {
  // A list left by an earlier run: the notation program may start only after this run.
  const std::string ancienne = "old.sxf\n0\n/x\n1\n";
  ASSERT_TRUE(WriteWholeFile(CheminListeFichiersTraites(), ancienne));
  ASSERT_TRUE(DemarreOrvellaScan());
  EXPECT_EQ(ReadWholeFile(CheminListeFichiersTraites()), ancienne);
  // This run hands over a score of its own and a score the list holds already.
  ASSERT_TRUE(AjouteListeFichiersTraites("new.sxf"));
  ASSERT_TRUE(AjouteListeFichiersTraites("OLD.SXF"));
  TermineOrvellaScan();
  // The next program finds both scores, each once, and so does the one after it.
  ASSERT_TRUE(DemarreOrvellaScan());
  const std::string liste = ReadWholeFile(CheminListeFichiersTraites());
  EXPECT_EQ(liste.rfind(ancienne, 0), 0u);
  EXPECT_NE(liste.find("\nnew.sxf\n"), std::string::npos);
  EXPECT_EQ(liste.find("OLD.SXF"), std::string::npos);
  TermineOrvellaScan();
  EXPECT_TRUE(FileExists(CheminListeFichiersTraites()));
  EffaceListeFichiersTraites();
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

TEST_F(MainTest, AMarkerHeldByARunningInstanceIsLeftToItWithoutAWord) {
  // The parent of this test process is running; the marker names it as its holder.
  const std::string detenteur = std::to_string(static_cast<long>(getppid())) + " 2026-01-01 10:00:00\n";
  ASSERT_TRUE(WriteWholeFile(CheminMarqueurExecution(), detenteur));
  int questions = 0;
  ASSERT_TRUE(DemarreOrvellaScan([&] {
    ++questions;
    return 1;
  }));
  EXPECT_EQ(questions, 0);
  EXPECT_TRUE(alertes_.messages().empty());
  TermineOrvellaScan();
  EXPECT_EQ(ReadWholeFile(CheminMarqueurExecution()), detenteur) << "another instance's marker was touched";
}

TEST_F(MainTest, TheMarkerNamesItsProcessAndAMarkerOfAnEndedProcessIsAnUncleanExit) {
  ASSERT_TRUE(DemarreOrvellaScan());
  const std::string marqueur = ReadWholeFile(CheminMarqueurExecution());
  EXPECT_EQ(marqueur.rfind(std::to_string(static_cast<long>(getpid())) + " ", 0), 0u) << marqueur;
  TermineOrvellaScan();
  // A child that has ended (and been waited for) holds no process id any more.
  const pid_t enfant = fork();
  ASSERT_GE(enfant, 0);
  if (enfant == 0) _exit(0);
  ASSERT_EQ(waitpid(enfant, nullptr, 0), enfant);
  ASSERT_TRUE(WriteWholeFile(CheminMarqueurExecution(), std::to_string(static_cast<long>(enfant)) + " earlier\n"));
  ASSERT_TRUE(DemarreOrvellaScan());
  EXPECT_TRUE(alertes_.Contains("did not end normally"));
  TermineOrvellaScan();
  EXPECT_FALSE(FileExists(CheminMarqueurExecution()));
}

TEST_F(MainTest, ThePrivateResultsFolderHoldsTheRunsFilesAndGoesAtExit) {
  ASSERT_TRUE(DemarreOrvellaScan());
  const int32_t utilisateur = PathOutput;
  ASSERT_TRUE(FixeResultatsPrives());
  const std::string prive = CheminDossier(PathOutput);
  EXPECT_NE(PathOutput, utilisateur);
  EXPECT_EQ(PathOutputUtilisateur, utilisateur);
  EXPECT_EQ(prive.rfind(CheminDossier(PathTmp), 0), 0u) << prive;
  ASSERT_TRUE(WriteWholeFile(JoinPath(prive, "score.sxb"), "x"));
  TermineOrvellaScan();
  EXPECT_FALSE(FileExists(JoinPath(prive, "score.sxb")));
  EXPECT_FALSE(std::filesystem::exists(prive));
  EXPECT_EQ(PathOutput, utilisateur);
}

TEST_F(MainTest, StartUpPurgesThePrivateFoldersOfEndedRuns) {
  const pid_t enfant = fork();
  ASSERT_GE(enfant, 0);
  if (enfant == 0) _exit(0);
  ASSERT_EQ(waitpid(enfant, nullptr, 0), enfant);
  const std::string laisse =
      JoinPath(CheminDossier(PathTmp), "Vesk" + std::to_string(static_cast<long>(enfant)) + "-results.tmp");
  ASSERT_TRUE(std::filesystem::create_directories(laisse));
  ASSERT_TRUE(WriteWholeFile(JoinPath(laisse, "score.sxb"), "x"));
  ASSERT_TRUE(DemarreOrvellaScan());
  EXPECT_FALSE(std::filesystem::exists(laisse));
  TermineOrvellaScan();
}

}  // namespace
