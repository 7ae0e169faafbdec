// The page result file on records filled in code: the exact text of clef, measure, note, staff and
// page blocks, the conditions of every optional tag, failed writes, and a whole document.
#include "engine/output/SaveScan.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/records/ListeFichiers.h"
#include "engine/records/PageScan.h"
#include "engine/storage/Memory.h"
#include "engine/storage/Messages.h"
#include "engine/storage/Path.h"
#include "engine/storage/TagFile.h"
#include "support/TestSupport.h"
#include "toolbox/Folders.h"
#include "toolbox/Memory.h"

namespace {

/// The bytes the tag writer produces for `lignes`: each line one tag with its values, led by one
/// '\t' per nesting level ("\tNum 1" is a line feed, a tab and a blank, "Num 1" and a blank).
std::string Texte(std::initializer_list<std::string_view> lignes) {
  // Builds the bytes tag by tag: a line feed opens each tag and a blank closes it. For example,
  // "FinNote" gives "\nFinNote " and "\t\tFinAlteration" gives "\n\t \t FinAlteration ".
  std::string texte;
  for (std::string_view ligne : lignes) {
    texte += '\n';
    // Each leading tab is one level of depth and turns into a tab followed by a blank.
    while (!ligne.empty() && ligne.front() == '\t') {
      texte += "\t ";
      ligne.remove_prefix(1);
    }
    texte += ligne;
    texte += ' ';
  }
  return texte;
}

/// What a writer produced, and its result.
struct Sortie {
  // ok holds the writer's return value; texte holds every byte left in the scratch file.
  bool ok = false;
  std::string texte;
};

std::string LitTout(std::FILE* fichier) {
  std::string texte;
  // The writer leaves the position at the end, so the file is rewound first. It is then read byte
  // by byte up to EOF, so null bytes are kept too.
  std::rewind(fichier);
  for (int octet = std::fgetc(fichier); octet != EOF; octet = std::fgetc(fichier)) texte += static_cast<char>(octet);
  return texte;
}

/// Runs `ecriture` on a scratch file selected for the tag writer.
template <typename Ecriture>
Sortie Capture(Ecriture ecriture) {
  // A scratch file from tmpfile, removed by the system when it is closed.
  std::FILE* fichier = std::tmpfile();
  EXPECT_NE(fichier, nullptr);
  // The writers under test send their tags to the file selected here. Writers that take a file,
  // such as SauvePageScan, get the same one through the lambda.
  TagSetFile(fichier);
  Sortie sortie;
  sortie.ok = ecriture(fichier);
  // Deselected before the file is read and closed, so no later tag write goes to a closed stream.
  TagSetFile(nullptr);
  sortie.texte = LitTout(fichier);
  std::fclose(fichier);
  return sortie;
}

template <typename T>
Handle Table(const std::vector<T>& elements) {
  // Builds a cleared block of exactly elements.size() records, each copied in, so block size
  // equals count times sizeof(T).
  Handle table = NewHandleClear(elements.size() * sizeof(T));
  for (size_t i = 0; i < elements.size(); ++i) reinterpret_cast<T*>(*table)[i] = elements[i];
  return table;
}

void FixeNotes(PorteeScan& portee, const std::vector<NoteScan>& notes) {
  // The earlier table and its count are passed to LibereTable before the new block replaces them.
  LibereTable(&portee.tabNotes, &portee.nbNotes);
  portee.tabNotes = Table(notes);
  // The count is narrowed to int16_t, the type of nbNotes.
  portee.nbNotes = static_cast<int16_t>(notes.size());
}

/// Bar lines at the columns `xs`, with clear clefs.
void FixeMesures(PorteeScan& portee, const std::vector<int16_t>& xs) {
  // Every measure field other than x keeps its default, so no clef, repeat or break tag comes from
  // these measures.
  std::vector<MesureScan> mesures(xs.size());
  for (size_t i = 0; i < xs.size(); ++i) mesures[i].x = xs[i];
  LibereTable(&portee.mesures, &portee.nbMesures);
  portee.mesures = Table(mesures);
  portee.nbMesures = static_cast<int16_t>(mesures.size());
}

/// A page record filled in code, released at the end of the test.
class PageDeTest {
 public:
  PageDeTest() {
    // Header values shown in every page block: NomPage "p1.bmp", "Resolution 850 1100" from this
    // rectangle, and DureeTraitement 12.
    CopieChamp(page.nomFichierSource, sizeof page.nomFichierSource, "p1.bmp");
    page.aireTotalePage = Rect{0, 0, 1100, 850};
    page.tempsTraitement = 12;
  }
  // The page's tables are released with the object; copying is deleted so that no two objects
  // release the same blocks.
  ~PageDeTest() { LibereResultatPageScan(page); }
  PageDeTest(const PageDeTest&) = delete;
  PageDeTest& operator=(const PageDeTest&) = delete;

  /// Appends a staff record of staff index `indexDansGroupe` (interline 10) and returns it; valid
  /// until the next one is added.
  PorteeScan& AjoutePortee(int16_t indexDansGroupe) {
    // The record block grows by one record per call, and RetailleHandle may move it, which is why
    // earlier references go stale.
    const size_t taille = sizeof(PorteeScan) * static_cast<size_t>(page.nbPortees + 1);
    if (page.tabPortees == nullptr) {
      page.tabPortees = NewHandleClear(taille);
    } else {
      EXPECT_TRUE(RetailleHandle(page.tabPortees, taille));
    }
    // The new record takes the index given by the old count, then the count grows by one.
    PorteeScan& portee = TabPortees(page)[page.nbPortees++];
    portee = PorteeScan{};
    portee.indexDansGroupe = indexDansGroupe;
    portee.interligne = 10.0f;
    return portee;
  }

  PageScan page;
};

class SaveScanTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Resets the fields of the global file list that tests change: the document name, the
    // stem-length setting and the file count.
    listeFichiers.nom[0] = '\0';
    listeFichiers.configCalcul.calculerTailleTige = 0;
    listeFichiers.nbFichiers = 0;
  }
};

// ---- Words --------------------------------------------------------------------------------------

TEST_F(SaveScanTest, ClefTypesAndAccidentalsHaveTheirWordsAndOtherValuesWriteNothing) {
  const struct {
    int16_t code;
    const char* mot;  // null: nothing written
  } types[] = {{0, nullptr}, {1, "Sol"}, {2, "SolOctava"}, {3, "SolOctavaBassa"}, {4, "Fa"},  {5, "FaOctava"},
               {6, "FaOctavaBassa"}, {7, "Ut"}, {8, nullptr}, {-1, nullptr}},
    alterations[] = {{0, "Becarre"}, {1, "Diese"},       {2, nullptr},      {3, "Bemol"},
                     {4, "DoubleDiese"}, {5, "DoubleBemol"}, {6, nullptr}, {-1, nullptr}};
  // Codes 0, 8 and -1 fall outside the table of clef types and write nothing, yet the call still
  // succeeds.
  for (const auto& c : types) {
    const Sortie sortie = Capture([&](std::FILE*) { return SauveTypeClef(c.code); });
    EXPECT_TRUE(sortie.ok) << c.code;
    EXPECT_EQ(sortie.texte, c.mot ? "\nType " + std::string(c.mot) + " " : "") << c.code;
  }
  for (const auto& c : alterations) {
    // Codes 2, 6 and -1 have no accidental word and write nothing.
    const Sortie sortie = Capture([&](std::FILE*) { return SauveAlteration(c.code); });
    EXPECT_TRUE(sortie.ok) << c.code;
    EXPECT_EQ(sortie.texte, c.mot ? Texte({c.mot}) : "") << c.code;
  }
}

// ---- Clef block ---------------------------------------------------------------------------------

CleScan Cle(int16_t type, int16_t prob, uint8_t abregee, int16_t numerateur, int16_t diviseur, int16_t dieses,
            int16_t bemols, int16_t becarres, std::initializer_list<AltCle> alterations) {
  // Accidentals fill tabAltCle from its first entry; the other entries, and every field not passed
  // in, keep their defaults.
  CleScan clef;
  clef.typeCle = type;
  clef.probPresence = prob;
  clef.notationAbregee = abregee;
  clef.numerateur = numerateur;
  clef.diviseur = diviseur;
  clef.nbDieses = dieses;
  clef.nbBemols = bemols;
  clef.nbBecarres = becarres;
  size_t i = 0;
  for (const AltCle& alt : alterations) clef.tabAltCle[i++] = alt;
  return clef;
}

TEST_F(SaveScanTest, ClefBlockWritesEachTagOnlyWhenItHasAValue) {
  const AltCle diese{ALTERATION_DIESE, 700, 0};
  const AltCle bemol{ALTERATION_BEMOL, 650, 4};
  const AltCle becarre{ALTERATION_BECARRE, 600, 3};
  const struct {
    const char* cas;
    CleScan clef;
    std::string attendu;
  } cas[] = {
      {"nothing but a probability", Cle(0, 800, 0, 0, 0, 0, 0, 0, {diese}), ""},
      {"treble clef in 3/4 with two sharps",
       Cle(1, 900, 0, 3, 4, 2, 0, 0, {diese, diese}),
       Texte({"DebutClef", "\tType Sol", "\tProbClef 900", "\tDivTemp 304", "\tNbDiese 2", "\tDebutTabAlteration",
              "\t\tDebutAlteration", "\t\t\tDiese", "\t\t\tProbAlteration 700", "\t\t\tInterligne 0",
              "\t\tFinAlteration", "\t\tDebutAlteration", "\t\t\tDiese", "\t\t\tProbAlteration 700",
              "\t\t\tInterligne 0", "\t\tFinAlteration", "\tFinTabAlteration", "FinClef"})},
      {"common time as a symbol", Cle(0, 0, 1, 4, 4, 0, 0, 0, {}),
       Texte({"DebutClef", "\tDivTemp 1404", "\tDebutTabAlteration", "\tFinTabAlteration", "FinClef"})},
      {"a denominator without numerator opens the block but writes no time", Cle(0, 0, 0, 0, 8, 0, 0, 0, {}),
       Texte({"DebutClef", "\tDebutTabAlteration", "\tFinTabAlteration", "FinClef"})},
      {"a clef type outside the table writes no Type", Cle(9, 0, 0, 0, 0, 0, 0, 0, {}),
       Texte({"DebutClef", "\tDebutTabAlteration", "\tFinTabAlteration", "FinClef"})},
      {"flats and naturals; the list stops at the first natural",
       Cle(4, 0, 0, 0, 0, 0, 1, 1, {bemol, becarre, bemol}),
       Texte({"DebutClef", "\tType Fa", "\tNbBemol 1", "\tNbBecarre 1", "\tDebutTabAlteration", "\t\tDebutAlteration",
              "\t\t\tBemol", "\t\t\tProbAlteration 650", "\t\t\tInterligne 4", "\t\tFinAlteration",
              "\tFinTabAlteration", "FinClef"})},
  };
  // In the expected texts DivTemp is numerator × 100 + denominator, plus 1000 for the abbreviated
  // sign: 3/4 gives 304, abbreviated 4/4 gives 1404. A probability alone, with type 0, writes no
  // block.
  for (const auto& c : cas) {
    const Sortie sortie = Capture([&](std::FILE*) { return SauveCleScan(c.clef); });
    EXPECT_TRUE(sortie.ok) << c.cas;
    EXPECT_EQ(sortie.texte, c.attendu) << c.cas;
  }
}

TEST_F(SaveScanTest, ClefAccidentalListNeverGoesBeyondItsEightEntries) {
  // Seven sharps are announced but all eight entries are filled. Counting the written entries
  // therefore shows the list is bounded by the table's eight entries rather than by nbDieses.
  CleScan clef = Cle(1, 0, 0, 0, 0, 7, 0, 0, {});
  for (AltCle& alt : clef.tabAltCle) alt = AltCle{ALTERATION_DIESE, 1, 2};
  const Sortie sortie = Capture([&](std::FILE*) { return SauveCleScan(clef); });
  EXPECT_TRUE(sortie.ok);
  size_t nb = 0;
  // Counts the opening tag of each entry, found from just after the previous match.
  for (size_t p = sortie.texte.find("DebutAlteration "); p != std::string::npos;
       p = sortie.texte.find("DebutAlteration ", p + 1)) {
    ++nb;
  }
  EXPECT_EQ(nb, 8u);
  const std::string fin = Texte({"\t\tFinAlteration", "\tFinTabAlteration", "FinClef"});
  // The text must end with the eighth entry closed, then the table and the block, so nothing
  // follows the last entry.
  EXPECT_EQ(sortie.texte.substr(sortie.texte.size() - fin.size()), fin);
}

// ---- Note block ---------------------------------------------------------------------------------

/// The note block of `note` as the only note of a staff of interline 12.7 whose first measure is 3.
Sortie NoteEcrite(const NoteScan& note, bool tailleTige = false, float interligne = 12.7f) {
  // The stem setting is a global of the file list, reset in TearDown.
  listeFichiers.configCalcul.calculerTailleTige = tailleTige ? 1 : 0;
  PorteeScan portee;
  portee.interligne = interligne;
  // numMesureJouee is added to the note's measure: a note of measure 2 is written as Mesure 5, and
  // a default one as Mesure 3.
  portee.numMesureJouee = 3;
  FixeNotes(portee, {note});
  // Note index 0 is written as Num 1.
  const Sortie sortie = Capture([&](std::FILE*) { return SauveNoteScan(portee, 0); });
  // The staff is a local, so its notes table is released here.
  LiberePorteeScan(portee);
  return sortie;
}

NoteScan NoteComplete() {
  NoteScan note;
  // Sets every optional field, so each conditional tag of the note block shows.
  note.idNote = 10020003;
  note.typeCorps = TYPE_CORPS_NOIRE;
  note.typePointe = TYPE_POINTE_SIMPLE;
  note.probPresencePointe = 500;
  note.tuplet = 3;
  note.probPresenceTuplet = 400;
  note.posInterligne = 5;
  note.alteration = ALTERATION_DIESE;
  note.probPresenceAlteration = 700;
  note.posQueue = QUEUE_HAUT_DROITE;
  note.hauteurQueue = 35;
  note.nbDivDuree = 2;
  note.accroche = 1;
  note.idAccroche = 7;
  note.probPresence = 900;
  note.ptPos = Point{40, 120};
  note.numMesure = 2;
  note.posMesure = 250;
  note.liaisonDebut.idLiaison = 4;
  note.liaisonFin.idLiaison = 2;
  note.effet = TRILLE;
  return note;
}

TEST_F(SaveScanTest, NoteBlockWritesEveryTagInItsOrder) {
  // PosXY writes the second coordinate of ptPos first, so Point{40, 120} gives "PosXY 120 40".
  // TaillePixInterligne 12 is the staff interline 12.7 truncated.
  const Sortie sortie = NoteEcrite(NoteComplete(), true);
  EXPECT_TRUE(sortie.ok);
  // 35 pixels of stem on a staff space of 12 pixels: 291 hundredths.
  EXPECT_EQ(sortie.texte, Texte({"DebutNote", "\tNum 1", "\tIdNote 10020003", "\tNoire", "\tPointeSimple",
                                 "\tProbPointe 500", "\tTuplet 3", "\tProbTuplet 400", "\tInterligne 5", "\tDiese",
                                 "\tProbAlteration 700", "\tQueueNormale", "\tHauteurQueue 291", "\tDivDuree 2",
                                 "\tAccroche 7", "\tProbNote 900", "\tPosXY 120 40", "\tMesure 5", "\tPosMesure 250",
                                 "\tTaillePixInterligne 12", "\tDebutLiaison 4", "\tFinLiaison 2", "\tTrille",
                                 "FinNote"}));
}

TEST_F(SaveScanTest, NoteBlockLeavesOutWhatTheNoteDoesNotHave) {
  NoteScan soupir = NoteComplete();
  // A rest writes Soupir as its body word. Its Interligne, accidental, stem, DivDuree and Accroche
  // tags are absent although those fields are set.
  soupir.typeCorps = TYPE_CORPS_SOUPIR;
  soupir.isSilence = 1;
  soupir.typePointe = TYPE_POINTE_DOUBLE;
  soupir.tuplet = 0;
  soupir.liaisonDebut.idLiaison = 0;
  soupir.liaisonFin.idLiaison = 0;
  soupir.effet = AUCUN_EFFET;

  NoteScan sansDivision = NoteComplete();
  // With DivDuree 0, neither DivDuree nor Accroche is written, though idAccroche is 7.
  sansDivision.nbDivDuree = 0;
  sansDivision.alteration = PAS_D_ALTERATION;
  sansDivision.probPresenceAlteration = 0;
  // With no dot, neither the dot word nor ProbPointe appears.
  sansDivision.typePointe = TYPE_POINTE_NON;
  sansDivision.tuplet = 0;

  NoteScan minimale;
  minimale.idNote = -5;
  // Body 100 has no word and the default stem position has none, so only the tags written for
  // every note remain.
  minimale.typeCorps = 100;  // not a body the file knows

  const struct {
    const char* cas;
    NoteScan note;
    bool tailleTige;
    std::string attendu;
  } cas[] = {
      {"a rest writes no pitch, accidental, stem or beam", soupir, true,
       Texte({"DebutNote", "\tNum 1", "\tIdNote 10020003", "\tSoupir", "\tPointeDouble", "\tProbPointe 500",
              "\tProbNote 900", "\tPosXY 120 40", "\tMesure 5", "\tPosMesure 250", "\tTaillePixInterligne 12",
              "FinNote"})},
      {"stem length only when the configuration asks for it; Accroche only with DivDuree", sansDivision, false,
       Texte({"DebutNote", "\tNum 1", "\tIdNote 10020003", "\tNoire", "\tInterligne 5", "\tQueueNormale",
              "\tProbNote 900", "\tPosXY 120 40", "\tMesure 5", "\tPosMesure 250", "\tTaillePixInterligne 12",
              "\tDebutLiaison 4", "\tFinLiaison 2", "\tTrille", "FinNote"})},
      {"a default note writes only the tags every note has", minimale, true,
       Texte({"DebutNote", "\tNum 1", "\tIdNote -5", "\tInterligne 0", "\tProbNote 0", "\tPosXY 0 0", "\tMesure 3",
              "\tPosMesure 0", "\tTaillePixInterligne 12", "FinNote"})},
  };
  for (const auto& c : cas) {
    const Sortie sortie = NoteEcrite(c.note, c.tailleTige);
    EXPECT_TRUE(sortie.ok) << c.cas;
    EXPECT_EQ(sortie.texte, c.attendu) << c.cas;
  }
}

/// The words written between "TaillePixInterligne" and "FinNote" (slurs and effect) of a note.
std::string FinDeNote(const Sortie& sortie) {
  // Starts at the line feed ending the TaillePixInterligne tag and stops at the line feed of
  // FinNote. The result is empty when FinNote follows directly, as for a note with no slur and no
  // effect.
  const size_t debut = sortie.texte.find("TaillePixInterligne");
  const size_t finLigne = sortie.texte.find('\n', debut);
  const size_t fin = sortie.texte.rfind("\nFinNote ");
  return finLigne == std::string::npos || fin < finLigne ? "" : sortie.texte.substr(finLigne, fin - finLigne);
}

TEST_F(SaveScanTest, EffectsHaveTheirWordsAndBothDoubleMordentsShareOne) {
  const struct {
    uint8_t effet;
    const char* mot;
  } cas[] = {{11, "Piano"},      {31, "GroupettoMont"}, {32, "GroupettoDesc"}, {71, "MordantSup"},
             {72, "MordantInf"}, {73, "DblMordantSup"}, {74, "DblMordantSup"}, {75, "Pont"},
             {76, "Trille"},     {77, "Staccato"},      {0, nullptr},          {12, nullptr},
             {41, nullptr},      {70, nullptr},         {78, nullptr},         {79, nullptr},
             {80, nullptr}};
  // Codes 73 and 74 both write DblMordantSup; codes 0, 12, 41, 70 and 78 to 80 write nothing.
  for (const auto& c : cas) {
    NoteScan note;
    note.effet = c.effet;
    const Sortie sortie = NoteEcrite(note);
    // The default note has no slurs, so the effect word, if any, is all that lies between the two
    // tags.
    EXPECT_EQ(FinDeNote(sortie), c.mot ? Texte({std::string("\t") + c.mot}) : "") << int{c.effet};
  }
}

TEST_F(SaveScanTest, BodiesAndStemsHaveTheirWords) {
  const struct {
    int16_t typeCorps;
    const char* mot;
  } corps[] = {{59, "Appogiature"},    {119, "Ronde"},         {250, "Blanche"},   {207, "Noire"},
               {238, "Pause"},         {1017, "DemiPause"},    {206, "Soupir"},    {228, "DemiSoupir"},
               {197, "QuartSoupir"},   {168, "HuitiemeSoupir"}, {229, "SeiziemeSoupir"}};
  for (const auto& c : corps) {
    NoteScan note;
    note.typeCorps = c.typeCorps;
    const Sortie sortie = NoteEcrite(note);
    // Each body word must sit right between IdNote and Interligne.
    EXPECT_NE(sortie.texte.find(Texte({"\tIdNote 0", std::string("\t") + c.mot, "\tInterligne 0"})),
              std::string::npos)
        << c.typeCorps;
  }
  const struct {
    int16_t posQueue;
    const char* mot;
  } queues[] = {{1, "QueueNormale"}, {2, "QueueHautGauche"}, {3, "QueueBasDroite"}, {4, "QueueBasse"}};
  for (const auto& c : queues) {
    NoteScan note;
    // Each stem word sits between Interligne and HauteurQueue, and a negative stem length keeps
    // its sign.
    note.posQueue = c.posQueue;
    note.hauteurQueue = -35;
    const Sortie sortie = NoteEcrite(note, true);
    // -3500 / 12 truncated toward zero, as every division of the engine.
    EXPECT_NE(sortie.texte.find(Texte({"\tInterligne 0", std::string("\t") + c.mot, "\tHauteurQueue -291"})),
              std::string::npos)
        << c.posQueue;
  }
}

TEST_F(SaveScanTest, StemLengthOnAStaffSpaceBelowOnePixelIsZero) {
  NoteScan note;
  note.posQueue = QUEUE_BAS_GAUCHE;
  note.hauteurQueue = 30;
  const Sortie sortie = NoteEcrite(note, true, 0.5f);
  EXPECT_TRUE(sortie.ok);
  // On a staff space of 0.5 the stem length is written as 0, while the written staff space is
  // raised to 1.
  EXPECT_NE(sortie.texte.find(Texte({"\tQueueBasse", "\tHauteurQueue 0"})), std::string::npos);
  // The local staff space is never below one pixel.
  EXPECT_NE(sortie.texte.find(Texte({"\tTaillePixInterligne 1"})), std::string::npos);
}

TEST_F(SaveScanTest, LocalStaffSpaceComesFromTheLineSamplesAtTheNote) {
  listeFichiers.configCalcul.calculerTailleTige = 0;
  PorteeScan portee;
  portee.interligne = 10.0f;
  portee.airePorteeAnalyse = Rect{0, 100, 50, 700};
  // The analysis area starts at column 100, so note column 300 is page column 400. Between the
  // samples at 100 (10.0) and 500 (14.0) that gives 10 + 4 × 300 / 400 = 13.
  const std::vector<PointLigne> points = {{1, 100.0f, 20.0f, 10.0f}, {1, 500.0f, 20.0f, 14.0f}};
  portee.tabPointLigne = Table(points);
  portee.nbPointLigne = 2;
  NoteScan note;
  note.ptPos = Point{10, 300};  // page column 400: three quarters of the way, 13.0
  FixeNotes(portee, {note});
  const Sortie sortie = Capture([&](std::FILE*) { return SauveNoteScan(portee, 0); });
  LiberePorteeScan(portee);
  EXPECT_NE(sortie.texte.find(Texte({"\tTaillePixInterligne 13"})), std::string::npos);
}

// ---- Page block ---------------------------------------------------------------------------------

Sortie PageEcrite(const PageScan& page) {
  // SauvePageScan takes its file as an argument, so the scratch file is passed through the lambda.
  return Capture([&](std::FILE* fichier) { return SauvePageScan(fichier, page); });
}

TEST_F(SaveScanTest, PageWithoutStavesWritesItsHeaderOnly) {
  PageDeTest page;
  // The indent is not written, since the page has no staff record.
  page.page.retraitPremierGroupe = 3.0f;
  const Sortie sortie = PageEcrite(page.page);
  EXPECT_TRUE(sortie.ok);
  EXPECT_EQ(sortie.texte, Texte({"DebutPage", "\tNomPage \"p1.bmp\"", "\tResolution 850 1100", "\tDureeTraitement 12",
                                 "\tNbPortees 0", "FinPage"}));
}

TEST_F(SaveScanTest, PageWithStaffRecordsButNoStaffIndexWritesTheIndentAndNoStaffBlock) {
  PageDeTest page;
  // NbPortees comes from nbPorteesReelles, still 0, so no staff block is written. One record is
  // enough for the indent to appear, with three decimals.
  page.AjoutePortee(0);
  page.page.retraitPremierGroupe = 2.25f;
  const Sortie sortie = PageEcrite(page.page);
  EXPECT_TRUE(sortie.ok);
  EXPECT_EQ(sortie.texte, Texte({"DebutPage", "\tNomPage \"p1.bmp\"", "\tResolution 850 1100", "\tDureeTraitement 12",
                                 "\tNbPortees 0", "\tRetraitPremierGroupe 2.250", "FinPage"}));
}

TEST_F(SaveScanTest, StaffBlockGathersTheRecordsOfItsIndexAndWritesOnlyValidNotes) {
  // Two systems of two staves; the mean interline is 0, so no staff height is written.
  PageDeTest page;
  // Two real staves: NumPortee 1 gathers the records of index 0 and NumPortee 2 those of index 1.
  // Each record writes its own NbNotes, clef and measure table, in record order.
  page.page.nbPorteesReelles = 2;
  {
    PorteeScan& p = page.AjoutePortee(0);
    p.accolade = 1;
    p.clef = Cle(1, 0, 0, 0, 0, 0, 0, 0, {});
    FixeMesures(p, {40});  // one bar line: no measure
    NoteScan a;
    a.idNote = 1;
    NoteScan rejetee;
    rejetee.idNote = 2;
    // The rejected note is neither counted nor written (NbNotes 2), and numbering keeps table
    // positions, so the third note is Num 3.
    rejetee.valide = kNoteRejetee;
    NoteScan c;
    c.idNote = 3;
    c.ptPos = Point{5, 60};
    FixeNotes(p, {a, rejetee, c});
  }
  {
    PorteeScan& p = page.AjoutePortee(1);
    p.clef = Cle(4, 0, 0, 0, 0, 0, 0, 0, {});
    NoteScan changee;
    changee.valide = 1;
    FixeNotes(p, {changee});  // no bar line at all
  }
  {
    PorteeScan& p = page.AjoutePortee(0);
    // Bar lines at 50 and 150 make one measure, numbered 2 from numMesureJouee, of size (150 − 50)
    // / 10 = 10.000.
    p.numMesureJouee = 2;
    FixeMesures(p, {50, 150});
  }
  // Record 3 carries the flag shown as "TablatureAssociee 1" in the second staff block.
  page.AjoutePortee(1).haveTablature = 1;

  const Sortie sortie = PageEcrite(page.page);
  EXPECT_TRUE(sortie.ok);
  // Records with a default clef write no clef block. A record with no bar line writes "NbMesures
  // -1", and one with a single bar line writes "NbMesures 0".
  EXPECT_EQ(sortie.texte,
            Texte({"DebutPage", "\tNomPage \"p1.bmp\"", "\tResolution 850 1100", "\tDureeTraitement 12", "\tNbPortees 2",
                   "\tRetraitPremierGroupe 0.000",
                   // Staff index 1: records 0 and 2.
                   "\tDebutPortee", "\t\tNumPortee 1",
                   "\t\tNbNotes 2", "\t\tDebutClef", "\t\t\tType Sol", "\t\t\tDebutTabAlteration",
                   "\t\t\tFinTabAlteration", "\t\tFinClef", "\t\tDebutTabMesure", "\t\t\tNbMesures 0",
                   "\t\tFinTabMesure",
                   "\t\tDebutNote", "\t\t\tNum 1", "\t\t\tIdNote 1", "\t\t\tInterligne 0", "\t\t\tProbNote 0",
                   "\t\t\tPosXY 0 0", "\t\t\tMesure 0", "\t\t\tPosMesure 0", "\t\t\tTaillePixInterligne 10",
                   "\t\tFinNote",
                   "\t\tDebutNote", "\t\t\tNum 3", "\t\t\tIdNote 3", "\t\t\tInterligne 0", "\t\t\tProbNote 0",
                   "\t\t\tPosXY 60 5", "\t\t\tMesure 0", "\t\t\tPosMesure 0", "\t\t\tTaillePixInterligne 10",
                   "\t\tFinNote",
                   "\t\tNbNotes 0", "\t\tDebutTabMesure", "\t\t\tNbMesures 1", "\t\t\tDebutMesure",
                   "\t\t\t\tMesure 2", "\t\t\t\tPosXMesure 50", "\t\t\t\tTaille 10.000", "\t\t\tFinMesure",
                   "\t\tFinTabMesure",
                   "\t\tAccolade 1", "\t\tTablatureAssociee 0", "\tFinPortee",
                   // Staff index 2: records 1 and 3; the changed note is not written.
                   "\tDebutPortee", "\t\tNumPortee 2",
                   "\t\tNbNotes 0", "\t\tDebutClef", "\t\t\tType Fa", "\t\t\tDebutTabAlteration",
                   "\t\t\tFinTabAlteration", "\t\tFinClef", "\t\tDebutTabMesure", "\t\t\tNbMesures -1",
                   "\t\tFinTabMesure",
                   "\t\tNbNotes 0", "\t\tDebutTabMesure", "\t\t\tNbMesures -1", "\t\tFinTabMesure",
                   "\t\tAccolade 0", "\t\tTablatureAssociee 1", "\tFinPortee", "FinPage"}));
}

TEST_F(SaveScanTest, MeasureTableNumbersMeasuresFromTheStaffsFirstAndWritesClefRepeatAndBreaks) {
  PageDeTest page;
  page.page.nbPorteesReelles = 1;
  PorteeScan& p = page.AjoutePortee(0);
  // Four bar lines make three measures, numbered 4, 5 and 6 from numMesureJouee 4. Each size is
  // the gap over interline 8: 100/8 = 12.5, 250/8 = 31.25, 30/8 = 3.75.
  p.numMesureJouee = 4;
  p.interligne = 8.0f;
  FixeMesures(p, {50, 150, 400, 430});
  MesureScan* mesures = TabMesures(p);
  mesures[0].repetePrecedente = 1;
  mesures[0].typeRupture[0] = CODA_DEBUT_REPETITION;
  // CODA_BARRE_SANS writes no tag, as the expected first measure shows.
  mesures[0].typeRupture[1] = CODA_BARRE_SANS;
  mesures[0].typeRupture[2] = CODA_FIN_REPETITION;
  // A clef holding only one sharp is enough to write a clef block inside the measure.
  mesures[1].clef = Cle(0, 0, 0, 0, 0, 1, 0, 0, {});
  mesures[1].typeRupture[0] = CODA_DEBUT_SAUT;
  mesures[1].typeRupture[1] = CODA_FIN_PARTIE;
  mesures[1].typeRupture[2] = CODA_FIN_MUSIQUE;
  mesures[2].typeRupture[0] = CODA_DEBUT_MUSIQUE;
  mesures[2].typeRupture[1] = CODA_FIN_SAUT;
  mesures[3].typeRupture[0] = CODA_FIN_MUSIQUE;  // the last bar line opens no measure

  const Sortie sortie = PageEcrite(page.page);
  EXPECT_TRUE(sortie.ok);
  const std::string attendu =
      Texte({"\t\tDebutTabMesure", "\t\t\tNbMesures 3",
             "\t\t\tDebutMesure", "\t\t\t\tMesure 4", "\t\t\t\tPosXMesure 50", "\t\t\t\tTaille 12.500",
             "\t\t\t\tRepetePrecedente", "\t\t\t\tDebutRepetition", "\t\t\t\tFinRepetition", "\t\t\tFinMesure",
             "\t\t\tDebutMesure", "\t\t\t\tMesure 5", "\t\t\t\tPosXMesure 150", "\t\t\t\tTaille 31.250",
             "\t\t\t\tDebutClef", "\t\t\t\t\tNbDiese 1", "\t\t\t\t\tDebutTabAlteration", "\t\t\t\t\tFinTabAlteration",
             "\t\t\t\tFinClef", "\t\t\t\tDebutSaut", "\t\t\t\tFinMusique", "\t\t\tFinMesure",
             "\t\t\tDebutMesure", "\t\t\t\tMesure 6", "\t\t\t\tPosXMesure 400", "\t\t\t\tTaille 3.750",
             "\t\t\t\tDebutMusique", "\t\t\t\tFinSaut", "\t\t\tFinMesure",
             "\t\tFinTabMesure", "\t\tAccolade 0"});
  // The measure table is searched for anywhere in the text, which is printed on failure.
  EXPECT_NE(sortie.texte.find(attendu), std::string::npos) << sortie.texte;
}

TEST_F(SaveScanTest, StaffHeightIsWrittenWhenItCanBeComputed) {
  PageDeTest page;
  page.page.nbPorteesReelles = 1;
  // With a nonzero mean interline the staff height can be computed.
  page.page.interligneMoyenne = 10.0f;
  PorteeScan& p = page.AjoutePortee(0);
  p.yPremiereLigne = 100;
  p.yDerniereLigne = 141;
  // The height is (181 − 60) / 10 = 12.100 interlines and the base line (141 − 60) / 10 = 8.100,
  // where 60 = 100 − 4 × 10 and 181 = 141 + 4 × 10.
  const Sortie sortie = PageEcrite(page.page);
  EXPECT_TRUE(sortie.ok);
  // From 4 interlines above the staff (row 60) to 4 below it (row 181), base line at row 141.
  EXPECT_NE(sortie.texte.find(Texte({"\t\tNumPortee 1", "\t\tHauteurPortee 12.100", "\t\tLigneBasePortee 8.100",
                                     "\t\tNbNotes 0"})),
            std::string::npos)
      << sortie.texte;
}

// ---- Failed writes ------------------------------------------------------------------------------

/// A stream that refuses one given write (the bytes of one tag word) and takes every other one.
struct FluxEnPanne {
  // motRefuse is matched against the whole of one write call; recu keeps every accepted write.
  std::string motRefuse;
  std::string recu;
};

ssize_t EcritFluxEnPanne(void* cookie, const char* octets, size_t taille) {
  auto* flux = static_cast<FluxEnPanne*>(cookie);
  // Only a write whose bytes equal the word exactly is refused; ENOSPC and a count of 0 report the
  // failure to stdio.
  if (std::string_view(octets, taille) == flux->motRefuse) {
    errno = ENOSPC;
    return 0;
  }
  flux->recu.append(octets, taille);
  return static_cast<ssize_t>(taille);
}

/// The bytes SauvePageScan gets through when the write of `motRefuse` fails, and its result.
Sortie PageEnPanne(const PageScan& page, const std::string& motRefuse) {
  FluxEnPanne flux{motRefuse, {}};
  // fopencookie (glibc) with only a write callback; there is no read, seek or close callback.
  std::FILE* fichier = fopencookie(&flux, "w", cookie_io_functions_t{nullptr, EcritFluxEnPanne, nullptr, nullptr});
  EXPECT_NE(fichier, nullptr);
  // Unbuffered, so each write of the tag writer reaches the callback on its own and a single tag
  // word can be refused.
  std::setvbuf(fichier, nullptr, _IONBF, 0);
  Sortie sortie;
  sortie.ok = SauvePageScan(fichier, page);
  // Deselected before closing, so no later tag write reaches the closed stream.
  TagSetFile(nullptr);
  std::fclose(fichier);
  sortie.texte = flux.recu;
  return sortie;
}

TEST_F(SaveScanTest, AFailedTagStopsThePageWhichStillEndsWithFinPage) {
  PageDeTest page;
  page.page.nbPorteesReelles = 2;
  // One note on the first staff, so that a note block exists to refuse.
  FixeNotes(page.AjoutePortee(0), {NoteScan{}});
  page.AjoutePortee(1);
  const std::string entete = Texte({"DebutPage", "\tNomPage \"p1.bmp\""});
  const struct {
    const char* motRefuse;
    std::string attendu;
  } cas[] = {
      // The line feed and indentation of the refused tag went through, its word did not.
      {"Resolution", entete + "\n\t " + Texte({"FinPage"})},
      {"NbPortees", entete + Texte({"\tResolution 850 1100", "\tDureeTraitement 12"}) + "\n\t " + Texte({"FinPage"})},
  };
  // For a refused header tag the text stops at that tag and only FinPage follows, at the page's
  // depth.
  for (const auto& c : cas) {
    const Sortie sortie = PageEnPanne(page.page, c.motRefuse);
    EXPECT_FALSE(sortie.ok) << c.motRefuse;
    EXPECT_EQ(sortie.texte, c.attendu) << c.motRefuse;
  }
  // Inside a staff block: the second staff block is not written.
  const Sortie note = PageEnPanne(page.page, "DebutNote");
  EXPECT_FALSE(note.ok);
  // The page stops inside the first staff, so no NumPortee 2 is written.
  EXPECT_EQ(note.texte.find("NumPortee 2"), std::string::npos);
  // FinPage closes the page at the depth the failure left.
  EXPECT_EQ(note.texte.substr(note.texte.rfind('\n')), Texte({"\t\tFinPage"}));
  // Only FinPage fails.
  EXPECT_FALSE(PageEnPanne(page.page, "FinPage").ok);
}

TEST_F(SaveScanTest, WritesToAFileThatCannotTakeThemFail) {
  PageDeTest page;
  // A null file is refused.
  EXPECT_FALSE(SauvePageScan(nullptr, page.page));

  const std::string chemin = JoinPath(MakeTestFolder("lecture"), "lecture.sxb");
  ASSERT_TRUE(WriteWholeFile(chemin, ""));
  std::FILE* lecture = std::fopen(chemin.c_str(), "rb");
  ASSERT_NE(lecture, nullptr);
  // A file opened for reading only takes no write, so the page fails.
  EXPECT_FALSE(SauvePageScan(lecture, page.page));
  TagSetFile(nullptr);
  std::fclose(lecture);

  // A full disk: the buffered page is refused when it is flushed.
  AlertRecorder alertes;
  // /dev/full opens, but each flushed write fails for lack of space.
  std::FILE* plein = DoOuvreFichierResultatScan("/dev/full");
  ASSERT_NE(plein, nullptr);
  EXPECT_FALSE(SauvePageScan(plein, page.page));
  // The failed page is closed through the document routine, and as checked below this raises no
  // alert.
  DoFermeFichierResultatScan("/dev/full", plein);
  EXPECT_TRUE(alertes.messages().empty());
}

// ---- Document -----------------------------------------------------------------------------------

TEST_F(SaveScanTest, DocumentHeaderNamesTheDocumentOnlyWhenItHasAName) {
  const std::string dossier = MakeTestFolder("document");
  const struct {
    const char* nom;
    std::string attendu;
  } cas[] = {{"", Texte({"DebutDocument", "FinDocument"})},
             {"concert.fsf", Texte({"DebutDocument", "\tNomDocument \"concert.fsf\"", "FinDocument"})}};
  for (const auto& c : cas) {
    // The document name in the global file list decides whether NomDocument is written.
    CopieChamp(listeFichiers.nom, sizeof listeFichiers.nom, c.nom);
    const std::string chemin = JoinPath(dossier, "doc.sxb");
    std::FILE* fichier = DoOuvreFichierResultatScan(chemin.c_str());
    ASSERT_NE(fichier, nullptr);
    // Opening writes DebutDocument and closing writes FinDocument; with an empty name only these
    // two appear.
    DoFermeFichierResultatScan(chemin.c_str(), fichier);
    EXPECT_EQ(ReadWholeFile(chemin), c.attendu) << c.nom;
  }
}

TEST_F(SaveScanTest, AFileThatCannotBeCreatedIsReportedAndNothingIsOpened) {
  AlertRecorder alertes;
  const std::string chemin = JoinPath(MakeTestFolder("absent"), "pas/de/dossier.sxb");
  // The parent folders do not exist, so opening fails, returns null and raises the alert checked
  // below.
  EXPECT_EQ(DoOuvreFichierResultatScan(chemin.c_str()), nullptr);
  EXPECT_TRUE(alertes.Contains("Can't open file '" + chemin + "' for writing"));
  DoFermeFichierResultatScan(chemin.c_str(), nullptr);  // nothing to close
}

TEST_F(SaveScanTest, DeletingTheResultFileRemovesItAndAMissingFileIsNoError) {
  AlertRecorder alertes;
  const std::string chemin = JoinPath(MakeTestFolder("efface"), "doc.sxb");
  ASSERT_TRUE(WriteWholeFile(chemin, "x"));
  DoEffaceFichierResultatScan(chemin.c_str());
  EXPECT_FALSE(FileExists(chemin));
  // Deleting a file that is already gone, or passing a null path, raises no alert.
  DoEffaceFichierResultatScan(chemin.c_str());
  DoEffaceFichierResultatScan(nullptr);
  EXPECT_TRUE(alertes.messages().empty());
}

TEST_F(SaveScanTest, EmptyDocumentIsToldOnlyWhenAsked) {
  AlertRecorder alertes;
  listeFichiers.nbFichiers = 0;
  // Asked without alert, an empty document answers true silently; with alert, it adds one message
  // holding the MSG_DOCUMENT_VIDE text.
  EXPECT_TRUE(IsDokumentEmpty(false));
  EXPECT_TRUE(alertes.messages().empty());
  EXPECT_TRUE(IsDokumentEmpty(true));
  ASSERT_EQ(alertes.messages().size(), 1u);
  EXPECT_EQ(alertes.messages()[0], TexteMessage(MSG_DOCUMENT_VIDE));
  alertes.Clear();
  listeFichiers.nbFichiers = 1;
  EXPECT_FALSE(IsDokumentEmpty(true));
  EXPECT_TRUE(alertes.messages().empty());
}

TEST_F(SaveScanTest, AWholeDocumentOfOnePage) {
  CopieChamp(listeFichiers.nom, sizeof listeFichiers.nom, "concert.fsf");
  // Stem length is on: with interline 10, 35 pixels give HauteurQueue 350.
  listeFichiers.configCalcul.calculerTailleTige = 1;
  PageDeTest page;
  CopieChamp(page.page.nomFichierSource, sizeof page.page.nomFichierSource, "page1.bmp");
  page.page.tempsTraitement = 7;
  page.page.nbPorteesReelles = 1;
  page.page.retraitPremierGroupe = 2.5f;
  page.page.interligneMoyenne = 10.0f;
  PorteeScan& p = page.AjoutePortee(0);
  p.yPremiereLigne = 100;
  p.yDerniereLigne = 141;
  // One sharp entry with interline -1, written as it stands.
  p.clef = Cle(1, 950, 0, 3, 4, 1, 0, 0, {AltCle{ALTERATION_DIESE, 800, -1}});
  // Three bar lines make two measures numbered from 0, each of size 240 / 10 = 24.000.
  FixeMesures(p, {60, 300, 540});
  TabMesures(p)[1].typeRupture[0] = CODA_FIN_REPETITION;
  NoteScan noire;
  noire.idNote = 10000001;
  noire.typeCorps = TYPE_CORPS_NOIRE;
  noire.posInterligne = 6;
  noire.posQueue = QUEUE_HAUT_DROITE;
  noire.hauteurQueue = 35;
  noire.probPresence = 900;
  noire.ptPos = Point{60, 120};
  noire.effet = AUCUN_EFFET;
  NoteScan soupir;
  soupir.idNote = 10000002;
  soupir.typeCorps = TYPE_CORPS_SOUPIR;
  // The rest writes no Interligne even though posInterligne is 1.
  soupir.isSilence = 1;
  soupir.posInterligne = 1;
  soupir.probPresence = 800;
  soupir.ptPos = Point{50, 200};
  soupir.posMesure = 500;
  FixeNotes(p, {noire, soupir});

  const std::string chemin = JoinPath(MakeTestFolder("complet"), "concert.sxb");
  // The file is opened and closed through the document routines, so the expected text is wrapped
  // in DebutDocument and FinDocument.
  std::FILE* fichier = DoOuvreFichierResultatScan(chemin.c_str());
  ASSERT_NE(fichier, nullptr);
  EXPECT_TRUE(SauvePageScan(fichier, page.page));
  DoFermeFichierResultatScan(chemin.c_str(), fichier);

  EXPECT_EQ(ReadWholeFile(chemin),
            Texte({"DebutDocument", "\tNomDocument \"concert.fsf\"",
                   "DebutPage", "\tNomPage \"page1.bmp\"", "\tResolution 850 1100", "\tDureeTraitement 7",
                   "\tNbPortees 1", "\tRetraitPremierGroupe 2.500",
                   "\tDebutPortee", "\t\tNumPortee 1", "\t\tHauteurPortee 12.100", "\t\tLigneBasePortee 8.100",
                   "\t\tNbNotes 2",
                   "\t\tDebutClef", "\t\t\tType Sol", "\t\t\tProbClef 950", "\t\t\tDivTemp 304", "\t\t\tNbDiese 1",
                   "\t\t\tDebutTabAlteration", "\t\t\t\tDebutAlteration", "\t\t\t\t\tDiese",
                   "\t\t\t\t\tProbAlteration 800", "\t\t\t\t\tInterligne -1", "\t\t\t\tFinAlteration",
                   "\t\t\tFinTabAlteration", "\t\tFinClef",
                   "\t\tDebutTabMesure", "\t\t\tNbMesures 2",
                   "\t\t\tDebutMesure", "\t\t\t\tMesure 0", "\t\t\t\tPosXMesure 60", "\t\t\t\tTaille 24.000",
                   "\t\t\tFinMesure",
                   "\t\t\tDebutMesure", "\t\t\t\tMesure 1", "\t\t\t\tPosXMesure 300", "\t\t\t\tTaille 24.000",
                   "\t\t\t\tFinRepetition", "\t\t\tFinMesure",
                   "\t\tFinTabMesure",
                   "\t\tDebutNote", "\t\t\tNum 1", "\t\t\tIdNote 10000001", "\t\t\tNoire", "\t\t\tInterligne 6",
                   "\t\t\tQueueNormale", "\t\t\tHauteurQueue 350", "\t\t\tProbNote 900", "\t\t\tPosXY 120 60",
                   "\t\t\tMesure 0", "\t\t\tPosMesure 0", "\t\t\tTaillePixInterligne 10", "\t\tFinNote",
                   "\t\tDebutNote", "\t\t\tNum 2", "\t\t\tIdNote 10000002", "\t\t\tSoupir", "\t\t\tProbNote 800",
                   "\t\t\tPosXY 200 50", "\t\t\tMesure 0", "\t\t\tPosMesure 500", "\t\t\tTaillePixInterligne 10",
                   "\t\tFinNote",
                   "\t\tAccolade 0", "\t\tTablatureAssociee 0", "\tFinPortee", "FinPage", "FinDocument"}));

  // The tag reader finds the blocks in it.
  std::FILE* lecture = std::fopen(chemin.c_str(), "rb");
  ASSERT_NE(lecture, nullptr);
  // Each TagWait must find its tag; the three are sought in the order they appear in the file.
  TagSetFile(lecture);
  EXPECT_TRUE(TagWait("DebutDocument", nullptr));
  EXPECT_TRUE(TagWait("FinPage", nullptr));
  EXPECT_TRUE(TagWait("FinDocument", nullptr));
  TagSetFile(nullptr);
  std::fclose(lecture);
}

}  // namespace
