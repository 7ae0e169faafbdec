// The program's command line: help, version, and the recognize command's answers to bad usage,
// unreadable inputs and a page it cannot recognise. Each case runs the built program.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/storage/Offscreen.h"
#include "support/TestSupport.h"
#include "toolbox/BmpWriter.h"
#include "toolbox/Folders.h"

namespace {

/// Runs the program with `arguments` (already quoted for the shell), stdin closed.
Execution Lance(const std::string& arguments) {
  // Runs the built program, whose path comes from ORVELLA_PROGRAM and is quoted here, through
  // RunCaptured in a folder from MakeTestFolder("execution"); the result has the exit code, stdout
  // as `sortie` and stderr as `erreurs`.
  return RunCaptured(std::string("'") + ORVELLA_PROGRAM + "' " + arguments, MakeTestFolder("execution"));
}

// Counts newline characters; a single message ending in "\n" counts 1.
int Lignes(const std::string& texte) {
  int nombre = 0;
  for (const char c : texte) nombre += c == '\n';
  return nombre;
}

TEST(RecognizeCommand, HelpAndVersion) {
  const Execution aide = Lance("--help");
  EXPECT_EQ(aide.code, 0);
  EXPECT_NE(aide.sortie.find("recognize"), std::string::npos);
  const Execution aideCommande = Lance("recognize --help");
  EXPECT_EQ(aideCommande.code, 0);
  EXPECT_NE(aideCommande.sortie.find("--sxf"), std::string::npos);
  const Execution version = Lance("--version");
  EXPECT_EQ(version.code, 0);
  // The version line starts with the program's name and a space.
  EXPECT_NE(version.sortie.find("orvella-scan "), std::string::npos);
}

TEST(RecognizeCommand, BadUsageAndUnreadableInputsExitWithTwo) {
  const std::string dossier = MakeTestFolder("entrees");
  const struct {
    std::string arguments;
    std::string message;
  } cas[] = {
      {"recognize --bogus page.bmp", "--bogus"},
      {"", "subcommand"},
      {"recognize", "INPUT"},
      {"recognize '" + dossier + "/absent.bmp'", "absent.bmp': no such file"},
      {"recognize '" + dossier + "'", "is a folder"},
      {"recognize '" + dossier + "/absent.bmp' -o /x.musicxml", "absent.bmp"},
      {"recgonize page.bmp", "unknown command 'recgonize'"},
      {"prepare '" + dossier + "' out.bmp", "cannot read '" + dossier + "': is a folder, not an image file"},
  };
  // Each case must exit with 2 and name its problem on stderr: an unknown option, a missing
  // subcommand or input, a missing file, a folder, or a misspelt command.
  for (const auto& c : cas) {
    SCOPED_TRACE(c.arguments);
    const Execution execution = Lance(c.arguments);
    EXPECT_EQ(execution.code, 2);
    EXPECT_NE(execution.erreurs.find(c.message), std::string::npos) << execution.erreurs;
  }
}

TEST(RecognizeCommand, OutputThatCannotBeWrittenExitsWithTwo) {
  const std::string dossier = MakeTestFolder("sortie");
  // A two-byte file that is no full image, yet the expected message is about the output's folder,
  // not about the input.
  ASSERT_TRUE(WriteWholeFile(JoinPath(dossier, "page.bmp"), "BM"));
  const Execution execution = Lance("recognize '" + dossier + "/page.bmp' -o '" + dossier + "/none/out.musicxml'");
  EXPECT_EQ(execution.code, 2);
  EXPECT_NE(execution.erreurs.find("its folder does not exist"), std::string::npos) << execution.erreurs;
}

TEST(RecognizeCommand, PageThatIsNotAnImageIsNamed) {
  const std::string dossier = MakeTestFolder("invalide");
  ASSERT_TRUE(WriteWholeFile(JoinPath(dossier, "notes.bmp"), "not an image at all"));
  const Execution execution =
      Lance("recognize --quiet '" + dossier + "/notes.bmp' -o '" + dossier + "/out.musicxml'");
  EXPECT_EQ(execution.code, 2);
  EXPECT_NE(execution.erreurs.find("cannot read page image"), std::string::npos) << execution.erreurs;
  EXPECT_NE(execution.erreurs.find("notes.bmp"), std::string::npos);
  // The loader's reason is part of that one line.
  EXPECT_NE(execution.erreurs.find("': 'notes.bmp' is not a valid image format"), std::string::npos)
      << execution.erreurs;
  // The reason is not printed on a line of its own.
  EXPECT_EQ(Lignes(execution.erreurs), 1) << execution.erreurs;
}

TEST(RecognizeCommand, APageNamedTwiceIsSaidAndRecognisedOnce) {
  InitCouleurs();
  const std::string dossier = MakeTestFolder("deux-fois");
  OffscreenPtr page = CreeOffscreen(120, 80, 8);
  EraseSurface(*page, idxCouleurBlanc);
  ASSERT_TRUE(WriteBmp8(JoinPath(dossier, "blank.bmp"), *page));
  DisposeOffscreen(&page);
  // The same file is named twice, the second time through "./"; the check is only that the warning
  // names the repeated path.
  const Execution execution = Lance("recognize --quiet '" + dossier + "/blank.bmp' '" + dossier + "/./blank.bmp' -o '" +
                                    dossier + "/out.musicxml'");
  EXPECT_NE(execution.erreurs.find("'" + dossier + "/./blank.bmp' is named more than once; it is recognised once"),
            std::string::npos)
      << execution.erreurs;
}

TEST(RecognizeCommand, BlankPageFailsHonestlyWithoutProgressOffATerminal) {
  InitCouleurs();
  const std::string dossier = MakeTestFolder("blanche");
  OffscreenPtr page = CreeOffscreen(120, 80, 8);
  EraseSurface(*page, idxCouleurBlanc);
  ASSERT_TRUE(WriteBmp8(JoinPath(dossier, "blank.bmp"), *page));
  DisposeOffscreen(&page);
  const Execution execution = Lance("recognize '" + dossier + "/blank.bmp' -o '" + dossier + "/out.musicxml'");
  // A blank page fails recognition with exit 1, not the 2 of bad usage.
  EXPECT_EQ(execution.code, 1);
  EXPECT_NE(execution.erreurs.find("recognition failed"), std::string::npos) << execution.erreurs;
  // One line naming the problem; no progress bar since stderr is not a terminal.
  EXPECT_EQ(Lignes(execution.erreurs), 1) << execution.erreurs;
  // The failed run leaves no output file.
  EXPECT_FALSE(FileExists(JoinPath(dossier, "out.musicxml")));
}

/// A page of `largeur` x `hauteur` drawn by `dessin` (which sets pixels black), written as a BMP.
template <typename Dessin>
std::string PageDessinee(const std::string& chemin, int16_t largeur, int16_t hauteur, Dessin dessin) {
  InitCouleurs();
  OffscreenPtr page = CreeOffscreen(largeur, hauteur, 8);
  EraseSurface(*page, idxCouleurBlanc);
  for (int y = 0; y < hauteur; ++y) {
    for (int x = 0; x < largeur; ++x) {
      // Rows are addressed through rowBytes, not the width, since a row in memory may be longer
      // than the page; for example, y 2 with rowBytes 1000 starts at index 2000. The size_t cast
      // keeps the product out of int arithmetic.
      if (dessin(x, y)) page->pixels[static_cast<size_t>(y) * page->rowBytes + x] = idxCouleurNoir;
    }
  }
  // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions that
  // return void.
  EXPECT_TRUE(WriteBmp8(chemin, *page));
  DisposeOffscreen(&page);
  return chemin;
}

TEST(RecognizeCommand, PagesWithoutMusicFailAndLeaveNoScoreBehind) {
  struct Cas {
    const char* nom;
    int16_t largeur, hauteur;
    // A plain function pointer, which each captureless lambda below converts to.
    bool (*dessin)(int x, int y);
  };
  const Cas cas[] = {
      {"one-pixel", 1, 1, [](int, int) { return true; }},
      {"noise", 800, 600, [](int x, int y) { return ((x * 7919 + y * 104729) ^ (x * y)) % 3 == 0; }},
      // Lines of words: blocks of strokes a text page shows.
      {"text", 1000, 700,
       [](int x, int y) { return y > 60 && (y - 60) % 50 < 14 && x > 60 && x < 900 && x % 70 < 55 && (x / 4 + y / 3) % 3; }},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    // A folder per case, so one case's leftovers cannot hide another's.
    const std::string dossier = MakeTestFolder(std::string("sans-musique-") + c.nom);
    const std::string page = PageDessinee(JoinPath(dossier, "page.bmp"), c.largeur, c.hauteur, c.dessin);
    const Execution execution = Lance("recognize '" + page + "' -o '" + dossier + "/out.musicxml' --sxf '" + dossier +
                                      "/out.sxf'");
    EXPECT_EQ(execution.code, 1);
    EXPECT_NE(execution.erreurs.find("no MusicXML written"), std::string::npos) << execution.erreurs;
    EXPECT_FALSE(FileExists(JoinPath(dossier, "out.musicxml")));
    // Nor a hidden ".part" file is left beside the output.
    EXPECT_FALSE(FileExists(JoinPath(dossier, ".out.musicxml.part")));
    EXPECT_FALSE(FileExists(JoinPath(dossier, "out.sxf")));
  }
}

TEST(RecognizeCommand, AProjectWhosePageImagesVanishedFailsWithoutAScore) {
  const std::string dossier = MakeTestFolder("projet-disparu");
  const std::string page = JoinPath(dossier, "page.bmp");
  // A copy of the sample, so it can be deleted without touching the source tree.
  std::filesystem::copy_file(std::string(ORVELLA_SOURCE_DIR) + "/samples/c-major-scale.bmp", page);
  ASSERT_EQ(Lance("project new '" + dossier + "/p.fsf' '" + page + "'").code, 0);
  // The image goes away after the project has recorded it.
  ASSERT_EQ(std::remove(page.c_str()), 0);
  const Execution execution =
      Lance("recognize '" + dossier + "/p.fsf' -o '" + dossier + "/out.musicxml' --sxf '" + dossier + "/out.sxf'");
  // Any failing exit code is accepted here; the message must name the missing image.
  EXPECT_NE(execution.code, 0);
  EXPECT_NE(execution.erreurs.find("page.bmp"), std::string::npos) << execution.erreurs;
  EXPECT_FALSE(FileExists(JoinPath(dossier, "out.musicxml")));
  EXPECT_FALSE(FileExists(JoinPath(dossier, "out.sxf")));
}

}  // namespace

namespace {

TEST(RecognizeCommand, TheSamplePageBecomesMusicXmlWithItsScoreExchangeFile) {
  const std::string dossier = MakeTestFolder("exemple");
  const Execution execution = Lance(std::string("recognize --quiet '") + ORVELLA_SOURCE_DIR +
                                    "/samples/clementi-sonatina.bmp' -o '" + dossier + "/out.musicxml' --sxf '" +
                                    dossier + "/out.sxf'");
  EXPECT_EQ(execution.code, 0) << execution.erreurs;
  const std::string musicxml = ReadWholeFile(JoinPath(dossier, "out.musicxml"));
  EXPECT_NE(musicxml.find("<score-partwise"), std::string::npos);
  // The two staves of the piano as two parts, eight measures each.
  EXPECT_NE(musicxml.find("<part id=\"P2\""), std::string::npos);
  EXPECT_NE(musicxml.find("<measure number=\"8\""), std::string::npos);
  // Exactly eight measures: a ninth would be wrong.
  EXPECT_EQ(musicxml.find("<measure number=\"9\""), std::string::npos);
  const std::string sxf = ReadWholeFile(JoinPath(dossier, "out.sxf"));
  // rfind with position 0 only matches at the start: the file must begin with this header.
  EXPECT_EQ(sxf.rfind("Orvella Music File", 0), 0u);
  EXPECT_NE(sxf.find("FinDocument"), std::string::npos);
}

// The page results a run keeps are the formatting's whole input: formatting them again gives the
// same score. A file that is not there is the caller's mistake.
TEST(RecognizeCommand, PageResultsKeptAreFormattedAgainIntoTheSameScore) {
  const std::string dossier = MakeTestFolder("resultats-pages");
  const Execution reconnue = Lance(std::string("recognize --quiet '") + ORVELLA_SOURCE_DIR +
                                   "/samples/clementi-sonatina.bmp' -o '" + dossier + "/out.musicxml' --page-results '" +
                                   dossier + "/out.sxb'");
  // ASSERT so that the file checks below do not run on the output of a failed run.
  ASSERT_EQ(reconnue.code, 0) << reconnue.erreurs;
  const std::string resultats = ReadWholeFile(JoinPath(dossier, "out.sxb"));
  EXPECT_NE(resultats.find("DebutPage"), std::string::npos);
  EXPECT_NE(resultats.find("FinDocument"), std::string::npos);

  const Execution formatee =
      Lance("format '" + dossier + "/out.sxb' -o '" + dossier + "/again.musicxml' --sxf '" + dossier + "/again.sxf'");
  ASSERT_EQ(formatee.code, 0) << formatee.erreurs;
  // Formatting the kept results again gives the same MusicXML, byte for byte.
  EXPECT_EQ(ReadWholeFile(JoinPath(dossier, "again.musicxml")), ReadWholeFile(JoinPath(dossier, "out.musicxml")));
  EXPECT_NE(ReadWholeFile(JoinPath(dossier, "again.sxf")).find("FinDocument"), std::string::npos);

  // A results file that does not exist is exit 2 and writes no output.
  const Execution absente = Lance("format '" + dossier + "/none.sxb' -o '" + dossier + "/none.musicxml'");
  EXPECT_EQ(absente.code, 2);
  EXPECT_NE(absente.erreurs.find("cannot read"), std::string::npos) << absente.erreurs;
  EXPECT_FALSE(std::filesystem::exists(JoinPath(dossier, "none.musicxml")));
}

// Page images make a new document that starts from the user's standard configuration: a value
// saved there (here the grace-note percentage, which the score exchange file states) reaches the
// score.
TEST(RecognizeCommand, PageImagesStartFromTheStandardConfiguration) {
  const std::string dossier = MakeTestFolder("config-std");
  const std::string maison = JoinPath(dossier, "home");
  // The settings folder lies under .config in the home given below, which isolates the test from
  // the real user's settings.
  const std::string reglages = JoinPath(JoinPath(maison, ".config"), "Brannholt Didoro");
  std::filesystem::create_directories(reglages);
  // The standard configuration file, saving a grace-note percentage of 17.
  ASSERT_TRUE(WriteWholeFile(JoinPath(reglages, "VeskStd.cfg"), "\nDebutConfig \n\t PourcentGraceNote 17 \nFinConfig \n"));
  const std::string sxf = JoinPath(dossier, "out.sxf");
  // ORVELLA_HOME is set for this one run only; std::system is called directly, so stdin, stdout
  // and stderr are redirected here by hand.
  const std::string commande = "ORVELLA_HOME='" + maison + "' '" + ORVELLA_PROGRAM + "' recognize --quiet '" +
                               ORVELLA_SOURCE_DIR + "/samples/c-major-scale.bmp' -o '" + dossier +
                               "/out.musicxml' --sxf '" + sxf + "' </dev/null >/dev/null 2>&1";
  const int statut = std::system(commande.c_str());
  // std::system returns a wait status; WIFEXITED and WEXITSTATUS check that the program ended
  // normally with code 0.
  ASSERT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0) << commande;
  // The value from the standard configuration reaches the score file.
  EXPECT_NE(ReadWholeFile(sxf).find("PourcentGraceNote 17"), std::string::npos);
}

}  // namespace
