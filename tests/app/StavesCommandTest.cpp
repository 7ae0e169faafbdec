// The staves and quality commands on page images drawn in code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "app/SortieStaves.h"
#include "engine/frame/LoadBmp.h"
#include "engine/records/Sonata.h"
#include "engine/storage/Offscreen.h"
#include "LanceProgramme.h"
#include "support/TestSupport.h"
#include "toolbox/BmpWriter.h"
#include "toolbox/Surface.h"

namespace {

/// Writes a page with `nbPortees` five-line staves (space 16, lines 2 rows thick) as a BMP.
std::string PageAvecPortees(const std::string& nom, int nbPortees) {
  // Runs before any drawing, since the drawing below writes the colour indices idxCouleurBlanc and
  // idxCouleurNoir.
  InitCouleurs();
  // A 1000 by 700 page at 8 bits per pixel, one byte per pixel as the indexing below assumes.
  // Callers ask for at most two staves, because a third would start at row 700, past the last row.
  OffscreenPtr page = CreeOffscreen(1000, 700, 8);
  EraseSurface(*page, idxCouleurBlanc);
  for (int s = 0; s < nbPortees; ++s) {
    for (int k = 0; k < 5; ++k) {
      const int y = 100 + 300 * s + 16 * k;
      for (int r = y; r < y + 2; ++r) {
        // Rows are stepped by rowBytes, not width, because a row's storage may be wider than its
        // pixels. The ink covers columns 100 to 899.
        for (int x = 100; x < 900; ++x) page->pixels[static_cast<size_t>(r) * page->rowBytes + x] = idxCouleurNoir;
      }
    }
  }
  // The page is written as page.bmp in the folder MakeTestFolder gives for nom, and each caller
  // passes its own name.
  const std::string chemin = MakeTestFolder(nom) + "/page.bmp";
  // This is EXPECT, not ASSERT, because a gtest function that returns a value cannot use ASSERT. A
  // failed write is recorded and the path is still returned.
  EXPECT_TRUE(WriteBmp8(chemin, *page));
  // From here on the image exists only in the file, so the offscreen is released before returning.
  DisposeOffscreen(&page);
  return chemin;
}

// Collects the key names of a JSON object, so tests compare an object's shape as a set whatever
// the key order, ignoring the values.
std::set<std::string> Cles(const nlohmann::json& objet) {
  std::set<std::string> cles;
  for (const auto& [cle, valeur] : objet.items()) cles.insert(cle);
  return cles;
}

// The keys of a note, a measure and a clef record in the staves output.
const std::set<std::string> kClesNote = {
    "code", "name", "valid", "x", "y", "probability", "pitch_position", "rest", "stem", "stem_length", "beams",
    "beam_group", "accidental", "dots", "measure", "measure_position", "slur_start", "slur_end", "tuplet", "effect",
    "dynamic"};
const std::set<std::string> kClesMesure = {"index", "number", "x_start", "x_end", "clef",
                                           "key",   "time",   "repeat",  "break"};
const std::set<std::string> kClesCle = {"x", "y", "code", "name", "type", "probability",
                                        "measure", "key", "time", "right_limit"};

// Two staves are drawn, and the command must report both in page order with their geometry close
// to the drawing.
TEST(StavesCommand, PrintsEveryStaffAsJson) {
  const std::string page = PageAvecPortees("staves-json", 2);
  // Single quotes keep the path a single word on the command line that Lance runs.
  const Sortie sortie = Lance("staves --json '" + page + "'");
  ASSERT_EQ(sortie.code, 0);
  // Standard output must be exactly one JSON document; parse throws on anything else and the test
  // fails.
  const nlohmann::json resultat = nlohmann::json::parse(sortie.texte);
  ASSERT_EQ(resultat["staves"].size(), 2u);
  for (int s = 0; s < 2; ++s) {
    const nlohmann::json& portee = resultat["staves"][s];
    EXPECT_EQ(Cles(portee), (std::set<std::string>{"index", "top", "bottom", "lines", "interline", "left", "right",
                                                   "area", "clef", "measures", "notes"}));
    EXPECT_EQ(Cles(portee["clef"]), kClesCle);
    EXPECT_EQ(Cles(portee["clef"]["key"]), (std::set<std::string>{"sharps", "flats", "naturals", "accidentals"}));
    // Whatever the assembly found on these bare staves lies on the page and in the record's shape.
    for (const nlohmann::json& m : portee["measures"]) {
      EXPECT_EQ(Cles(m), kClesMesure);
      EXPECT_LE(m["x_start"].get<int>(), m["x_end"].get<int>());
    }
    for (const nlohmann::json& n : portee["notes"]) {
      EXPECT_EQ(Cles(n), kClesNote);
      // Notes must lie within 100 rows of the staff's middle line, row 132 for staff 0 and 432 for
      // staff 1. On bare staves the loop may find no notes at all.
      EXPECT_NEAR(n["y"].get<int>(), 100 + 300 * s + 32, 100);
    }
    EXPECT_EQ(portee["index"], s);
    EXPECT_EQ(portee["lines"], 5);
    EXPECT_NEAR(portee["interline"].get<double>(), 16.0, 0.8);
    // top must be within one staff space of the first drawn line, which is row 100 or 400.
    EXPECT_NEAR(portee["top"].get<int>(), 100 + 300 * s, 16);
    EXPECT_GT(portee["bottom"].get<int>(), portee["top"].get<int>());
    // Ink starts at column 100, and the found edges may be a few pixels off.
    EXPECT_NEAR(portee["left"].get<int>(), 100, 3);
    EXPECT_NEAR(portee["right"].get<int>(), 890, 5);
    // Entries 1 and 3 must be 0 and 1000, the page's first column and its width.
    ASSERT_EQ(portee["area"].size(), 4u);
    EXPECT_EQ(portee["area"][1], 0);
    EXPECT_EQ(portee["area"][3], 1000);
  }
  // The top level holds exactly these keys: the page-wide measures next to the per-staff list.
  EXPECT_EQ(Cles(resultat), (std::set<std::string>{"staves", "systems", "interline", "thickness", "straightness",
                                                   "cleanliness", "quality"}));
  ASSERT_TRUE(resultat["systems"].is_array());
  for (const nlohmann::json& systeme : resultat["systems"]) {
    EXPECT_EQ(Cles(systeme),
              (std::set<std::string>{"group", "staves", "index_in_group", "brace", "first_measure"}));
    // Each system gives a group index for every staff it lists, so the two arrays must have the
    // same length.
    EXPECT_EQ(systeme["staves"].size(), systeme["index_in_group"].size());
  }
  EXPECT_NEAR(resultat["interline"].get<double>(), 16.0, 0.8);
  // The drawn lines are 2 rows thick.
  EXPECT_NEAR(resultat["thickness"].get<double>(), 2.0, 0.3);
  // Perfectly level lines on an otherwise white page score the full 1000 for both straightness and
  // cleanliness.
  EXPECT_EQ(resultat["straightness"], 1000);
  EXPECT_EQ(resultat["cleanliness"], 1000);
  // A staff space of about 16 pixels limits the quality to about 600.
  const double interligne = resultat["interline"].get<double>();
  // Traced: interline 16.0 gives 1000 - 2 * 200 = 600, and 15.9 gives 620. The cast truncates, and
  // the JSON integer must equal the result exactly.
  EXPECT_EQ(resultat["quality"], static_cast<int>(1000.0 - std::fabs(interligne - 14.0) * 200.0));
}

// One staff with --strip 0: the command prints its text report and writes the strip image for
// staff 0.
TEST(StavesCommand, PrintsTextAndWritesAStrip) {
  const std::string page = PageAvecPortees("staves-text", 1);
  // The strip is written next to the page, in the same test folder.
  const std::string bande = std::filesystem::path(page).parent_path().string() + "/strip.bmp";
  const Sortie sortie = Lance("staves '" + page + "' --strip 0 '" + bande + "'");
  ASSERT_EQ(sortie.code, 0);
  // rfind from position 0 only checks the start, so the text must begin with staff 0's line.
  EXPECT_EQ(sortie.texte.rfind("staff 0: rows", 0), 0u) << sortie.texte;
  // The staff's clef record follows its line.
  EXPECT_NE(sortie.texte.find("\n  clef: "), std::string::npos) << sortie.texte;
  // The text must also contain the page's staff count and its quality score.
  EXPECT_NE(sortie.texte.find("staves: 1"), std::string::npos);
  EXPECT_NE(sortie.texte.find("quality: "), std::string::npos);
  // The page holds nothing but the staff's lines: the strip comes back as wide as the page and
  // without any ink.
  OffscreenPtr strip = LoadBmpScanFile(bande.c_str());
  ASSERT_NE(strip, nullptr);
  // The strip must be as wide as the page, 1000, not just the 800 columns the lines span.
  EXPECT_EQ(strip->width, 1000);
  int noirs = 0;
  for (int y = 0; y < strip->height; ++y) {
    // Rows are stepped by rowBytes, and only the first width bytes of each row are counted as
    // pixels.
    const uint8_t* ligne = strip->pixels + static_cast<size_t>(y) * strip->rowBytes;
    for (int x = 0; x < strip->width; ++x) noirs += ligne[x] == idxCouleurNoir;
  }
  EXPECT_EQ(noirs, 0);
  DisposeOffscreen(&strip);
}

// Exit codes: 1 when the page was read but holds no staff, 2 for a missing file or bad arguments.
TEST(StavesCommand, FailuresAndBadUsage) {
  const std::string vide = PageAvecPortees("staves-empty", 0);
  Sortie sortie = Lance("staves --json '" + vide + "'");
  // With no staff the command still prints its JSON, with an empty staves list, and exits 1.
  EXPECT_EQ(sortie.code, 1);
  EXPECT_TRUE(nlohmann::json::parse(sortie.texte)["staves"].empty());
  EXPECT_EQ(Lance("staves '" + vide + ".missing'").code, 2);
  const std::string page = PageAvecPortees("staves-strip", 1);
  // A one-staff page has no staff 3, so this strip index is refused as bad usage.
  EXPECT_EQ(Lance("staves '" + page + "' --strip 3 /tmp/none.bmp").code, 2);
  // A non-numeric staff index is refused the same way.
  EXPECT_EQ(Lance("staves '" + page + "' --strip x /tmp/none.bmp").code, 2);
  // No page argument at all.
  EXPECT_EQ(Lance("staves").code, 2);
}

// A folder given as the strip target must be refused with exit 1, not written over.
TEST(StavesCommand, AStripIsNeverWrittenOverAFolderAndTheMessageSaysWhy) {
  const std::string page = PageAvecPortees("staves-folder", 1);
  const std::string dossier = MakeTestFolder("staves-folder-target");
  // Passing true makes texte hold the command's error message instead of its standard output. The
  // second argument, empty here, is the environment prefix that the font test below fills in.
  const Sortie sortie = Lance("staves '" + page + "' --strip 0 '" + dossier + "'", "", true);
  EXPECT_EQ(sortie.code, 1);
  // The whole message is fixed: program name, command, the target in quotes, then the system's
  // reason.
  EXPECT_EQ(sortie.texte, "orvella-scan: staves: cannot write '" + dossier + "': Is a directory\n");
  // The folder must still be a directory after the failed write.
  EXPECT_TRUE(std::filesystem::is_directory(dossier));
}

// The quality command reports scores, not pixels: interline here is a score near 600, not the
// 16-row spacing.
TEST(QualityCommand, RatesAPage) {
  const std::string page = PageAvecPortees("quality", 2);
  const Sortie sortie = Lance("quality --json '" + page + "'");
  ASSERT_EQ(sortie.code, 0);
  const nlohmann::json resultat = nlohmann::json::parse(sortie.texte);
  EXPECT_NEAR(resultat["interline"].get<int>(), 600, 100);
  // For 2-row lines the thickness score comes out higher than the spacing score.
  EXPECT_GT(resultat["thickness"].get<int>(), resultat["interline"].get<int>());
  EXPECT_EQ(resultat["straightness"], 1000);
  EXPECT_EQ(resultat["cleanliness"], 1000);
  // With straightness and cleanliness both at 1000, the overall quality equals the interline
  // score.
  EXPECT_EQ(resultat["quality"], resultat["interline"]);

  // A blank page is rated rather than refused: it exits 0 with quality 0, whereas staves exits 1
  // on the same kind of page.
  const Sortie texte = Lance("quality '" + PageAvecPortees("quality-blank", 0) + "'");
  EXPECT_EQ(texte.code, 0);
  EXPECT_NE(texte.texte.find("quality: 0 ("), std::string::npos);
  // An unreadable path counts as bad input, exit 2.
  EXPECT_EQ(Lance("quality /nonexistent/page.bmp").code, 2);
}

// Without the music font no staff can be analysed: one line naming the fault, exit 1, no output.
TEST(StavesCommand, MissingMusicFontStopsWithOneMessage) {
  const std::string page = PageAvecPortees("staves-no-font", 1);
  // A shell environment prefix that points the music font at a file that does not exist, next to
  // the page.
  const std::string sansPolice = "ORVELLA_FONT='" + page + ".absent.otf' ";
  // The JSON form and the text form must both stop the same way.
  for (const std::string& options : {std::string("--json"), std::string("")}) {
    SCOPED_TRACE(options);
    const Sortie erreurs = Lance("staves " + options + " '" + page + "'", sansPolice, true);
    EXPECT_EQ(erreurs.code, 1);
    EXPECT_EQ(erreurs.texte.rfind("orvella-scan: staves: ", 0), 0u) << erreurs.texte;
    EXPECT_NE(erreurs.texte.find("Music font not found"), std::string::npos) << erreurs.texte;
    // Exactly one line: the message and nothing else.
    EXPECT_EQ(std::count(erreurs.texte.begin(), erreurs.texte.end(), '\n'), 1) << erreurs.texte;
    // Run again without true: standard output must be empty, with no partial report.
    EXPECT_EQ(Lance("staves " + options + " '" + page + "'", sansPolice).texte, "");
  }
}

// ---- The records as the command prints them, from a page filled by hand ----

/// Copies `valeurs` into a new table of `handle` and sets its count.
template <typename T>
void RemplitTable(Handle* handle, int16_t* nb, const std::vector<T>& valeurs) {
  *handle = NewHandleClear(std::max<size_t>(1, valeurs.size()) * sizeof(T));
  // The handle always has room for at least one element, so an empty vector still gets a table.
  // uninitialized_copy constructs each value in the cleared memory. The count is narrowed to
  // int16_t, so a table holds at most 32767 entries.
  std::uninitialized_copy(valeurs.begin(), valeurs.end(), reinterpret_cast<T*>(**handle));
  *nb = static_cast<int16_t>(valeurs.size());
}

/// A page record with `nb` staves, released when it goes.
struct PageFaite {
  // The page record whose staff table the tests fill by hand.
  PageScan page;
  explicit PageFaite(int16_t nb) {
    // nb default-constructed staves; each test then sets only the fields it checks.
    std::vector<PorteeScan> portees(static_cast<size_t>(nb));
    RemplitTable(&page.tabPortees, &page.nbPortees, portees);
  }
  // Releases the page's staff records through LiberePorteesScan. Copying is deleted so that this
  // runs once for each page.
  ~PageFaite() { LiberePorteesScan(page); }
  PageFaite(const PageFaite&) = delete;
  PageFaite& operator=(const PageFaite&) = delete;
  // s must be below the count given to the constructor.
  PorteeScan& Portee(int16_t s) { return TabPortees(page)[s]; }
};

/// A staff whose area starts at column 40, row 300 of the page.
void PlaceAire(PorteeScan& portee) { portee.airePorteeDansOffscreenGeneral = Rect{300, 40, 480, 1040}; }

// A stored point is {row, column} relative to the staff area, which starts at row 300, column 40.
// Point{60, 120} therefore becomes x 40 + 120 = 160 and y 300 + 60 = 360.
TEST(SortieStaves, NotesInTableOrderWithEveryFieldAndPagePositions) {
  PageFaite faite(1);
  PorteeScan& portee = faite.Portee(0);
  PlaceAire(portee);
  // With no notes the result is an empty array.
  EXPECT_TRUE(NotesEnJson(portee).empty());

  NoteScan tete;
  tete.typeCorps = SONATA_CORPS_NOIRE;
  tete.ptPos = Point{60, 120};
  tete.probPresence = 840;
  tete.posInterligne = 5;
  tete.posQueue = QUEUE_HAUT_DROITE;
  tete.hauteurQueue = 52;
  tete.nbDivDuree = 2;
  tete.accroche = 1;
  tete.idAccroche = 4;
  tete.alteration = ALTERATION_DIESE;
  tete.typePointe = TYPE_POINTE_SIMPLE;
  tete.numMesure = 1;
  tete.posMesure = 375;
  tete.liaisonDebut.idLiaison = 3;
  tete.tuplet = 3;
  tete.effet = 77;
  tete.volume = 5;
  NoteScan silence;
  silence.typeCorps = SONATA_SOUPIR;
  silence.isSilence = 1;
  silence.posInterligne = 1;
  silence.ptPos = Point{44, 10};
  silence.liaisonFin.idLiaison = 2;
  // Of the values shown, only kNoteRejetee prints valid as false; the default value and 1 both
  // print true.
  silence.valide = kNoteRejetee;
  NoteScan modifiee = tete;
  modifiee.valide = 1;  // changed by the formatting pass, still valid
  // The output keeps table order: head, rest, then the modified copy.
  RemplitTable(&portee.tabNotes, &portee.nbNotes, std::vector<NoteScan>{tete, silence, modifiee});

  const nlohmann::json notes = NotesEnJson(portee);
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0], (nlohmann::json{{"code", SONATA_CORPS_NOIRE},
                                      {"name", NomCaractere(SONATA_CORPS_NOIRE)},
                                      {"valid", true},
                                      {"x", 160},
                                      {"y", 360},
                                      {"probability", 840},
                                      {"pitch_position", 5},
                                      {"rest", false},
                                      {"stem", 1},
                                      {"stem_length", 52},
                                      {"beams", 2},
                                      {"beam_group", 4},
                                      {"accidental", 1},
                                      {"dots", 1},
                                      {"measure", 1},
                                      {"measure_position", 375},
                                      {"slur_start", 3},
                                      {"slur_end", 0},
                                      {"tuplet", 3},
                                      {"effect", 77},
                                      {"dynamic", 5}}));
  EXPECT_EQ(notes[1]["code"], SONATA_SOUPIR);
  EXPECT_EQ(notes[1]["rest"], true);
  EXPECT_EQ(notes[1]["valid"], false);
  // Point{44, 10} traced: x 40 + 10 = 50, y 300 + 44 = 344.
  EXPECT_EQ(notes[1]["x"], 50);
  EXPECT_EQ(notes[1]["y"], 344);
  EXPECT_EQ(notes[1]["stem"], 0);
  // Fields left untouched print their defaults: no stem, no accidental, no slur start.
  EXPECT_EQ(notes[1]["accidental"], PAS_D_ALTERATION);
  EXPECT_EQ(notes[1]["slur_start"], 0);
  EXPECT_EQ(notes[1]["slur_end"], 2);
  EXPECT_EQ(notes[2]["valid"], true);
}

// n boundaries enclose n - 1 measures, so zero or one boundary gives none.
TEST(SortieStaves, MeasuresRunFromOneBoundaryToTheNext) {
  struct Cas {
    int nbBornes;
    size_t nbMesures;
  };
  for (const Cas& cas : {Cas{0, 0}, Cas{1, 0}, Cas{2, 1}, Cas{5, 4}}) {
    SCOPED_TRACE(cas.nbBornes);
    PageFaite faite(1);
    PorteeScan& portee = faite.Portee(0);
    PlaceAire(portee);
    std::vector<MesureScan> bornes(static_cast<size_t>(cas.nbBornes));
    // Boundaries sit at 100 + 200k on the staff. With area left 40, five boundaries at 100, 300,
    // 500, 700 and 900 give four measures, from 140..340 up to 740..940.
    for (int k = 0; k < cas.nbBornes; ++k) bornes[static_cast<size_t>(k)].x = static_cast<int16_t>(100 + 200 * k);
    RemplitTable(&portee.mesures, &portee.nbMesures, bornes);
    const nlohmann::json mesures = MesuresEnJson(portee);
    ASSERT_EQ(mesures.size(), cas.nbMesures);
    for (size_t k = 0; k < mesures.size(); ++k) {
      EXPECT_EQ(mesures[k]["x_start"], 140 + 200 * static_cast<int>(k));
      EXPECT_EQ(mesures[k]["x_end"], 340 + 200 * static_cast<int>(k));
    }
  }
}

TEST(SortieStaves, AMeasureCarriesTheClefKeyTimeRepeatAndBreaksOfItsBoundaries) {
  PageFaite faite(1);
  PorteeScan& portee = faite.Portee(0);
  PlaceAire(portee);
  // numMesureJouee numbers the first measure, and each following measure counts up by one, giving
  // 7 then 8.
  portee.numMesureJouee = 7;
  std::vector<MesureScan> bornes(3);
  bornes[0].x = 20;
  bornes[0].typeRupture[0] = 3;  // start of a repeat
  bornes[1].x = 300;
  bornes[1].clef.car = SONATA_CLE_FA;
  bornes[1].clef.typeCle = TYPE_CLE_FA;
  bornes[1].clef.nbBemols = 2;
  bornes[1].clef.numerateur = 4;
  bornes[1].clef.diviseur = 4;
  bornes[1].clef.notationAbregee = 1;
  bornes[1].repetePrecedente = 1;
  bornes[2].x = 610;
  bornes[2].typeRupture[0] = 4;  // end of a repeat, then the end of the music
  bornes[2].typeRupture[1] = 2;
  RemplitTable(&portee.mesures, &portee.nbMesures, bornes);

  const nlohmann::json mesures = MesuresEnJson(portee);
  // Three boundaries make two measures, 20..300 and 300..610, which move by 40 to 60..340 and
  // 340..650.
  ASSERT_EQ(mesures.size(), 2u);
  // A boundary without a key still prints a key object of zeros with an empty accidental list.
  const nlohmann::json sansArmature = {
      {"sharps", 0}, {"flats", 0}, {"naturals", 0}, {"accidentals", nlohmann::json::array()}};
  // Measure 0 takes clef, key, time, repeat and start breaks from its opening boundary bornes[0],
  // which is empty apart from its break. Its end breaks come from bornes[1], which has none. Zero
  // entries in typeRupture are left out.
  EXPECT_EQ(mesures[0], (nlohmann::json{{"index", 0},
                                        {"number", 7},
                                        {"x_start", 60},
                                        {"x_end", 340},
                                        {"clef", nullptr},
                                        {"key", sansArmature},
                                        {"time", nullptr},
                                        {"repeat", false},
                                        {"break", {{"start", {3}}, {"end", nlohmann::json::array()}}}}));
  EXPECT_EQ(mesures[1]["number"], 8);
  EXPECT_EQ(mesures[1]["x_end"], 650);
  // Measure 1 opens at bornes[1], so it carries the F clef, two flats, 4/4 and the repeat flag.
  // notationAbregee prints as symbol true.
  EXPECT_EQ(mesures[1]["clef"],
            (nlohmann::json{{"code", SONATA_CLE_FA}, {"name", NomCaractere(SONATA_CLE_FA)}, {"type", TYPE_CLE_FA}}));
  EXPECT_EQ(mesures[1]["key"]["flats"], 2);
  EXPECT_EQ(mesures[1]["time"], (nlohmann::json{{"numerator", 4}, {"denominator", 4}, {"symbol", true}}));
  EXPECT_EQ(mesures[1]["repeat"], true);
  EXPECT_EQ(mesures[1]["break"]["start"], nlohmann::json::array());
  // Its end breaks come from the closing boundary bornes[2]: both non-zero entries, in order.
  EXPECT_EQ(mesures[1]["break"]["end"], (nlohmann::json{4, 2}));
}

TEST(SortieStaves, TheStaffClefRecordWithItsKeyAccidentalsUpToTheFirstEmptyEntry) {
  CleScan cle;
  cle.posCle = Point{70, 12};
  cle.car = SONATA_CLE_SOL;
  cle.typeCle = TYPE_CLE_SOL;
  cle.probPresence = 910;
  cle.nbDieses = 2;
  // AltCle holds accidental, probability and position in that order, so {ALTERATION_DIESE, 800, 0}
  // prints position 0 with probability 800.
  cle.tabAltCle[0] = AltCle{ALTERATION_DIESE, 800, 0};
  cle.tabAltCle[1] = AltCle{ALTERATION_DIESE, 650, 3};
  cle.tabAltCle[3] = AltCle{ALTERATION_DIESE, 500, 4};  // after an empty entry: not part of the key
  cle.numerateur = 3;
  cle.diviseur = 8;
  cle.limiteDroite = 150;
  // The clef's position and right limit move by the area's top-left corner. {70, 12} becomes x 40
  // + 12 = 52 and y 300 + 70 = 370, and limit 150 becomes 190.
  const nlohmann::json json = CleEnJson(cle, Rect{300, 40, 480, 1040});
  EXPECT_EQ(json, (nlohmann::json{{"x", 52},
                                  {"y", 370},
                                  {"code", SONATA_CLE_SOL},
                                  {"name", NomCaractere(SONATA_CLE_SOL)},
                                  {"type", TYPE_CLE_SOL},
                                  {"probability", 910},
                                  {"measure", 0},
                                  {"key",
                                   {{"sharps", 2},
                                    {"flats", 0},
                                    {"naturals", 0},
                                    {"accidentals",
                                     {{{"accidental", 1}, {"position", 0}, {"probability", 800}},
                                      {{"accidental", 1}, {"position", 3}, {"probability", 650}}}}}},
                                  {"time", {{"numerator", 3}, {"denominator", 8}, {"symbol", false}}},
                                  {"right_limit", 190}}));
  // A default clef record prints its time as null.
  EXPECT_EQ(CleEnJson(CleScan{}, Rect{300, 40, 480, 1040})["time"], nullptr);
}

TEST(SortieStaves, SystemsGatherTheirStavesInPageOrder) {
  PageFaite faite(4);
  // A piano system (staves 0 and 1, braced), a tablature, and a single staff from measure 6.
  faite.Portee(0).accolade = 1;
  faite.Portee(1).indexDansGroupe = 1;
  // numGroupe -1 keeps the tablature staff out of every system. Staves 0 and 1 keep the default
  // group 0.
  faite.Portee(2).numGroupe = -1;
  faite.Portee(2).indexDansGroupe = -1;
  faite.Portee(3).numGroupe = 1;
  faite.Portee(3).indexDansGroupe = 2;
  faite.Portee(3).numMesureJouee = 6;
  // While nbGroupesPortees is 0, no system is printed, whatever the staves' group fields hold.
  EXPECT_TRUE(SystemesEnJson(faite.page).empty());  // not grouped yet

  faite.page.nbGroupesPortees = 2;
  // Staves are gathered by group number in page order. first_measure follows the staves'
  // numMesureJouee: 0 for group 0 and 6 for group 1.
  const nlohmann::json systemes = SystemesEnJson(faite.page);
  EXPECT_EQ(systemes, (nlohmann::json{{{"group", 0},
                                       {"staves", {0, 1}},
                                       {"index_in_group", {0, 1}},
                                       {"brace", {true, false}},
                                       {"first_measure", 0}},
                                      {{"group", 1},
                                       {"staves", {3}},
                                       {"index_in_group", {2}},
                                       {"brace", {false}},
                                       {"first_measure", 6}}}));
  // The text form prints one line per system, with lists joined by commas and brace flags as 1 and
  // 0.
  EXPECT_EQ(TexteSystemes(systemes),
            "system 0: staves 0,1, index in group 0,1, brace 1,0, first measure 0\n"
            "system 1: staves 3, index in group 2, brace 0, first measure 6\n");
}

TEST(SortieStaves, ReadableLinesOfAStaff) {
  PageFaite faite(1);
  PorteeScan& portee = faite.Portee(0);
  PlaceAire(portee);
  portee.clef.car = SONATA_CLE_SOL;
  portee.clef.typeCle = TYPE_CLE_SOL;
  portee.clef.posCle = Point{70, 12};
  portee.clef.probPresence = 910;
  portee.clef.nbDieses = 1;
  portee.clef.limiteDroite = 150;
  std::vector<MesureScan> bornes(2);
  bornes[0].x = 20;
  bornes[0].clef.numerateur = 2;
  bornes[0].clef.diviseur = 2;
  bornes[0].clef.notationAbregee = 1;
  bornes[1].x = 300;
  bornes[1].typeRupture[0] = 2;
  bornes[1].repetePrecedente = 1;  // belongs to a measure that does not exist: not printed
  RemplitTable(&portee.mesures, &portee.nbMesures, bornes);
  NoteScan note;
  note.typeCorps = SONATA_CORPS_NOIRE;
  note.ptPos = Point{60, 120};
  note.probPresence = 840;
  note.posInterligne = 5;
  note.valide = kNoteRejetee;
  note.liaisonFin.idLiaison = 1;
  RemplitTable(&portee.tabNotes, &portee.nbNotes, std::vector<NoteScan>{note});

  // The text formatter reads the JSON records, not the scan structures, so the test builds the
  // same object the command prints for a staff.
  const nlohmann::json json = {{"clef", CleEnJson(portee.clef, portee.airePorteeDansOffscreenGeneral)},
                               {"measures", MesuresEnJson(portee)},
                               {"notes", NotesEnJson(portee)}};
  const std::string nomNoire = NomCaractere(SONATA_CORPS_NOIRE);
  // Empty parts print as '-': no time on the clef, no clef on the measure, no start breaks before
  // the '|'. The note's slur prints as start-end, 0-1, and the rejected note's line ends with
  // 'rejected'.
  EXPECT_EQ(TexteMusiquePortee(json),
            std::string("  clef: 38 ") + NomCaractere(SONATA_CLE_SOL) +
                " type 1 at 52,370 probability 910, key 1 sharps 0 flats 0 naturals, time -, music from x 190\n" +
                "  measure 0 (0): x 60..340, clef -, key 0 sharps 0 flats 0 naturals, time 2/2 as symbol, "
                "breaks -|2\n" +
                "  note 0: 207 " + nomNoire +
                " at 160,360 probability 840, pitch 5, stem 0 length 0, beams 0 group 0, accidental 2, dots 0, "
                "measure 0 at 0, slur 0-1, tuplet 0, effect 0, dynamic 0, rejected\n");
}

}  // namespace
