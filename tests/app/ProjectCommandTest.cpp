// The project command, run as a process: creating, changing and showing scan projects, the exit
// codes, files left unchanged by every failure, and recognize on a project.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "LanceProgramme.h"
#include "engine/storage/Offscreen.h"
#include "support/TestSupport.h"
#include "toolbox/BmpWriter.h"
#include "toolbox/Folders.h"

namespace {

class ProjectCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCouleurs();
    dossier_ = MakeTestFolder("projet-cli");
    projet_ = JoinPath(dossier_, "song.fsf");
    EcritPage("a.bmp", 64, 48);
    EcritPage("b.bmp", 40, 80);
  }

  void EcritPage(const std::string& nom, int16_t largeur, int16_t hauteur) {
    OffscreenPtr page = CreeOffscreen(largeur, hauteur, 8);
    EraseSurface(*page, idxCouleurBlanc);
    ASSERT_TRUE(WriteBmp8(JoinPath(dossier_, nom), *page));
    DisposeOffscreen(&page);
  }

  /// Runs `orvella-scan project ARGUMENTS` on the test's project; stdout, or stderr with `erreurs`.
  Sortie Projet(const std::string& arguments, bool erreurs = false, const std::string& avant = "") {
    return Lance("project " + arguments, avant, erreurs);
  }
  std::string Q(const std::string& nom) const { return "'" + JoinPath(dossier_, nom) + "'"; }
  std::string P() const { return "'" + projet_ + "'"; }

  nlohmann::json Montre() {
    const Sortie sortie = Projet("show " + P() + " --json");
    EXPECT_EQ(sortie.code, 0);
    return nlohmann::json::parse(sortie.texte, nullptr, false);
  }

  std::string dossier_;
  std::string projet_;
};

TEST_F(ProjectCommandTest, NewAddAndShowListThePagesWithTheirSettingsAndThumbnails) {
  ASSERT_EQ(Projet("new " + P() + " " + Q("a.bmp")).code, 0);
  ASSERT_EQ(Projet("add " + P() + " " + Q("b.bmp") + " " + Q("a.bmp")).code, 0);  // a.bmp again selects it
  const nlohmann::json j = Montre();
  ASSERT_EQ(j["pages"].size(), 2u);
  EXPECT_EQ(j["current"], 1);
  const nlohmann::json& b = j["pages"][1];
  EXPECT_EQ(b["file"], "b.bmp");
  EXPECT_EQ(b["folder"], dossier_);
  EXPECT_EQ(b["width"], 40);
  EXPECT_EQ(b["height"], 80);
  EXPECT_EQ(b["invert"], "off");
  EXPECT_EQ(b["threshold"], nullptr);
  EXPECT_EQ(b["margins"], true);
  EXPECT_EQ(b["dust"], nullptr);
  EXPECT_TRUE(b["quality"].is_number_integer()) << b["quality"];  // rated when shown
  EXPECT_EQ(b["thumbnail"]["width"], 64);
  EXPECT_EQ(b["thumbnail"]["height"], 128);
  EXPECT_EQ(j["config"]["ModeArmature"], 1);

  const Sortie texte = Projet("show " + P());
  EXPECT_EQ(texte.code, 0);
  EXPECT_NE(texte.texte.find("page 2: b.bmp in " + dossier_ + "\n  size: 40 x 80\n"), std::string::npos) << texte.texte;
  EXPECT_NE(texte.texte.find("thumbnail: 64 x 128"), std::string::npos);
}

TEST_F(ProjectCommandTest, SettingsConfigurationAndAreasAreSavedAndShown) {
  ASSERT_EQ(Projet("new " + P() + " " + Q("a.bmp") + " " + Q("b.bmp")).code, 0);
  ASSERT_EQ(Projet("set " + P() + " 2 --rotate 1 --invert on --threshold 150000 --margins off --dust 4").code, 0);
  ASSERT_EQ(Projet("config " + P() + " AutoriserTuplets 1").code, 0);
  ASSERT_EQ(Projet("config " + P() + " PourcentGraceNote 12").code, 0);
  ASSERT_EQ(Projet("area add " + P() + " 1 erase 0 0 10 20").code, 0);
  ASSERT_EQ(Projet("area add " + P() + " 1 char cle_sol 5 5 30 30").code, 0);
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
  EXPECT_EQ(aires[0]["right"], 20);
  EXPECT_EQ(aires[1]["command"], "char");
  EXPECT_EQ(aires[1]["code"], 38);
  EXPECT_EQ(aires[1]["name"], "SONATA_CLE_SOL");
  EXPECT_EQ(aires[2]["top"], -4);
  EXPECT_NE(ReadWholeFile(projet_).find("Aire 5 5 30 30 \n\t \t \t \t Commande 2 \n\t \t \t \t CommandeParam 38 "),
            std::string::npos);

  ASSERT_EQ(Projet("area remove " + P() + " 1 2").code, 0);
  ASSERT_EQ(Projet("set " + P() + " 2 --threshold off --dust off --invert auto").code, 0);
  j = Montre();
  EXPECT_EQ(j["pages"][0]["areas"].size(), 2u);
  EXPECT_EQ(j["pages"][0]["areas"][1]["code"], 98);
  EXPECT_EQ(j["pages"][1]["threshold"], nullptr);
  EXPECT_EQ(j["pages"][1]["dust"], nullptr);
  EXPECT_EQ(j["pages"][1]["invert"], "auto");

  ASSERT_EQ(Projet("remove " + P() + " 1").code, 0);
  j = Montre();
  ASSERT_EQ(j["pages"].size(), 1u);
  EXPECT_EQ(j["pages"][0]["file"], "b.bmp");
}

TEST_F(ProjectCommandTest, BadUsageExitsWithTwoAndLeavesTheFileAsItWas) {
  ASSERT_EQ(Projet("new " + P() + " " + Q("a.bmp")).code, 0);
  ASSERT_TRUE(WriteWholeFile(JoinPath(dossier_, "not-an-image.bmp"), "hello"));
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
    const Sortie sortie = Projet(c.arguments, true);
    EXPECT_EQ(sortie.code, 2);
    EXPECT_NE(sortie.texte.find(c.message), std::string::npos) << sortie.texte;
    EXPECT_EQ(ReadWholeFile(projet_), avant);
  }
  EXPECT_EQ(Projet("", true).code, 2);
}

TEST_F(ProjectCommandTest, AProjectReadInPartIsShownButNeverChanged) {
  const std::string texte = "\nDebutDocument NumPage 0 \n\t DebutListe \nDebutPage LibPath \"" + dossier_ +
                            "\" NomFichier \"a.bmp\" DebutAireCommande Commande 9 FinAireCommande FinPage ";
  ASSERT_TRUE(WriteWholeFile(projet_, texte));
  const Sortie montre = Projet("show " + P(), true);
  EXPECT_EQ(montre.code, 0);
  EXPECT_NE(montre.texte.find("was read in part: the file ends before the end of the project; page 1: a command "
                              "area with the unknown command 9 was left out"),
            std::string::npos)
      << montre.texte;
  const Sortie ajoute = Projet("add " + P() + " " + Q("b.bmp"), true);
  EXPECT_EQ(ajoute.code, 2);
  EXPECT_NE(ajoute.texte.find("read only in part"), std::string::npos);
  EXPECT_EQ(ReadWholeFile(projet_), texte);
}

TEST_F(ProjectCommandTest, ASaveThatFailsExitsWithOneAndKeepsTheOldFile) {
  ASSERT_EQ(Projet("new " + P() + " " + Q("a.bmp") + " " + Q("b.bmp")).code, 0);
  for (int i = 0; i < 6; ++i) ASSERT_EQ(Projet("area add " + P() + " 2 erase 1 1 5 5").code, 0);
  const std::string avant = ReadWholeFile(projet_);
  ASSERT_GT(avant.size(), 2048u);
  // Files may grow to 2 blocks of 1024 bytes at most: the new project file cannot be written.
  const Sortie sortie = Projet("set " + P() + " 1 --rotate 2", true, "ulimit -f 2; ");
  EXPECT_EQ(sortie.code, 1);
  EXPECT_NE(sortie.texte.find("cannot save"), std::string::npos) << sortie.texte;
  EXPECT_EQ(ReadWholeFile(projet_), avant);
}

TEST_F(ProjectCommandTest, RecognizeTurnsAProjectIntoMusicXmlAndItsScoreFile) {
  const std::string exemple = std::string("'") + ORVELLA_SOURCE_DIR + "/samples/c-major-scale.bmp'";
  ASSERT_EQ(Projet("new " + P() + " " + exemple).code, 0);
  const Sortie sortie =
      Lance("recognize --quiet " + P() + " -o " + Q("out.musicxml") + " --sxf " + Q("out.sxf"), "", true);
  EXPECT_EQ(sortie.code, 0) << sortie.texte;
  const std::string musicxml = ReadWholeFile(JoinPath(dossier_, "out.musicxml"));
  // The scale up and down: sixteen quarter notes in four measures.
  size_t notes = 0;
  for (size_t p = musicxml.find("<pitch>"); p != std::string::npos; p = musicxml.find("<pitch>", p + 1)) ++notes;
  EXPECT_EQ(notes, 16u);
  EXPECT_NE(musicxml.find("<measure number=\"4\""), std::string::npos);
  EXPECT_NE(ReadWholeFile(JoinPath(dossier_, "out.sxf")).find("DebutDocument"), std::string::npos);
}

TEST_F(ProjectCommandTest, RecognizeReadsAProjectWithItsPagesAndAreas) {
  // A project of the sample page whose one erase area whitens the whole page: no staff is left.
  const std::string exemple = std::string("'") + ORVELLA_SOURCE_DIR + "/samples/c-major-scale.bmp'";
  ASSERT_EQ(Projet("new " + P() + " " + exemple).code, 0);
  ASSERT_EQ(Projet("area add " + P() + " 1 erase 0 0 32000 32000").code, 0);
  const std::string avant = ReadWholeFile(projet_);
  const Sortie sortie = Lance("recognize --quiet " + P() + " -o " + Q("out.musicxml"), "", true);
  EXPECT_EQ(sortie.code, 1);
  EXPECT_NE(sortie.texte.find("recognition failed (No staff found on the page.)"), std::string::npos) << sortie.texte;
  EXPECT_EQ(ReadWholeFile(projet_), avant);

  const std::string vide = JoinPath(dossier_, "empty.fsf");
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
  EXPECT_EQ(std::count(autre.texte.begin(), autre.texte.end(), '\n'), 1) << autre.texte;
}

TEST_F(ProjectCommandTest, NamesThatAreNotUtf8AreShownAsValidJson) {
  // A page whose file name holds a byte that is not UTF-8, in a project named the same way.
  EcritPage("page\xff.bmp", 32, 32);
  const std::string projet = "'" + JoinPath(dossier_, "song\xfe.fsf") + "'";
  ASSERT_EQ(Projet("new " + projet + " " + Q("page\xff.bmp")).code, 0);
  const Sortie sortie = Projet("show " + projet + " --json");
  ASSERT_EQ(sortie.code, 0);
  const nlohmann::json j = nlohmann::json::parse(sortie.texte, nullptr, false);
  ASSERT_FALSE(j.is_discarded()) << sortie.texte;
  EXPECT_EQ(j["pages"][0]["file"], "page\xEF\xBF\xBD.bmp");  // the bad byte as U+FFFD
  EXPECT_NE(j["project"].get<std::string>().find("song\xEF\xBF\xBD.fsf"), std::string::npos);
  // The run ended normally: the next one finds no unclean exit.
  const Sortie suivante = Projet("show " + projet, true);
  EXPECT_EQ(suivante.code, 0);
  EXPECT_EQ(suivante.texte, "");
}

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
    EXPECT_EQ(sortie.texte, c.ligne);
  }
}

}  // namespace
