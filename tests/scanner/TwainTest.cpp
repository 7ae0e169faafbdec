// Scanner acquisition through SANE: images from the virtual test scanner written as BMP files that
// the BMP decoder reads back, the resolution kept, failures and cancels that leave no file, the
// trace file, the device choice and the texts.
#include "engine/frame/Twain.h"

#include <gtest/gtest.h>
#include <sane/sane.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "AppareilEssai.h"
#include "engine/frame/LoadBmp.h"
#include "engine/storage/File.h"
#include "engine/storage/Offscreen.h"
#include "engine/storage/Path.h"
#include "engine/storage/Preferences.h"
#include "support/TestHome.h"
#include "support/TestSupport.h"
#include "toolbox/Folders.h"

namespace {

/// True when `ligne` is "d/m/yyyy hh:mm:ss:text" with a text that is not empty.
bool LigneTraceBienFormee(const std::string& ligne) {
  // sscanf returns 3 only when day, month and year were all read, as %n is not counted; %n gives
  // where the time part starts.
  int jour = 0, mois = 0, annee = 0, lu = 0;
  if (std::sscanf(ligne.c_str(), "%d/%d/%d%n", &jour, &mois, &annee, &lu) != 3) return false;
  if (jour < 1 || jour > 31 || mois < 1 || mois > 12 || annee < 1970) return false;
  const std::string heure = ligne.substr(static_cast<size_t>(lu));
  // After the date come " hh:mm:ss:" (ten characters) and at least one character of text, hence at
  // least 11.
  if (heure.size() < 11 || heure[0] != ' ') return false;
  // Positions 3, 6 and 9 must be colons and 1, 2, 4, 5, 7, 8 digits, so " 04:05:09:x" passes and "
  // 4:05:09:x" fails at position 2.
  for (size_t i = 1; i < 10; ++i) {
    const bool separateur = i % 3 == 0;
    if (separateur ? heure[i] != ':' : !std::isdigit(static_cast<unsigned char>(heure[i]))) return false;
  }
  return true;
}

// ---- Texts ----

TEST(TexteTwain, ConditionCodesGiveTheirTexts) {
  const struct {
    int16_t condition;
    const char* texte;
  } cas[] = {
      {1, "Twain error :  Failure due to unknown causes"},
      {2, "Twain error : Not enough memory to perform operation"},
      {3, "Twain error :No Data Source"},
      {4, "Twain error : DS is connected to max possible apps"},
      {5, "Twain error : DS or DSM reported error, app shouldn't"},
      {6, "Twain error : Source does not support setting this cap"},
      {7, "Twain illegal error : 7"},
      {8, "Twain illegal error : 8"},
      {9, "Twain error:Source doesn't support file transfer"},
      {10, "Twain error:Source cannot comply with one of the settings"},
      {11, "Twain error:Operation invoked in invalid"},
      {12, "Twain error: No such Source in-session"},
      {13, "Twain illegal error : 13"},
      {0, "Twain illegal error : 0"},
  };
  // Codes 0, 7, 8 and 13 have no text of their own and give the "illegal error" form with the
  // number.
  for (const auto& c : cas) EXPECT_EQ(TexteConditionTwain(c.condition), c.texte) << c.condition;
}

TEST(TexteTwain, SaneStatusesMapOntoTheConditionsThatStandForThem) {
  const struct {
    SANE_Status statut;
    int16_t condition;
    const char* texte;
  } cas[] = {
      {SANE_STATUS_GOOD, TWCC_SUCCESS, nullptr},
      {SANE_STATUS_EOF, TWCC_SUCCESS, nullptr},
      {SANE_STATUS_UNSUPPORTED, TWCC_BADCAP, "Twain error : Source does not support setting this cap"},
      {SANE_STATUS_DEVICE_BUSY, TWCC_MAXCONNECTIONS, "Twain error : DS is connected to max possible apps"},
      {SANE_STATUS_INVAL, TWCC_BADVALUE, "Twain error:Source cannot comply with one of the settings"},
      {SANE_STATUS_IO_ERROR, TWCC_OPERATIONERROR, "Twain error : DS or DSM reported error, app shouldn't"},
      {SANE_STATUS_NO_MEM, TWCC_LOWMEMORY, "Twain error : Not enough memory to perform operation"},
      // No condition stands for these: SANE's own text is shown.
      {SANE_STATUS_CANCELLED, -1, nullptr},
      {SANE_STATUS_JAMMED, -1, nullptr},
      {SANE_STATUS_NO_DOCS, -1, nullptr},
      {SANE_STATUS_COVER_OPEN, -1, nullptr},
      {SANE_STATUS_ACCESS_DENIED, -1, nullptr},
  };
  for (const auto& c : cas) {
    EXPECT_EQ(ConditionStatutSane(c.statut), c.condition) << c.statut;
    // Condition 0 is success with no error text to check; a negative one means no condition stands
    // for the status and SANE's own text is expected.
    if (c.condition > 0) {
      EXPECT_EQ(TexteErreurSane(c.statut), c.texte) << c.statut;
    } else if (c.condition < 0) {
      EXPECT_EQ(TexteErreurSane(c.statut), sane_strstatus(c.statut)) << c.statut;
    }
  }
}

TEST(TexteTwain, NoDriverTextFollowsTheLanguage) {
  // Language 0 gives German and 3 French; 1, 2 and -1 give English.
  EXPECT_STREQ(TexteAucunPiloteTwain(0), "Kein Twain-Treiber installiert");
  EXPECT_STREQ(TexteAucunPiloteTwain(3), "Pas de pilote Twain installe");
  for (int16_t langue : {1, 2, -1}) EXPECT_STREQ(TexteAucunPiloteTwain(langue), "No TWAIN driver installed");
}

TEST(TexteTwain, TraceLineHasTheDateTimeAndText) {
  // Each breaks one rule: a one-digit hour, no text after the time, no year, month 13.
  for (const char* mauvaise : {"3/1/2027 4:05:09:x", "3/1/2027 04:05:09", "3/1 04:05:09:x", "3/13/2027 04:05:09:x"}) {
    EXPECT_FALSE(LigneTraceBienFormee(mauvaise)) << mauvaise;
  }
  std::tm temps{};
  temps.tm_mday = 3;
  // std::tm counts months from 0 and years from 1900.
  temps.tm_mon = 0;  // January
  temps.tm_year = 2027 - 1900;
  temps.tm_hour = 4;
  temps.tm_min = 5;
  temps.tm_sec = 9;
  const std::string ligne = LigneTraceTwain(temps, "sane_open test:0: Success");
  // Day and month are unpadded, each time field has two digits, and the line ends in a newline.
  EXPECT_EQ(ligne, "3/1/2027 04:05:09:sane_open test:0: Success\n");
  // The newline is dropped because the checker takes lines as getline returns them.
  EXPECT_TRUE(LigneTraceBienFormee(ligne.substr(0, ligne.size() - 1)));
}

// ---- Acquisition from the test device ----

class TwainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DossierConfigSane();
    InitCouleurs();
    FixeDossierTemporaire(MakeTestFolder("tmp-twain"));
    // Preferences are reset so TwainDebug set by one test does not reach another; resolution = -1
    // lets tests check that only a successful scan sets it.
    InitDefautPreferences(VeskPref);
    resolution = -1;
  }
  void TearDown() override {
    // Settings, device choice and preferences are cleared because tests change all three.
    FixeReglagesTwain({});
    DoSelectSourceTwain("");
    InitDefautPreferences(VeskPref);
  }

  /// Scans into `fichier_` with `reglages` from the test device.
  bool Scanne(const ReglagesTwain& reglages) {
    // GetImageTwain writes the image to fichier_ and returns its bits per pixel and resolution
    // through bits_ and dpi_.
    FixeReglagesTwain(reglages);
    EXPECT_TRUE(DoSelectSourceTwain(kAppareilEssai));
    return GetImageTwain(fichier_.c_str(), bits_, dpi_);
  }

  // Declared before fichier_, which is built from its path, since members are initialised in
  // declaration order.
  TestHome home_{"twain"};
  std::string fichier_ = JoinPath(home_.path(), "scan.bmp");
  int16_t bits_ = 0;
  int16_t dpi_ = 0;
  // Collects alerts shown during a test, so checks can require none, or one with a given text.
  AlertRecorder alertes_;
};

/// Bits per pixel, width and height stored in a BMP file's headers.
struct EnteteBmp {
  int bits = 0;
  int32_t largeur = 0;
  int32_t hauteur = 0;
};

// Reads the headers directly, apart from the BMP decoder the tests also check; fewer than 54 bytes
// (14 of file header, 40 of info header) or no "BM" gives all zeros.
EnteteBmp LitEntete(const std::string& chemin) {
  const std::string octets = ReadWholeFile(chemin);
  EnteteBmp e;
  if (octets.size() < 54 || octets.compare(0, 2, "BM") != 0) return e;
  auto mot = [&](size_t position, int taille) {
    uint32_t v = 0;
    // Little-endian: the last byte is shifted in first, so bytes 27 00 00 00 at offset 18 read as
    // 39.
    for (int i = taille - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(octets[position + i]);
    return v;
  };
  e.largeur = static_cast<int32_t>(mot(18, 4));
  e.hauteur = static_cast<int32_t>(mot(22, 4));
  // Offsets 18, 22 and 28 hold width, height and bits per pixel.
  e.bits = static_cast<int>(mot(28, 2));
  return e;
}

TEST_F(TwainTest, EachModeGivesABmpThatReadsBackWithItsSizeDepthAndColours) {
  SAUTE_SANS_APPAREIL_ESSAI();
  const struct {
    ModeTwain mode;
    const char* image;
    std::vector<std::pair<std::string, std::string>> options;
    int bits;
  } cas[] = {
      {MODE_TWAIN_TRAIT, "Solid black", {}, 1},
      {MODE_TWAIN_TRAIT, "Solid white", {}, 1},
      {MODE_TWAIN_GRIS, "Solid black", {}, 8},
      {MODE_TWAIN_GRIS, "Solid white", {}, 8},
      {MODE_TWAIN_COULEUR, "Solid black", {}, 24},
      {MODE_TWAIN_COULEUR, "Solid white", {}, 24},
      // Three frames, one per colour, make one colour image.
      {MODE_TWAIN_COULEUR, "Solid white", {{"mode", "Color"}, {"three-pass", "yes"}}, 24},
      // A device that does not know the height beforehand.
      {MODE_TWAIN_GRIS, "Solid black", {{"hand-scanner", "yes"}}, 8},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(std::string(c.image) + ", mode " + std::to_string(c.mode) + ", " + std::to_string(c.options.size()) +
                 " options");
    ASSERT_TRUE(Scanne(ReglagesEssai(c.mode, c.image, c.options))) << ::testing::PrintToString(alertes_.messages());
    EXPECT_EQ(bits_, c.bits);
    // Every case uses the 50 dpi of the quick settings.
    EXPECT_EQ(dpi_, 50);
    const EnteteBmp entete = LitEntete(fichier_);
    EXPECT_EQ(entete.bits, c.bits);
    // Cases with options are held only to agreement between header and decoded page; 20 mm at 50
    // dpi is 20 / 25.4 × 50 ≈ 39.4, so 39 columns.
    if (c.options.empty()) {
      EXPECT_EQ(entete.largeur, 39);  // 20 mm at 50 dpi
      EXPECT_EQ(entete.hauteur, 59);  // 30 mm
    }
    OffscreenPtr page = LoadBmpScanFile(fichier_.c_str());
    ASSERT_NE(page, nullptr) << RaisonEchecBmp();
    EXPECT_EQ(page->width, entete.largeur);
    EXPECT_EQ(page->height, entete.hauteur);
    // Decoded pixels are colour indexes: black or white for these solid images whatever the depth.
    const uint8_t attendu = std::string(c.image) == "Solid black" ? idxCouleurNoir : idxCouleurBlanc;
    // Nine samples, corners, edge midpoints and centre, each one byte at y × rowBytes + x.
    for (int32_t y : {0, page->height / 2, page->height - 1}) {
      for (int32_t x : {0, page->width / 2, page->width - 1}) {
        EXPECT_EQ(page->pixels[y * page->rowBytes + x], attendu) << x << "," << y;
      }
    }
    DisposeOffscreen(&page);
    // A good scan raises no alert.
    EXPECT_TRUE(alertes_.messages().empty()) << ::testing::PrintToString(alertes_.messages());
  }
}

TEST_F(TwainTest, SixteenBitSamplesKeepTheirHighByte) {
  SAUTE_SANS_APPAREIL_ESSAI();
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "SANE's test backend leaks a 64 KiB buffer in its 16-bit mode, which LeakSanitizer reports";
#endif
  for (const char* image : {"Solid white", "Solid black"}) {
    // Depth 16 asks the device for 16-bit samples, which come back as an 8-bit image.
    ASSERT_TRUE(Scanne(ReglagesEssai(MODE_TWAIN_DEFAUT, image, {{"depth", "16"}})));
    EXPECT_EQ(bits_, 8);
    OffscreenPtr page = LoadBmpScanFile(fichier_.c_str());
    ASSERT_NE(page, nullptr);
    // Only the first pixel is sampled; in a solid image it stands for the page.
    EXPECT_EQ(page->pixels[0], std::string(image) == "Solid black" ? idxCouleurNoir : idxCouleurBlanc) << image;
    DisposeOffscreen(&page);
  }
}

TEST_F(TwainTest, TheGridKeepsItsRowsInOrder) {
  SAUTE_SANS_APPAREIL_ESSAI();
  // The grid starts with a white 10 mm square at the top left, black beside and below it; a file
  // stored the wrong way up (the grid is not a whole number of squares high) or mirrored would
  // show black there.
  ReglagesTwain reglages = ReglagesEssai(MODE_TWAIN_TRAIT, "Grid");
  // 15 / 25.4 × 50 ≈ 29.5, so 29 rows, which cuts the last row of squares.
  reglages.options.push_back({"br-y", "15"});  // not a whole number of squares high
  ASSERT_TRUE(Scanne(reglages));
  OffscreenPtr page = LoadBmpScanFile(fichier_.c_str());
  ASSERT_NE(page, nullptr);
  auto pixel = [&](int x, int y) { return page->pixels[y * page->rowBytes + x]; };
  // A 10 mm square is about 19.7 pixels, so a coordinate of 2 lies in the first square and 21 in
  // the second.
  EXPECT_EQ(pixel(2, 2), idxCouleurBlanc);
  EXPECT_EQ(pixel(21, 2), idxCouleurNoir);  // second square of the first row
  EXPECT_EQ(pixel(2, 21), idxCouleurNoir);  // first square of the second row
  EXPECT_EQ(pixel(21, 21), idxCouleurBlanc);
  EXPECT_EQ(page->height, 29);  // 15 mm at 50 dpi
  DisposeOffscreen(&page);
}

TEST_F(TwainTest, ResolutionReachesTheScannedPageResolution) {
  SAUTE_SANS_APPAREIL_ESSAI();
  // Still -1 from SetUp, as nothing has been scanned.
  EXPECT_EQ(GetScannedPageResolution(), -1);
  for (int16_t dpi : {50, 72}) {
    ReglagesTwain reglages = ReglagesEssai(MODE_TWAIN_GRIS);
    // Two resolutions show that each scan sets the value instead of it being fixed.
    reglages.resolution = dpi;
    ASSERT_TRUE(Scanne(reglages));
    EXPECT_EQ(dpi_, dpi);
    EXPECT_EQ(GetScannedPageResolution(), dpi);
  }
}

TEST_F(TwainTest, FailuresShowTheirStepAndLeaveNoFile) {
  SAUTE_SANS_APPAREIL_ESSAI();
  const struct {
    const char* appareil;
    std::vector<std::pair<std::string, std::string>> options;
    const char* alerte;
  } cas[] = {
      {"test:99", {}, "Twain error :No Data Source\r[sane_open]"},
      {"nosuchbackend:0", {}, "Twain error :No Data Source\r[sane_open]"},
      {kAppareilEssai, {{"read-return-value", "SANE_STATUS_IO_ERROR"}},
       "Twain error : DS or DSM reported error, app shouldn't\r[sane_read]"},
      {kAppareilEssai, {{"read-return-value", "SANE_STATUS_NO_MEM"}},
       "Twain error : Not enough memory to perform operation\r[sane_read]"},
      {kAppareilEssai, {{"read-return-value", "SANE_STATUS_JAMMED"}}, "\r[sane_read]"},
      // The device ends the data before the first row.
      {kAppareilEssai, {{"read-return-value", "SANE_STATUS_EOF"}}, "Twain error :  Failure due to unknown causes\r[sane_read]"},
      {kAppareilEssai, {{"no-such-option", "1"}}, "Twain error : Source does not support setting this cap\r[sane_control_option no-such-option]"},
      {kAppareilEssai, {{"depth", "eight"}}, "Twain error:Source cannot comply with one of the settings\r[sane_control_option depth]"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(std::string(c.appareil) + (c.options.empty() ? "" : " " + c.options[0].second));
    alertes_.Clear();
    FixeReglagesTwain(ReglagesEssai(MODE_TWAIN_GRIS, "Solid black", c.options));
    // No device is chosen here, so GetImageTwain opens SANE_DEFAULT_DEVICE; it is unset right
    // after the call so that it does not reach later cases.
    setenv("SANE_DEFAULT_DEVICE", c.appareil, 1);
    // Reset so a case cannot pass on values left by the one before.
    bits_ = dpi_ = 0;
    EXPECT_FALSE(GetImageTwain(fichier_.c_str(), bits_, dpi_));
    unsetenv("SANE_DEFAULT_DEVICE");
    EXPECT_FALSE(FileExists(fichier_));
    // Exactly one alert per failure, searched for the expected part; for JAMMED only the step is
    // fixed, as a status with no condition shows SANE's own text.
    ASSERT_EQ(alertes_.messages().size(), 1u) << ::testing::PrintToString(alertes_.messages());
    EXPECT_NE(alertes_.messages()[0].find(c.alerte), std::string::npos) << alertes_.messages()[0];
  }
  // No failed case set a resolution.
  EXPECT_EQ(GetScannedPageResolution(), -1);
  // No temporary file was left beside the image file.
  for (const auto& entree : std::filesystem::directory_iterator(home_.path())) {
    if (entree.is_regular_file()) ADD_FAILURE() << entree.path();
  }
}

TEST_F(TwainTest, AFailedScanLeavesAnExistingFileAsItWas) {
  SAUTE_SANS_APPAREIL_ESSAI();
  // Earlier bytes that a failed scan must neither replace nor truncate.
  ASSERT_TRUE(WriteWholeFile(fichier_, "old bytes"));
  EXPECT_FALSE(Scanne(ReglagesEssai(MODE_TWAIN_GRIS, "Solid black", {{"read-return-value", "SANE_STATUS_IO_ERROR"}})));
  EXPECT_EQ(ReadWholeFile(fichier_), "old bytes");
}

TEST_F(TwainTest, ACancelledScanShowsNothingAndWritesNothing) {
  SAUTE_SANS_APPAREIL_ESSAI();
  // read-limit-size 16 keeps reads small, so the interrupt hook is consulted over several reads.
  ReglagesTwain reglages = ReglagesEssai(MODE_TWAIN_GRIS, "Solid black", {{"read-limit", "yes"}, {"read-limit-size", "16"}});
  int appels = 0;
  // The hook cancels on its third call; appels ending at 3 shows it is not called after that.
  reglages.interrompt = [&appels] { return ++appels == 3; };
  EXPECT_FALSE(Scanne(reglages));
  EXPECT_EQ(appels, 3);
  EXPECT_FALSE(FileExists(fichier_));
  EXPECT_TRUE(alertes_.messages().empty()) << ::testing::PrintToString(alertes_.messages());
  // A cancelled scan reports -1 bits.
  EXPECT_EQ(bits_, -1);
}

TEST_F(TwainTest, TraceFileGetsOneDatedLinePerStepOnlyWhenAsked) {
  SAUTE_SANS_APPAREIL_ESSAI();
  // Prepares the paths that CheminFichierPref builds on.
  ASSERT_TRUE(InitChemins());
  const std::string trace = CheminFichierPref(kNomFichierTraceTwain);
  ASSERT_TRUE(Scanne(ReglagesEssai(MODE_TWAIN_GRIS)));
  // Without TwainDebug no trace file is written.
  EXPECT_FALSE(FileExists(trace));

  VeskPref.TwainDebug = 1;
  ASSERT_TRUE(Scanne(ReglagesEssai(MODE_TWAIN_GRIS)));
  std::istringstream lignes(ReadWholeFile(trace));
  std::string texte;
  int nombre = 0;
  for (std::string ligne; std::getline(lignes, ligne); ++nombre) {
    EXPECT_TRUE(LigneTraceBienFormee(ligne)) << ligne;
    // The first ':' after the space ends the hour, and the text starts seven characters on: in
    // "3/1/2027 04:05:09:x" that colon is at 11 and the text at 18.
    texte += ligne.substr(ligne.find(':', ligne.find(' ')) + 7) + "\n";  // after "hh:mm:ss:"
  }
  // Every step of an acquisition, in order.
  for (const char* etape : {"sane_init: Success", "sane_open test:0: Success", "sane_control_option mode = Gray",
                            "sane_start: Success", "sane_get_parameters: Success", "sane_read: End of file",
                            "BMP " , "sane_cancel", "sane_close test:0", "sane_exit"}) {
    const size_t position = texte.find(etape);
    EXPECT_NE(position, std::string::npos) << etape << "\n" << texte;
    texte = position == std::string::npos ? texte : texte.substr(position);
  }
  // More than ten dated lines in all.
  EXPECT_GT(nombre, 10);
}

TEST_F(TwainTest, DevicesAreListedChosenAndDescribed) {
  SAUTE_SANS_APPAREIL_ESSAI();
  std::vector<SourceTwain> sources;
  // Lists the devices SANE reports, the test backend's first.
  ASSERT_TRUE(ListeSourcesTwain(sources));
  ASSERT_FALSE(sources.empty());
  EXPECT_EQ(sources[0].nom, "test:0");
  EXPECT_EQ(sources[0].fabricant, "Noname");
  EXPECT_EQ(sources[0].modele, "frontend-tester");
  EXPECT_EQ(sources[0].type, "virtual device");

  SANE_Int version = 0;
  // Its own init and exit, only to read the library version for the expected text.
  ASSERT_EQ(sane_init(&version, nullptr), SANE_STATUS_GOOD);
  sane_exit();
  const std::string sane = "SANE " + std::to_string(SANE_VERSION_MAJOR(version)) + "." +
                           std::to_string(SANE_VERSION_MINOR(version)) + "." + std::to_string(SANE_VERSION_BUILD(version));
  // Without a choice the first device found is the default.
  EXPECT_EQ(GetTwainVersion(), sane + ", device test:0 (Noname frontend-tester virtual device)");
  // A chosen device replaces the default in the description.
  ASSERT_TRUE(DoSelectSourceTwain("test:1"));
  EXPECT_EQ(SourceTwainChoisie(), "test:1");
  EXPECT_EQ(GetTwainVersion(), sane + ", device test:1 (Noname frontend-tester virtual device)");

  // A device that does not open is refused and the choice stays.
  EXPECT_FALSE(DoSelectSourceTwain("test:7"));
  EXPECT_TRUE(alertes_.Contains("Twain error :No Data Source\r[sane_open]"));
  EXPECT_EQ(SourceTwainChoisie(), "test:1");
  // An empty name clears the choice.
  EXPECT_TRUE(DoSelectSourceTwain(""));
  EXPECT_EQ(SourceTwainChoisie(), "");
}

TEST_F(TwainTest, WithoutADeviceChoiceTheDefaultDeviceScans) {
  SAUTE_SANS_APPAREIL_ESSAI();
  FixeReglagesTwain(ReglagesEssai(MODE_TWAIN_TRAIT));
  // With no device chosen and no environment override, SANE's first device scans.
  EXPECT_TRUE(GetImageTwain(fichier_.c_str(), bits_, dpi_)) << ::testing::PrintToString(alertes_.messages());
  // Line art gives 1 bit per pixel.
  EXPECT_EQ(bits_, 1);
}

}  // namespace
