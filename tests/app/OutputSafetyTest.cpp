// The outputs of the program never destroy its inputs, a device or each other; writers follow
// symbolic links; a full disk leaves nothing cut; a stop signal cleans up; runs beside each other
// keep their own working files. Each case runs the built program.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/TestSupport.h"
#include "toolbox/Folders.h"

namespace {

namespace fs = std::filesystem;

// Result of one shell run: `code` stays -1 when the shell did not exit normally (for example when
// killed by a signal), so tests expecting 0, 1 or 2 fail then; `erreurs` holds the command's
// stderr text.
struct Execution {
  int code = -1;
  std::string erreurs;
};

/// Runs the shell command `commande` (the program is $P), stdin closed; keeps its stderr.
Execution Shell(const std::string& commande, const std::string& dossier) {
  // Each call truncates this same file with `2>`, so the returned text holds only this command's
  // stderr and never that of an earlier call.
  const std::string erreurs = JoinPath(dossier, "stderr.txt");
  // The program path is put in the shell variable P so every command can say `$P`; stdin from
  // /dev/null keeps the program from waiting on input, and stdout is dropped because only stderr
  // is checked.
  const std::string texte = std::string("P='") + ORVELLA_PROGRAM + "'; " + commande + " </dev/null >/dev/null 2>'" +
                            erreurs + "'";
  const int statut = std::system(texte.c_str());
  Execution execution;
  execution.code = WIFEXITED(statut) ? WEXITSTATUS(statut) : -1;
  execution.erreurs = ReadWholeFile(erreurs);
  return execution;
}

// Single-quotes a path for the shell so a path with spaces stays one word.
std::string Q(const std::string& chemin) { return "'" + chemin + "'"; }

const std::string kPageExemple = std::string(ORVELLA_SOURCE_DIR) + "/samples/clementi-sonatina.bmp";

class OutputSafetyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test works on its own copy of the sample page, so a run that overwrites it cannot
    // damage the sample; `octetsPage_` keeps the copy's bytes for comparison afterwards.
    dossier_ = MakeTestFolder("sorties");
    page_ = JoinPath(dossier_, "page.bmp");
    ASSERT_TRUE(fs::copy_file(kPageExemple, page_));
    octetsPage_ = ReadWholeFile(page_);
    sxf_ = JoinPath(dossier_, "score.sxf");
    // A minimal score file, used as an input that must also stay byte for byte as written.
    ASSERT_TRUE(WriteWholeFile(sxf_, "DebutDocument\nFinDocument\n"));
  }

  std::string dossier_;
  std::string page_;
  std::string octetsPage_;
  std::string sxf_;
};

TEST_F(OutputSafetyTest, AnOutputThatIsAnInputOrAnotherOutputIsRefusedAndNothingIsReplaced) {
  const std::string lien = JoinPath(dossier_, "link.bmp");
  ASSERT_EQ(symlink(page_.c_str(), lien.c_str()), 0);
  const std::string autre = JoinPath(dossier_, "other.musicxml");
  const struct {
    std::string commande;
    const char* nomme;  // a text the one line must hold besides the output
  } cas[] = {
      {"$P recognize --quiet " + Q(page_) + " -o " + Q(page_), "is the same file as the input"},
      {"$P recognize --quiet " + Q(page_) + " -o " + Q(autre) + " --sxf " + Q(page_), "is the same file as the input"},
      {"$P recognize --quiet " + Q(page_) + " -o " + Q(lien), "is the same file as the input"},
      {"cd " + Q(dossier_) + " && $P recognize --quiet page.bmp -o ./sub/../page.bmp", "is the same file as the input"},
      {"$P recognize --quiet " + Q(page_) + " -o " + Q(autre) + " --sxf " + Q(autre),
       "is the same file as the MusicXML output"},
      {"$P convert " + Q(sxf_) + " " + Q(sxf_), "is the same file as the input"},
      {"$P prepare " + Q(page_) + " " + Q(lien), "is the same file as the input"},
  };
  // The `./sub/../page.bmp` case needs `sub` to exist, since the system only resolves `sub/..`
  // through a real folder; it then names the input by another spelling.
  ASSERT_EQ(mkdir(JoinPath(dossier_, "sub").c_str(), 0755), 0);
  for (const auto& c : cas) {
    SCOPED_TRACE(c.commande);
    const Execution execution = Shell(c.commande, dossier_);
    // Every refusal case must end with exit code 2.
    EXPECT_EQ(execution.code, 2) << execution.erreurs;
    EXPECT_NE(execution.erreurs.find(c.nomme), std::string::npos) << execution.erreurs;
    // Exactly one newline: the refusal is reported on a single line.
    EXPECT_EQ(std::count(execution.erreurs.begin(), execution.erreurs.end(), '\n'), 1) << execution.erreurs;
    EXPECT_EQ(ReadWholeFile(page_), octetsPage_);
    EXPECT_EQ(ReadWholeFile(sxf_), "DebutDocument\nFinDocument\n");
    // `other.musicxml` is a valid output in several cases, yet it must not exist: the refusal has
    // to come before anything is written.
    EXPECT_FALSE(FileExists(autre));
  }
}

TEST_F(OutputSafetyTest, APageOfAProjectIsAnInputToo) {
  const std::string projet = JoinPath(dossier_, "p.fsf");
  // The project only refers to `page_`, so refusing `-o page_` shows that pages named inside a
  // project are checked as inputs too.
  ASSERT_EQ(Shell("$P project new " + Q(projet) + " " + Q(page_), dossier_).code, 0);
  const Execution execution = Shell("$P recognize --quiet " + Q(projet) + " -o " + Q(page_), dossier_);
  EXPECT_EQ(execution.code, 2) << execution.erreurs;
  EXPECT_NE(execution.erreurs.find("is the same file as the page image"), std::string::npos) << execution.erreurs;
  EXPECT_EQ(ReadWholeFile(page_), octetsPage_);
}

TEST_F(OutputSafetyTest, ADeviceIsNeverReplaced) {
  const std::string noeud = JoinPath(dossier_, "null");
  // Making a device node needs privileges, so unprivileged runs skip the test instead of failing.
  if (mknod(noeud.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "cannot make a device node here";
  for (const std::string& commande :
       {"$P recognize --quiet " + Q(page_) + " -o " + Q(noeud), "$P recognize --quiet " + Q(page_) + " -o " +
                                                                   Q(JoinPath(dossier_, "x.musicxml")) + " --sxf " +
                                                                   Q(noeud),
        "$P prepare " + Q(page_) + " " + Q(noeud), "$P convert " + Q(sxf_) + " " + Q(noeud)}) {
    SCOPED_TRACE(commande);
    const Execution execution = Shell(commande, dossier_);
    // Only a non-zero code is required here; what matters is the node afterwards.
    EXPECT_NE(execution.code, 0);
    struct stat etat {};
    // `lstat` looks at the node itself, so a node replaced by a regular file shows up as a changed
    // mode.
    ASSERT_EQ(lstat(noeud.c_str(), &etat), 0);
    EXPECT_TRUE(S_ISCHR(etat.st_mode)) << "the device node was replaced";
  }
}

TEST_F(OutputSafetyTest, EveryWriterWritesThroughASymbolicLinkToTheFileItNames) {
  const std::string cibles = JoinPath(dossier_, "targets");
  ASSERT_EQ(mkdir(cibles.c_str(), 0755), 0);
  struct Sortie {
    std::string lien;
    std::string cible;
  };
  // Each output gets a target in `targets` holding "old" and a link of the same name in the test
  // folder pointing at it.
  auto Lien = [&](const std::string& nom) {
    Sortie s{JoinPath(dossier_, nom), JoinPath(cibles, nom)};
    EXPECT_TRUE(WriteWholeFile(s.cible, "old"));
    EXPECT_EQ(symlink(s.cible.c_str(), s.lien.c_str()), 0);
    return s;
  };
  const Sortie musicxml = Lien("out.musicxml");
  const Sortie sxf = Lien("out.sxf");
  const Sortie preparee = Lien("prepared.bmp");
  const Sortie convertie = Lien("converted.musicxml");
  ASSERT_EQ(Shell("$P recognize --quiet " + Q(page_) + " -o " + Q(musicxml.lien) + " --sxf " + Q(sxf.lien), dossier_)
                .code,
            0);
  ASSERT_EQ(Shell("$P prepare " + Q(page_) + " " + Q(preparee.lien), dossier_).code, 0);
  // `convert` reads the score written through the link by `recognize`, so this has to run after
  // it.
  ASSERT_EQ(Shell("$P convert " + Q(sxf.cible) + " " + Q(convertie.lien), dossier_).code, 0);
  for (const Sortie& s : {musicxml, sxf, preparee, convertie}) {
    SCOPED_TRACE(s.lien);
    struct stat etat {};
    ASSERT_EQ(lstat(s.lien.c_str(), &etat), 0);
    EXPECT_TRUE(S_ISLNK(etat.st_mode)) << "the link was replaced by a file";
    EXPECT_NE(ReadWholeFile(s.cible), "old");
    // The target must now hold real output: different from "old" and over 100 bytes.
    EXPECT_GT(ReadWholeFile(s.cible).size(), 100u);
  }
  // Nothing is left beside the targets but the targets.
  size_t fichiers = 0;
  // A leftover temporary file written beside any target would bring the count above the four
  // targets.
  for (const auto& element : fs::directory_iterator(cibles)) fichiers += element.is_regular_file();
  EXPECT_EQ(fichiers, 4u);
}

TEST_F(OutputSafetyTest, AFullDiskLeavesNoCutFileAndGivesTheRealReason) {
  // A disk of 8 KiB of its own, in a mount namespace of the command (root only).
  const std::string plein = JoinPath(dossier_, "full");
  ASSERT_EQ(mkdir(plein.c_str(), 0755), 0);
  int statut = 0;
  // A trial mount only tells whether this machine allows a private mount namespace; the mount
  // disappears with that shell, so `plein` stays an ordinary empty folder.
  RunShell("unshare -m sh -c 'mount -t tmpfs -o size=8k tmpfs \"$0\"' " + Q(plein) + " 2>/dev/null", statut);
  if (statut != 0) GTEST_SKIP() << "cannot mount a small disk here";
  // The disk is nearly filled first; what is on it at the end is listed when it is not the filler.
  const std::string musicxml = JoinPath(dossier_, "out.musicxml");
  // The command mounts its own 8 KiB disk on `$3`, fills 6 KiB of it, then runs the program with
  // the score file on that disk and the MusicXML in the normal folder; `$0` to `$3` are the
  // program, page, MusicXML path and mount folder given after the script, and the program's exit
  // code is passed on.
  const Execution execution = Shell(
      "unshare -m sh -c 'mount -t tmpfs -o size=8k tmpfs \"$3\" && dd if=/dev/zero of=\"$3/filler\" bs=1k count=6 "
      "2>/dev/null; \"$0\" recognize --quiet \"$1\" -o \"$2\" --sxf \"$3/out.sxf\"; code=$?; "
      "[ \"$(ls -A \"$3\")\" = filler ] || echo \"LEFT ON DISK: $(ls -A \"$3\")\" >&2; exit $code' \"$P\" " +
          Q(page_) + " " + Q(musicxml) + " " + Q(plein),
      dossier_);
  // Code 1 marks a failed run; the error must name the real cause, never a message such as
  // "Success".
  EXPECT_EQ(execution.code, 1) << execution.erreurs;
  EXPECT_NE(execution.erreurs.find("No space left on device"), std::string::npos) << execution.erreurs;
  EXPECT_EQ(execution.erreurs.find("Success"), std::string::npos) << execution.erreurs;
  EXPECT_EQ(execution.erreurs.find("LEFT ON DISK"), std::string::npos) << execution.erreurs;
  // The MusicXML on the normal disk is not kept either when the score file on the full disk fails.
  EXPECT_FALSE(FileExists(musicxml));
}

TEST_F(OutputSafetyTest, OurOwnTemporaryFileThatCannotBeWrittenIsAFailedRunNotABadImage) {
  // Files of at most 1 MiB: the page's temporary rows (several MiB) cannot be written.
  const std::string musicxml = JoinPath(dossier_, "out.musicxml");
  for (const std::string& commande : {"$P recognize --quiet " + Q(page_) + " -o " + Q(musicxml),
                                      "$P prepare " + Q(page_) + " " + Q(JoinPath(dossier_, "prepared.bmp"))}) {
    SCOPED_TRACE(commande);
    // The `ulimit` applies only to this shell and the program it starts.
    const Execution execution = Shell("ulimit -f 1024; " + commande, dossier_);
    EXPECT_EQ(execution.code, 1) << execution.erreurs;
    EXPECT_NE(execution.erreurs.find("Can't write the temporary file for 'page.bmp'"), std::string::npos)
        << execution.erreurs;
    // A failed write of the program's own temporary file must not be reported as a bad image.
    EXPECT_EQ(execution.erreurs.find("not a valid image format"), std::string::npos) << execution.erreurs;
  }
  EXPECT_FALSE(FileExists(musicxml));
}

/// The files and folders of the program's temporary folder under `home`.
std::vector<std::string> Temporaires(const std::string& home) {
  std::vector<std::string> noms;
  std::error_code erreur;
  // With an error_code, a missing folder gives an empty list instead of an exception, so "no
  // temporary files" also covers "no folder".
  for (const auto& element : fs::directory_iterator(home + "/.config/Brannholt Didoro/Temporary", erreur)) {
    noms.push_back(element.path().filename().string());
  }
  return noms;
}

TEST_F(OutputSafetyTest, AStopSignalEndsTheRunWithItsCodeAndRemovesWhatItMade) {
  // Each stop signal gets its own run and its own home folder.
  for (const int numero : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(numero);
    const std::string home = MakeTestFolder("home-signal");
    const std::string musicxml = JoinPath(dossier_, "stopped.musicxml");
    const std::string page2 = JoinPath(dossier_, "page2.bmp");
    if (!FileExists(page2)) {
      ASSERT_TRUE(fs::copy_file(page_, page2));
    }
    const pid_t enfant = fork();
    ASSERT_GE(enfant, 0);
    // The child points the program at the test home so its temporary folder can be watched;
    // `_exit(127)` ends it if `execl` fails, without running the test process's exit handlers.
    if (enfant == 0) {
      setenv("ORVELLA_HOME", home.c_str(), 1);
      execl(ORVELLA_PROGRAM, ORVELLA_PROGRAM, "recognize", "--quiet", page_.c_str(), page2.c_str(), "-o",
            musicxml.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // Wait until the run has made its working folder, then stop it there and send the signal.
    bool enCours = false;
    // Polls every 10 ms for up to 6000 tries, about a minute, for the working file whose name
    // contains "-results.tmp".
    for (int essai = 0; essai < 6000 && !enCours; ++essai) {
      for (const std::string& nom : Temporaires(home)) enCours = enCours || nom.find("-results.tmp") != std::string::npos;
      if (!enCours) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // SIGSTOP freezes the run, so checking for the finished output and sending the signal happen
    // with no progress between; the signal stays pending until SIGCONT.
    kill(enfant, SIGSTOP);
    const bool fini = FileExists(musicxml);
    kill(enfant, numero);
    kill(enfant, SIGCONT);
    int statut = 0;
    ASSERT_EQ(waitpid(enfant, &statut, 0), enfant);
    // Checked only after `waitpid`, so the child is reaped even when it never started.
    ASSERT_TRUE(enCours) << "the run never started";
    if (fini) GTEST_SKIP() << "the run ended before the signal";
    ASSERT_TRUE(WIFEXITED(statut));
    // The program must catch the signal and exit normally with 128 plus its number, not die by it.
    EXPECT_EQ(WEXITSTATUS(statut), 128 + numero);
    // The message after `<<` is built only when the expectation fails, so `front()` is never
    // called on an empty list.
    EXPECT_TRUE(Temporaires(home).empty()) << Temporaires(home).front();
    EXPECT_FALSE(FileExists(home + "/.config/Brannholt Didoro/OrvellaScan.txt")) << "the run marker stayed";
    std::error_code erreur;
    for (const auto& element : fs::directory_iterator(home + "/Documents/Orvella Documents/OrvellaScan/Results", erreur)) {
      ADD_FAILURE() << "left in the results folder: " << element.path();
    }
    // No partial output may stay beside the intended output.
    EXPECT_FALSE(FileExists(JoinPath(dossier_, ".stopped.musicxml.part")));
  }
}

TEST_F(OutputSafetyTest, RunsBesideEachOtherWithOutputsOfTheSameNameKeepTheirOwnFiles) {
  const std::string home = MakeTestFolder("home-partage");
  // All three runs share one home and so one temporary folder; a fixed SOURCE_DATE_EPOCH makes
  // their outputs comparable byte for byte.
  std::string commande = "export ORVELLA_HOME=" + Q(home) + " SOURCE_DATE_EPOCH=1700000000; ";
  for (const char* sousDossier : {"a", "b", "c"}) {
    const std::string dossier = JoinPath(dossier_, sousDossier);
    ASSERT_EQ(mkdir(dossier.c_str(), 0755), 0);
    // Each run goes to the background in a subshell, appending its stderr to its own `err` and
    // writing its exit code to its own `code` file.
    commande += "($P recognize --quiet " + Q(page_) + " -o " + Q(dossier + "/score.musicxml") + " --sxf " +
                Q(dossier + "/score.sxf") + " 2>>" + Q(dossier + "/err") + "; echo $? > " + Q(dossier + "/code") +
                ") & ";
  }
  // `wait` without arguments returns 0 whatever the runs returned, so each run's code is read from
  // its file.
  commande += "wait";
  const Execution execution = Shell(commande, dossier_);
  EXPECT_EQ(execution.code, 0);
  const std::string reference = ReadWholeFile(JoinPath(dossier_, "a/score.musicxml"));
  // The size check keeps three equally empty outputs from passing as identical.
  EXPECT_GT(reference.size(), 1000u);
  for (const char* sousDossier : {"a", "b", "c"}) {
    SCOPED_TRACE(sousDossier);
    const std::string dossier = JoinPath(dossier_, sousDossier);
    EXPECT_EQ(ReadWholeFile(dossier + "/code"), "0\n") << ReadWholeFile(dossier + "/err");
    // No run took another for an unclean exit.
    EXPECT_EQ(ReadWholeFile(dossier + "/err"), "");
    EXPECT_EQ(ReadWholeFile(dossier + "/score.musicxml"), reference);
  }
  // After all three runs, nothing is left in the shared temporary folder.
  EXPECT_TRUE(Temporaires(home).empty());
}

}  // namespace
