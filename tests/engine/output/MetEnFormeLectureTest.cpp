// Reading the page result file into the score.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MetEnFormeTest.h"
#include "engine/output/MetEnForme.h"
#include "support/TestSupport.h"
#include "toolbox/Folders.h"

namespace {

using namespace page;

class LectureTest : public MiseEnFormeTest {
 protected:
  // Writes the whole text over the fixture's result file and parses it with
  // LitResultatsMiseEnForme, returning that parser's result. Each call replaces the file, so every
  // case in a loop is read from its own text alone.
  bool Lit(const std::string& texte) {
    WriteWholeFile(resultats_, texte);
    return LitResultatsMiseEnForme(resultats_.c_str());
  }
};

// Two pages build the score. Page 1 gives staff 1 a full clef block. Page 2 brings a second staff
// through raw tags only.
TEST_F(LectureTest, DocumentPageAndStaffTagsFillTheScore) {
  const std::string texte = Document(
      Page(1, Portee(1, Groupe(Clef({"Type Fa", "ProbClef 80", "DivTemp 1404", "NbDiese 2"}), TabMesures(1), "")), 1800,
           2400, 7) +
          Page(2,
               Portee(1, Groupe(Clef({}), TabMesures(1), "")) +
                   "\n\t DebutPortee \n\t \t NumPortee 2 \n\t \t Accolade 1 \n\t \t TablatureAssociee 1 "
                   "\n\t \t HauteurPortee 70.500 \n\t FinPortee ",
               2000, 3000, 4),
      "Etude");
  ASSERT_TRUE(Lit(texte));
  const PartitionMiseEnForme& partition = PartitionMiseEnFormeCourante();
  EXPECT_STREQ(partition.nomDocument, "Etude");
  // Each page's resolution overwrites the last one, so page 2's 2000x3000 replaces page 1's
  // 1800x2400.
  EXPECT_STREQ(partition.resolution, "Res : 2000x3000");  // the last page's
  // Page processing times add up: 7 from page 1 plus 4 from page 2 gives 11.
  EXPECT_EQ(partition.tempsTraitement, 11);
  EXPECT_FLOAT_EQ(partition.retraitPremierGroupe, 30.0f);
  ASSERT_EQ(partition.nbPortees, 2);
  const CleMiseEnForme& clef = PorteeFormee(0).clef;
  EXPECT_EQ(clef.typeCle, 4);
  EXPECT_EQ(clef.nbDieses, 2);
  // The leading 1 of DivTemp 1404 sets notationAbregee, as 1202 does in the table below. The 404
  // that follows gives 4/4.
  EXPECT_EQ(clef.numerateur, 4);
  EXPECT_EQ(clef.diviseur, 4);
  EXPECT_EQ(clef.notationAbregee, 1);
  EXPECT_FLOAT_EQ(PorteeFormee(0).hauteurPortee, 80.0f);
  EXPECT_FLOAT_EQ(PorteeFormee(0).ligneBasePortee, 160.0f);
  EXPECT_EQ(PorteeFormee(1).accolade, 1);
  EXPECT_EQ(PorteeFormee(1).tablatureAssociee, 1);
  EXPECT_FLOAT_EQ(PorteeFormee(1).hauteurPortee, 70.5f);
  // An empty Clef({}) block yields type 1 in the table below, so 0 here shows that no clef block
  // was read for this staff.
  EXPECT_EQ(PorteeFormee(1).clef.typeCle, 0);  // never given a clef block
}

// Each row holds the clef lines, then the expected clef type, numerator, divisor and abbreviation
// flag. Both an absent "Type" line and an unknown word such as "Tuba" give 1, the same as "Type
// Sol".
TEST_F(LectureTest, ClefWordsAndTimeCodes) {
  const struct {
    std::vector<std::string> lignes;
    int16_t type, numerateur, diviseur;
    uint8_t symbole;
  } cas[] = {
      {{}, 1, 0, 0, 0},
      {{"Type Fa"}, 4, 0, 0, 0},
      {{"Type FaOctava"}, 5, 0, 0, 0},
      {{"Type FaOctavaBassa"}, 6, 0, 0, 0},
      {{"Type SolOctava"}, 2, 0, 0, 0},
      {{"Type SolOctavaBassa"}, 3, 0, 0, 0},
      {{"Type Ut"}, 7, 0, 0, 0},
      {{"Type Sol"}, 1, 0, 0, 0},
      {{"Type Tuba"}, 1, 0, 0, 0},
      {{"DivTemp 304"}, 1, 3, 4, 0},
      {{"DivTemp 1202"}, 1, 2, 2, 1},
      {{"DivTemp 608"}, 1, 6, 8, 0},
  };
  for (const auto& c : cas) {
    // This failure message carries only the line count, because the name used by the checks below
    // is built after this assert.
    ASSERT_TRUE(Lit(Simple(c.lignes, TabMesures(1), ""))) << c.lignes.size();
    const CleMiseEnForme& clef = PorteeFormee(0).clef;
    const std::string nom = c.lignes.empty() ? "none" : c.lignes[0];
    EXPECT_EQ(clef.typeCle, c.type) << nom;
    EXPECT_EQ(clef.numerateur, c.numerateur) << nom;
    EXPECT_EQ(clef.diviseur, c.diviseur) << nom;
    EXPECT_EQ(clef.notationAbregee, c.symbole) << nom;
  }
}

// One note carries every kind of tag. "Inconnu 1 2 3" is an unknown tag, and the read must still
// succeed.
TEST_F(LectureTest, NoteTagsFillTheNote) {
  const std::string notes = Note(77, 0, 0, 310, "Blanche",
                                 {"PointeDouble", "ProbPointe 50", "Tuplet 3", "ProbTuplet 40", "Bemol",
                                  "ProbAlteration 70", "QueueBasDroite", "HauteurQueue 350", "DivDuree 2", "Accroche 5",
                                  "DebutLiaison 3", "FinLiaison 2", "Finger 4", "Trille", "Sfz", "Inconnu 1 2 3"},
                                 -3);
  ASSERT_TRUE(Lit(Simple({}, TabMesures(1), notes)));
  ASSERT_EQ(MesureFormee(0, 0).nbNotes, 1);
  const NoteMiseEnForme& note = NoteFormee(0, 0, 0);
  EXPECT_EQ(note.idNote, 77);
  EXPECT_EQ(note.dureeBase, kDureeBlanche);
  EXPECT_EQ(note.isSilence, 0);
  EXPECT_EQ(note.posInterligne, -3);
  // PointeDouble gives 2, where PointeSimple elsewhere means a single dot.
  EXPECT_EQ(note.typePointe, 2);
  EXPECT_EQ(note.tuplet, 3);
  // Bemol maps to 3. Notes with no accidental word keep 2, as the rows of the next test show.
  EXPECT_EQ(note.alteration, 3);
  // QueueBasDroite maps to 3. The next table gives QueueNormale 1, QueueHautGauche 2 and
  // QueueBasse 4.
  EXPECT_EQ(note.posQueue, 3);
  EXPECT_EQ(note.hauteurQueue, 350);
  EXPECT_EQ(note.nbDivDuree, 2);
  EXPECT_EQ(note.accroche, 5);
  EXPECT_EQ(note.liaisonDebut, 3);
  EXPECT_EQ(note.liaisonFin, 2);
  EXPECT_EQ(note.finger, 4);
  // Effect words and dynamic words fill two separate fields, effet and volume, so one note can
  // keep both.
  EXPECT_EQ(note.effet, 76);
  EXPECT_EQ(note.volume, 20);
  EXPECT_EQ(note.x, 310);  // only the first value of "PosXY"
  EXPECT_EQ(note.taillePixInterligne, 20);
}

// Body words set the base duration and the rest flag. Each rest takes the base of its matching
// note value, for example Pause takes the whole and Soupir the quarter. Rows without a body word
// expect base 0, accidental 2 and stem 0, which are the defaults.
TEST_F(LectureTest, BodyAccidentalStemAndEffectWords) {
  const struct {
    std::string mot;
    int32_t base;
    uint8_t silence;
    int16_t alteration, queue;
    uint8_t effet, volume;
  } cas[] = {
      {"Ronde", kDureeRonde, 0, 2, 0, 0, 0},
      {"Noire", kDureeNoire, 0, 2, 0, 0, 0},
      {"Pause", kDureeRonde, 1, 2, 0, 0, 0},
      {"DemiPause", kDureeBlanche, 1, 2, 0, 0, 0},
      {"Soupir", kDureeNoire, 1, 2, 0, 0, 0},
      {"DemiSoupir", kDureeCroche, 1, 2, 0, 0, 0},
      {"QuartSoupir", kDureeDoubleCroche, 1, 2, 0, 0, 0},
      {"HuitiemeSoupir", kDureeTripleCroche, 1, 2, 0, 0, 0},
      {"SeiziemeSoupir", kDureeQuadrupleCroche, 1, 2, 0, 0, 0},
      {"Becarre", 0, 0, 0, 0, 0, 0},
      {"Diese", 0, 0, 1, 0, 0, 0},
      {"DoubleDiese", 0, 0, 4, 0, 0, 0},
      {"DoubleBemol", 0, 0, 5, 0, 0, 0},
      {"QueueNormale", 0, 0, 2, 1, 0, 0},
      {"QueueHautGauche", 0, 0, 2, 2, 0, 0},
      {"QueueBasse", 0, 0, 2, 4, 0, 0},
      {"MordantSup", 0, 0, 2, 0, 71, 0},
      {"MordantInf", 0, 0, 2, 0, 72, 0},
      {"GroupettoMont", 0, 0, 2, 0, 31, 0},
      {"GroupettoDesc", 0, 0, 2, 0, 32, 0},
      {"Pont", 0, 0, 2, 0, 75, 0},
      {"Akzent", 0, 0, 2, 0, 80, 0},
      {"DblMordantSup", 0, 0, 2, 0, 73, 0},
      {"Staccato", 0, 0, 2, 0, 77, 0},
      {"Piano", 0, 0, 2, 0, 0, 11},
      {"Pp", 0, 0, 2, 0, 0, 12},
      {"Ppp", 0, 0, 2, 0, 0, 13},
      {"Forte", 0, 0, 2, 0, 0, 14},
      {"Ff", 0, 0, 2, 0, 0, 15},
      {"Fff", 0, 0, 2, 0, 0, 16},
      {"Mp", 0, 0, 2, 0, 0, 17},
      {"Mf", 0, 0, 2, 0, 0, 18},
      {"Sf", 0, 0, 2, 0, 0, 19},
  };
  for (const auto& c : cas) {
    // The note has an empty body, so the tested word is the only thing that sets a field.
    ASSERT_TRUE(Lit(Simple({}, TabMesures(1), Note(1, 0, 0, 100, "", {c.mot})))) << c.mot;
    const NoteMiseEnForme& note = NoteFormee(0, 0, 0);
    EXPECT_EQ(note.dureeBase, c.base) << c.mot;
    EXPECT_EQ(note.isSilence, c.silence) << c.mot;
    EXPECT_EQ(note.alteration, c.alteration) << c.mot;
    EXPECT_EQ(note.posQueue, c.queue) << c.mot;
    EXPECT_EQ(note.effet, c.effet) << c.mot;
    EXPECT_EQ(note.volume, c.volume) << c.mot;
  }
}

// Each measure's tags set flags on that measure alone. The neighbouring measures stay at 0, which
// the checks on debutMusique and repetePrecedente confirm.
TEST_F(LectureTest, MeasureTagsAndFlags) {
  const std::string mesures =
      TabMesures({Mesure(0), Mesure(1, "\n\t RepetePrecedente \n\t DebutRepetition \n\t FinRepetition \n\t DebutSaut "),
                  Mesure(2, "\n\t DebutMusique \n\t FinMusique \n\t FinSaut ")});
  ASSERT_TRUE(Lit(Simple({}, mesures, "")));
  ASSERT_EQ(PorteeFormee(0).nbMesures, 3);
  const MesureMiseEnForme& deux = MesureFormee(0, 1);
  EXPECT_EQ(deux.x, 100);
  EXPECT_FLOAT_EQ(deux.taille, 12.5f);
  EXPECT_EQ(deux.repetePrecedente, 1);
  EXPECT_EQ(deux.debutRepetition, 1);
  EXPECT_EQ(deux.finRepetition, 1);
  EXPECT_EQ(deux.debutMusique, 0);
  const MesureMiseEnForme& trois = MesureFormee(0, 2);
  EXPECT_EQ(trois.debutMusique, 1);
  EXPECT_EQ(trois.finMusique, 1);
  EXPECT_EQ(trois.repetePrecedente, 0);
}

// A document name of 255 bytes is kept whole, with its terminator; a longer one is cut at 255.
TEST_F(LectureTest, DocumentNameKeepsItsLastByte) {
  // The name is built from letters cycling a to z, so the byte where it is cut is easy to see. A
  // 255-byte name comes back whole, and a 300-byte name comes back as its first 255 bytes.
  for (const size_t longueur : {size_t{255}, size_t{300}}) {
    std::string nom;
    for (size_t i = 0; i < longueur; ++i) nom += static_cast<char>('a' + i % 26);
    ASSERT_TRUE(Lit(Document(Page(1, Portee(1, Groupe(Clef({}), TabMesures(1), ""))), nom)));
    EXPECT_EQ(std::string(PartitionMiseEnFormeCourante().nomDocument), nom.substr(0, 255)) << longueur;
  }
}

// A missing input file makes the call return false without any alert, and no output file is
// written.
TEST_F(LectureTest, MissingFileFailsSilently) {
  AlertRecorder alertes;
  EXPECT_FALSE(MetsEnFormeDocument(JoinPath(dossier_, "absent.sxb").c_str(), sxf_.c_str()));
  EXPECT_TRUE(alertes.messages().empty());
  EXPECT_FALSE(FileExists(sxf_));
}

// The text has no document-start tag, so it is refused as badly formed and nothing is written.
TEST_F(LectureTest, FileWithoutDocumentStartIsBadlyFormed) {
  AlertRecorder alertes;
  EXPECT_FALSE(Formate("\nDebutPage \n\t NbPortees 1 \nFinPage \nFinDocument \n"));
  EXPECT_TRUE(alertes.Contains("Probleme de fichier intermediaire: mauvais format"));
  EXPECT_FALSE(FileExists(sxf_));
}

// A page that declares zero staves reads as an empty document, which raises its own alert and
// writes no output.
TEST_F(LectureTest, DocumentWithoutStavesIsEmpty) {
  AlertRecorder alertes;
  EXPECT_FALSE(Formate(Document(Page(0, ""))));
  EXPECT_TRUE(alertes.Contains("Document is empty"));
  EXPECT_FALSE(FileExists(sxf_));
}

// Values the score cannot hold are refused as a badly formed file, never followed.
TEST_F(LectureTest, OutOfRangeValuesAreRefused) {
  // The cases are: staff number 0; staff 3 on a page that declares 2; a staff tag read before any
  // NumPortee; 101 staves; measure 12000; and a note placed in measure 20000. Each one must fail,
  // raise an alert and leave no output file.
  const std::string note = Note(1, 0, 0, 100);
  const struct {
    const char* nom;
    std::string texte;
  } cas[] = {
      {"staff 0", Document(Page(1, "\n DebutPortee \n NumPortee 0 \n FinPortee "))},
      {"staff beyond the table", Document(Page(2, "\n DebutPortee \n NumPortee 3 \n FinPortee "))},
      {"staff tag before any staff", Document("\nDebutPage \n DebutPortee \n Accolade 1 \n FinPortee \nFinPage ")},
      {"too many staves", Document(Page(101, ""))},
      {"measure beyond the limit", Simple({}, TabMesures({Mesure(12000)}), "")},
      {"note measure beyond the limit", Simple({}, TabMesures(1), Note(1, 20000, 0, 100))},
  };
  for (const auto& c : cas) {
    AlertRecorder alertes;
    EXPECT_FALSE(Formate(c.texte)) << c.nom;
    EXPECT_TRUE(alertes.Contains("Probleme de fichier intermediaire: mauvais format")) << c.nom;
    EXPECT_FALSE(FileExists(sxf_)) << c.nom;
  }
  std::string notes;
  // The loop runs from 0 to kNbNotesMaxMesure inclusive, which is one note more than a measure may
  // hold.
  for (int i = 0; i <= kNbNotesMaxMesure; ++i) notes += Note(i + 1, 0, i, 100 + i);
  AlertRecorder alertes;
  EXPECT_FALSE(Formate(Simple({}, TabMesures(1), notes)));
  EXPECT_TRUE(alertes.Contains("mauvais format"));
}

TEST_F(LectureTest, NegativeMeasureNumbersCountAsZero) {
  // Both the measure number -4 and the note's measure -3 clamp to 0, so one measure results and it
  // holds the note.
  ASSERT_TRUE(Lit(Simple({}, TabMesures({Mesure(-4)}), Note(1, -3, 0, 100))));
  EXPECT_EQ(PorteeFormee(0).nbMesures, 1);
  EXPECT_EQ(MesureFormee(0, 0).nbNotes, 1);
}

// Page 1 declares two measures but its last note is in the first: page 2 still starts at measure 3.
TEST_F(LectureTest, PageBaseAdvancesByTheDeclaredMeasures) {
  const std::string page1 = Page(1, Portee(1, Groupe(Clef({}), TabMesures(2), Note(1, 0, 0, 100))));
  const std::string page2 =
      Page(1, Portee(1, Groupe(Clef({}), TabMesures(2), Note(2, 0, 0, 100) + Note(3, 1, 0, 300))));
  // Page 1 declares 2 measures, so page 2 starts at base 2. Its notes in local measures 0 and 1
  // land at 2 and 3, for 4 measures in all.
  ASSERT_TRUE(Lit(Document(page1 + page2)));
  ASSERT_EQ(PorteeFormee(0).nbMesures, 4);
  EXPECT_EQ(MesureFormee(0, 0).nbNotes, 1);
  EXPECT_EQ(MesureFormee(0, 1).nbNotes, 0);
  ASSERT_EQ(MesureFormee(0, 2).nbNotes, 1);
  EXPECT_EQ(NoteFormee(0, 2, 0).idNote, 2);
  ASSERT_EQ(MesureFormee(0, 3).nbNotes, 1);
  EXPECT_EQ(NoteFormee(0, 3, 0).idNote, 3);
  // The longest staff of a page sets its measure count.
  const std::string deuxPortees =
      Page(2, Portee(1, Groupe(Clef({}), TabMesures(1), "")) + Portee(2, Groupe(Clef({}), TabMesures(3), "")));
  // The staves of the first page declare 1 and 3 measures, so the base advances by 3. Page 2 adds
  // 2 more, giving 5, and its first note lands at index 3.
  ASSERT_TRUE(Lit(Document(deuxPortees + page2)));
  EXPECT_EQ(PorteeFormee(0).nbMesures, 5);
  EXPECT_EQ(NoteFormee(0, 3, 0).idNote, 2);
}

// A staff met first on page 2 gets cleared measures for page 1, and its first clef is its opening
// clef; the padding gives every staff the same count.
TEST_F(LectureTest, StaffFirstReadOnALaterPage) {
  // Staff 2 first appears on page 2, whose base is 3. Its one measure lands at index 3, and
  // indexes 0 to 2 are filled as empty measures.
  const std::string page1 = Page(1, Portee(1, Groupe(Clef({"Type Sol"}), TabMesures(3), Note(1, 0, 0, 100))));
  const std::string page2 =
      Page(2, Portee(1, Groupe(Clef({}), TabMesures(2), "")) +
                  Portee(2, Groupe(Clef({"Type Fa", "NbBemol 1"}), TabMesures(1), Note(5, 0, 0, 100))));
  ASSERT_TRUE(Lit(Document(page1 + page2)));
  ASSERT_EQ(PorteeFormee(1).nbMesures, 4);
  for (int m = 0; m < 3; ++m) EXPECT_EQ(MesureFormee(1, m).nbNotes, 0) << m;
  ASSERT_EQ(MesureFormee(1, 3).nbNotes, 1);
  EXPECT_EQ(PorteeFormee(1).clef.typeCle, 4);
  EXPECT_EQ(PorteeFormee(1).clef.nbBemols, 1);
  // Padding is a separate step called after reading. It raises both staves to staff 1's count of 5
  // (3 + 2) and sets the score's own measure count.
  ASSERT_TRUE(CompleteMesuresMiseEnForme());
  EXPECT_EQ(PorteeFormee(0).nbMesures, 5);
  EXPECT_EQ(PorteeFormee(1).nbMesures, 5);
  EXPECT_EQ(MesureFormee(1, 4).nbNotes, 0);
  EXPECT_EQ(PartitionMiseEnFormeCourante().nbMesures, 5);
}

// Eleven grace notes come before the first ordinary note. They hang on that note instead of
// counting as notes of the measure, so nbNotes is 2. Those kept stay in reading order from id 100.
TEST_F(LectureTest, GraceNotesGoWithTheNextOrdinaryNote) {
  std::string notes;
  for (int i = 0; i < 11; ++i) notes += Note(100 + i, 0, 0, 90, "Appogiature", {}, i);
  notes += Note(1, 0, 0, 100) + Note(2, 0, 1, 200);
  ASSERT_TRUE(Lit(Simple({}, TabMesures(1), notes)));
  ASSERT_EQ(MesureFormee(0, 0).nbNotes, 2);
  const NoteMiseEnForme& premiere = NoteFormee(0, 0, 0);
  ASSERT_EQ(premiere.nbAppogiatures, kNbAppogiaturesMax);
  for (int i = 0; i < kNbAppogiaturesMax; ++i) {
    EXPECT_EQ(premiere.tabAppogiatures[i].idNote, 100 + i);
    EXPECT_EQ(premiere.tabAppogiatures[i].posInterligne, i);
  }
  // The grace notes were all used up by the first note, so the second note has none.
  EXPECT_EQ(NoteFormee(0, 0, 1).nbAppogiatures, 0);
}

// Key changes read in a measure keep what the measure does not restate: a time alone brings back
// neither the opening key nor the opening clef.
TEST_F(LectureTest, MeasureClefHoldsOnlyWhatItStates) {
  // The opening clef is Fa with 2 sharps. Measure 1 states only one flat and measure 2 states only
  // a time, so every field they do not state stays 0 in their clef records.
  const std::string mesures = TabMesures({Mesure(0), Mesure(1, Clef({"NbBemol 1"})), Mesure(2, Clef({"DivTemp 304"}))});
  ASSERT_TRUE(Lit(Simple({"Type Fa", "NbDiese 2"}, mesures, "")));
  EXPECT_EQ(MesureFormee(0, 1).clef.nbBemols, 1);
  EXPECT_EQ(MesureFormee(0, 1).clef.nbDieses, 0);
  EXPECT_EQ(MesureFormee(0, 1).clef.typeCle, 0);
  EXPECT_EQ(MesureFormee(0, 2).clef.nbDieses, 0);
  EXPECT_EQ(MesureFormee(0, 2).clef.typeCle, 0);
  EXPECT_EQ(MesureFormee(0, 2).clef.numerateur, 3);
}

// The clef block at the start of a later system belongs to that system's first measure, not to
// the measure of the previous system's last note.
TEST_F(LectureTest, LaterSystemClefGoesToItsFirstMeasure) {
  // The second system on the same staff starts its measures at 2. Its clef block must go to
  // measure 2, not to measure 0 where system 1's last note sits. The staff's opening clef keeps
  // the first system's single sharp.
  const std::string systeme1 = Groupe(Clef({"Type Sol", "NbDiese 1"}), TabMesures(2), Note(1, 0, 0, 100));
  const std::string systeme2 = Groupe(Clef({"Type Sol", "NbDiese 3"}), TabMesures(2, 2), Note(2, 2, 0, 100));
  ASSERT_TRUE(Lit(Document(Page(1, Portee(1, systeme1 + systeme2)))));
  EXPECT_EQ(PorteeFormee(0).clef.nbDieses, 1);
  EXPECT_EQ(MesureFormee(0, 0).clef.nbDieses, 0);
  EXPECT_EQ(MesureFormee(0, 1).clef.nbDieses, 0);
  EXPECT_EQ(MesureFormee(0, 2).clef.nbDieses, 3);
  EXPECT_EQ(MesureFormee(0, 2).clef.typeCle, 1);
}

}  // namespace
