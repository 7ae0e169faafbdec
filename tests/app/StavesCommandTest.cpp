// The staves and quality commands on page images drawn in code.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/frame/LoadBmp.h"
#include "engine/storage/Offscreen.h"
#include "LanceProgramme.h"
#include "support/TestSupport.h"
#include "toolbox/BmpWriter.h"
#include "toolbox/Surface.h"

namespace {

/// Writes a page with `nbPortees` five-line staves (space 16, lines 2 rows thick) as a BMP.
std::string PageAvecPortees(const std::string& nom, int nbPortees) {
  InitCouleurs();
  OffscreenPtr page = CreeOffscreen(1000, 700, 8);
  EraseSurface(*page, idxCouleurBlanc);
  for (int s = 0; s < nbPortees; ++s) {
    for (int k = 0; k < 5; ++k) {
      const int y = 100 + 300 * s + 16 * k;
      for (int r = y; r < y + 2; ++r) {
        for (int x = 100; x < 900; ++x) page->pixels[static_cast<size_t>(r) * page->rowBytes + x] = idxCouleurNoir;
      }
    }
  }
  const std::string chemin = MakeTestFolder(nom) + "/page.bmp";
  EXPECT_TRUE(WriteBmp8(chemin, *page));
  DisposeOffscreen(&page);
  return chemin;
}

TEST(StavesCommand, PrintsEveryStaffAsJson) {
  const std::string page = PageAvecPortees("staves-json", 2);
  const Sortie sortie = Lance("staves --json '" + page + "'");
  ASSERT_EQ(sortie.code, 0);
  const nlohmann::json resultat = nlohmann::json::parse(sortie.texte);
  ASSERT_EQ(resultat["staves"].size(), 2u);
  for (int s = 0; s < 2; ++s) {
    const nlohmann::json& portee = resultat["staves"][s];
    EXPECT_EQ(portee["index"], s);
    EXPECT_EQ(portee["lines"], 5);
    EXPECT_NEAR(portee["interline"].get<double>(), 16.0, 0.8);
    EXPECT_NEAR(portee["top"].get<int>(), 100 + 300 * s, 16);
    EXPECT_GT(portee["bottom"].get<int>(), portee["top"].get<int>());
    EXPECT_NEAR(portee["left"].get<int>(), 100, 3);
    EXPECT_NEAR(portee["right"].get<int>(), 890, 5);
    ASSERT_EQ(portee["area"].size(), 4u);
    EXPECT_EQ(portee["area"][1], 0);
    EXPECT_EQ(portee["area"][3], 1000);
  }
  EXPECT_NEAR(resultat["interline"].get<double>(), 16.0, 0.8);
  EXPECT_NEAR(resultat["thickness"].get<double>(), 2.0, 0.3);
  EXPECT_EQ(resultat["straightness"], 1000);
  EXPECT_EQ(resultat["cleanliness"], 1000);
  // A staff space of about 16 pixels limits the quality to about 600.
  const double interligne = resultat["interline"].get<double>();
  EXPECT_EQ(resultat["quality"], static_cast<int>(1000.0 - std::fabs(interligne - 14.0) * 200.0));
}

TEST(StavesCommand, PrintsTextAndWritesAStrip) {
  const std::string page = PageAvecPortees("staves-text", 1);
  const std::string bande = std::filesystem::path(page).parent_path().string() + "/strip.bmp";
  const Sortie sortie = Lance("staves '" + page + "' --strip 0 '" + bande + "'");
  ASSERT_EQ(sortie.code, 0);
  EXPECT_NE(sortie.texte.find("staff 0: rows"), std::string::npos);
  EXPECT_NE(sortie.texte.find("staves: 1"), std::string::npos);
  EXPECT_NE(sortie.texte.find("quality: "), std::string::npos);
  // The page holds nothing but the staff's lines: the strip comes back as wide as the page and
  // without any ink.
  OffscreenPtr strip = LoadBmpScanFile(bande.c_str());
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->width, 1000);
  int noirs = 0;
  for (int y = 0; y < strip->height; ++y) {
    const uint8_t* ligne = strip->pixels + static_cast<size_t>(y) * strip->rowBytes;
    for (int x = 0; x < strip->width; ++x) noirs += ligne[x] == idxCouleurNoir;
  }
  EXPECT_EQ(noirs, 0);
  DisposeOffscreen(&strip);
}

TEST(StavesCommand, FailuresAndBadUsage) {
  const std::string vide = PageAvecPortees("staves-empty", 0);
  Sortie sortie = Lance("staves --json '" + vide + "'");
  EXPECT_EQ(sortie.code, 1);
  EXPECT_TRUE(nlohmann::json::parse(sortie.texte)["staves"].empty());
  EXPECT_EQ(Lance("staves '" + vide + ".missing'").code, 2);
  const std::string page = PageAvecPortees("staves-strip", 1);
  EXPECT_EQ(Lance("staves '" + page + "' --strip 3 /tmp/none.bmp").code, 2);
  EXPECT_EQ(Lance("staves '" + page + "' --strip x /tmp/none.bmp").code, 2);
  EXPECT_EQ(Lance("staves").code, 2);
}

TEST(StavesCommand, AStripIsNeverWrittenOverAFolderAndTheMessageSaysWhy) {
  const std::string page = PageAvecPortees("staves-folder", 1);
  const std::string dossier = MakeTestFolder("staves-folder-target");
  const Sortie sortie = Lance("staves '" + page + "' --strip 0 '" + dossier + "'", "", true);
  EXPECT_EQ(sortie.code, 1);
  EXPECT_EQ(sortie.texte, "orvella-scan: staves: cannot write '" + dossier + "': Is a directory\n");
  EXPECT_TRUE(std::filesystem::is_directory(dossier));
}

TEST(QualityCommand, RatesAPage) {
  const std::string page = PageAvecPortees("quality", 2);
  const Sortie sortie = Lance("quality --json '" + page + "'");
  ASSERT_EQ(sortie.code, 0);
  const nlohmann::json resultat = nlohmann::json::parse(sortie.texte);
  EXPECT_NEAR(resultat["interline"].get<int>(), 600, 100);
  EXPECT_GT(resultat["thickness"].get<int>(), resultat["interline"].get<int>());
  EXPECT_EQ(resultat["straightness"], 1000);
  EXPECT_EQ(resultat["cleanliness"], 1000);
  EXPECT_EQ(resultat["quality"], resultat["interline"]);

  const Sortie texte = Lance("quality '" + PageAvecPortees("quality-blank", 0) + "'");
  EXPECT_EQ(texte.code, 0);
  EXPECT_NE(texte.texte.find("quality: 0 ("), std::string::npos);
  EXPECT_EQ(Lance("quality /nonexistent/page.bmp").code, 2);
}

}  // namespace
