// The symbols command on page images drawn in code, and its output records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "app/SortieSymboles.h"
#include "engine/storage/Offscreen.h"
#include "LanceProgramme.h"
#include "support/TestSupport.h"
#include "toolbox/BmpWriter.h"
#include "toolbox/Surface.h"

namespace {

void Noircit(OffscreenPtr page, int x0, int y0, int x1, int y1) {
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) page->pixels[static_cast<size_t>(y) * page->rowBytes + x] = idxCouleurNoir;
  }
}

/// Writes a page with `nbPortees` five-line staves (space 16, lines 2 rows thick), each with a bar
/// line and a filled note head with its stem, as a BMP.
std::string PageAvecSymboles(const std::string& nom, int nbPortees) {
  InitCouleurs();
  OffscreenPtr page = CreeOffscreen(1000, 700, 8);
  EraseSurface(*page, idxCouleurBlanc);
  for (int s = 0; s < nbPortees; ++s) {
    const int haut = 100 + 300 * s;
    for (int k = 0; k < 5; ++k) Noircit(page, 100, haut + 16 * k, 900, haut + 16 * k + 2);
    Noircit(page, 500, haut, 502, haut + 66);            // bar line
    Noircit(page, 300, haut + 20, 319, haut + 34);       // note head
    Noircit(page, 317, haut - 20, 319, haut + 27);       // its stem
  }
  const std::string chemin = MakeTestFolder(nom) + "/page.bmp";
  EXPECT_TRUE(WriteBmp8(chemin, *page));
  DisposeOffscreen(&page);
  return chemin;
}

std::set<std::string> Cles(const nlohmann::json& objet) {
  std::set<std::string> cles;
  for (const auto& [cle, valeur] : objet.items()) cles.insert(cle);
  return cles;
}

TEST(SymbolsCommand, PrintsEveryStaffWithItsCandidatesAsJson) {
  const std::string page = PageAvecSymboles("symbols-json", 2);
  const Sortie sortie = Lance("symbols --json '" + page + "'");
  ASSERT_EQ(sortie.code, 0);
  const nlohmann::json resultat = nlohmann::json::parse(sortie.texte);
  EXPECT_EQ(Cles(resultat), (std::set<std::string>{"staves"}));
  ASSERT_EQ(resultat["staves"].size(), 2u);
  for (int s = 0; s < 2; ++s) {
    SCOPED_TRACE(s);
    const nlohmann::json& portee = resultat["staves"][s];
    EXPECT_EQ(Cles(portee), (std::set<std::string>{"index", "interline", "candidates"}));
    EXPECT_EQ(portee["index"], s);
    EXPECT_NEAR(portee["interline"].get<double>(), 16.0, 0.8);
    ASSERT_TRUE(portee["candidates"].is_array());
    // Every candidate the recognisers give lies on the page, near its staff.
    for (const nlohmann::json& c : portee["candidates"]) {
      EXPECT_EQ(Cles(c), (std::set<std::string>{"code", "name", "x", "y", "probability", "graph", "active"}));
      EXPECT_TRUE(c["name"].is_string());
      EXPECT_TRUE(c["active"].is_boolean());
      EXPECT_GE(c["x"].get<int>(), 0);
      EXPECT_LT(c["x"].get<int>(), 1000);
      EXPECT_NEAR(c["y"].get<int>(), 100 + 300 * s + 32, 100);
    }
  }
}

TEST(SymbolsCommand, PrintsTextLines) {
  const std::string page = PageAvecSymboles("symbols-text", 1);
  const Sortie sortie = Lance("symbols '" + page + "'");
  ASSERT_EQ(sortie.code, 0);
  EXPECT_EQ(sortie.texte.rfind("staff 0: interline 1", 0), 0u) << sortie.texte;
  EXPECT_NE(sortie.texte.find(" candidates\n"), std::string::npos);
  EXPECT_NE(sortie.texte.find("\nstaves: 1\n"), std::string::npos);
}

TEST(SymbolsCommand, ExitCodesOfBadInputAndFailedWork) {
  const std::string vide = PageAvecSymboles("symbols-empty", 0);
  // No staff on the page: the search fails, the list is empty.
  const Sortie sansPortee = Lance("symbols --json '" + vide + "'");
  EXPECT_EQ(sansPortee.code, 1);
  EXPECT_TRUE(nlohmann::json::parse(sansPortee.texte)["staves"].empty());
  EXPECT_EQ(Lance("symbols '" + vide + ".missing'").code, 2);
  const std::string pasUneImage = MakeTestFolder("symbols-not-an-image") + "/page.bmp";
  ASSERT_TRUE(WriteWholeFile(pasUneImage, "not a bitmap"));
  EXPECT_EQ(Lance("symbols '" + pasUneImage + "'").code, 2);
  EXPECT_EQ(Lance("symbols").code, 2);
  EXPECT_EQ(Lance("symbols --bogus '" + vide + "'").code, 2);
}

// The candidate records as the command prints them, from a table made by hand: positions move
// from the strip to the page, the table order and the active flags are kept.
// Without the music font nothing can be recognised: one line naming the fault, exit 1, and no
// output, for the symbols command as for a recognition run.
TEST(SymbolsCommand, MissingMusicFontStopsWithOneMessage) {
  const std::string page = PageAvecSymboles("symbols-no-font", 1);
  const std::string dossier = page.substr(0, page.rfind('/'));
  const std::string sansPolice = "ORVELLA_FONT='" + dossier + "/absent.otf' ";
  for (const std::string& commande :
       {"symbols --json '" + page + "'", "recognize '" + page + "' -o '" + dossier + "/out.musicxml'"}) {
    SCOPED_TRACE(commande);
    const Sortie sortie = Lance(commande, sansPolice, true);
    EXPECT_EQ(sortie.code, 1);
    EXPECT_NE(sortie.texte.find("Music font not found"), std::string::npos) << sortie.texte;
    EXPECT_EQ(std::count(sortie.texte.begin(), sortie.texte.end(), '\n'), 1) << sortie.texte;
  }
  EXPECT_FALSE(std::filesystem::exists(dossier + "/out.musicxml"));
}

TEST(SortieSymboles, CandidatesInPagePixelsAndTheirTextLines) {
  ProbCar table[2];
  table[0].car = SONATA_DIESE;
  table[0].pos = Point{12, 40};
  table[0].prob = 870;
  table[0].idGraphe = 3;
  table[1].car = SONATA_CLE_SOL;
  table[1].pos = Point{30, 5};
  table[1].prob = 400;
  table[1].idGraphe = 7;
  table[1].actif = 0;
  const Rect aire{200, 30, 330, 1000};

  const nlohmann::json candidats = CandidatsEnJson(table, 2, aire);
  ASSERT_EQ(candidats.size(), 2u);
  EXPECT_EQ(candidats[0], (nlohmann::json{{"code", SONATA_DIESE},
                                          {"name", NomCaractere(SONATA_DIESE)},
                                          {"x", 70},
                                          {"y", 212},
                                          {"probability", 870},
                                          {"graph", 3},
                                          {"active", true}}));
  EXPECT_EQ(candidats[1]["code"], SONATA_CLE_SOL);
  EXPECT_EQ(candidats[1]["x"], 35);
  EXPECT_EQ(candidats[1]["y"], 230);
  EXPECT_EQ(candidats[1]["active"], false);
  EXPECT_TRUE(CandidatsEnJson(nullptr, 0, aire).empty());

  const nlohmann::json portees = nlohmann::json::array(
      {{{"index", 0}, {"interline", 16.0}, {"candidates", candidats}},
       {{"index", 1}, {"interline", 15.5}, {"candidates", nlohmann::json::array()}}});
  const std::string attendu = std::string("staff 0: interline 16.00, 2 candidates\n") + "  35 " +
                              NomCaractere(SONATA_DIESE) + " at 70,212 probability 870 graph 3\n" + "  38 " +
                              NomCaractere(SONATA_CLE_SOL) + " at 35,230 probability 400 graph 7 inactive\n" +
                              "staff 1: interline 15.50, 0 candidates\n" + "staves: 2\n";
  EXPECT_EQ(TexteSymboles(portees), attendu);
}

}  // namespace
