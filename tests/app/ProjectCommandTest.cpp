// The project command, run as a process: creating, changing and showing scan projects, the exit
// codes, files left unchanged by every failure, and recognize on a project.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "LanceProgramme.h"
#include "engine/storage/Offscreen.h"
#include "support/TestSupport.h"
#include "toolbox/BmpWriter.h"
#include "toolbox/Folders.h"

namespace {

// Each test starts from a fresh folder holding two blank pages of different sizes and the path of
// a project file that does not exist yet, so every test first creates it with "new".
class ProjectCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCouleurs();
    dossier_ = MakeTestFolder("projet-cli");
    projet_ = JoinPath(dossier_, "song.fsf");
    // The two sizes differ, 64 x 48 and 40 x 80, so that show can be checked to report each page's
    // own width and height.
    EcritPage("a.bmp", 64, 48);
    EcritPage("b.bmp", 40, 80);
  }

  // Writes a white 8-bit page of the given size as a BMP in the test folder, then frees the
  // offscreen; the file is all these tests need of it.
  void EcritPage(const std::string& nom, int16_t largeur, int16_t hauteur) {
    OffscreenPtr page = CreeOffscreen(largeur, hauteur, 8);
    EraseSurface(*page, idxCouleurBlanc);
    ASSERT_TRUE(WriteBmp8(JoinPath(dossier_, nom), *page));
    DisposeOffscreen(&page);
  }

  /// Runs `orvella-scan project ARGUMENTS` on the test's project; stdout, or stderr with `erreurs`.
  Sortie Projet(const std::string& arguments, bool erreurs = false, const std::string& avant = "") {
    // The test passes only the text after "project"; `avant` goes to Lance unchanged, and the
    // tests use it for shell text run before the program, such as a ulimit or a cd.
    return Lance("project " + arguments, avant, erreurs);
  }
  // Wraps a path in the test folder in single quotes, because the arguments are read by the shell
  // and the folder path may hold spaces.
  std::string Q(const std::string& nom) const { return "'" + JoinPath(dossier_, nom) + "'"; }
  std::string P() const { return "'" + projet_ + "'"; }

  // Parsing with no callback and exceptions off turns bad output into a discarded value instead of
  // a throw, so broken JSON fails the field checks that follow rather than ending the test; a
  // non-zero exit is reported but still parsed.
  nlohmann::json Montre() {
    const Sortie sortie = Projet("show " + P() + " --json");
    EXPECT_EQ(sortie.code, 0);
    return nlohmann::json::parse(sortie.texte, nullptr, false);
  }

  std::string dossier_;
  // Unquoted, because show output and error messages are matched against it literally.
  std::string projet_;
};

TEST_F(ProjectCommandTest, NewAddAndShowListThePagesWithTheirSettingsAndThumbnails) {
  ASSERT_EQ(Projet("new " + P() + " " + Q("a.bmp")).code, 0);
  // Naming a.bmp again adds no page: the project still has two pages and a.bmp, page 1, becomes
  // the current one.
  ASSERT_EQ(Projet("add " + P() + " " + Q("b.bmp") + " " + Q("a.bmp")).code, 0);  // a.bmp again selects it
  const nlohmann::json j = Montre();
  ASSERT_EQ(j["pages"].size(), 2u);
  EXPECT_EQ(j["current"], 1);
  const nlohmann::json& b = j["pages"][1];
  EXPECT_EQ(b["file"], "b.bmp");
  EXPECT_EQ(b["folder"], dossier_);
  EXPECT_EQ(b["width"], 40);
  EXPECT_EQ(b["height"], 80);
  // A new page's settings: invert off, no threshold and no dust size (both null), margins on.
  EXPECT_EQ(b["invert"], "off");
  EXPECT_EQ(b["threshold"], nullptr);
  EXPECT_EQ(b["margins"], true);
  EXPECT_EQ(b["dust"], nullptr);
  EXPECT_TRUE(b["quality"].is_number_integer()) << b["quality"];  // rated when shown
  // The thumbnail keeps the page's 1:2 shape: the 40 x 80 page becomes 64 x 128.
  EXPECT_EQ(b["thumbnail"]["width"], 64);
  EXPECT_EQ(b["thumbnail"]["height"], 128);
  EXPECT_EQ(j["config"]["ModeArmature"], 1);

  const Sortie texte = Projet("show " + P());
  EXPECT_EQ(texte.code, 0);
  // The text form numbers pages from 1, names the file and its folder on one line, and gives the
  // size on the next line indented by two spaces.
  EXPECT_NE(texte.texte.find("page 2: b.bmp in " + dossier_ + "\n  size: 40 x 80\n"), std::string::npos) << texte.texte;
  EXPECT_NE(texte.texte.find("thumbnail: 64 x 128"), std::string::npos);
}

TEST_F(ProjectCommandTest, SettingsConfigurationAndAreasAreSavedAndShown) {
  ASSERT_EQ(Projet("new " + P() + " " + Q("a.bmp") + " " + Q("b.bmp")).code, 0);
  // Page numbers are 1-based, so "2" changes pages[1] in the JSON read below.
  ASSERT_EQ(Projet("set " + P() + " 2 --rotate 1 --invert on --threshold 150000 --margins off --dust 4").code, 0);
  ASSERT_EQ(Projet("config " + P() + " AutoriserTuplets 1").code, 0);
  ASSERT_EQ(Projet("config " + P() + " PourcentGraceNote 12").code, 0);
  ASSERT_EQ(Projet("area add " + P() + " 1 erase 0 0 10 20").code, 0);
  ASSERT_EQ(Projet("area add " + P() + " 1 char cle_sol 5 5 30 30").code, 0);
  // "--" ends the options so that the negative coordinates are not taken for options; the
  // character is given here by its number instead of a name.
  ASSERT_EQ(Projet("area add " + P() + " 1 -- char 98 -4 -4 8 8").code, 0);
  nlohmann::json j = Montre();
  const nlohmann::json& b = j["pages"][1];
  EXPECT_EQ(b["rotate"], 1);
  EXPECT_EQ(b["invert"], "on");
  EXPECT_EQ(b["threshold"], 150000);
  EXPECT_EQ(b["margins"], false);
  EXPECT_EQ(b["dust"], 4);
  EXPECT_EQ(j["config"]["AutoriserTuplets"], 1);
  EXPECT_EQ(j["config"]["PourcentGraceNote"], 12);
  const nlohmann::json& aires = j["pages"][0]["areas"];
  ASSERT_EQ(aires.size(), 3u);
  EXPECT_EQ(aires[0]["command"], "erase");
  // The fourth number of an area is its right edge: "0 0 10 20" gives right 20.
  EXPECT_EQ(aires[0]["right"], 20);
  EXPECT_EQ(aires[1]["command"], "char");
  // The name cle_sol resolves to code 38, and show gives the code's full name beside it.
  EXPECT_EQ(aires[1]["code"], 38);
  EXPECT_EQ(aires[1]["name"], "SONATA_CLE_SOL");
  EXPECT_EQ(aires[2]["top"], -4);
  // The saved file is checked literally: the area's four numbers after Aire, then Commande 2 for a
  // char area and CommandeParam with its code, in the file's own tab layout.
  EXPECT_NE(ReadWholeFile(projet_).find("Aire 5 5 30 30 \n\t \t \t \t Commande 2 \n\t \t \t \t CommandeParam 38 "),
            std::string::npos);

  // Removes the second area of page 1, the cle_sol one, so the old third area, code 98, becomes
  // the second.
  ASSERT_EQ(Projet("area remove " + P() + " 1 2").code, 0);
  // "off" clears a threshold or a dust size back to null; invert has a third state, "auto",
  // besides on and off.
  ASSERT_EQ(Projet("set " + P() + " 2 --threshold off --dust off --invert auto").code, 0);
  j = Montre();
  EXPECT_EQ(j["pages"][0]["areas"].size(), 2u);
  EXPECT_EQ(j["pages"][0]["areas"][1]["code"], 98);
  EXPECT_EQ(j["pages"][1]["threshold"], nullptr);
  EXPECT_EQ(j["pages"][1]["dust"], nullptr);
  EXPECT_EQ(j["pages"][1]["invert"], "auto");

  // Removing page 1 leaves b.bmp as the only page.
  ASSERT_EQ(Projet("remove " + P() + " 1").code, 0);
  j = Montre();
  ASSERT_EQ(j["pages"].size(), 1u);
  EXPECT_EQ(j["pages"][0]["file"], "b.bmp");
}

TEST_F(ProjectCommandTest, BadUsageExitsWithTwoAndLeavesTheFileAsItWas) {
  ASSERT_EQ(Projet("new " + P() + " " + Q("a.bmp")).code, 0);
  // A file with an image name but five bytes of text, for the unreadable-image case.
  ASSERT_TRUE(WriteWholeFile(JoinPath(dossier_, "not-an-image.bmp"), "hello"));
  // The snapshot every refused command below must leave byte for byte.
  const std::string avant = ReadWholeFile(projet_);
  const struct {
    std::string arguments;
    std::string message;
  } cas[] = {
      {"new " + P(), "exists already"},
      {"add " + P() + " " + Q("absent.bmp"), "cannot read page image"},
      {"add " + P() + " " + Q("b.bmp") + " " + Q("not-an-image.bmp"), "cannot read page image"},
      {"remove " + P() + " 2", "no page '2' in the project (1 pages)"},
      {"remove " + P() + " zero", "no page 'zero'"},
      {"set " + P() + " 1 --rotate 4", "--rotate takes"},
      {"set " + P() + " 1 --invert maybe", "--invert takes"},
      {"set " + P() + " 1 --threshold -3", "--threshold takes"},
      {"set " + P() + " 1 --margins yes", "--margins takes"},
      {"set " + P() + " 1 --dust 0", "--dust takes"},
      {"config " + P() + " Nope 1", "no configuration field 'Nope'; the fields are ModeArmature"},
      {"config " + P() + " ModeArmature 300", "'300' does not fit the field ModeArmature"},
      {"config " + P() + " ModeArmature x", "'x' does not fit"},
      {"area add " + P() + " 1 erase 10 10 5 20", "the area is empty"},
      {"area add " + P() + " 1 char nothing 1 1 5 5", "'nothing' is no character code"},
      {"area add " + P() + " 1 fill 1 1 5 5", "area add takes"},
      {"area add " + P() + " 1 erase 1 1 5 99999", "'99999' is no pixel coordinate"},
      {"area add " + P() + " 3 erase 1 1 5 5", "no page '3'"},
      {"area remove " + P() + " 1 1", "page 1 has no area '1' (0 areas)"},
      {"show " + Q("absent.fsf"), "no such project file"},
      {"show " + Q("a.bmp"), "cannot read"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.arguments);
    // Errors go to stderr, so `erreurs` asks for that stream.
    const Sortie sortie = Projet(c.arguments, true);
    // Exit code 2 marks bad usage or input; the save and recognition failures tested elsewhere
    // exit with 1.
    EXPECT_EQ(sortie.code, 2);
    EXPECT_NE(sortie.texte.find(c.message), std::string::npos) << sortie.texte;
    // This also holds for the add naming b.bmp and then the bad image: b.bmp, though readable, is
    // not added either.
    EXPECT_EQ(ReadWholeFile(projet_), avant);
  }
  // No subcommand at all is bad usage too.
  EXPECT_EQ(Projet("", true).code, 2);
}

TEST_F(ProjectCommandTest, AProjectReadInPartIsShownButNeverChanged) {
  // A project written by hand that stops after its first page without ending the document, with a
  // command area using command 9, which the reader does not know.
  const std::string texte = "\nDebutDocument NumPage 0 \n\t DebutListe \nDebutPage LibPath \"" + dossier_ +
                            "\" NomFichier \"a.bmp\" DebutAireCommande Commande 9 FinAireCommande FinPage ";
  ASSERT_TRUE(WriteWholeFile(projet_, texte));
  // A project read in part is still shown with exit 0; the warning, naming both problems, goes to
  // stderr.
  const Sortie montre = Projet("show " + P(), true);
  EXPECT_EQ(montre.code, 0);
  EXPECT_NE(montre.texte.find("was read in part: the file ends before the end of the project; page 1: a command "
                              "area with the unknown command 9 was left out"),
            std::string::npos)
      << montre.texte;
  // A change to a project read only in part is refused with 2, and the file below stays exactly as
  // written, so the parts that were left out are not lost by a save.
  const Sortie ajoute = Projet("add " + P() + " " + Q("b.bmp"), true);
  EXPECT_EQ(ajoute.code, 2);
  EXPECT_NE(ajoute.texte.find("read only in part"), std::string::npos);
  EXPECT_EQ(ReadWholeFile(projet_), texte);
}

TEST_F(ProjectCommandTest, ASaveThatFailsExitsWithOneAndKeepsTheOldFile) {
  ASSERT_EQ(Projet("new " + P() + " " + Q("a.bmp") + " " + Q("b.bmp")).code, 0);
  // Six erase areas on page 2 make the file larger than 2048 bytes, as checked next, so the new
  // file cannot fit in the two-block limit below.
  for (int i = 0; i < 6; ++i) ASSERT_EQ(Projet("area add " + P() + " 2 erase 1 1 5 5").code, 0);
  const std::string avant = ReadWholeFile(projet_);
  ASSERT_GT(avant.size(), 2048u);
  // Files may grow to 2 blocks of 1024 bytes at most: the new project file cannot be written.
  const Sortie sortie = Projet("set " + P() + " 1 --rotate 2", true, "ulimit -f 2; ");
  // A save that fails is exit 1, not the 2 of bad usage.
  EXPECT_EQ(sortie.code, 1);
  EXPECT_NE(sortie.texte.find("cannot save"), std::string::npos) << sortie.texte;
  // The old contents survive the failed write whole.
  EXPECT_EQ(ReadWholeFile(projet_), avant);
}

TEST_F(ProjectCommandTest, RecognizeTurnsAProjectIntoMusicXmlAndItsScoreFile) {
  // The sample page from the source tree, quoted for the shell.
  const std::string exemple = std::string("'") + ORVELLA_SOURCE_DIR + "/samples/c-major-scale.bmp'";
  ASSERT_EQ(Projet("new " + P() + " " + exemple).code, 0);
  // recognize takes the project file as its input; -o names the MusicXML and --sxf the score file.
  const Sortie sortie =
      Lance("recognize --quiet " + P() + " -o " + Q("out.musicxml") + " --sxf " + Q("out.sxf"), "", true);
  EXPECT_EQ(sortie.code, 0) << sortie.texte;
  const std::string musicxml = ReadWholeFile(JoinPath(dossier_, "out.musicxml"));
  // The scale up and down: sixteen quarter notes in four measures.
  size_t notes = 0;
  // Counts "<pitch>" tags, one per pitched note; each search starts one character past the last
  // match.
  for (size_t p = musicxml.find("<pitch>"); p != std::string::npos; p = musicxml.find("<pitch>", p + 1)) ++notes;
  EXPECT_EQ(notes, 16u);
  EXPECT_NE(musicxml.find("<measure number=\"4\""), std::string::npos);
  EXPECT_NE(ReadWholeFile(JoinPath(dossier_, "out.sxf")).find("DebutDocument"), std::string::npos);
}

TEST_F(ProjectCommandTest, RecognizeReadsAProjectWithItsPagesAndAreas) {
  // A project of the sample page whose one erase area whitens the whole page: no staff is left.
  const std::string exemple = std::string("'") + ORVELLA_SOURCE_DIR + "/samples/c-major-scale.bmp'";
  ASSERT_EQ(Projet("new " + P() + " " + exemple).code, 0);
  // Coordinates past the page edge, such as 32000, are accepted as pixel coordinates, unlike the
  // 99999 refused in the bad-usage test.
  ASSERT_EQ(Projet("area add " + P() + " 1 erase 0 0 32000 32000").code, 0);
  const std::string avant = ReadWholeFile(projet_);
  const Sortie sortie = Lance("recognize --quiet " + P() + " -o " + Q("out.musicxml"), "", true);
  // A page with no staff fails recognition with exit 1, and recognize leaves the project file as
  // it was.
  EXPECT_EQ(sortie.code, 1);
  EXPECT_NE(sortie.texte.find("recognition failed (No staff found on the page.)"), std::string::npos) << sortie.texte;
  EXPECT_EQ(ReadWholeFile(projet_), avant);

  const std::string vide = JoinPath(dossier_, "empty.fsf");
  // "new" with no image makes a project with no pages, which recognize refuses as bad usage, exit
  // 2.
  ASSERT_EQ(Projet("new '" + vide + "'").code, 0);
  const Sortie sansPage = Lance("recognize --quiet '" + vide + "' -o " + Q("out.musicxml"), "", true);
  EXPECT_EQ(sansPage.code, 2);
  EXPECT_NE(sansPage.texte.find("has no pages"), std::string::npos) << sansPage.texte;
  ASSERT_TRUE(WriteWholeFile(JoinPath(dossier_, "other.fsf"), "not a project"));
  const Sortie autre = Lance("recognize --quiet " + Q("other.fsf") + " -o " + Q("out.musicxml"), "", true);
  EXPECT_EQ(autre.code, 2);
  EXPECT_NE(autre.texte.find("cannot read '" + JoinPath(dossier_, "other.fsf") +
                             "' as a project: 'other.fsf' is not an Orvella Scan project file"),
            std::string::npos)
      << autre.texte;
  // The whole error is one line.
  EXPECT_EQ(std::count(autre.texte.begin(), autre.texte.end(), '\n'), 1) << autre.texte;
}

// ---- One page, parameters and undo, as the window does them ----

TEST_F(ProjectCommandTest, RecognizeOnePageOfAProjectIntoItsOwnScore) {
  const std::string echelle = std::string("'") + ORVELLA_SOURCE_DIR + "/samples/c-major-scale.bmp'";
  // Page 1 is the blank a.bmp and page 2 the scale sample.
  ASSERT_EQ(Projet("new " + P() + " " + Q("a.bmp") + " " + echelle).code, 0);
  const std::string avant = ReadWholeFile(projet_);
  // Page 2 alone, the scale, although page 1 has no staff; the default output is named after it.
  const Sortie page = Lance("recognize --quiet " + P() + " --page 2 --sxf " + Q("two.sxf"), "cd '" + dossier_ + "' && ", true);
  EXPECT_EQ(page.code, 0) << page.texte;
  const std::string musicxml = ReadWholeFile(JoinPath(dossier_, "song-page2.musicxml"));
  size_t notes = 0;
  for (size_t p = musicxml.find("<pitch>"); p != std::string::npos; p = musicxml.find("<pitch>", p + 1)) ++notes;
  EXPECT_EQ(notes, 16u);
  EXPECT_NE(ReadWholeFile(JoinPath(dossier_, "two.sxf")).find("DebutDocument"), std::string::npos);
  EXPECT_EQ(ReadWholeFile(projet_), avant);
  // Page 1 has no staff: the page run fails as the document run would.
  const Sortie vide = Lance("recognize --quiet " + P() + " --page 1 -o " + Q("one.musicxml"), "", true);
  EXPECT_EQ(vide.code, 1);
  EXPECT_NE(vide.texte.find("recognition failed"), std::string::npos) << vide.texte;
  // A failed page run writes no MusicXML.
  EXPECT_FALSE(std::filesystem::exists(JoinPath(dossier_, "one.musicxml")));

  const struct {
    std::string arguments;
    std::string message;
  } refus[] = {{P() + " --page 3", "no page 3 in the project '" + projet_ + "' (2 pages)"},
               {P() + " --page 0", "--page takes a page number, from 1 ('0')"},
               {P() + " --page two", "--page takes a page number, from 1 ('two')"},
               {Q("a.bmp") + " --page 1", "--page recognises a page of a scan project: give one project (.fsf)"},
               {P() + " " + P() + " --page 1", "--page recognises a page of a scan project"}};
  for (const auto& r : refus) {
    SCOPED_TRACE(r.arguments);
    const Sortie sortie = Lance("recognize --quiet " + r.arguments + " -o " + Q("x.musicxml"), "", true);
    EXPECT_EQ(sortie.code, 2);
    EXPECT_NE(sortie.texte.find(r.message), std::string::npos) << sortie.texte;
    // No refused run creates the output file.
    EXPECT_FALSE(std::filesystem::exists(JoinPath(dossier_, "x.musicxml")));
  }
}

TEST_F(ProjectCommandTest, ParametersAreShownChangedWithinTheirRangesAndKept) {
  ASSERT_EQ(Projet("new " + P() + " " + Q("a.bmp")).code, 0);
  const std::string defauts = ReadWholeFile(projet_);
  // A project with the default parameters holds no parameter block.
  EXPECT_EQ(defauts.find("DebutParametres"), std::string::npos);
  // Runs params --json and returns the entry whose name matches exactly, or a null json when none
  // does.
  const auto parametre = [&](const std::string& nom) {
    const Sortie sortie = Projet("params " + P() + " --json");
    EXPECT_EQ(sortie.code, 0);
    const nlohmann::json j = nlohmann::json::parse(sortie.texte, nullptr, false);
    for (const nlohmann::json& p : j["parameters"]) {
      if (p["name"] == nom) return p;
    }
    return nlohmann::json();
  };
  const nlohmann::json tige = parametre("TigeToleranceX");
  // TigeToleranceX starts at its default, 0.7, within 0.01 to 10.
  EXPECT_FLOAT_EQ(tige["value"].get<float>(), 0.7f);
  EXPECT_FLOAT_EQ(tige["default"].get<float>(), 0.7f);
  EXPECT_FLOAT_EQ(tige["minimum"].get<float>(), 0.01f);
  EXPECT_FLOAT_EQ(tige["maximum"].get<float>(), 10.0f);
  // The text form gives the value with three decimals and the range; the default is named only
  // once the value differs from it, as checked after the change below.
  EXPECT_EQ(Projet("params " + P()).texte.find("TigeToleranceX: 0.700 (0.01 to 10)\n") != std::string::npos, true);

  // Several --set options may be given in one call.
  ASSERT_EQ(Projet("params " + P() + " --set TigeToleranceX=0.85 --set SeuilReconnaissanceNote=450").code, 0);
  EXPECT_FLOAT_EQ(parametre("TigeToleranceX")["value"].get<float>(), 0.85f);
  EXPECT_FLOAT_EQ(parametre("SeuilReconnaissanceNote")["value"].get<float>(), 450.0f);
  EXPECT_NE(Projet("params " + P()).texte.find("TigeToleranceX: 0.850, default 0.700 (0.01 to 10)\n"), std::string::npos);
  // Other commands keep them; a bound is accepted.
  ASSERT_EQ(Projet("config " + P() + " AutoriserTuplets 1").code, 0);
  // 32000 is accepted: a value on the range bound is inside the range.
  ASSERT_EQ(Projet("params " + P() + " --set SeuilReconnaissanceClef=32000").code, 0);
  EXPECT_FLOAT_EQ(parametre("TigeToleranceX")["value"].get<float>(), 0.85f);

  // Refused settings change nothing, not even the valid ones beside them.
  const std::string avant = ReadWholeFile(projet_);
  const struct {
    std::string reglages;
    std::string message;
  } refus[] = {{"--set Bogus=1", "no parameter 'Bogus'; the parameters are RecherchePorteeNbPixelsConsectifs, "},
               {"--set TigeToleranceY=1 --set TigeToleranceX=10.5", "TigeToleranceX takes 0.01 to 10; 10.5 is outside"},
               {"--set SeuilReconnaissanceNote=-1", "SeuilReconnaissanceNote takes 0 to 32000; -1 is outside"},
               {"--set TigeToleranceX=abc", "'abc' is no number for TigeToleranceX"},
               {"--set TigeToleranceX=", "'' is no number for TigeToleranceX"},
               {"--set TigeToleranceX", "--set takes NAME=VALUE"},
               {"--set tigetolerancex=1", "no parameter 'tigetolerancex'"}};
  for (const auto& r : refus) {
    SCOPED_TRACE(r.reglages);
    // The second case sets TigeToleranceY to a valid 1 before the out-of-range TigeToleranceX; the
    // file must show that neither was applied.
    const Sortie sortie = Projet("params " + P() + " " + r.reglages, true);
    EXPECT_EQ(sortie.code, 2);
    EXPECT_NE(sortie.texte.find(r.message), std::string::npos) << sortie.texte;
    EXPECT_EQ(ReadWholeFile(projet_), avant);
  }
  // --reset gives every default back, and the file is as a project never changed.
  ASSERT_EQ(Projet("params " + P() + " --reset").code, 0);
  // After --reset the file again holds no parameter block, as a new project's file does.
  EXPECT_FLOAT_EQ(parametre("TigeToleranceX")["value"].get<float>(), 0.7f);
  EXPECT_EQ(ReadWholeFile(projet_).find("DebutParametres"), std::string::npos);
  // params on a project file that does not exist is bad usage.
  EXPECT_EQ(Projet("params " + Q("none.fsf"), true).code, 2);
}

TEST_F(ProjectCommandTest, UndoPutsTheProjectBackOneChange) {
  ASSERT_EQ(Projet("new " + P() + " " + Q("a.bmp")).code, 0);
  // A new project has nothing to go back to.
  const Sortie rien = Projet("undo " + P(), true);
  // Nothing to undo is exit 1, not the 2 of bad usage.
  EXPECT_EQ(rien.code, 1);
  EXPECT_NE(rien.texte.find("nothing to undo in '" + projet_ + "'"), std::string::npos) << rien.texte;

  ASSERT_EQ(Projet("add " + P() + " " + Q("b.bmp")).code, 0);
  const std::string deuxPages = ReadWholeFile(projet_);
  ASSERT_EQ(Projet("area add " + P() + " 2 erase 1 2 10 20").code, 0);
  // Undo gives back exactly the file as it was before the area was added.
  ASSERT_EQ(Projet("undo " + P()).code, 0);
  EXPECT_EQ(ReadWholeFile(projet_), deuxPages);
  // One level: the copy is spent.
  EXPECT_EQ(Projet("undo " + P(), true).code, 1);
  EXPECT_EQ(ReadWholeFile(projet_), deuxPages);

  // A change made since by something else (here, by hand) is never lost to an undo.
  ASSERT_EQ(Projet("remove " + P() + " 2").code, 0);
  // Appending a newline by hand makes the file differ from what the last change saved, so undo
  // must refuse, with exit 1, and leave it alone.
  ASSERT_TRUE(WriteWholeFile(projet_, ReadWholeFile(projet_) + "\n"));
  const std::string modifie = ReadWholeFile(projet_);
  const Sortie refus = Projet("undo " + P(), true);
  EXPECT_EQ(refus.code, 1);
  EXPECT_NE(refus.texte.find("was changed since its last change made here; nothing was undone"), std::string::npos)
      << refus.texte;
  EXPECT_EQ(ReadWholeFile(projet_), modifie);
  // Parameters are undone like any change; a missing project is bad usage.
  ASSERT_TRUE(WriteWholeFile(projet_, deuxPages));
  ASSERT_EQ(Projet("params " + P() + " --set TigeToleranceY=3").code, 0);
  ASSERT_EQ(Projet("undo " + P()).code, 0);
  EXPECT_EQ(ReadWholeFile(projet_), deuxPages);
  // Undo on a missing project is bad usage.
  EXPECT_EQ(Projet("undo " + Q("none.fsf"), true).code, 2);
}

TEST_F(ProjectCommandTest, NamesThatAreNotUtf8AreShownAsValidJson) {
  // A page whose file name holds a byte that is not UTF-8, in a project named the same way.
  EcritPage("page\xff.bmp", 32, 32);
  // The project's own name holds a byte that is not UTF-8 too.
  const std::string projet = "'" + JoinPath(dossier_, "song\xfe.fsf") + "'";
  ASSERT_EQ(Projet("new " + projet + " " + Q("page\xff.bmp")).code, 0);
  const Sortie sortie = Projet("show " + projet + " --json");
  ASSERT_EQ(sortie.code, 0);
  const nlohmann::json j = nlohmann::json::parse(sortie.texte, nullptr, false);
  ASSERT_FALSE(j.is_discarded()) << sortie.texte;
  EXPECT_EQ(j["pages"][0]["file"], "page\xEF\xBF\xBD.bmp");  // the bad byte as U+FFFD
  // The project path in the JSON carries the same replacement character.
  EXPECT_NE(j["project"].get<std::string>().find("song\xEF\xBF\xBD.fsf"), std::string::npos);
  // The run ended normally: the next one finds no unclean exit.
  const Sortie suivante = Projet("show " + projet, true);
  EXPECT_EQ(suivante.code, 0);
  // Stderr is empty: a clean run leaves no warning for the next one.
  EXPECT_EQ(suivante.texte, "");
}

// Each case's stderr must be exactly one line, starting with the program and the command.
TEST_F(ProjectCommandTest, WhatIsNotAProjectOrAnImageIsSaidInOneLine) {
  const struct {
    std::string arguments;
    std::string ligne;
  } cas[] = {
      {"show " + Q("a.bmp"), "orvella-scan: project: cannot read '" + JoinPath(dossier_, "a.bmp") +
                                 "' as a project: 'a.bmp' is not an Orvella Scan project file\n"},
      {"new " + P() + " '" + dossier_ + "'",
       "orvella-scan: project: cannot read page image '" + dossier_ + "': is a folder, not an image file\n"},
      {"new " + P() + " " + Q("absent.bmp"),
       "orvella-scan: project: cannot read page image '" + JoinPath(dossier_, "absent.bmp") + "': no such file\n"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.arguments);
    const Sortie sortie = Projet(c.arguments, true);
    EXPECT_EQ(sortie.code, 2);
    // The whole stderr is compared, so no other line may appear.
    EXPECT_EQ(sortie.texte, c.ligne);
  }
}

}  // namespace
