// The archive command without Slurm: a manifest planned into chunks, a chunk run as a task (outputs
// keyed by the SHA-256 of the inputs, the same bytes as recognize writes, what is done skipped),
// the status summed from the outputs, and submit and retry through a stand-in sbatch.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "support/ImagesEssai.h"
#include "support/TestSupport.h"
#include "toolbox/Folders.h"

namespace {

namespace fs = std::filesystem;

const std::string kGamme = std::string(ORVELLA_SOURCE_DIR) + "/samples/c-major-scale.bmp";
const char kEpoque[] = "SOURCE_DATE_EPOCH=1700000000 ";

class ArchiveCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dossier_ = MakeTestFolder("archive");
    pages_ = JoinPath(dossier_, "pages");
    fs::create_directories(pages_);
    plan_ = JoinPath(dossier_, "plan");
    tmp_ = JoinPath(dossier_, "tmp");
    fs::create_directories(tmp_);
    outils_ = JoinPath(dossier_, "bin");
    fs::create_directories(outils_);
  }

  /// Runs the program with `arguments`; the tasks' temporary folders go to tmp_, the tools of
  /// outils_ come first on the PATH.
  Execution Lance(const std::string& arguments, const std::string& commande = "archive") {
    return RunCaptured(std::string(kEpoque) + "TMPDIR='" + tmp_ + "' PATH='" + outils_ + "':\"$PATH\" '" +
                           ORVELLA_PROGRAM + "' " + commande + " " + arguments,
                       dossier_);
  }

  /// A copy of the C major scale page with `marque` written into its last bytes' margin, so that
  /// each copy has bytes of its own when `marque` differs.
  std::string Gamme(const std::string& nom, int marque = 0) {
    const std::string chemin = JoinPath(pages_, nom);
    std::string octets = ReadWholeFile(kGamme);
    EXPECT_GT(octets.size(), 1000u);
    // The file's 4-byte reserved field of the BMP header takes the mark: the image is unchanged.
    octets[6] = static_cast<char>(marque);
    EXPECT_TRUE(WriteWholeFile(chemin, octets));
    return chemin;
  }

  std::string Blanche(const std::string& nom) {
    const std::string chemin = JoinPath(pages_, nom);
    EXPECT_TRUE(EcritPageBlanche(chemin));
    return chemin;
  }

  std::string Manifeste(const std::string& lignes) {
    const std::string chemin = JoinPath(dossier_, "manifest.txt");
    EXPECT_TRUE(WriteWholeFile(chemin, lignes));
    return chemin;
  }

  Execution Plan(const std::string& lignes, const std::string& options = "") {
    return Lance("plan '" + Manifeste(lignes) + "' '" + plan_ + "' " + options);
  }

  Execution Run(int tache) { return Lance("run '" + plan_ + "' --task " + std::to_string(tache)); }

  std::string Status() { return Lance("status '" + plan_ + "'").sortie; }

  /// The SHA-256 of a file, as sha256sum gives it.
  static std::string Sha256(const std::string& chemin) {
    int statut = 0;
    return RunShell("sha256sum '" + chemin + "' | cut -c1-64", statut).substr(0, 64);
  }

  std::string Resultat(const std::string& cle, const std::string& extension) {
    return JoinPath(JoinPath(JoinPath(plan_, "results"), cle.substr(0, 2)), cle + extension);
  }

  /// A stand-in for a Slurm tool: records its arguments a line each in NAME.args, prints `sortie`.
  void Outil(const std::string& nom, const std::string& sortie) {
    const std::string chemin = JoinPath(outils_, nom);
    ASSERT_TRUE(WriteWholeFile(chemin, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done >> '" + chemin +
                                           ".args'\nprintf '%s' '" + sortie + "'\n"));
    ASSERT_EQ(chmod(chemin.c_str(), 0755), 0);
  }

  std::string Arguments(const std::string& nom) {
    const std::string chemin = JoinPath(outils_, nom + ".args");
    std::string texte = ReadWholeFile(chemin);
    fs::remove(chemin);
    return texte;
  }

  std::string dossier_;
  std::string pages_;
  std::string plan_;
  std::string tmp_;
  std::string outils_;
};

TEST_F(ArchiveCommandTest, PlanCutsTheManifestIntoChunksOfAboutNPages) {
  Gamme("a.bmp", 1);
  Gamme("b.bmp", 2);
  Gamme("c.bmp", 3);
  // Relative names are the manifest's folder's; a line of several images is one document.
  const Execution plan = Plan("pages/a.bmp\npages/b.bmp\npages/a.bmp\tpages/c.bmp\npages/c.bmp\r\npages/b.bmp\n",
                              "--chunk 2");
  ASSERT_EQ(plan.code, 0) << plan.erreurs;
  EXPECT_EQ(plan.sortie, "array size 3 (5 documents, 6 pages, chunks of about 2 pages)\n");
  // Pages 1+1, then the two-page document, then 1+1: no document is split.
  for (int lot = 0; lot < 3; ++lot) {
    EXPECT_TRUE(FileExists(JoinPath(plan_, "chunks/00000" + std::to_string(lot) + ".tsv"))) << lot;
  }
  EXPECT_FALSE(FileExists(JoinPath(plan_, "chunks/000003.tsv")));
  EXPECT_EQ(Status(), "done 0, failed 0, pending 5\n");
  const nlohmann::json json = nlohmann::json::parse(ReadWholeFile(JoinPath(plan_, "plan.json")), nullptr, false);
  ASSERT_FALSE(json.is_discarded());
  EXPECT_EQ(json["chunks"], 3);
  EXPECT_EQ(json["pages"], 6);

  // A folder that holds a plan is never planned over.
  const Execution encore = Plan("pages/a.bmp\n");
  EXPECT_EQ(encore.code, 2);
  EXPECT_NE(encore.erreurs.find("already holds a plan"), std::string::npos) << encore.erreurs;
}

TEST_F(ArchiveCommandTest, AFaultyManifestIsRefusedLineByLineAndNothingIsWritten) {
  Gamme("a.bmp");
  fs::create_directories(JoinPath(pages_, "folder.bmp"));
  const struct {
    std::string lignes;
    std::string message;
  } cas[] = {
      {"pages/a.bmp\npages/absent.bmp\n", "line 2 cannot read 'pages/absent.bmp': no such file"},
      {"pages/a.bmp\n\npages/a.bmp\n", "line 2 is empty"},
      {"pages/a.bmp\n \n", "line 2 is empty"},
      {"pages/folder.bmp\n", "line 1 cannot read 'pages/folder.bmp': is a folder"},
      {"pages/a.bmp\t\tpages/a.bmp\n", "line 1 has an empty file name"},
      {"", "lists no document"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.lignes);
    const Execution execution = Plan(c.lignes);
    EXPECT_EQ(execution.code, 2);
    EXPECT_NE(execution.erreurs.find(c.message), std::string::npos) << execution.erreurs;
    EXPECT_FALSE(FileExists(JoinPath(plan_, "plan.json")));
  }
  const Execution absent = Lance("plan '" + JoinPath(dossier_, "none.txt") + "' '" + plan_ + "'");
  EXPECT_EQ(absent.code, 2);
  EXPECT_NE(absent.erreurs.find("cannot read the manifest"), std::string::npos) << absent.erreurs;
  if (geteuid() != 0) {
    // (root reads every file)
    const std::string cache = Gamme("hidden.bmp");
    ASSERT_EQ(chmod(cache.c_str(), 0), 0);
    const Execution illisible = Plan("pages/hidden.bmp\n");
    EXPECT_EQ(illisible.code, 2);
    EXPECT_NE(illisible.erreurs.find("line 1 cannot read 'pages/hidden.bmp': not readable"), std::string::npos)
        << illisible.erreurs;
  }
}

TEST_F(ArchiveCommandTest, ATaskWritesOutputsKeyedByTheInputBytesAndARerunSkipsWhatIsDone) {
  const std::string gamme = Gamme("scale.bmp", 1);
  const std::string blanche = Blanche("blank.png");
  const std::string autre = Gamme("other.bmp", 2);
  ASSERT_EQ(Plan("pages/scale.bmp\npages/blank.png\npages/other.bmp\n", "--chunk 2").code, 0);

  const Execution premier = Run(0);
  EXPECT_EQ(premier.code, 1) << premier.sortie << premier.erreurs;  // the blank page failed
  EXPECT_NE(premier.sortie.find("line 1 (scale.bmp): ok, 1 page(s)"), std::string::npos) << premier.sortie;
  EXPECT_NE(premier.sortie.find("line 2 (blank.png): failed"), std::string::npos) << premier.sortie;
  EXPECT_EQ(Status(), "done 1, failed 1, pending 1\n");

  // The same bytes as a local recognize of the page.
  const std::string cle = Sha256(gamme);
  ASSERT_EQ(cle.size(), 64u);
  const std::string reference = JoinPath(dossier_, "reference.musicxml");
  ASSERT_EQ(Lance("--quiet '" + gamme + "' -o '" + reference + "'", "recognize").code, 0);
  EXPECT_EQ(ReadWholeFile(Resultat(cle, ".musicxml")), ReadWholeFile(reference));
  EXPECT_TRUE(FileExists(Resultat(cle, ".sxf")));
  const nlohmann::json rapport = nlohmann::json::parse(ReadWholeFile(Resultat(cle, ".json")), nullptr, false);
  ASSERT_FALSE(rapport.is_discarded());
  EXPECT_EQ(rapport["result"], "ok");
  EXPECT_EQ(rapport["key"], cle);
  EXPECT_EQ(rapport["pages"], 1);
  EXPECT_GT(rapport["notes"].get<int>(), 5);
  const nlohmann::json echec =
      nlohmann::json::parse(ReadWholeFile(Resultat(Sha256(blanche), ".json")), nullptr, false);
  ASSERT_FALSE(echec.is_discarded());
  EXPECT_EQ(echec["result"], "failed");
  EXPECT_NE(echec["error"].get<std::string>().find("recognition failed"), std::string::npos);
  EXPECT_FALSE(FileExists(Resultat(Sha256(blanche), ".musicxml")));

  ASSERT_EQ(Run(1).code, 0);
  EXPECT_EQ(Status(), "done 2, failed 1, pending 0\n");
  EXPECT_TRUE(FileExists(Resultat(Sha256(autre), ".musicxml")));

  // A rerun takes what is done as it is and tries the failed document again.
  const auto date = fs::last_write_time(Resultat(cle, ".musicxml"));
  const Execution encore = Run(0);
  EXPECT_EQ(encore.code, 1);
  EXPECT_NE(encore.sortie.find("line 1 (scale.bmp): done already"), std::string::npos) << encore.sortie;
  EXPECT_NE(encore.sortie.find("line 2 (blank.png): failed"), std::string::npos) << encore.sortie;
  EXPECT_EQ(fs::last_write_time(Resultat(cle, ".musicxml")), date);
  EXPECT_EQ(Status(), "done 2, failed 1, pending 0\n");
  // Every task removed its temporary folder.
  EXPECT_TRUE(fs::is_empty(tmp_));
}

TEST_F(ArchiveCommandTest, ThePageBudgetsOfThePlanHoldForEveryTask) {
  const std::string gamme = Gamme("scale.bmp", 3);
  ASSERT_EQ(Plan("pages/scale.bmp\n", "--max-megapixels 0.01 --max-pages 5").code, 0);
  const nlohmann::json plan = nlohmann::json::parse(ReadWholeFile(JoinPath(plan_, "plan.json")), nullptr, false);
  ASSERT_FALSE(plan.is_discarded());
  EXPECT_EQ(plan["max_pixels"], 10000);
  EXPECT_EQ(plan["max_pages"], 5);
  // The task runs without the options; its worker still refuses the page over the plan's budget.
  const Execution tache = Run(0);
  EXPECT_EQ(tache.code, 1) << tache.sortie << tache.erreurs;
  const nlohmann::json rapport =
      nlohmann::json::parse(ReadWholeFile(Resultat(Sha256(gamme), ".json")), nullptr, false);
  ASSERT_FALSE(rapport.is_discarded());
  EXPECT_NE(rapport["error"].get<std::string>().find("over the limit of 0.0 megapixels"), std::string::npos)
      << rapport.dump();
}

TEST_F(ArchiveCommandTest, CopiesOfOneDocumentInTwoChunksShareTheirOutputs) {
  Gamme("a.bmp", 5);
  Gamme("b.bmp", 5);
  ASSERT_EQ(Plan("pages/a.bmp\npages/b.bmp\n", "--chunk 1").code, 0);
  ASSERT_EQ(Run(0).code, 0);
  const Execution copie = Run(1);
  EXPECT_EQ(copie.code, 0);
  EXPECT_NE(copie.sortie.find("line 2 (b.bmp): done already"), std::string::npos) << copie.sortie;
  EXPECT_EQ(Status(), "done 2, failed 0, pending 0\n");
}

TEST_F(ArchiveCommandTest, AStoppedTaskLosesOnlyTheDocumentInHandAndRemovesItsFolder) {
  Gamme("a.bmp", 21);
  const std::string tenu = Gamme("b.bmp", 22);
  Gamme("c.bmp", 23);
  ASSERT_EQ(Plan("pages/a.bmp\npages/b.bmp\npages/c.bmp\n").code, 0);
  // The second document's key lock is held here, so the task is certainly in the middle of its
  // chunk, waiting for it, when it is stopped.
  const int verrous = open(JoinPath(plan_, "state/keys.lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(verrous, 0);
  struct flock verrou {};
  verrou.l_type = F_WRLCK;
  verrou.l_whence = SEEK_SET;
  verrou.l_start = static_cast<off_t>(std::stoull(Sha256(tenu).substr(0, 10), nullptr, 16));
  verrou.l_len = 1;
  ASSERT_EQ(fcntl(verrous, F_SETLK, &verrou), 0);
  const std::string ligne = std::string("exec env ") + kEpoque + "TMPDIR='" + tmp_ + "' '" + ORVELLA_PROGRAM +
                            "' archive run '" + plan_ + "' --task 0 >/dev/null 2>&1 </dev/null";
  const pid_t tache = fork();
  ASSERT_GE(tache, 0);
  if (tache == 0) {
    execl("/bin/sh", "sh", "-c", ligne.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // The first document done (the test's watchdog bounds the wait).
  const std::string journal = JoinPath(plan_, "state/000000.log");
  while (ReadWholeFile(journal).find('\n') == std::string::npos) usleep(20000);
  ASSERT_EQ(kill(tache, SIGTERM), 0);
  int statut = 0;
  ASSERT_EQ(waitpid(tache, &statut, 0), tache);
  ASSERT_TRUE(WIFEXITED(statut));
  EXPECT_EQ(WEXITSTATUS(statut), 128 + SIGTERM);
  close(verrous);
  EXPECT_EQ(Status(), "done 1, failed 0, pending 2\n");
  EXPECT_TRUE(fs::is_empty(tmp_));
  EXPECT_FALSE(FileExists(Resultat(Sha256(tenu), ".musicxml")));

  const Execution reprise = Run(0);
  EXPECT_EQ(reprise.code, 0) << reprise.sortie << reprise.erreurs;
  EXPECT_NE(reprise.sortie.find("line 1 (a.bmp): done already"), std::string::npos) << reprise.sortie;
  EXPECT_EQ(Status(), "done 3, failed 0, pending 0\n");
}

TEST_F(ArchiveCommandTest, ATaskOutOfRangeOrAFolderThatIsNoPlanIsRefused) {
  Gamme("a.bmp");
  const Execution absent = Run(0);
  EXPECT_EQ(absent.code, 2);
  EXPECT_NE(absent.erreurs.find("is not an archive plan (no such folder)"), std::string::npos) << absent.erreurs;
  const Execution pasUnPlan = Lance("run '" + pages_ + "' --task 0");
  EXPECT_EQ(pasUnPlan.code, 2);
  EXPECT_NE(pasUnPlan.erreurs.find("is not an archive plan (no plan.json"), std::string::npos) << pasUnPlan.erreurs;
  ASSERT_EQ(Plan("pages/a.bmp\n").code, 0);
  for (const char* tache : {"1", "-1"}) {
    const Execution horsLimites = Lance("run '" + plan_ + "' --task " + tache);
    EXPECT_EQ(horsLimites.code, 2) << tache;
    EXPECT_NE(horsLimites.erreurs.find("is out of range: the plan has 1 chunk(s), tasks 0 to 0"), std::string::npos)
        << horsLimites.erreurs;
  }
  ASSERT_TRUE(WriteWholeFile(JoinPath(plan_, "plan.json"), "{\"format\": \"something else\"}"));
  for (const char* commande : {"status", "retry", "submit"}) {
    const Execution abime = Lance(std::string(commande) + " '" + plan_ + "'");
    EXPECT_EQ(abime.code, 2) << commande;
    EXPECT_NE(abime.erreurs.find("is not an archive plan (its plan.json is damaged"), std::string::npos)
        << abime.erreurs;
  }
}

TEST_F(ArchiveCommandTest, SubmitMakesOneJobArrayAndRetrySubmitsOnlyTheUnfinishedChunks) {
  for (int i = 0; i < 3; ++i) Gamme("p" + std::to_string(i) + ".bmp", 10 + i);
  ASSERT_EQ(Plan("pages/p0.bmp\npages/p1.bmp\npages/p2.bmp\n", "--chunk 1").code, 0);
  Outil("sbatch", "4242;cluster\n");
  Outil("squeue", "");

  const Execution soumis = Lance("submit '" + plan_ + "' --partition debug --max-running 2 -- --time=10");
  ASSERT_EQ(soumis.code, 0) << soumis.erreurs;
  EXPECT_EQ(soumis.sortie, "4242\n");
  const std::string arguments = Arguments("sbatch");
  EXPECT_NE(arguments.find("--array=0-2%2\n"), std::string::npos) << arguments;
  EXPECT_NE(arguments.find("--partition=debug\n"), std::string::npos) << arguments;
  EXPECT_NE(arguments.find("--time=10\n"), std::string::npos) << arguments;
  const std::string script = ReadWholeFile(JoinPath(plan_, "archive.sbatch"));
  EXPECT_NE(script.find("archive run '" + plan_ + "' --task \"$SLURM_ARRAY_TASK_ID\""), std::string::npos) << script;

  // Chunks 0 and 2 done, 1 never ran: only 1 goes again, with the first submission's options.
  ASSERT_EQ(Run(0).code, 0);
  ASSERT_EQ(Run(2).code, 0);
  const Execution reprise = Lance("retry '" + plan_ + "'");
  ASSERT_EQ(reprise.code, 0) << reprise.erreurs;
  EXPECT_EQ(reprise.sortie, "4242\n");
  const std::string argumentsReprise = Arguments("sbatch");
  EXPECT_NE(argumentsReprise.find("--array=1%2\n"), std::string::npos) << argumentsReprise;
  EXPECT_NE(argumentsReprise.find("--time=10\n"), std::string::npos) << argumentsReprise;
  EXPECT_NE(Arguments("squeue").find("--jobs=4242\n"), std::string::npos);

  // While a job of the plan is queued or running, a retry would run its chunks twice.
  Outil("squeue", "4242\n");
  const Execution occupe = Lance("retry '" + plan_ + "'");
  EXPECT_EQ(occupe.code, 1);
  EXPECT_NE(occupe.erreurs.find("job 4242 of this plan is still queued or running"), std::string::npos)
      << occupe.erreurs;
  EXPECT_TRUE(Arguments("sbatch").empty());

  ASSERT_EQ(Run(1).code, 0);
  const Execution rien = Lance("retry '" + plan_ + "'");
  EXPECT_EQ(rien.code, 0);
  EXPECT_EQ(rien.sortie, "nothing to retry: done 3, failed 0, pending 0\n");
  EXPECT_TRUE(Arguments("sbatch").empty());

}

}  // namespace
