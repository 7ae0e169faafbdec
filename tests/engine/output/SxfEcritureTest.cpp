// The score exchange file written from the formatted score.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "MetEnFormeTest.h"
#include "engine/frame/Status.h"
#include "engine/output/MetEnForme.h"
#include "engine/output/SauveSxf.h"
#include "engine/records/ListeFichiers.h"
#include "engine/storage/Preferences.h"
#include "support/TestSupport.h"
#include "toolbox/Folders.h"

namespace {

using namespace page;

// Fixture that adds two ways to get the score exchange text. Sxf parses and formats a whole
// results text in one step. Ecrit writes whatever formatted score is current, so a test can call
// Prepare, edit the formatted structures in place, and then write them.
class SxfTest : public MiseEnFormeTest {
 protected:
  /// Formats `texte` and returns the score exchange text.
  std::string Sxf(const std::string& texte) {
    std::string sxf;
    // EXPECT rather than ASSERT, so a failed formatting still returns a string, empty here, and
    // the calling test goes on to report its own mismatches.
    EXPECT_TRUE(Formate(texte, &sxf));
    return sxf;
  }
  /// Writes the score as it stands now.
  std::string Ecrit() {
    // Writes to the fixture's sxf_ path and reads the file back. Each call overwrites the previous
    // file, so a loop can rewrite the same score after each edit.
    EXPECT_TRUE(SauveSxfMiseEnForme(sxf_.c_str(), PartitionMiseEnFormeCourante()));
    return ReadWholeFile(sxf_);
  }
};

/// Numbers (from 1) of the notes of a measure text that carry `tag`.
std::vector<int> NotesAvec(const std::string& mesure, const std::string& tag) {
  std::vector<int> numeros;
  // Counts up from note 1 and stops at the first number with no block. Notes are expected to be
  // numbered without gaps, so a missing number hides every note after it.
  for (int n = 1;; ++n) {
    const std::string note =
        BlocTexte(mesure, "DebutNote " + std::to_string(n) + " ", "FinNote " + std::to_string(n) + " ");
    if (note.empty()) return numeros;
    // A plain substring test, so "Voix 2" or "Accroche" matches anywhere inside the note's block.
    if (note.find(tag) != std::string::npos) numeros.push_back(n);
  }
}

TEST(SxfCodes, KeyTimeClefAndPitchBase) {
  const struct {
    int16_t dieses, bemols, becarres, code;
    bool indique;
  } tonalites[] = {{0, 0, 0, 0, false}, {3, 0, 0, 3, true},  {0, 2, 0, 9, true}, {0, 7, 0, 14, true},
                   {2, 3, 0, 2, true},  {8, 0, 0, 0, false}, {0, 0, 2, 0, true}, {1, 0, 2, 1, true}};
  for (const auto& t : tonalites) {
    CleMiseEnForme cle;
    cle.nbDieses = t.dieses;
    cle.nbBemols = t.bemols;
    cle.nbBecarres = t.becarres;
    EXPECT_EQ(CodeTonalite(cle), t.code) << t.dieses << " " << t.bemols << " " << t.becarres;
    EXPECT_EQ(IndiqueTonalite(cle), t.indique) << t.dieses << " " << t.bemols << " " << t.becarres;
  }
  // The time code is numerator times 100 plus denominator, with 1000 added when the third argument
  // is 1. For example 4/4 with the flag gives 1404.
  EXPECT_EQ(CodeTemps(3, 4, 0), 304);
  EXPECT_EQ(CodeTemps(4, 4, 1), 1404);
  EXPECT_EQ(CodeTemps(6, 8, 0), 608);
  const char* mots[] = {nullptr,    "Sol",           "SolOctava", "SolOctavaBassa", "Fa",
                        "FaOctava", "FaOctavaBassa", "Ut",        nullptr};
  // The octave clefs sound an octave above (Octava) or below (OctavaBassa) their plain clef.
  const int16_t bases[] = {45, 45, 52, 38, 33, 40, 26, 39, 45};
  for (int16_t type = 0; type <= 8; ++type) {
    EXPECT_STREQ(MotTypeClef(type), mots[type]) << type;
    EXPECT_EQ(BaseHauteurClef(type), bases[type]) << type;
  }
}

TEST_F(SxfTest, BannerAndDocumentHeader) {
  // The date, the preferences and the grace-note percentage are process-wide. They are saved here
  // and restored at the end so later tests see them unchanged. Only EXPECT is used, so the restore
  // is always reached.
  const char* ancienneDate = std::getenv("SOURCE_DATE_EPOCH");
  const std::string sauveDate = ancienneDate ? ancienneDate : "";
  // SOURCE_DATE_EPOCH of 86400 seconds fixes the written date at one day after the epoch, giving
  // the "1970-01-02 00:00:00" checked below.
  setenv("SOURCE_DATE_EPOCH", "86400", 1);
  const PreferencesVesk preferences = VeskPref;
  const int16_t pourcent = listeFichiers.configCalcul.pourcentGraceNote;
  VeskPref.JoueAussitot = 1;
  listeFichiers.configCalcul.pourcentGraceNote = 7;

  const std::string sxf = Sxf(
      Simple({"Type Sol", "DivTemp 304", "NbDiese 2"}, TabMesures(1), Note(1, 0, 0, 100, "Blanche", {"PointeSimple"})));
  const std::string debut =
      "Orvella Music File\n Written by Orvella Scan, optical music recognition\n Grenoble, France\n "
      "www.orvella-scan.example, contact@orvella-scan.example\n Orvella zum Lesen benutzen.\n "
      "(The format of this document is reserved and can change, please don't use!)\n \nDebutDocument "
      "\n\t JoueAutoDocument \n\t PourcentGraceNote 7 \n\t NomDocument \"Sonate\" \n\t Resolution \"Res : 2000x3000\" "
      "\n\t DureeTraitement \"1970-01-02 00:00:00,Vesk ";
  // The banner and the document header up to the processing-time text must match exactly from the
  // first byte.
  EXPECT_EQ(sxf.substr(0, debut.size()), debut);
  const std::string suite =
      ", Computing time :5 sec.\" \n\t Tonalite 2 \n\t DivTemp 304 \n\t NbPortees 1 \n\t RetraitPremierGroupe 30.000 "
      "\n\t DebutPortee 1 \n\t \t HauteurPortee 80.000 \n\t \t LigneBasePortee 160.000 \n\t \t Type Sol "
      "\n\t \t Accolade 0 \n\t \t TablatureAssociee 0 \n\t \t NbMesures 1 \n\t \t DebutMesure 1 \n\t \t \t Taille "
      "12.500 "
      "\n\t \t \t DebutNote 1 ";
  // The part after the date is only searched for, not anchored. The computing-time text sits
  // between it and the prefix checked above.
  EXPECT_NE(sxf.find(suite), std::string::npos) << sxf.substr(0, 900);
  // "\nFinDocument " is 13 characters, so the file must end with the document's closing line.
  EXPECT_EQ(sxf.substr(sxf.size() - 13), "\nFinDocument ");

  VeskPref.JoueAussitot = 0;
  // With the preference off, the auto-play line is left out entirely rather than written with a
  // value.
  EXPECT_EQ(Sxf(Simple({}, TabMesures(1), "")).find("JoueAutoDocument"), std::string::npos);

  VeskPref = preferences;
  listeFichiers.configCalcul.pourcentGraceNote = pourcent;
  if (ancienneDate) {
    setenv("SOURCE_DATE_EPOCH", sauveDate.c_str(), 1);
  } else {
    unsetenv("SOURCE_DATE_EPOCH");
  }
}

TEST_F(SxfTest, DocumentTimeIsFourFourWithoutATime) {
  const std::string sxf = Sxf(Simple({"Type Fa", "NbBemol 3"}, TabMesures(1), ""));
  // Three flats give key code 7 + 3 = 10. With no time read, the document-level time falls back to
  // 4/4, written as 404.
  EXPECT_NE(sxf.find("\n\t Tonalite 10 \n\t DivTemp 404 \n"), std::string::npos);
  // The opening time is written only at document level, not repeated in measure 1.
  EXPECT_EQ(MesureSxf(sxf, 1, 1).find("DivTemp"), std::string::npos);
}

// No staff shows a time: the voted time is marked as not printed; a time read anywhere is printed.
TEST_F(SxfTest, ATimeNoStaffShowsIsNotPrinted) {
  // Two notes and no time read lead to a voted 2/4. It is written in measure 1 and flagged at
  // document level as hidden.
  const std::string sansTemps = Sxf(Simple({}, TabMesures(1), Note(1, 0, 0, 100) + Note(2, 0, 1, 160)));
  EXPECT_NE(sansTemps.find("\n\t TempsCache "), std::string::npos);
  EXPECT_NE(MesureSxf(sansTemps, 1, 1).find("DivTemp 204 "), std::string::npos);
  const std::string avecTemps = Sxf(Simple({"DivTemp 204"}, TabMesures(1), Note(1, 0, 0, 100) + Note(2, 0, 1, 160)));
  EXPECT_EQ(avecTemps.find("TempsCache"), std::string::npos);
}

TEST_F(SxfTest, StavesRunningNumbersAndPadding) {
  // Page 1 has one staff of three measures and page 2 two staves of one measure each. Staves are
  // numbered across pages, so both staves run to 3 + 1 = 4 measures.
  const std::string page1 = Page(1, Portee(1, Groupe(Clef({"Type Sol"}), TabMesures(3), "")));
  const std::string page2 =
      Page(2, Portee(1, Groupe(Clef({}), TabMesures(1), "")) + Portee(2, Groupe(Clef({"Type Fa"}), TabMesures(1), "")));
  const std::string sxf = Sxf(Document(page1 + page2));
  EXPECT_EQ(Compte(sxf, "NbMesures 4 "), 2u);
  for (int s = 1; s <= 2; ++s) {
    EXPECT_NE(sxf.find("DebutPortee " + std::to_string(s) + " "), std::string::npos);
    EXPECT_NE(sxf.find("FinPortee " + std::to_string(s) + " "), std::string::npos);
    for (int m = 1; m <= 4; ++m) EXPECT_FALSE(MesureSxf(sxf, s, m).empty()) << s << " " << m;
  }
  // Padding stops at the longest staff's count, so there is no fifth measure.
  EXPECT_TRUE(MesureSxf(sxf, 1, 5).empty());
  // Staff 2's own clef; each empty measure holds a whole rest.
  EXPECT_NE(BlocTexte(sxf, "DebutPortee 2 ", "NbMesures").find("Type Fa"), std::string::npos);
  // 161280 is a whole 4/4 measure (4 × 40320). Staff 2 is missing from page 1, so its measure 1 is
  // padded with a whole rest.
  EXPECT_NE(MesureSxf(sxf, 2, 1).find("DureeNote 161280 "), std::string::npos);
}

TEST_F(SxfTest, TimeChangesOnlyFromTheFirstStaff) {
  const std::string notes = Note(1, 0, 0, 100, "Ronde") + Note(2, 1, 0, 100, "Ronde") + Note(3, 2, 0, 100, "Ronde");
  const std::string deuxPortees = Document(Page(2, Portee(1, Groupe(Clef({"DivTemp 404"}), TabMesures(3), notes)) +
                                                       Portee(2, Groupe(Clef({"DivTemp 404"}), TabMesures(3), notes))));
  // Prepare formats without writing, so the time changes below can be set on the formatted
  // measures before Ecrit.
  ASSERT_TRUE(Prepare(deuxPortees));
  // Staff 2 alone changes to 3/4 in measure 2; staff 1 changes to 2/4 in measure 3.
  CleMiseEnForme& deux = TabMesuresMiseEnForme(TabPorteesMiseEnForme(PartitionMiseEnFormeCourante())[1])[1].clef;
  deux.numerateur = 3;
  CleMiseEnForme& trois = TabMesuresMiseEnForme(TabPorteesMiseEnForme(PartitionMiseEnFormeCourante())[0])[2].clef;
  trois.numerateur = 2;
  const std::string sxf = Ecrit();
  EXPECT_EQ(MesureSxf(sxf, 1, 1).find("DivTemp"), std::string::npos);
  EXPECT_EQ(MesureSxf(sxf, 1, 2).find("DivTemp"), std::string::npos);
  EXPECT_NE(MesureSxf(sxf, 1, 3).find("DivTemp 204 "), std::string::npos);
  // Time changes come only from staff 1. Staff 2's own change in measure 2 is dropped, and it does
  // not echo staff 1's change in measure 3 either.
  for (int m = 1; m <= 3; ++m) EXPECT_EQ(MesureSxf(sxf, 2, m).find("DivTemp"), std::string::npos) << m;
}

TEST_F(SxfTest, KeyAndClefChangesAgainstThoseInForce) {
  const struct {
    std::vector<std::string> clef;
    std::string attendu;  // "" when neither "Tonalite" nor "Type" is written
  } cas[] = {
      {{"Type Sol", "NbDiese 2"}, ""}, {{"DivTemp 404"}, ""},
      {{"NbBemol 3"}, "Tonalite 10 "}, {{"NbBecarre 2"}, "Tonalite 0 "},  // naturals cancel the key
      {{"Type Fa"}, "Type Fa "},       {{"Type Ut", "NbDiese 1"}, "Tonalite 1 "},
  };
  for (const auto& c : cas) {
    // Measures 2 and 3 carry the same clef block. Measure 2 shows what is written against the
    // opening (treble, 4/4, two sharps), and measure 3 shows that a repeat of it writes nothing.
    const std::string mesures = TabMesures({Mesure(0), Mesure(1, Clef(c.clef)), Mesure(2, Clef(c.clef))});
    // Cases whose block matches the opening, such as the same clef and key or only the same time,
    // write neither "Tonalite" nor "Type".
    const std::string sxf = Sxf(Simple({"Type Sol", "DivTemp 404", "NbDiese 2"}, mesures, ""));
    const std::string deux = MesureSxf(sxf, 1, 2);
    const std::string trois = MesureSxf(sxf, 1, 3);
    if (c.attendu.empty()) {
      EXPECT_EQ(deux.find("Tonalite"), std::string::npos) << c.clef[0];
      EXPECT_EQ(deux.find("Type"), std::string::npos) << c.clef[0];
    } else {
      EXPECT_NE(deux.find(c.attendu), std::string::npos) << c.clef[0] << "\n" << deux;
    }
    // The same change again holds nothing new.
    EXPECT_EQ(trois.find("Tonalite"), std::string::npos) << c.clef[0];
    EXPECT_EQ(trois.find("Type"), std::string::npos) << c.clef[0];
  }
}

// Each staff keeps the key read on it; a staff one key accidental short of another staff's key
// takes that key (an accidental missed), keys further apart stay (a transposing instrument).
TEST_F(SxfTest, EachStaffOpensWithItsOwnKey) {
  const struct {
    const char* nom;
    std::vector<std::string> premiere, seconde;
    int16_t document;
    const char* secondeEcrit;  // "Tonalite" of staff 2's first measure, "" for none
  } cas[] = {
      {"a staff without a key beside three sharps", {"NbDiese 3"}, {}, 3, "Tonalite 0 "},
      {"a staff with two flats beside four", {"NbBemol 4"}, {"NbBemol 2"}, 11, "Tonalite 9 "},
      {"one flat missed", {"NbBemol 3"}, {"NbBemol 2"}, 10, ""},
      {"one flat missed on the first staff", {"NbBemol 2"}, {"NbBemol 3"}, 10, ""},
      {"a sharp missed altogether", {"NbDiese 1"}, {}, 1, ""},
      {"the same key", {"NbDiese 2"}, {"NbDiese 2"}, 2, ""},
  };
  for (const auto& c : cas) {
    const std::string page = Page(2, Portee(1, Groupe(Clef(c.premiere), TabMesures(1), "")) +
                                         Portee(2, Groupe(Clef(c.seconde), TabMesures(1), "")));
    const std::string sxf = Sxf(Document(page));
    // The document key is the wider of the two staves' keys, whichever staff holds it. For example
    // 3 and 2 flats give 10 in either order.
    EXPECT_NE(sxf.find("\n\t Tonalite " + std::to_string(c.document) + " \n"), std::string::npos) << c.nom;
    EXPECT_EQ(MesureSxf(sxf, 1, 1).find("Tonalite"), std::string::npos) << c.nom;
    const std::string mesure = MesureSxf(sxf, 2, 1);
    if (std::string(c.secondeEcrit).empty()) {
      // A key one accidental short of the other staff's is taken as that key, so staff 2 writes no
      // key of its own.
      EXPECT_EQ(mesure.find("Tonalite"), std::string::npos) << c.nom << "\n" << mesure;
    } else {
      // Keys further apart are kept. No key beside three sharps writes 0, and two flats beside
      // four write 7 + 2 = 9.
      EXPECT_NE(mesure.find(c.secondeEcrit), std::string::npos) << c.nom << "\n" << mesure;
    }
  }
}

// The rest the formatting adds to fill a measure that holds notes is not written: the note after it
// starts later, a gap for the reader. A measure with nothing read keeps its rest.
TEST_F(SxfTest, AFillerRestIsAGapNotARest) {
  const std::string notes = Note(1, 0, 0, 100);
  const std::string sxf = Sxf(Simple({"DivTemp 404"}, TabMesures(2), notes));
  const std::string une = MesureSxf(sxf, 1, 1);
  EXPECT_EQ(Compte(une, "DebutNote"), 1u) << une;
  // The note sits at the end of the measure: 161280 - 40320 = 120960. The filler rest before it is
  // dropped, so the note's start shows the gap.
  EXPECT_NE(une.find("PosNote 120960 "), std::string::npos) << une;
  EXPECT_EQ(une.find("-9999"), std::string::npos) << une;
  const std::string deux = MesureSxf(sxf, 1, 2);
  EXPECT_EQ(Compte(deux, "DebutNote"), 1u) << deux;
  // A measure with nothing read keeps its single rest, written with the rest pitch -9999.
  EXPECT_NE(deux.find("Interligne -9999 "), std::string::npos) << deux;
}

// A second voice follows the first and starts again at the start of the measure.
TEST_F(SxfTest, SecondVoiceStartsAgainAtTheStartOfTheMeasure) {
  const std::string notes =
      Note(1, 0, 0, 100, "Noire", {"QueueNormale"}, 2) + Note(5, 0, 0, 100, "Blanche", {"QueueBasse", "PointeSimple"}, 7) +
      Note(2, 0, 1, 250, "Noire", {"QueueNormale"}, 2) + Note(3, 0, 2, 400, "Noire", {"QueueNormale"}, 2) +
      Note(6, 0, 3, 475, "Noire", {"QueueBasse"}, 7) + Note(4, 0, 4, 550, "Noire", {"QueueNormale"}, 2);
  const std::string mesure = MesureSxf(Sxf(Simple({"DivTemp 404"}, TabMesures(1), notes)), 1, 1);
  // The two stem-down notes, 5 and 6, go to the second voice. The others stay in voice 1 without a
  // "Voix" line.
  EXPECT_EQ(NotesAvec(mesure, "Voix 2"), (std::vector<int>{5, 6})) << mesure;
  const std::string cinq = BlocTexte(mesure, "DebutNote 5 ", "FinNote 5 ");
  const std::string six = BlocTexte(mesure, "DebutNote 6 ", "FinNote 6 ");
  EXPECT_NE(cinq.find("PosNote 0 "), std::string::npos) << cinq;
  // Voice 2 restarts at 0. Note 5 is a dotted half, 3 × 40320 = 120960, so note 6 starts there.
  EXPECT_NE(six.find("PosNote 120960 "), std::string::npos) << six;
}

// A tuplet the formatting deduced is written with its count and as one whose digit is not printed.
TEST_F(SxfTest, DeducedTupletsAreMarkedAsNotPrinted) {
  std::string notes;
  for (int i = 0; i < 6; ++i) {
    // Six eighths with no tuplet line, beamed in two groups of three (1 + i / 3). In 2/4 they only
    // fit as triplets.
    notes += Note(i + 1, 0, i, 100 + 40 * i, "Noire", {"DivDuree 1", "Accroche " + std::to_string(1 + i / 3)});
  }
  const std::string mesure = MesureSxf(Sxf(Simple({"DivTemp 204"}, TabMesures(1), notes)), 1, 1);
  EXPECT_EQ(NotesAvec(mesure, "Tuplet 3"), (std::vector<int>{1, 2, 3, 4, 5, 6})) << mesure;
  EXPECT_EQ(NotesAvec(mesure, "TupletImplicite"), (std::vector<int>{1, 2, 3, 4, 5, 6})) << mesure;
  // Each triplet eighth is a third of a quarter: 40320 / 3 = 13440, and 6 × 13440 = 80640, one 2/4
  // measure.
  EXPECT_EQ(Compte(mesure, "DureeNote 13440 "), 6u) << mesure;
}

// A key change, then a time change: the key does not fall back to the opening one.
TEST_F(SxfTest, LaterTimeChangeKeepsTheKey) {
  const std::string mesures = TabMesures({Mesure(0), Mesure(1, Clef({"NbBemol 1"})), Mesure(2, Clef({"DivTemp 304"}))});
  const std::string notes =
      Note(1, 0, 0, 100, "Ronde") + Note(2, 1, 0, 100, "Ronde") + Note(3, 2, 0, 100, "Blanche", {"PointeSimple"});
  const std::string sxf = Sxf(Simple({"Type Sol", "DivTemp 404", "NbDiese 2"}, mesures, notes));
  // One flat gives key code 7 + 1 = 8 in measure 2.
  EXPECT_NE(MesureSxf(sxf, 1, 2).find("Tonalite 8 "), std::string::npos);
  // The key is not restated in measure 3, so the time change there must not restore the opening
  // two sharps.
  EXPECT_EQ(MesureSxf(sxf, 1, 3).find("Tonalite"), std::string::npos);
  EXPECT_NE(MesureSxf(sxf, 1, 3).find("DivTemp 304 "), std::string::npos);
}

TEST_F(SxfTest, PitchFromTheClefInForce) {
  const struct {
    const char* type;
    int hauteur;
  } cas[] = {{"Sol", 41},           {"SolOctava", 48}, {"SolOctavaBassa", 34}, {"Fa", 29}, {"FaOctava", 36},
             {"FaOctavaBassa", 22}, {"Ut", 35}};
  for (const auto& c : cas) {
    const std::string type = std::string("Type ") + c.type;
    const std::string sxf =
        Sxf(Simple({type, "DivTemp 104"}, TabMesures(1), Note(1, 0, 0, 100, "Noire", {"Diese"}, 4)));
    // The accidental line must follow the pitch line directly.
    EXPECT_NE(MesureSxf(sxf, 1, 1).find("Interligne " + std::to_string(c.hauteur) + " \n\t \t \t \t Diese "),
              std::string::npos)
        << c.type;
  }
  // A clef change in measure 2 holds for its notes.
  const std::string mesures = TabMesures({Mesure(0), Mesure(1, Clef({"Type Fa"}))});
  const std::string sxf = Sxf(Simple({"Type Sol", "DivTemp 104"}, mesures,
                                     Note(1, 0, 0, 100, "Noire", {}, 2) + Note(2, 1, 0, 100, "Noire", {}, 2)));
  // Position 2 in measure 1 gives 45 - 2 = 43. In measure 2, after the change to bass, it gives 33
  // - 2 = 31.
  EXPECT_NE(MesureSxf(sxf, 1, 1).find("Interligne 43 "), std::string::npos);
  EXPECT_NE(MesureSxf(sxf, 1, 2).find("Interligne 31 "), std::string::npos);
}

TEST_F(SxfTest, RestWritesNoPitchAndNoAccidental) {
  const std::string sxf = Sxf(Simple({"DivTemp 104"}, TabMesures(1), Note(1, 0, 0, 100, "Soupir", {"Diese"}, 6)));
  const std::string mesure = MesureSxf(sxf, 1, 1);
  // A rest writes the rest pitch -9999 in place of a pitch, and any accidental read on it is
  // dropped.
  EXPECT_NE(mesure.find("Interligne -9999 "), std::string::npos);
  EXPECT_EQ(mesure.find("Diese"), std::string::npos);
}

TEST_F(SxfTest, NoteBlockInOrder) {
  // The first of three triplet eighths on one beam, which fill the quarter.
  const std::string note = Note(1, 0, 0, 100, "Noire",
                                {"Bemol", "QueueNormale", "HauteurQueue 350", "DivDuree 1", "Tuplet 3", "Accroche 1",
                                 "DebutLiaison 3", "FinLiaison 2", "Staccato", "Forte"},
                                6);
  const std::string suite = Note(2, 0, 1, 160, "Noire", {"DivDuree 1", "Tuplet 3", "Accroche 1"}) +
                            Note(3, 0, 2, 220, "Noire", {"DivDuree 1", "Tuplet 3", "Accroche 1"});
  const std::string sxf = Sxf(Simple({"DivTemp 104"}, TabMesures(1), note + suite));
  // The exact order of the lines: duration, start, tuplet, pitch (45 - 6 = 39), accidental, beam
  // link, stem, slurs, articulation, dynamic and then the measure position. The stem height read
  // as 350 is written as 450.
  const std::string attendu =
      "DebutNote 1 \n\t \t \t \t DureeNote 13440 \n\t \t \t \t PosNote 0 \n\t \t \t \t Tuplet 3 "
      "\n\t \t \t \t Interligne 39 \n\t \t \t \t Bemol \n\t \t \t \t Accroche \n\t \t \t \t HauteurQueue 450 "
      "\n\t \t \t \t QueueNormale \n\t \t \t \t DebutLiaison 3 \n\t \t \t \t FinLiaison 2 \n\t \t \t \t Staccato "
      "\n\t \t \t \t Forte \n\t \t \t \t PosMesure 0 \n\t \t \t FinNote 1 ";
  EXPECT_NE(MesureSxf(sxf, 1, 1).find(attendu), std::string::npos) << MesureSxf(sxf, 1, 1);
}

TEST_F(SxfTest, OrnamentAndDynamicWords) {
  const struct {
    uint8_t code;
    const char* ornement;  // word as an ornament code
    const char* volume;    // word as a dynamic code
  } cas[] = {{5, "DebutSaut", nullptr},
             {6, "FinSaut", nullptr},
             {11, "Piano", "Piano"},
             {12, nullptr, "Pp"},
             {13, nullptr, "Ppp"},
             {14, nullptr, "Forte"},
             {15, nullptr, "Ff"},
             {16, nullptr, "Fff"},
             {17, nullptr, "Mp"},
             {18, nullptr, nullptr},
             {19, nullptr, "Sf"},
             {20, nullptr, "Sfz"},
             {31, "GroupettoMont", nullptr},
             {32, "GroupettoDesc", nullptr},
             {41, "TriangleMont", nullptr},
             {42, "TriangleDesc", nullptr},
             {43, "TriangleDescPoint", nullptr},
             {44, "TriangleDescPoint", nullptr},
             {70, nullptr, nullptr},
             {71, "MordantSup", nullptr},
             {72, "MordantInf", nullptr},
             {73, "DblMordantSup", nullptr},
             {74, "DblMordantSup", nullptr},
             {75, "Pont", nullptr},
             {76, "Trille", nullptr},
             {77, "Staccato", nullptr},
             {78, nullptr, nullptr},
             {80, "Akzent", nullptr}};
  // One note is formatted once. Its effect and volume codes are then overwritten in place and the
  // score rewritten for each case, without formatting again.
  ASSERT_TRUE(Prepare(Simple({"DivTemp 104"}, TabMesures(1), Note(1, 0, 0, 100))));
  NoteMiseEnForme& note = TabNotesMiseEnForme(MesureFormee(0, 0))[0];
  for (const auto& c : cas) {
    for (const bool volume : {false, true}) {
      // Only one of the two fields is set at a time, so each word can be traced to the field that
      // produced it.
      note.effet = volume ? 0 : c.code;
      note.volume = volume ? c.code : 0;
      const std::string sxf = Ecrit();
      const std::string entre = BlocTexte(sxf, "Interligne", "PosMesure");
      const char* mot = volume ? c.volume : c.ornement;
      // Between the pitch and "PosMesure": the pitch line, the word if any, then "PosMesure".
      const size_t lignes = Compte(entre, "\n");
      EXPECT_EQ(lignes, mot ? 2u : 1u) << int(c.code) << (volume ? " dynamic" : " ornament");
      if (mot) {
        EXPECT_NE(entre.find(std::string("\t ") + mot + " \n"), std::string::npos) << int(c.code);
      }
    }
  }
}

TEST_F(SxfTest, GraceNotesAfterThePosition) {
  const std::string notes = Note(11, 0, 0, 90, "Appogiature", {}, 3) + Note(12, 0, 0, 95, "Appogiature", {}, 5) +
                            Note(1, 0, 0, 100, "Ronde", {}, 4);
  const std::string sxf = Sxf(Simple({"Type Sol", "DivTemp 404"}, TabMesures(1), notes));
  // The grace block follows the main note's measure position and gives the count, then each pitch
  // in reading order: 45 - 3 = 42 and 45 - 5 = 40.
  const std::string attendu =
      "PosMesure 0 \n\t \t \t \t DebutAppogiature \n\t \t \t \t \t NbAppogiature 2 \n\t \t \t \t \t Interligne 42 "
      "\n\t \t \t \t \t Interligne 40 \n\t \t \t \t FinAppogiature \n\t \t \t FinNote 1 ";
  EXPECT_NE(MesureSxf(sxf, 1, 1).find(attendu), std::string::npos) << MesureSxf(sxf, 1, 1);
}

TEST_F(SxfTest, ChordsShareTheirStart) {
  const std::string notes = Note(1, 0, 0, 100, "Noire", {}, 4) + Note(2, 0, 0, 100, "Noire", {}, 6) +
                            Note(3, 0, 1, 200, "Blanche", {}, 4) + Note(4, 0, 2, 300, "Noire", {}, 5);
  const std::string mesure = MesureSxf(Sxf(Simple({"DivTemp 404"}, TabMesures(1), notes)), 1, 1);
  // Notes 1 and 2 form a chord at 0. Note 3 follows the quarter at 40320, and note 4 follows the
  // half at 40320 + 80640 = 120960.
  const long debuts[] = {0, 0, 40320, 120960};
  for (int n = 1; n <= 4; ++n) {
    const std::string note =
        BlocTexte(mesure, "DebutNote " + std::to_string(n) + " ", "FinNote " + std::to_string(n) + " ");
    EXPECT_NE(note.find("PosNote " + std::to_string(debuts[n - 1]) + " "), std::string::npos) << n;
  }
}

// A chord in one voice has one duration: its notes on a stem of the same direction are written
// with the shortest of them; a note the converter puts in the other voice keeps its own.
TEST_F(SxfTest, NotesOfAChordInOneVoiceShareItsShortestDuration) {
  const std::string notes = Note(1, 0, 0, 100, "Ronde", {"QueueNormale"}, -3) +
                            Note(2, 0, 0, 100, "Noire", {"QueueNormale"}, 6) +
                            Note(3, 0, 1, 200, "Blanche", {"QueueBasse"}, 8) +
                            Note(4, 0, 1, 200, "Noire", {"QueueNormale"}, 2) +
                            Note(5, 0, 2, 300, "Blanche", {"QueueNormale"}, 4);
  const std::string mesure = MesureSxf(Sxf(Simple({"DivTemp 404"}, TabMesures(1), notes)), 1, 1);
  // Notes 1 and 2 share an up-stem chord, so the whole note takes the quarter's 40320. Note 3's
  // stem points down, so it keeps its half (80640) while note 4 beside it writes 40320.
  const long durees[] = {40320, 40320, 80640, 40320, 80640};
  for (int n = 1; n <= 5; ++n) {
    const std::string note =
        BlocTexte(mesure, "DebutNote " + std::to_string(n) + " ", "FinNote " + std::to_string(n) + " ");
    EXPECT_NE(note.find("DureeNote " + std::to_string(durees[n - 1]) + " "), std::string::npos) << n << note;
  }
}

// A chord of a tuplet stays whole in one voice in the converter, whatever its stems: a half note on
// a stem down struck with a triplet eighth on a stem up keeps its own value through the fit, and is
// written with the chord's shortest duration.
TEST_F(SxfTest, AChordOfATupletSharesItsShortestDurationOverBothStems) {
  const std::vector<std::string> croche = {"QueueNormale", "DivDuree 1", "Tuplet 3", "Accroche 1"};
  const std::string notes = Note(1, 0, 0, 100, "Noire", croche, 4) +
                            Note(2, 0, 0, 100, "Blanche", {"QueueBasse", "Tuplet 3"}, 9) +
                            Note(3, 0, 1, 160, "Noire", croche, 5) + Note(4, 0, 2, 220, "Noire", croche, 6);
  const std::string mesure = MesureSxf(Sxf(Simple({"DivTemp 404"}, TabMesures(1), notes)), 1, 1);
  for (int n = 1; n <= 4; ++n) {
    const std::string note =
        BlocTexte(mesure, "DebutNote " + std::to_string(n) + " ", "FinNote " + std::to_string(n) + " ");
    // Every note, including the stem-down half note 2, is written as a triplet eighth: 40320 / 3 =
    // 13440.
    EXPECT_NE(note.find("DureeNote 13440 "), std::string::npos) << n << note;
  }
}

// "Accroche" joins a chord to the next only when both carry the same beam.
TEST_F(SxfTest, BeamsJoinOnlyWithinOneBeam) {
  auto croches = [](const std::vector<int>& beams) {
    std::string notes;
    for (size_t i = 0; i < beams.size(); ++i) {
      std::vector<std::string> lignes = {"DivDuree 1"};
      // A beam number of 0 means no beam line, so that note carries only a flag.
      if (beams[i] != 0) lignes.push_back("Accroche " + std::to_string(beams[i]));
      notes +=
          Note(static_cast<int32_t>(i + 1), 0, static_cast<int>(i), 100 + 60 * static_cast<int>(i), "Noire", lignes);
    }
    return notes;
  };
  const struct {
    const char* nom;
    const char* temps;
    std::vector<int> beams;
    std::vector<int> accrochees;
  } cas[] = {
      {"2 + 2", "DivTemp 204", {1, 1, 2, 2}, {1, 3}},
      {"one beam of four", "DivTemp 204", {1, 1, 1, 1}, {1, 2, 3}},
      {"flags only", "DivTemp 204", {0, 0, 0, 0}, {}},
      {"3 + 3 in 6/8", "DivTemp 608", {3, 3, 3, 4, 4, 4}, {1, 2, 4, 5}},
  };
  for (const auto& c : cas) {
    const std::string mesure = MesureSxf(Sxf(Simple({c.temps}, TabMesures(1), croches(c.beams))), 1, 1);
    EXPECT_EQ(NotesAvec(mesure, "Accroche"), c.accrochees) << c.nom;
  }
  // In a chord, a note after the beamed one carries the link too.
  const std::string accord =
      Note(1, 0, 0, 100, "Noire", {"DivDuree 1", "Accroche 5"}, 4) + Note(2, 0, 0, 100, "Noire", {"DivDuree 1"}, 6) +
      Note(3, 0, 1, 160, "Noire", {"DivDuree 1", "Accroche 5"}, 4) + Note(4, 0, 2, 220, "Noire", {}, 4);
  const std::string mesure = MesureSxf(Sxf(Simple({"DivTemp 204"}, TabMesures(1), accord)), 1, 1);
  // Notes 1 and 2 form a beamed chord, so both link to note 3. Note 3 does not link, because note
  // 4 has no beam.
  EXPECT_EQ(NotesAvec(mesure, "Accroche"), (std::vector<int>{1, 2}));
}

TEST_F(SxfTest, RepeatedMeasurePlaysTheNearestRealOne) {
  const std::string mesures =
      TabMesures({Mesure(0, "\n RepetePrecedente "), Mesure(1), Mesure(2, "\n RepetePrecedente "),
                  Mesure(3, "\n RepetePrecedente "), Mesure(4)});
  const std::string notes =
      Note(1, 1, 0, 100, "Noire", {}, 2) + Note(2, 1, 1, 200, "Noire", {}, 3) + Note(3, 4, 0, 100, "Blanche", {}, 7);
  const std::string sxf = Sxf(Simple({"Type Sol", "DivTemp 204"}, mesures, notes));
  // The first measure has nothing to repeat: it keeps its rest.
  EXPECT_NE(MesureSxf(sxf, 1, 1).find("Interligne -9999 "), std::string::npos);
  for (int m : {3, 4}) {
    const std::string mesure = MesureSxf(sxf, 1, m);
    // A repeat copies the nearest earlier measure that has its own notes. That is measure 2 for
    // both 3 and 4, giving positions 2 and 3 as 43 and 42 with no rest left.
    EXPECT_NE(mesure.find("Interligne 43 "), std::string::npos) << m;
    EXPECT_NE(mesure.find("Interligne 42 "), std::string::npos) << m;
    EXPECT_EQ(mesure.find("-9999"), std::string::npos) << m;
  }
  // Measure 5 keeps its own note: 45 - 7 = 38.
  EXPECT_NE(MesureSxf(sxf, 1, 5).find("Interligne 38 "), std::string::npos);
}

TEST_F(SxfTest, FileThatCannotBeCreated) {
  ASSERT_TRUE(Prepare(Simple({}, TabMesures(1), "")));
  // The file sits under a folder that does not exist, so it can't be opened.
  const std::string chemin = JoinPath(JoinPath(dossier_, "absent"), "doc.sxf");
  AlertRecorder alertes;
  EXPECT_FALSE(SauveSxfMiseEnForme(chemin.c_str(), PartitionMiseEnFormeCourante()));
  EXPECT_TRUE(alertes.Contains("Can't open result file '" + chemin + "' for writing"));
  EXPECT_FALSE(FileExists(chemin));
  // Through the whole pass.
  WriteWholeFile(resultats_, Simple({}, TabMesures(1), ""));
  // The whole pass from results text to exchange file must also report failure and leave nothing
  // behind.
  EXPECT_FALSE(MetsEnFormeDocument(resultats_.c_str(), chemin.c_str()));
  EXPECT_FALSE(FileExists(chemin));
}

TEST_F(SxfTest, UserBreakWhileWritingLeavesNoFile) {
  ASSERT_TRUE(Prepare(Simple({}, TabMesures(2), "")));
  // A pending user break makes the write fail. The mode is reset before the checks below, so an
  // early failure does not leave the break set for later tests.
  SetModeBreak(1);
  EXPECT_FALSE(SauveSxfMiseEnForme(sxf_.c_str(), PartitionMiseEnFormeCourante()));
  SetModeBreak(0);
  // The partly written file is removed, not left truncated.
  EXPECT_FALSE(FileExists(sxf_));
}

}  // namespace
