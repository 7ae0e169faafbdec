// The scan command, run as a process on SANE's test device: the device list, a page scanned into a
// project, and every failure leaving the project file, its folder and the temporary folder as
// they were.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "AppareilEssai.h"
#include "app/LanceProgramme.h"
#include "support/TestSupport.h"
#include "toolbox/Folders.h"

namespace {

// Runs the program's scan command as a child process against a fresh project P.fsf in its own
// folder for each test.
class ScanCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Passes SANE_CONFIG_DIR to the child as a shell assignment prefix so it reads the same
    // test-backend-only configuration as this process.
    environnement_ = "SANE_CONFIG_DIR='" + DossierConfigSane() + "' ";
    dossier_ = MakeTestFolder("scan-cli");
    projet_ = JoinPath(dossier_, "P.fsf");
    // The project must exist before any scan; an ASSERT here stops the test instead of running
    // scans against nothing.
    ASSERT_EQ(Lance("project new '" + projet_ + "'").code, 0);
  }

  // The tests pass true for erreurs wherever they read an error message from the output.
  Sortie Scan(const std::string& arguments, bool erreurs = false) {
    return Lance("scan " + arguments, environnement_, erreurs);
  }
  std::string P() const { return "'" + projet_ + "'"; }
  // These are the same quick settings as ReglagesEssai: 50 dpi over a 20 x 30 mm area.
  static std::string Rapide() { return " --device test:0 --resolution 50 --option br-x=20 --option br-y=30"; }

  nlohmann::json Montre() {
    const Sortie sortie = Lance("project show " + P() + " --json");
    EXPECT_EQ(sortie.code, 0);
    // Parsing with exceptions off yields a discarded value on bad output, so a broken listing
    // shows up as failed expectations rather than a thrown exception.
    return nlohmann::json::parse(sortie.texte, nullptr, false);
  }

  // Lists only the names directly in the project folder, so the tests can show that a run created
  // or removed no file there.
  std::set<std::string> Fichiers() const {
    std::set<std::string> noms;
    for (const auto& entree : std::filesystem::directory_iterator(dossier_)) noms.insert(entree.path().filename());
    return noms;
  }

  // The scan's temporary image under ORVELLA_HOME; every test checks that it is gone afterwards.
  static std::string ScanTmp() {
    return JoinPath(EnvironmentValue("ORVELLA_HOME"), ".config/Brannholt Didoro/Temporary/Scan.tmp");
  }

  std::string environnement_;
  std::string dossier_;
  std::string projet_;
};

// The test backend lists two devices, each on one line with its name, vendor, model and type
// separated by tabs.
TEST_F(ScanCommandTest, ListPrintsEveryDeviceOnALine) {
  SAUTE_SANS_APPAREIL_ESSAI();
  const Sortie sortie = Scan("--list");
  EXPECT_EQ(sortie.code, 0);
  EXPECT_EQ(sortie.texte,
            "test:0\tNoname\tfrontend-tester\tvirtual device\n"
            "test:1\tNoname\tfrontend-tester\tvirtual device\n");
}

TEST_F(ScanCommandTest, ScannedPagesJoinTheProjectWithTheirThresholding) {
  SAUTE_SANS_APPAREIL_ESSAI();
  const Sortie gris = Scan(P() + Rapide() + " --mode gray");
  // On failure, the scan is run again with erreurs set so that its message appears in the report.
  ASSERT_EQ(gris.code, 0) << Scan(P() + Rapide() + " --mode gray", true).texte;
  // A 20 x 30 mm area at 50 dpi gives 20 / 25.4 × 50 ≈ 39.4 and 30 / 25.4 × 50 ≈ 59.1, cut to 39 x
  // 59 pixels.
  EXPECT_EQ(gris.texte, "page 1: " + JoinPath(dossier_, "P-1.bmp") + " (39 x 59, 50 dpi)\n");
  const std::string image = JoinPath(dossier_, "trait.bmp");
  // A lineart page is stored with a null threshold, unlike the gray page.
  ASSERT_EQ(Scan(P() + Rapide() + " --mode lineart --output '" + image + "'").code, 0);

  const nlohmann::json j = Montre();
  ASSERT_EQ(j["pages"].size(), 2u);
  EXPECT_EQ(j["pages"][0]["file"], "P-1.bmp");
  EXPECT_FALSE(j["pages"][0]["threshold"].is_null());
  EXPECT_EQ(j["pages"][1]["file"], "trait.bmp");
  EXPECT_TRUE(j["pages"][1]["threshold"].is_null());
  EXPECT_EQ(j["pages"][1]["width"], 39);
  EXPECT_FALSE(FileExists(ScanTmp()));
}

// Argument and file errors exit with 2 and scanner errors with 1, and no case may change the
// project, the folder listing, taken.bmp or the temporary image.
TEST_F(ScanCommandTest, FailuresLeaveTheProjectAndNoImage) {
  SAUTE_SANS_APPAREIL_ESSAI();
  // taken.bmp serves as an existing output file and also as a file that is not a project.
  ASSERT_TRUE(WriteWholeFile(JoinPath(dossier_, "taken.bmp"), "someone's file"));
  const std::string avant = ReadWholeFile(projet_);
  const std::set<std::string> fichiers = Fichiers();
  const struct {
    std::string arguments;
    int code;
    const char* message;
  } cas[] = {
      {P() + " --device test:99", 1, "cannot use the scanner 'test:99': Twain error :No Data Source [sane_open]"},
      {P() + Rapide() + " --option read-return-value=SANE_STATUS_IO_ERROR", 1,
       "the scan failed: Twain error : DS or DSM reported error, app shouldn't [sane_read]"},
      {P() + Rapide() + " --option no-such-option=1", 1, "[sane_control_option no-such-option]"},
      {P() + Rapide() + " --mode sepia", 2, "--mode takes lineart, gray or color"},
      {P() + " --device test:0 --resolution 0", 2, "--resolution takes dots per inch"},
      {P() + " --device test:0 --resolution 50x", 2, "--resolution takes dots per inch"},
      {P() + Rapide() + " --option depth", 2, "--option takes NAME=VALUE"},
      {P() + Rapide() + " --output '" + JoinPath(dossier_, "taken.bmp") + "'", 2, "exists already"},
      {P() + Rapide() + " --output '" + JoinPath(dossier_, "none/x.bmp") + "'", 2, "its folder does not exist"},
      {"'" + JoinPath(dossier_, "missing.fsf") + "'" + Rapide(), 2, "no such project file"},
      {"'" + JoinPath(dossier_, "taken.bmp") + "'" + Rapide(), 2, "as a project"},
      {Rapide(), 2, "name the project to scan into, or give --list"},
      {"--list " + P(), 2, "--list takes no project"},
  };
  for (const auto& c : cas) {
    // SCOPED_TRACE labels each failure with the arguments of its case.
    SCOPED_TRACE(c.arguments);
    const Sortie sortie = Scan(c.arguments, true);
    EXPECT_EQ(sortie.code, c.code);
    EXPECT_NE(sortie.texte.find(c.message), std::string::npos) << sortie.texte;
    EXPECT_EQ(ReadWholeFile(projet_), avant);
    EXPECT_EQ(Fichiers(), fichiers);
    EXPECT_EQ(ReadWholeFile(JoinPath(dossier_, "taken.bmp")), "someone's file");
    EXPECT_FALSE(FileExists(ScanTmp()));
  }
}

}  // namespace
