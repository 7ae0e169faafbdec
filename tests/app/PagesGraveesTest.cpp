// The whole page pipeline on pages engraved with the music font: what `staves --json` reports for
// beams, chords, dots, keys, times, slurs, tuplets, bar lines, repeats and systems.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "LanceProgramme.h"
#include "PageGravee.h"
#include "engine/frame/ConfigCalcul.h"
#include "engine/records/Parametres.h"
#include "engine/storage/Path.h"
#include "support/TestHome.h"

namespace {

using nlohmann::json;

/// Runs `staves --json` on the engraved page. \return the parsed output (null on failure).
json Analyse(const PageGravee& page, const std::string& nom) {
  const Sortie sortie = Lance("staves --json '" + page.Ecrit(nom) + "'");
  EXPECT_EQ(sortie.code, 0) << sortie.texte;
  if (sortie.code != 0) return nullptr;
  return json::parse(sortie.texte);
}

/// The valid notes of a staff, rests included.
std::vector<json> NotesValides(const json& portee) {
  std::vector<json> notes;
  for (const json& n : portee["notes"]) {
    if (n["valid"].get<bool>()) notes.push_back(n);
  }
  return notes;
}

class PagesGravees : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PoliceMusiqueDisponible(nullptr)) GTEST_SKIP() << "no music font on this machine";
  }
};

/// Engraves the G clef and a time on staff s. \return the column after them.
int Debut(PageGravee& page, int s, int16_t haut = SONATA_4, int16_t bas = SONATA_4) {
  const int h = page.CleSol(s, page.Gauche(s) + 20) + 30;
  return page.Metrique(s, haut, bas, h) + 40;
}

/// Black heads at `positions` from column h, `pas` apart, their stems up to one row and joined by
/// a beam. \return the stems' columns.
std::vector<int> GroupeCroches(PageGravee& page, int s, const std::vector<int>& positions, int h, int pas) {
  int haut = 1000000;
  for (const int p : positions) haut = std::min(haut, page.Y(s, p) - PageGravee::kLongueurTige);
  std::vector<int> tiges;
  for (const int p : positions) {
    tiges.push_back(page.Tige(page.Tete(s, SONATA_CORPS_NOIRE, p, h), true, haut));
    h += pas;
  }
  page.Barre(tiges.front(), haut, tiges.back(), haut, true);
  return tiges;
}

/// A quarter note, its stem up when the head is on or below the middle line. \return the head.
Rect Noire(PageGravee& page, int s, int p, int h) {
  const Rect t = page.Tete(s, SONATA_CORPS_NOIRE, p, h);
  const bool montante = p >= 4;
  page.Tige(t, montante, page.Y(s, p) + (montante ? -PageGravee::kLongueurTige : PageGravee::kLongueurTige));
  return t;
}

std::vector<int> Champ(const std::vector<json>& notes, const char* cle) {
  std::vector<int> valeurs;
  for (const json& n : notes) valeurs.push_back(n[cle].get<int>());
  return valeurs;
}

TEST_F(PagesGravees, FourBeamedEighthsAreOneGroupWithOneBeamEach) {
  PageGravee page(1200, 400);
  const int s = page.Portee(150, 60, 1140);
  GroupeCroches(page, s, {6, 5, 4, 3}, Debut(page, s), 60);
  const json r = Analyse(page, "gravee-croches");
  const std::vector<json> notes = NotesValides(r["staves"][0]);
  ASSERT_EQ(notes.size(), 4u);
  EXPECT_EQ(Champ(notes, "pitch_position"), (std::vector<int>{6, 5, 4, 3}));
  EXPECT_EQ(Champ(notes, "code"), std::vector<int>(4, SONATA_CORPS_NOIRE));
  EXPECT_EQ(Champ(notes, "beams"), std::vector<int>(4, 1));
  EXPECT_EQ(Champ(notes, "stem"), std::vector<int>(4, 1));  // up, on the right of the head
  EXPECT_NE(notes[0]["beam_group"].get<int>(), 0);
  EXPECT_EQ(Champ(notes, "beam_group"), std::vector<int>(4, notes[0]["beam_group"].get<int>()));
  // Each stem reaches the beam: the higher the head, the shorter its stem.
  EXPECT_GT(notes[0]["stem_length"].get<int>(), notes[3]["stem_length"].get<int>());
}

TEST_F(PagesGravees, AChordOnOneStemIsThreeNotesAtOneColumn) {
  PageGravee page(1200, 400);
  const int s = page.Portee(150, 60, 1140);
  const int h = Debut(page, s);
  Rect tete{};
  for (const int p : {8, 6, 4}) tete = page.Tete(s, SONATA_CORPS_NOIRE, p, h);
  page.Tige(tete, true, page.Y(s, 4) - PageGravee::kLongueurTige);
  Noire(page, s, 6, h + 120);
  const json r = Analyse(page, "gravee-accord");
  const std::vector<json> notes = NotesValides(r["staves"][0]);
  ASSERT_EQ(notes.size(), 4u);
  std::vector<int> positions;
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(notes[k]["x"], notes[0]["x"]);
    EXPECT_EQ(notes[k]["stem"].get<int>(), 1);
    EXPECT_EQ(notes[k]["measure_position"], notes[0]["measure_position"]);
    positions.push_back(notes[k]["pitch_position"].get<int>());
  }
  std::sort(positions.begin(), positions.end());
  EXPECT_EQ(positions, (std::vector<int>{4, 6, 8}));
  EXPECT_GT(notes[3]["x"].get<int>(), notes[0]["x"].get<int>());
}

TEST_F(PagesGravees, ADottedHalfKeepsItsOpenHeadAndItsDot) {
  PageGravee page(1200, 400);
  const int s = page.Portee(150, 60, 1140);
  const int h = Debut(page, s);
  const Rect t = page.Tete(s, SONATA_CORPS_BLANCHE, 5, h);
  page.Tige(t, true, page.Y(s, 5) - PageGravee::kLongueurTige);
  page.Point(s, 5, t.right + 6);
  Noire(page, s, 6, h + 140);
  const json r = Analyse(page, "gravee-blanche-pointee");
  const std::vector<json> notes = NotesValides(r["staves"][0]);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0]["code"].get<int>(), SONATA_CORPS_BLANCHE);
  EXPECT_EQ(notes[0]["pitch_position"].get<int>(), 5);
  EXPECT_EQ(notes[0]["dots"].get<int>(), 1);
  EXPECT_EQ(notes[1]["dots"].get<int>(), 0);
}

TEST_F(PagesGravees, AStaccatoDotUnderTheHeadIsAMarkAndADotBesideItLengthensTheNote) {
  PageGravee page(1200, 400);
  const int s = page.Portee(150, 60, 1140);
  const int h = Debut(page, s);
  const Rect courte = Noire(page, s, 5, h);
  page.Point(s, 7, (courte.left + courte.right) / 2 - 3);  // under the head, away from the stem
  const Rect pointee = Noire(page, s, 5, h + 140);
  page.Point(s, 5, pointee.right + 6);
  const json r = Analyse(page, "gravee-staccato");
  const std::vector<json> notes = NotesValides(r["staves"][0]);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0]["effect"].get<int>(), 77);
  EXPECT_EQ(notes[0]["dots"].get<int>(), 0);
  EXPECT_EQ(notes[1]["effect"].get<int>(), 70);
  EXPECT_EQ(notes[1]["dots"].get<int>(), 1);
}

// Staff lines three rows thick: with two-row lines the hairline bowls of the flats in the spaces
// merge with the lines and go with them when the lines are removed.
TEST_F(PagesGravees, ThreeFlatsAndThreeFourAfterTheClef) {
  PageGravee page(1200, 400, 3);
  const int s = page.Portee(150, 60, 1140);
  int h = page.CleSol(s, 80) + 20;
  h = page.Armature(s, SONATA_BEMOL, {4, 1, 5}, h) + 20;
  h = page.Metrique(s, SONATA_3, SONATA_4, h) + 40;
  for (const int p : {6, 5, 4}) h = Noire(page, s, p, h).right + 50;
  const json r = Analyse(page, "gravee-armature");
  const json& cle = r["staves"][0]["clef"];
  EXPECT_EQ(cle["type"].get<int>(), 1);
  EXPECT_EQ(cle["key"]["flats"].get<int>(), 3) << cle.dump();
  EXPECT_EQ(cle["key"]["sharps"].get<int>(), 0);
  EXPECT_EQ(cle["time"], (json{{"numerator", 3}, {"denominator", 4}, {"symbol", false}}));
  // The key and the time are not notes: the first note is the first quarter.
  const std::vector<json> notes = NotesValides(r["staves"][0]);
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(Champ(notes, "pitch_position"), (std::vector<int>{6, 5, 4}));
  EXPECT_EQ(Champ(notes, "accidental"), std::vector<int>(3, 2));
}

TEST_F(PagesGravees, ASlurAboveTwoNotesCarriesOneNumberAtBothEnds) {
  PageGravee page(1200, 400);
  const int s = page.Portee(150, 60, 1140);
  const int h = Debut(page, s);
  const Rect a = Noire(page, s, -1, h);
  const Rect b = Noire(page, s, 0, h + 120);
  page.Liaison(a.left + 6, a.top - 8, b.right - 6, b.top - 8, -24);
  const json r = Analyse(page, "gravee-liaison");
  const std::vector<json> notes = NotesValides(r["staves"][0]);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_NE(notes[0]["slur_start"].get<int>(), 0);
  EXPECT_EQ(notes[1]["slur_end"], notes[0]["slur_start"]);
  EXPECT_EQ(notes[0]["slur_end"].get<int>(), 0);
  EXPECT_EQ(notes[1]["slur_start"].get<int>(), 0);
}

TEST_F(PagesGravees, ATripletNumberOverABeamedGroupGoesToEveryNoteOfIt) {
  // The standard configuration of this home asks for tuplets (on by default too).
  TestHome maison("gravee-triolet");
  ASSERT_TRUE(InitChemins());
  ConfigCalcul config;
  config.autoriserTuplets = 1;
  ASSERT_TRUE(SauveConfigStd(config));
  PageGravee page(1200, 400);
  const int s = page.Portee(150, 60, 1140);
  const int h = Debut(page, s);
  const std::vector<int> tiges = GroupeCroches(page, s, {6, 5, 4}, h, 60);
  GroupeCroches(page, s, {4, 4}, h + 240, 60);
  page.CarCentre(SONATA_PETIT_3, (tiges.front() + tiges.back()) / 2 - 6,
                 page.Y(s, 4) - PageGravee::kLongueurTige - 22);
  const json r = Analyse(page, "gravee-triolet");
  const std::vector<json> notes = NotesValides(r["staves"][0]);
  ASSERT_EQ(notes.size(), 5u);
  EXPECT_EQ(Champ(notes, "tuplet"), (std::vector<int>{3, 3, 3, 0, 0}));
  EXPECT_EQ(Champ(notes, "beams"), std::vector<int>(5, 1));
}

TEST_F(PagesGravees, ABarLineAndARepeatStartDivideTheStaffIntoMeasures) {
  PageGravee page(1200, 400);
  const int s = page.Portee(150, 60, 1140);
  int h = Debut(page, s);
  for (int k = 0; k < 2; ++k) h = Noire(page, s, 6, h).right + 60;
  const int barre = h;
  page.BarreMesure(s, s, barre);
  h += 50;
  for (int k = 0; k < 2; ++k) h = Noire(page, s, 5, h).right + 60;
  const int reprise = h;
  h = page.DebutRepetition(s, reprise) + 40;
  for (int k = 0; k < 2; ++k) h = Noire(page, s, 4, h).right + 60;
  const json r = Analyse(page, "gravee-mesures");
  const json& mesures = r["staves"][0]["measures"];
  ASSERT_EQ(mesures.size(), 3u) << mesures.dump();
  EXPECT_NEAR(mesures[0]["x_end"].get<int>(), barre, 3);
  EXPECT_EQ(mesures[1]["x_start"], mesures[0]["x_end"]);
  EXPECT_NEAR(mesures[1]["x_end"].get<int>(), reprise, 3);
  EXPECT_EQ(mesures[2]["break"]["start"], json::array({3})) << mesures.dump();  // start of a repeat
  const std::vector<json> notes = NotesValides(r["staves"][0]);
  ASSERT_EQ(notes.size(), 6u);
  EXPECT_EQ(Champ(notes, "measure"), (std::vector<int>{0, 0, 1, 1, 2, 2}));
  EXPECT_EQ(Champ(notes, "pitch_position"), (std::vector<int>{6, 6, 5, 5, 4, 4}));
}

// The brace only joins the staves here: its flag needs ink wider than a staff space on average
// between the staves, which a brace drawn with engraved proportions does not have.
TEST_F(PagesGravees, APianoSystemWithABraceIsOneSystemOfTwoStaves) {
  PageGravee page(1200, 560);
  const int a = page.Portee(150, 100, 1140);
  const int b = page.Portee(330, 100, 1140);
  page.Accolade(a, b, 96);
  page.BarreMesure(a, b, 100);
  int h = page.CleSol(a, 120) + 30;
  page.CleFa(b, 120);
  h = std::max(page.Metrique(a, SONATA_4, SONATA_4, h), page.Metrique(b, SONATA_4, SONATA_4, h)) + 40;
  for (int k = 0; k < 2; ++k) {
    Noire(page, a, 6, h);
    h = Noire(page, b, 2, h).right + 60;
  }
  page.BarreMesure(a, b, h);
  const json r = Analyse(page, "gravee-piano");
  ASSERT_EQ(r["systems"].size(), 1u);
  EXPECT_EQ(r["systems"][0]["staves"], json::array({0, 1}));
  EXPECT_EQ(r["systems"][0]["index_in_group"], json::array({0, 1}));
  EXPECT_EQ(r["staves"][0]["clef"]["type"].get<int>(), 1);
  EXPECT_EQ(r["staves"][1]["clef"]["type"].get<int>(), 4);
  for (const json& portee : r["staves"]) {
    EXPECT_EQ(portee["measures"].size(), 2u);
    EXPECT_EQ(NotesValides(portee).size(), 2u);
  }
}

TEST_F(PagesGravees, ABarLineSeenInOneStaffOfThreeIsAddedToTheOthers) {
  PageGravee page(1200, 650);
  const int a = page.Portee(100, 100, 1140);
  const int b = page.Portee(260, 100, 1140);
  const int c = page.Portee(420, 100, 1140);
  page.BarreMesure(a, c, 100);
  int h = 0;
  for (const int s : {a, b, c}) h = Debut(page, s);
  std::vector<int> barres;
  for (int m = 0; m < 3; ++m) {
    for (int k = 0; k < 2; ++k) {
      for (const int s : {a, b, c}) Noire(page, s, 6, h);
      h += 90;
    }
    // The middle bar line only crosses the middle staff.
    for (const int s : {a, b, c}) {
      if (m != 1 || s == b) page.BarreMesure(s, s, h);
    }
    barres.push_back(h);
    h += 60;
  }
  const json r = Analyse(page, "gravee-trois-portees");
  ASSERT_EQ(r["systems"].size(), 1u);
  EXPECT_EQ(r["systems"][0]["staves"], json::array({0, 1, 2}));
  for (const json& portee : r["staves"]) {
    const json& mesures = portee["measures"];
    ASSERT_EQ(mesures.size(), 4u) << portee["index"];
    for (int m = 0; m < 3; ++m) EXPECT_NEAR(mesures[m]["x_end"].get<int>(), barres[m], 3) << portee["index"];
    EXPECT_EQ(Champ(NotesValides(portee), "measure"), (std::vector<int>{0, 0, 1, 1, 2, 2}));
  }
}

}  // namespace
