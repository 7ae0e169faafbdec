// Durations, chords, the time vote, the fit of each measure, progress and user breaks, and the
// decisions carried back into a page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "MetEnFormeTest.h"
#include "engine/frame/Status.h"
#include "engine/output/MetEnForme.h"
#include "engine/records/NoteScan.h"
#include "engine/records/PageScan.h"
#include "support/TestSupport.h"
#include "toolbox/Folders.h"

namespace {

using namespace page;

TEST(DureeNote, FlagsDotsAndTuplets) {
  const struct {
    int32_t base;
    int16_t div, pointe, tuplet;
    int32_t duree;
  } cas[] = {
      {kDureeNoire, 0, 0, 0, 40320},
      {kDureeNoire, 1, 0, 0, 20160},
      {kDureeNoire, 4, 0, 0, 2520},
      {kDureeNoire, 0, 1, 0, 60480},
      {kDureeNoire, 0, 2, 0, 70560},
      {kDureeBlanche, 0, 1, 0, 120960},
      {kDureeNoire, 1, 0, 3, 13440},  // trunc((1.5 + 2 x 20160) / 3)
      {kDureeNoire, 2, 0, 5, 8064},   // five sixteenths in the time of four
      {kDureeNoire, 1, 0, 2, 30240},  // a duplet eighth: three in the time of two
      {kDureeNoire, 2, 0, 6, 6720},
      {kDureeNoire, 2, 0, 7, 11520},
      {kDureeNoire, 2, 0, 12, 1680},
      {kDureeNoire, 0, 0, 1, 40320},  // a count of 1 is no tuplet
      {0, 2, 1, 3, 0},
  };
  for (const auto& c : cas) {
    EXPECT_EQ(CalculeDureeNote(c.base, c.div, c.pointe, c.tuplet), c.duree)
        << c.base << " " << c.div << " " << c.pointe << " " << c.tuplet;
  }
}

TEST(LongueurMesure, FromTimeSignature) {
  EXPECT_EQ(CalculeLongueurMesure(4, 4), 161280);
  EXPECT_EQ(CalculeLongueurMesure(3, 4), 120960);
  EXPECT_EQ(CalculeLongueurMesure(6, 8), 120960);
  EXPECT_EQ(CalculeLongueurMesure(5, 8), 100800);
  EXPECT_EQ(CalculeLongueurMesure(2, 2), 161280);
  EXPECT_EQ(CalculeLongueurMesure(3, 0), 0);  // no division by zero
}

/// A staff of one measure: its opening time lines, its notes, and the durations and tuplet counts
/// the formatting must give them.
struct CasMesureUnique {
  const char* nom;
  std::vector<std::string> clef;
  std::string notes;
  std::vector<int32_t> durees;
  std::vector<int16_t> tuplets;
};

class PassesTest : public MiseEnFormeTest {
 protected:
  void Verifie(const CasMesureUnique& c) {
    ASSERT_TRUE(Prepare(Simple(c.clef, TabMesures(1), c.notes))) << c.nom;
    EXPECT_EQ(DureesMesure(0, 0), c.durees) << c.nom;
    EXPECT_EQ(TupletsMesure(0, 0), c.tuplets) << c.nom;
  }
};

// Two notes, the second `dx` pixels right of the first (staff space 20): joined into one chord?
TEST_F(PassesTest, ChordAlignment) {
  const struct {
    int dx;
    int interligneSecond;  // pitch of the second note; the first is at 4
    bool joint;
  } cas[] = {
      {11, 6, true},                   // within 0.6 staff space
      {12, 6, false},                  // exactly 0.6: not by the first rule
      {12, 3, true},                   // a second drawn beside the stem: within 1.6
      {31, 3, true},  {32, 3, false},  // exactly 1.6
      {12, 5, false},                  // the first note is not one step below
      {-5, 9, true},
  };
  for (const auto& c : cas) {
    const std::string notes = Note(1, 0, 0, 100) + Note(2, 0, 1, 100 + c.dx, "Noire", {}, c.interligneSecond);
    WriteWholeFile(resultats_, Simple({}, TabMesures(1), notes));
    ASSERT_TRUE(LitResultatsMiseEnForme(resultats_.c_str()) && CompleteMesuresMiseEnForme() &&
                CalculeDureesMiseEnForme());
    const NoteMiseEnForme& seconde = NoteFormee(0, 0, 1);
    EXPECT_EQ(seconde.posMesure == 0, c.joint) << c.dx << " " << c.interligneSecond;
    EXPECT_EQ(seconde.x == 100, c.joint) << c.dx << " " << c.interligneSecond;
    EXPECT_EQ(seconde.duree, kDureeNoire);
  }
}

// The chord of a note to the left of a joined pair is looked for among the notes at the previous x.
TEST_F(PassesTest, SecondBesideTheStemLooksThroughThePreviousChord) {
  const std::string notes =
      Note(1, 0, 0, 100, "Noire", {}, 5) + Note(2, 0, 0, 100, "Noire", {}, 8) + Note(3, 0, 1, 115, "Noire", {}, 4);
  WriteWholeFile(resultats_, Simple({}, TabMesures(1), notes));
  ASSERT_TRUE(LitResultatsMiseEnForme(resultats_.c_str()) && CompleteMesuresMiseEnForme() &&
              CalculeDureesMiseEnForme());
  EXPECT_EQ(NoteFormee(0, 0, 2).posMesure, 0);
}

/// Notes of `nb` copies of a body with flags, all in one measure at distinct positions.
std::string Notes(int nb, const std::string& corps, const std::vector<std::string>& lignes, int premierId = 1,
                  int premierePos = 0) {
  std::string texte;
  for (int i = 0; i < nb; ++i)
    texte += Note(premierId + i, 0, premierePos + i, 100 + 60 * (premierePos + i), corps, lignes);
  return texte;
}

/// Three eighths with `divDuree` flags on beam `poutre`, at positions premierePos.. of measure
/// `mesure`, with a "Tuplet 3" read over them when `tuplet`. Their columns run from `x`, 40
/// apart, or are spaced as by Notes when `x` is negative.
std::string TroisCroches(int premierId, int mesure, int premierePos, int x, int poutre, bool tuplet = false,
                         int divDuree = 1) {
  std::vector<std::string> lignes = {"DivDuree " + std::to_string(divDuree), "Accroche " + std::to_string(poutre)};
  if (tuplet) lignes.push_back("Tuplet 3");
  std::string notes;
  for (int i = 0; i < 3; ++i) {
    const int colonne = x < 0 ? 100 + 60 * (premierePos + i) : x + 40 * i;
    notes += Note(premierId + i, mesure, premierePos + i, colonne, "Noire", lignes);
  }
  return notes;
}

/// An eighth with its own flag, then two eighths on beam `poutre`, at positions premierePos.. of
/// measure `mesure`, columns from `x` 40 apart, with a "Tuplet 3" read over all three when `tuplet`.
std::string CrocheEtPaire(int premierId, int mesure, int premierePos, int x, int poutre, bool tuplet) {
  std::string notes;
  for (int i = 0; i < 3; ++i) {
    std::vector<std::string> lignes = {"DivDuree 1"};
    if (i > 0) lignes.push_back("Accroche " + std::to_string(poutre));
    if (tuplet) lignes.push_back("Tuplet 3");
    notes += Note(premierId + i, mesure, premierePos + i, x + 40 * i, "Noire", lignes);
  }
  return notes;
}

/// One staff index per entry of `portees`: opening time lines and notes of its single measure.
std::string Systeme(const std::vector<std::pair<std::vector<std::string>, std::string>>& portees) {
  std::string blocs;
  int numero = 1;
  for (const auto& [clef, notes] : portees) blocs += Portee(numero++, Groupe(Clef(clef), TabMesures(1), notes));
  return Document(Page(static_cast<int>(portees.size()), blocs));
}

TEST_F(PassesTest, TimeVote) {
  const std::string troisNoires = Notes(3, "Noire", {});
  const std::string dixDoubles = Notes(10, "Noire", {"DivDuree 2"});
  const std::string sixCroches = Notes(6, "Noire", {"DivDuree 1"});
  const std::string deuxNoires = Notes(2, "Noire", {});
  const struct {
    const char* nom;
    std::string texte;
    int16_t numerateur, diviseur;
    uint8_t symbole;
  } cas[] = {
      {"three quarters become 3/4",
       Systeme({{{"DivTemp 404"}, troisNoires}, {{"DivTemp 204"}, troisNoires}, {{"DivTemp 308"}, troisNoires}}), 3, 4,
       0},
      {"ten sixteenths become 5/8",
       Systeme({{{"DivTemp 404"}, dixDoubles}, {{"DivTemp 304"}, dixDoubles}, {{"DivTemp 204"}, dixDoubles}}), 5, 8, 0},
      {"a tie goes to the earlier entry",
       Simple({"DivTemp 404"}, TabMesures({Mesure(0, Clef({"DivTemp 304"}))}), deuxNoires), 4, 4, 0},
      {"the opening time when the notes agree", Simple({"DivTemp 1404"}, TabMesures(1), Notes(4, "Noire", {})), 4, 4,
       1},
      {"no time at all is 4/4", Simple({}, TabMesures(1), ""), 4, 4, 0},
      {"a declared 6/8 that the notes fill stays 6/8",
       Simple({"DivTemp 404"}, TabMesures({Mesure(0, Clef({"DivTemp 608"}))}), sixCroches), 6, 8, 0},
  };
  for (const auto& c : cas) {
    ASSERT_TRUE(Prepare(c.texte)) << c.nom;
    const MesureMiseEnForme& mesure = MesureFormee(0, 0);
    EXPECT_EQ(mesure.clef.numerateur, c.numerateur) << c.nom;
    EXPECT_EQ(mesure.clef.diviseur, c.diviseur) << c.nom;
    EXPECT_EQ(mesure.clef.notationAbregee, c.symbole) << c.nom;
    EXPECT_EQ(mesure.longueur, CalculeLongueurMesure(c.numerateur, c.diviseur)) << c.nom;
    for (int s = 1; s < PartitionMiseEnFormeCourante().nbPortees; ++s) {
      EXPECT_EQ(MesureFormee(s, 0).clef.numerateur, c.numerateur) << c.nom << " staff " << s;
      EXPECT_EQ(MesureFormee(s, 0).longueur, mesure.longueur) << c.nom << " staff " << s;
    }
  }
}

// A measure without notes and narrower than a note's room holds only what its bar lines enclose (a
// time change after a double bar, a courtesy time at the end of a line): it merges into the next
// measure, which takes its change, and goes when last. A narrow measure holding a note, or a wide
// one holding none (its rest unread), stays.
TEST_F(PassesTest, AMeasureOfSignsOnlyMergesIntoTheNext) {
  auto mesure = [](int numero, const char* taille, const std::string& corps = "") {
    return "\n\t \t \t DebutMesure \n\t \t \t \t Mesure " + std::to_string(numero) +
           " \n\t \t \t \t PosXMesure 100 \n\t \t \t \t Taille " + taille + " " + corps + "\n\t \t \t FinMesure ";
  };
  const std::string deuxQuatre = Clef({"DivTemp 204"});
  const std::string troisNoires = Note(1, 0, 0, 100) + Note(2, 0, 1, 150) + Note(3, 0, 2, 200);
  const std::string deuxNoires = Note(4, 2, 0, 400) + Note(5, 2, 1, 450);
  const struct {
    const char* nom;
    std::string tabMesures;
    std::string notes;
    int nbMesures;
    int32_t longueurSuivante;  // of the measure after the first, 0 unchecked
  } cas[] = {
      {"a narrow empty measure with a time change merges",
       TabMesures({mesure(0, "12.500"), mesure(1, "2.000", deuxQuatre), mesure(2, "12.500")}), troisNoires + deuxNoires, 2,
       80640},
      {"a narrow measure holding a note stays",
       TabMesures({mesure(0, "12.500"), mesure(1, "2.000", deuxQuatre), mesure(2, "12.500")}),
       troisNoires + Note(6, 1, 0, 300, "Blanche") + deuxNoires, 3, 80640},
      {"a wide empty measure stays",
       TabMesures({mesure(0, "12.500"), mesure(1, "12.500", deuxQuatre), mesure(2, "12.500")}), troisNoires + deuxNoires, 3,
       0},
      {"a narrow empty measure last goes",
       TabMesures({mesure(0, "12.500"), mesure(1, "12.500"), mesure(2, "2.000", deuxQuatre)}),
       troisNoires + Note(4, 1, 0, 400) + Note(5, 1, 1, 450) + Note(6, 1, 2, 500), 2, 120960},
  };
  for (const auto& c : cas) {
    ASSERT_TRUE(Prepare(Simple({"DivTemp 304"}, c.tabMesures, c.notes))) << c.nom;
    ASSERT_EQ(PorteeFormee(0).nbMesures, c.nbMesures) << c.nom;
    EXPECT_EQ(PartitionMiseEnFormeCourante().nbMesures, c.nbMesures) << c.nom;
    if (c.longueurSuivante != 0) {
      EXPECT_EQ(MesureFormee(0, 1).longueur, c.longueurSuivante) << c.nom;
    }
  }
}

// A staff that shows no time does not vote 4/4: it takes the time most staves show (half of them
// are enough), or, when most show none, the length the note totals of the measures agree on.
TEST_F(PassesTest, AStaffWithoutATimeDoesNotVoteFourFour) {
  const std::string troisNoires = Notes(3, "Noire", {});
  const std::string deuxMesures = Notes(2, "Noire", {}) + Note(3, 1, 0, 100) + Note(4, 1, 1, 160);
  const std::string eparses = Note(1, 0, 0, 100) + Note(2, 1, 0, 100) + Note(3, 1, 1, 160) + Note(4, 2, 0, 100) +
                              Note(5, 2, 1, 160) + Note(6, 2, 2, 220);
  const struct {
    const char* nom;
    std::string texte;
    int16_t numerateur, diviseur;
  } cas[] = {
      {"a 3/4 read on one staff of five",
       Systeme({{{"DivTemp 304"}, troisNoires}, {{}, ""}, {{}, ""}, {{}, ""}, {{}, ""}}), 3, 4},
      {"a 4/4 read on one staff of two holds over the note totals",
       Systeme({{{"DivTemp 404"}, Notes(5, "Noire", {})}, {{}, Notes(5, "Noire", {})}}), 4, 4},
      {"a 2/2 read on two staves of three is not spelled 4/4",
       Systeme({{{}, ""}, {{"DivTemp 202"}, Notes(2, "Blanche", {})}, {{"DivTemp 202"}, ""}}), 2, 2},
      {"no time anywhere: the totals agree on 2/4", Simple({}, TabMesures(2), deuxMesures), 2, 4},
      {"no time anywhere and the totals scattered: 4/4", Simple({}, TabMesures(3), eparses), 4, 4},
      {"a time read at a later system holds from the start",
       Simple({}, TabMesures({Mesure(0), Mesure(1, Clef({"DivTemp 304"}))}), troisNoires), 3, 4},
  };
  for (const auto& c : cas) {
    ASSERT_TRUE(Prepare(c.texte)) << c.nom;
    EXPECT_EQ(MesureFormee(0, 0).clef.numerateur, c.numerateur) << c.nom;
    EXPECT_EQ(MesureFormee(0, 0).clef.diviseur, c.diviseur) << c.nom;
  }
}

// The winner of a measure is the time in force for the next one.
TEST_F(PassesTest, WinnerHoldsForTheNextMeasures) {
  const std::string mesures = TabMesures({Mesure(0, Clef({"DivTemp 304"})), Mesure(1), Mesure(2)});
  const std::string notes = Notes(3, "Noire", {}) + Note(10, 1, 0, 100) + Note(11, 2, 0, 100);
  ASSERT_TRUE(Prepare(Simple({"DivTemp 404"}, mesures, notes)));
  for (int m = 0; m < 3; ++m) EXPECT_EQ(MesureFormee(0, m).longueur, 120960) << m;
}

TEST_F(PassesTest, MeasureFit) {
  const struct {
    const char* nom;
    std::vector<std::string> clef;
    std::string notes;
    std::vector<int32_t> durees;
  } cas[] = {
      {"as read", {"DivTemp 304"}, Notes(3, "Noire", {}), {40320, 40320, 40320}},
      {"an extra beam goes, where the beam's other end shows fewer",
       {"DivTemp 304"},
       Notes(2, "Noire", {}) + Note(3, 0, 2, 220, "Noire", {"DivDuree 1", "Accroche 7"}) +
           Note(4, 0, 3, 280, "Noire", {"DivDuree 2", "Accroche 7"}),
       {40320, 40320, 20160, 20160}},
      {"flags the page shows plainly stay: the measure is left short",
       {"DivTemp 304"},
       Notes(2, "Noire", {}) + Note(3, 0, 2, 220, "Noire", {"DivDuree 1"}) +
           Note(4, 0, 3, 280, "Noire", {"DivDuree 2"}),
       {10080, 40320, 40320, 20160, 10080}},
      {"a dot goes",
       {"DivTemp 304"},
       Note(1, 0, 0, 100, "Blanche", {"PointeSimple"}) + Note(2, 0, 1, 200),
       {80640, 40320}},
      {"a note too many is dropped", {"DivTemp 204"}, Notes(3, "Noire", {}), {40320, 40320}},
      {"a missing beat becomes a rest in front", {"DivTemp 404"}, Notes(1, "Noire", {}), {120960, 40320}},
      {"nothing fits: notes go from the first, a rest fills", {"DivTemp 204"}, Notes(5, "Ronde", {}), {80640}},
      {"an empty measure gets a whole rest", {"DivTemp 304"}, "", {120960}},
      {"a note without a body is removed",
       {"DivTemp 204"},
       Notes(2, "Noire", {}) + Note(9, 0, 2, 300, ""),
       {40320, 40320}},
      {"a chord takes its largest flag count",
       {"DivTemp 204"},
       Note(1, 0, 0, 100, "Noire", {"DivDuree 1"}) + Note(2, 0, 0, 100, "Noire", {}, 6) +
           Notes(3, "Noire", {"DivDuree 1"}, 3, 1),
       {20160, 20160, 20160, 20160, 20160}},
      {"a triplet read that leaves the measure short keeps its tuplet",
       {"DivTemp 304"},
       Notes(3, "Noire", {"Tuplet 3"}),
       {40320, 26880, 26880, 26880}},
      // The page's example: an eighth read as a quarter gets its flag back; four correct
      // sixteenths on one beam are not halved to make room for it.
      {"an eighth read as a quarter gets its flag",
       {"DivTemp 204"},
       Notes(4, "Noire", {"DivDuree 2", "Accroche 3"}) + Note(5, 0, 4, 400) + Note(6, 0, 5, 460, "Noire", {"DivDuree 1"}),
       {10080, 10080, 10080, 10080, 20160, 20160}},
      {"one changed value wins over a note dropped",
       {"DivTemp 304"},
       Note(1, 0, 0, 100, "Blanche") + Note(2, 0, 1, 200) + Note(3, 0, 2, 260, "Noire", {"DivDuree 1"}),
       {80640, 20160, 20160}},
      {"one note dropped wins over two values changed",
       {"DivTemp 304"},
       Notes(4, "Noire", {}),
       {40320, 40320, 40320}},
      {"a beam missed over a group: the change runs through the group",
       {"DivTemp 204"},
       Notes(8, "Noire", {"DivDuree 1", "Accroche 4"}),
       {10080, 10080, 10080, 10080, 10080, 10080, 10080, 10080}},
      // Read 1 + 1/2 + 1 + 1 in 3/4: the first quarter leaves no more room than the eighth, the
      // others twice as much; the beats alone would not tell the first from the third.
      {"the quarter that leaves an eighth's room is the one that gets its flag",
       {"DivTemp 304"},
       Note(1, 0, 0, 100) + Note(2, 0, 1, 130, "Noire", {"DivDuree 1"}) + Note(3, 0, 2, 160) + Note(4, 0, 3, 220),
       {20160, 20160, 40320, 40320}},
      {"after a dotted quarter, the eighth read as a quarter is the one that gets its flag",
       {"DivTemp 404"},
       Note(1, 0, 0, 100, "Noire", {"PointeSimple"}) + Notes(3, "Noire", {}, 2, 1),
       {60480, 20160, 40320, 40320}},
  };
  for (const auto& c : cas) {
    ASSERT_TRUE(Prepare(Simple(c.clef, TabMesures(1), c.notes))) << c.nom;
    EXPECT_EQ(DureesMesure(0, 0), c.durees) << c.nom;
  }
}

// Fifty 64th notes far too few for 4/4: changing their values, flags the page shows plainly,
// costs more than leaving the measure short, so they stay as read and a rest fills the measure.
TEST_F(PassesTest, ManyPlainlyShownValuesStayAndTheMeasureIsLeftShort) {
  ASSERT_TRUE(Prepare(Simple({"DivTemp 404"}, TabMesures(1), Notes(50, "Noire", {"DivDuree 4"}))));
  std::vector<int32_t> attendu(51, 2520);
  attendu[0] = 161280 - 50 * 2520;
  EXPECT_EQ(DureesMesure(0, 0), attendu);
  EXPECT_EQ(NoteFormee(0, 0, 0).comblement, 1);
}

// Alternating 64th and 32nd notes far too few for 4/4: the search ends within its step budget and a
// rest fills the measure.
TEST_F(PassesTest, UnfittableLongMeasureEndsWithinTheStepBudget) {
  std::string notes;
  for (int i = 0; i < 36; ++i) notes += Note(i + 1, 0, i, 100 + 30 * i, "Noire", {i % 2 ? "DivDuree 3" : "DivDuree 4"});
  ASSERT_TRUE(Prepare(Simple({"DivTemp 404"}, TabMesures(1), notes)));
  const std::vector<int32_t> durees = DureesMesure(0, 0);
  ASSERT_EQ(durees.size(), 37u);
  EXPECT_EQ(durees[0], 161280 - 18 * (2520 + 5040));
  EXPECT_TRUE(NoteFormee(0, 0, 0).isSilence);
}

// A whole rest alone in its measure is the measure's rest in any time: it fills the measure with
// no rest added before it. Beside a note it is a rest like another.
TEST_F(PassesTest, AWholeRestAloneFillsItsMeasureInAnyTime) {
  const struct {
    const char* temps;
    std::string notes;
    std::vector<int32_t> durees;
  } cas[] = {
      {"DivTemp 604", Note(1, 0, 0, 100, "Pause", {}, 4), {6 * 40320}},
      {"DivTemp 304", Note(1, 0, 0, 100, "Pause", {}, 4), {3 * 40320}},
      {"DivTemp 204", Note(1, 0, 0, 100, "Pause", {}, 4), {2 * 40320}},
      {"DivTemp 404", Note(1, 0, 0, 100, "Pause", {}, 4), {4 * 40320}},
      {"DivTemp 604", Note(1, 0, 0, 100, "Pause", {}, 4) + Note(2, 0, 1, 300, "Blanche", {"QueueNormale"}, 3),
       {4 * 40320, 2 * 40320}},
  };
  for (const auto& c : cas) {
    ASSERT_TRUE(Prepare(Simple({c.temps}, TabMesures(1), c.notes))) << c.temps;
    EXPECT_EQ(DureesMesure(0, 0), c.durees) << c.temps;
  }
}

TEST_F(PassesTest, FallbackRestIsAChordOfItsOwn) {
  ASSERT_TRUE(Prepare(Simple({"DivTemp 404"}, TabMesures(1), Note(1, 0, 0, 100))));
  ASSERT_EQ(MesureFormee(0, 0).nbNotes, 2);
  const NoteMiseEnForme& silence = NoteFormee(0, 0, 0);
  EXPECT_EQ(silence.isSilence, 1);
  EXPECT_EQ(silence.comblement, 1);
  EXPECT_EQ(silence.idNote, 0);
  EXPECT_EQ(silence.dureeBase, 120960);
  EXPECT_FALSE(EstMemeAccord(silence, NoteFormee(0, 0, 1)));
}

// Beam groups whose digit is not printed become tuplets when the measure asks for it.
TEST_F(PassesTest, TupletsWithoutTheirDigit) {
  const CasMesureUnique cas[] = {
      {"two groups of three eighths in 2/4 are triplets",
       {"DivTemp 204"},
       TroisCroches(1, 0, 0, -1, 1) + TroisCroches(4, 0, 3, -1, 2),
       {13440, 13440, 13440, 13440, 13440, 13440},
       {3, 3, 3, 3, 3, 3}},
      {"one group alone: a flag added costs less than a triplet nobody marked",
       {"DivTemp 608"},
       TroisCroches(1, 0, 0, -1, 1) + Note(4, 0, 3, 400) + Note(5, 0, 4, 460),
       {20160, 20160, 20160, 40320, 20160},
       {0, 0, 0, 0, 0}},
      {"a measure that fits as read has no tuplet",
       {"DivTemp 608"},
       TroisCroches(1, 0, 0, -1, 1) + TroisCroches(4, 0, 3, -1, 2),
       {20160, 20160, 20160, 20160, 20160, 20160},
       {0, 0, 0, 0, 0, 0}},
  };
  for (const CasMesureUnique& c : cas) Verifie(c);
  EXPECT_EQ(NoteFormee(0, 0, 0).tupletImplicite, 0);
}

// A digit read over a beam group whose measure fills its length exactly without the tuplet, and
// not with it, was a fingering: the tuplet goes, not a note nor the measure's length. A digit that
// the measure needs stays.
TEST_F(PassesTest, ADigitTheMeasureDoesNotNeedIsNoTuplet) {
  const CasMesureUnique cas[] = {
      {"three eighths in 3/8 under a 3", {"DivTemp 308"}, TroisCroches(1, 0, 0, -1, 1, true, 1), {20160, 20160, 20160}, {0, 0, 0}},
      {"a quarter, a sixteenth and three sixteenths in 2/4, a 3 over the three",
       {"DivTemp 204"},
       Note(1, 0, 0, 100) + Note(2, 0, 1, 160, "Noire", {"DivDuree 2"}) + TroisCroches(3, 0, 2, -1, 1, true, 2),
       {40320, 10080, 10080, 10080, 10080},
       {0, 0, 0, 0, 0}},
      {"of two groups under a 3, the one the measure does not need",
       {"DivTemp 204"},
       TroisCroches(1, 0, 0, -1, 1, true, 1) + TroisCroches(4, 0, 3, -1, 2, true, 2) + Note(7, 0, 6, 460, "Noire", {"DivDuree 2"}),
       {13440, 13440, 13440, 10080, 10080, 10080, 10080},
       {3, 3, 3, 0, 0, 0, 0}},
      {"a triplet the measure needs stays",
       {"DivTemp 204"},
       TroisCroches(1, 0, 0, -1, 1, true, 1) + TroisCroches(4, 0, 3, -1, 2, true, 1),
       {13440, 13440, 13440, 13440, 13440, 13440},
       {3, 3, 3, 3, 3, 3}},
  };
  for (const CasMesureUnique& c : cas) Verifie(c);
  // In 6/8 three beamed eighths fill a beat: a 3 over them is no triplet, even where the measure
  // does not fill its length either way (a dot not seen on the quarter after them).
  ASSERT_TRUE(Prepare(Simple({"DivTemp 608"}, TabMesures(1), TroisCroches(1, 0, 0, -1, 1, true, 1) + Note(4, 0, 3, 300))));
  for (const int16_t tuplet : TupletsMesure(0, 0)) EXPECT_EQ(tuplet, 0);
  // Two beamed eighths cannot hold a 3, whether the measure fills or not.
  ASSERT_TRUE(Prepare(Simple({"DivTemp 304"}, TabMesures(1),
                             Notes(2, "Noire", {"DivDuree 1", "Accroche 1", "Tuplet 3"}) + Note(3, 0, 2, 300))));
  for (const int16_t tuplet : TupletsMesure(0, 0)) EXPECT_EQ(tuplet, 0);
  // A lone quarter under a 4 that shares no beam is no tuplet either.
  ASSERT_TRUE(Prepare(Simple({"DivTemp 304"}, TabMesures(1), Note(1, 0, 0, 100, "Noire", {"Tuplet 4"}) + Notes(2, "Noire", {}, 2, 1))));
  EXPECT_EQ(DureesMesure(0, 0), (std::vector<int32_t>{40320, 40320, 40320}));
  for (const int16_t tuplet : TupletsMesure(0, 0)) EXPECT_EQ(tuplet, 0);
}

// A 3 under a bracket over an eighth with its own flag and a beamed pair: the pair alone holds no
// triplet, but the bracket's run does, and it stays. The pair is no model for a later beamed pair
// either: that one, in a measure it leaves short, stays two plain eighths.
TEST_F(PassesTest, ABracketOverAFlaggedNoteAndABeamedPairKeepsItsTriplet) {
  const std::string notes = Note(1, 0, 0, 100, "Noire", {"DivDuree 1", "Tuplet 3"}) +
                            Note(2, 0, 1, 160, "Noire", {"DivDuree 1", "Accroche 1", "Tuplet 3"}) +
                            Note(3, 0, 2, 200, "Noire", {"DivDuree 1", "Accroche 1", "Tuplet 3"}) + Note(4, 0, 3, 260) +
                            Note(5, 1, 0, 400, "Noire", {"DivDuree 1", "Accroche 2"}) +
                            Note(6, 1, 1, 440, "Noire", {"DivDuree 1", "Accroche 2"});
  ASSERT_TRUE(Prepare(Simple({"DivTemp 204"}, TabMesures(2), notes)));
  EXPECT_EQ(DureesMesure(0, 0), (std::vector<int32_t>{13440, 13440, 13440, 40320}));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(NoteFormee(0, 0, i).tuplet, 3) << i;
  EXPECT_EQ(DureesMesure(0, 1), (std::vector<int32_t>{40320, 20160, 20160}));
}

// A triplet read in one measure: a group of the same shape in a later measure, its digit not
// printed again, takes it at once when the measure asks for it (a flag added would cost more).
TEST_F(PassesTest, AGroupShapedLikeATupletReadEarlierTakesIt) {
  std::string notes;
  for (int i = 0; i < 3; ++i) notes += Note(1 + i, 0, i, 100 + 40 * i, "Noire", {"DivDuree 1", "Accroche 1", "Tuplet 3"});
  notes += Note(4, 0, 3, 240);
  for (int i = 0; i < 3; ++i) notes += Note(5 + i, 1, i, 400 + 40 * i, "Noire", {"DivDuree 1", "Accroche 2"});
  notes += Note(8, 1, 3, 540);
  ASSERT_TRUE(Prepare(Simple({"DivTemp 204"}, TabMesures(2), notes)));
  EXPECT_EQ(DureesMesure(0, 0), (std::vector<int32_t>{13440, 13440, 13440, 40320}));
  EXPECT_EQ(DureesMesure(0, 1), (std::vector<int32_t>{13440, 13440, 13440, 40320}));
  EXPECT_EQ(NoteFormee(0, 0, 0).tupletImplicite, 0);  // read: its digit is printed
  EXPECT_EQ(NoteFormee(0, 1, 0).tuplet, 3);
  EXPECT_EQ(NoteFormee(0, 1, 0).tupletImplicite, 1);
}

// A running figure whose 3 is printed over some groups only: the other groups of the same shape on
// the staff, before or after, are the same triplet even where the measure fills its length neither
// way (the figure's other notes stand on the other staff), unless one value misread fills it
// without them. With no triplet read on the staff, nothing vouches for them.
TEST_F(PassesTest, AGroupRepeatingATupletReadOnTheStaffTakesItWhereTheMeasureFitsNeitherWay) {
  // Measure 0: a triplet with its 3, a quarter and a half in 4/4; or four plain quarters.
  const std::string marque = TroisCroches(1, 0, 0, 100, 1, true) + Note(4, 0, 3, 240) + Note(5, 0, 4, 300, "Blanche");
  const std::string simple = Notes(4, "Noire", {}, 1, 0);
  const struct {
    const char* nom;
    std::string avant;
    std::string mesure;
    std::vector<int32_t> durees;
    std::vector<int16_t> tuplets;
  } cas[] = {
      {"two groups alone in the measure after a marked triplet",
       marque,
       TroisCroches(11, 1, 0, 600, 2, false) + TroisCroches(14, 1, 3, 760, 3, false),
       {80640, 13440, 13440, 13440, 13440, 13440, 13440},
       {0, 3, 3, 3, 3, 3, 3}},
      {"the same groups with no triplet read before",
       simple,
       TroisCroches(11, 1, 0, 600, 2, false) + TroisCroches(14, 1, 3, 760, 3, false),
       {40320, 20160, 20160, 20160, 20160, 20160, 20160},
       {0, 0, 0, 0, 0, 0, 0}},
      {"a flagged eighth and a beamed pair after the same figure under a 3",
       CrocheEtPaire(1, 0, 0, 100, 1, true) + Note(4, 0, 3, 240) + Note(5, 0, 4, 300, "Blanche"),
       CrocheEtPaire(11, 1, 0, 600, 2, false) + CrocheEtPaire(14, 1, 3, 760, 3, false),
       {80640, 13440, 13440, 13440, 13440, 13440, 13440},
       {0, 3, 3, 3, 3, 3, 3}},
      {"the same figures with no triplet read before",
       simple,
       CrocheEtPaire(11, 1, 0, 600, 2, false) + CrocheEtPaire(14, 1, 3, 760, 3, false),
       {40320, 20160, 20160, 20160, 20160, 20160, 20160},
       {0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cas) {
    ASSERT_TRUE(Prepare(Simple({"DivTemp 404"}, TabMesures(2), c.avant + c.mesure))) << c.nom;
    EXPECT_EQ(DureesMesure(0, 1), c.durees) << c.nom;
    EXPECT_EQ(TupletsMesure(0, 1), c.tuplets) << c.nom;
  }
  // In 2/4, after a marked triplet and a quarter: the group, then an eighth and a sixteenth on one
  // beam. One beam missed on the eighth fills the measure; as a triplet the group would leave it
  // short.
  ASSERT_TRUE(Prepare(Simple({"DivTemp 204"}, TabMesures(2),
                             TroisCroches(1, 0, 0, 100, 1, true) + Note(4, 0, 3, 240) + TroisCroches(11, 1, 0, 600, 2, false) +
                                 Note(14, 1, 3, 760, "Noire", {"DivDuree 1", "Accroche 3"}) +
                                 Note(15, 1, 4, 800, "Noire", {"DivDuree 2", "Accroche 3"}))));
  EXPECT_EQ(DureesMesure(0, 1), (std::vector<int32_t>{20160, 20160, 20160, 10080, 10080}));
  for (const int16_t tuplet : TupletsMesure(0, 1)) EXPECT_EQ(tuplet, 0);
  // The 3 printed only where the figure comes back, in the measure after.
  ASSERT_TRUE(Prepare(Simple({"DivTemp 404"}, TabMesures(2),
                             TroisCroches(1, 0, 0, 100, 1, false) + TroisCroches(4, 0, 3, 260, 2, false) +
                                 TroisCroches(11, 1, 0, 600, 3, true) + Note(14, 1, 3, 740) + Note(15, 1, 4, 800, "Blanche"))));
  EXPECT_EQ(DureesMesure(0, 0), (std::vector<int32_t>{80640, 13440, 13440, 13440, 13440, 13440, 13440}));
}

// Four quarters with stems up over a dotted half and a quarter with stems down, the first heads
// struck together: one voice overfills 4/4, two voices fit it as read.
TEST_F(PassesTest, ChordWithStemsBothWaysSplitsIntoTwoVoices) {
  const std::string notes =
      Note(1, 0, 0, 100, "Noire", {"QueueNormale"}, 2) + Note(5, 0, 0, 100, "Blanche", {"QueueBasse", "PointeSimple"}, 7) +
      Note(2, 0, 1, 250, "Noire", {"QueueNormale"}, 2) + Note(3, 0, 2, 400, "Noire", {"QueueNormale"}, 2) +
      Note(6, 0, 3, 475, "Noire", {"QueueBasse"}, 7) + Note(4, 0, 4, 550, "Noire", {"QueueNormale"}, 2);
  ASSERT_TRUE(Prepare(Simple({"DivTemp 404"}, TabMesures(1), notes)));
  EXPECT_EQ(DureesMesure(0, 0), (std::vector<int32_t>{40320, 40320, 40320, 40320, 120960, 40320}));
  std::vector<int> voix;
  for (int i = 0; i < MesureFormee(0, 0).nbNotes; ++i) voix.push_back(NoteFormee(0, 0, i).voix);
  EXPECT_EQ(voix, (std::vector<int>{0, 0, 0, 0, 2, 2}));

  // A melody whose stems turn with the pitch has no chord with stems both ways: one voice.
  const std::string melodie = Note(1, 0, 0, 100, "Noire", {"QueueNormale"}, 9) + Note(2, 0, 1, 200, "Noire", {"QueueBasse"}, 1) +
                              Note(3, 0, 2, 300, "Noire", {"QueueNormale"}, 9) + Note(4, 0, 3, 400, "Noire", {"QueueBasse"}, 1) +
                              Note(5, 0, 4, 500, "Noire", {"QueueNormale"}, 9);
  ASSERT_TRUE(Prepare(Simple({"DivTemp 404"}, TabMesures(1), melodie)));
  for (int i = 0; i < MesureFormee(0, 0).nbNotes; ++i) EXPECT_EQ(NoteFormee(0, 0, i).voix, 0) << i;
}

// Notes held on the stems up while eighths move on the stems down fit 4/4 as one voice of eighths,
// but one voice would cut every held note to an eighth: the two voices keep them. A head read on a
// stem turned down among eighths with stems up is no voice of its own.
TEST_F(PassesTest, NotesHeldOverMovingEighthsAreAVoiceOfTheirOwn) {
  const std::vector<std::string> haut = {"QueueNormale"};
  const std::vector<std::string> croche = {"QueueBasse", "DivDuree 1", "Accroche 1"};
  std::string notes;
  int id = 0;
  const int tenues[] = {0, 4, 6};  // a half note, then two quarters, on the stems up
  for (int pos = 0; pos < 8; ++pos) {
    const int x = 100 + 50 * pos;
    if (std::find(std::begin(tenues), std::end(tenues), pos) != std::end(tenues)) {
      notes += Note(++id, 0, pos, x, pos == 0 ? "Blanche" : "Noire", haut, 1);
    }
    notes += Note(++id, 0, pos, x, "Noire", croche, 6);
  }
  ASSERT_TRUE(Prepare(Simple({"DivTemp 404"}, TabMesures(1), notes)));
  std::vector<int32_t> tenuesLues;
  int croches = 0;
  for (int i = 0; i < MesureFormee(0, 0).nbNotes; ++i) {
    const NoteMiseEnForme& note = NoteFormee(0, 0, i);
    if (note.voix == 2) {
      EXPECT_EQ(note.duree, 20160) << i;
      ++croches;
    } else {
      tenuesLues.push_back(note.duree);
    }
  }
  EXPECT_EQ(tenuesLues, (std::vector<int32_t>{80640, 40320, 40320}));
  EXPECT_EQ(croches, 8);

  // Eighths with stems up, one chord holding a head read on a stem down: one voice of eighths.
  std::string bruit;
  id = 0;
  const std::vector<std::string> crocheHaut = {"QueueNormale", "DivDuree 1", "Accroche 1"};
  for (int pos = 0; pos < 8; ++pos) {
    bruit += Note(++id, 0, pos, 100 + 50 * pos, "Noire", crocheHaut, 3);
    if (pos == 3) bruit += Note(++id, 0, pos, 100 + 50 * pos, "Noire", {"QueueBasse"}, 7);
  }
  ASSERT_TRUE(Prepare(Simple({"DivTemp 404"}, TabMesures(1), bruit)));
  for (int i = 0; i < MesureFormee(0, 0).nbNotes; ++i) {
    EXPECT_EQ(NoteFormee(0, 0, i).voix, 0) << i;
    EXPECT_EQ(NoteFormee(0, 0, i).duree, 20160) << i;
  }
}

// In 6/4, quarters and a half on stems up (after a quarter rest) over two groups of three beamed
// eighths on stems down, three of the quarters struck with an eighth. Read as one voice the chords
// advance by their eighths and the measure fills exactly, the quarters cut to eighths; the stems up
// hold five quarters by their own values, a voice whose values the split keeps. The second voice
// starts each group with the quarter struck with it: the rests it lacks go before its groups.
TEST_F(PassesTest, QuartersStruckWithBeamedEighthsKeepTheirValueInAVoiceOfTheirOwn) {
  const std::vector<std::string> haut = {"QueueNormale"};
  const std::vector<std::string> croche1 = {"QueueBasse", "DivDuree 1", "Accroche 1"};
  const std::vector<std::string> croche2 = {"QueueBasse", "DivDuree 1", "Accroche 2"};
  const std::string notes =
      Note(1, 0, 0, 100, "Soupir", {}, 4) + Note(2, 0, 1, 200, "Noire", haut, 5) + Note(3, 0, 1, 200, "Noire", croche1, 8) +
      Note(4, 0, 2, 260, "Noire", croche1, 6) + Note(5, 0, 3, 320, "Noire", haut, 4) + Note(6, 0, 3, 320, "Noire", croche1, 8) +
      Note(7, 0, 4, 440, "Blanche", haut, 3) + Note(8, 0, 5, 560, "Noire", croche2, 8) + Note(9, 0, 6, 620, "Noire", croche2, 6) +
      Note(10, 0, 7, 680, "Noire", haut, 2) + Note(11, 0, 7, 680, "Noire", croche2, 8);
  ASSERT_TRUE(Prepare(Simple({"DivTemp 604"}, TabMesures(1), notes)));
  std::vector<int32_t> voixHaute;
  std::vector<int32_t> voixBasse;
  for (int i = 0; i < MesureFormee(0, 0).nbNotes; ++i) {
    const NoteMiseEnForme& note = NoteFormee(0, 0, i);
    if (note.voix == 2) {
      voixBasse.push_back(note.isSilence ? -note.duree : note.duree);
    } else if (!note.comblement) {
      voixHaute.push_back(note.duree);
    }
  }
  EXPECT_EQ(voixHaute, (std::vector<int32_t>{40320, 40320, 40320, 80640, 40320}));
  // Rests negative: a quarter before the first group, a dotted quarter before the second (its last
  // eighth struck with the last quarter), an eighth to close the measure.
  EXPECT_EQ(voixBasse, (std::vector<int32_t>{-40320, 20160, 20160, 20160, -60480, 20160, 20160, 20160, -20160}));
}

// In 2/4, a half note on a stem down struck with the first of four beamed eighths on stems up: one
// voice fills the measure with the eighths, the half cut to an eighth, and loses one value only, less
// than a voice costs. But each stem holds the measure by its own values and the chord gives its heads
// two values: the page writes two voices, and two voices keeping every value read win. A head of the
// first chord read without the flag its stem carries changes value in either reading: one voice.
TEST_F(PassesTest, TwoVoicesThePageWritesKeepTheirValuesAtTheCostOfOne) {
  const std::vector<std::string> croche = {"QueueNormale", "DivDuree 1", "Accroche 1"};
  auto mesure = [&](bool teteSansCrochet) {
    std::string notes = Note(1, 0, 0, 100, "Blanche", {"QueueBasse"}, 9);
    if (teteSansCrochet) notes += Note(6, 0, 0, 100, "Noire", {"QueueNormale", "Accroche 1"}, 3);
    for (int pos = 0; pos < 4; ++pos) notes += Note(2 + pos, 0, pos, 100 + 60 * pos, "Noire", croche, 5 - pos);
    return notes;
  };
  ASSERT_TRUE(Prepare(Simple({"DivTemp 204"}, TabMesures(1), mesure(false))));
  std::vector<int32_t> haute;
  std::vector<int32_t> basse;
  for (int i = 0; i < MesureFormee(0, 0).nbNotes; ++i) {
    const NoteMiseEnForme& note = NoteFormee(0, 0, i);
    (note.voix == 2 ? basse : haute).push_back(note.duree);
  }
  EXPECT_EQ(haute, (std::vector<int32_t>{20160, 20160, 20160, 20160}));
  EXPECT_EQ(basse, (std::vector<int32_t>{80640}));

  ASSERT_TRUE(Prepare(Simple({"DivTemp 204"}, TabMesures(1), mesure(true))));
  for (int i = 0; i < MesureFormee(0, 0).nbNotes; ++i) EXPECT_EQ(NoteFormee(0, 0, i).voix, 0) << i;
}

// A quarter on a stem up struck with a beamed eighth on a stem down (two voices read at one place)
// keeps its value: the heads of one stem share their flags, the other stem's flags are not theirs.
// The stems up hold too little of the measure to be a voice of their own, so the measure stays one
// voice: before, the chord gave the quarter the eighth's flag.
TEST_F(PassesTest, HeadsOnStemsBothWaysAtOnePlaceKeepTheirOwnFlags) {
  const std::vector<std::string> haut = {"QueueNormale"};
  const std::vector<std::string> croche1 = {"QueueBasse", "DivDuree 1", "Accroche 1"};
  const std::vector<std::string> croche2 = {"QueueBasse", "DivDuree 1", "Accroche 2"};
  const std::string notes =
      Note(1, 0, 0, 100, "Noire", haut, 2) + Note(2, 0, 0, 100, "Noire", croche1, 4) + Note(3, 0, 1, 160, "Noire", croche1, 5) +
      Note(4, 0, 2, 220, "Noire", croche2, 4) + Note(5, 0, 3, 280, "Noire", croche2, 5);
  ASSERT_TRUE(Prepare(Simple({"DivTemp 204"}, TabMesures(1), notes)));
  std::vector<int32_t> noires;
  std::vector<int32_t> croches;
  for (int i = 0; i < MesureFormee(0, 0).nbNotes; ++i) {
    const NoteMiseEnForme& note = NoteFormee(0, 0, i);
    if (note.isSilence || note.comblement) continue;
    (note.posQueue == 1 ? noires : croches).push_back(note.duree);
  }
  EXPECT_EQ(noires, (std::vector<int32_t>{40320}));
  EXPECT_EQ(croches, (std::vector<int32_t>{20160, 20160, 20160, 20160}));
}

// A rest read at the place of a chord, or two rests read at one place, make no chord: one voice
// strikes a chord or a rest. Here the measure is full without them, and the fit drops them.
TEST_F(PassesTest, RestsMakeNoChords) {
  const std::string notes = Note(1, 0, 0, 100, "Noire", {"QueueNormale"}, 3) + Note(2, 0, 0, 100, "Noire", {"QueueNormale"}, 5) +
                            Note(3, 0, 0, 104, "Soupir", {}, 4) + Note(4, 0, 1, 200, "Noire", {"QueueNormale"}, 3) +
                            Note(5, 0, 2, 300, "Noire", {"QueueNormale"}, 3) + Note(6, 0, 3, 400, "Soupir", {}, 4) +
                            Note(7, 0, 3, 402, "Soupir", {}, 4);
  ASSERT_TRUE(Prepare(Simple({"DivTemp 304"}, TabMesures(1), notes)));
  const MesureMiseEnForme& mesure = MesureFormee(0, 0);
  int32_t total = 0;
  for (int i = 0; i < mesure.nbNotes; ++i) {
    const NoteMiseEnForme& note = NoteFormee(0, 0, i);
    if (i > 0 && EstMemeAccord(NoteFormee(0, 0, i - 1), note)) {
      EXPECT_FALSE(note.isSilence || NoteFormee(0, 0, i - 1).isSilence) << i;
      continue;
    }
    total += note.duree;
  }
  EXPECT_EQ(total, 3 * 40320);
  // The four notes keep their values; the rests go.
  std::vector<int32_t> durees;
  for (int i = 0; i < mesure.nbNotes; ++i) durees.push_back(NoteFormee(0, 0, i).isSilence ? -1 : NoteFormee(0, 0, i).duree);
  EXPECT_EQ(durees, (std::vector<int32_t>{40320, 40320, 40320, 40320}));
}

// Half notes with stems down under dotted eighths and quarters with stems up, struck apart (the
// rests before the eighths unread): no chord holds stems both ways, yet one voice overfills 4/4 and
// the two voices, each in the page's order in time, fit it. A melody whose stems turn with the
// pitch, its beams unread, splits as well into two voices that fit, but voices whose notes start
// together a note's width apart: it stays one voice.
TEST_F(PassesTest, VoicesStruckApartSplitWhenTheyKeepThePagesOrder) {
  const std::vector<std::string> bas = {"QueueBasse"};
  const std::vector<std::string> haut = {"QueueNormale"};
  const std::vector<std::string> croche = {"QueueNormale", "DivDuree 1", "PointeSimple"};
  std::string deuxVoix;
  for (int moitie = 0; moitie < 2; ++moitie) {
    const int x = 100 + 200 * moitie;
    const int pos = 3 * moitie;
    deuxVoix += Note(1 + 3 * moitie, 0, pos, x, "Blanche", bas, 9) + Note(2 + 3 * moitie, 0, pos + 1, x + 20, "Noire", croche, 5) +
                Note(3 + 3 * moitie, 0, pos + 2, x + 80, "Noire", haut, 5);
  }
  ASSERT_TRUE(Prepare(Simple({"DivTemp 404"}, TabMesures(1), deuxVoix)));
  std::vector<int32_t> blanches;
  for (int i = 0; i < MesureFormee(0, 0).nbNotes; ++i) {
    const NoteMiseEnForme& note = NoteFormee(0, 0, i);
    if (note.voix == 2) blanches.push_back(note.duree);
  }
  EXPECT_EQ(blanches, (std::vector<int32_t>{80640, 80640}));

  std::string melodie;
  for (int i = 0; i < 8; ++i) melodie += Note(1 + i, 0, i, 100 + 60 * i, "Noire", i % 2 ? bas : haut, i % 2 ? 2 : 8);
  ASSERT_TRUE(Prepare(Simple({"DivTemp 404"}, TabMesures(1), melodie)));
  for (int i = 0; i < MesureFormee(0, 0).nbNotes; ++i) EXPECT_EQ(NoteFormee(0, 0, i).voix, 0) << i;
}

/// Records the progress the formatting reports and answers the break poll.
class SinkEssai : public StatusSink {
 public:
  void Passe(int16_t numero) override { passes.push_back(numero); }
  void Pourcent(int16_t pourcent) override { pourcents.push_back(pourcent); }
  bool Idle() override { return casse; }
  std::vector<int16_t> passes;
  std::vector<int16_t> pourcents;
  bool casse = false;
};

class StatusTest : public MiseEnFormeTest {
 protected:
  void SetUp() override {
    MiseEnFormeTest::SetUp();
    FixeStatusSink(&sink_);
    OuvreStatus(1, "doc.sxf");
  }
  void TearDown() override {
    FermeStatus();
    FixeStatusSink(nullptr);
    SetModeBreak(0);
    MiseEnFormeTest::TearDown();
  }
  SinkEssai sink_;
};

TEST_F(StatusTest, ProgressGoesThroughPassesTenToFourteen) {
  const std::string deuxPortees = Systeme({{{"DivTemp 304"}, Notes(3, "Noire", {})}, {{}, Notes(3, "Noire", {})}});
  ASSERT_TRUE(Formate(deuxPortees));
  EXPECT_EQ(sink_.passes, (std::vector<int16_t>{10, 11, 12, 13, 14}));
  EXPECT_EQ(sink_.pourcents, (std::vector<int16_t>{0, 15, 20, 25, 25, 62, 100}));
}

uint32_t ticks = 0;
uint32_t HorlogeEssai() {
  const uint32_t maintenant = ticks;
  ticks += 100;
  return maintenant;
}

// The pass's own time, in whole seconds, goes to the page's processing time.
TEST_F(PassesTest, ElapsedTimeAddsToThePage) {
  FixeHorlogeMiseEnForme(HorlogeEssai);
  pageScan.tempsTraitement = 4;
  ticks = 1000;
  EXPECT_TRUE(Formate(Simple({}, TabMesures(1), "")));
  EXPECT_EQ(pageScan.tempsTraitement, 5);  // 100 ticks: one second
  FixeHorlogeMiseEnForme(nullptr);
  pageScan.tempsTraitement = 0;
}

TEST_F(StatusTest, UserBreakStopsWithoutScore) {
  sink_.casse = true;
  EXPECT_FALSE(Formate(Simple({}, TabMesures(1), Notes(3, "Noire", {}))));
  EXPECT_FALSE(FileExists(sxf_));
  EXPECT_EQ(PartitionMiseEnFormeCourante().nbPortees, 0);  // freed
}

// ---- Decisions carried back into the page ----

class AppliqueTest : public MiseEnFormeTest {
 protected:
  void TearDown() override {
    LiberePorteesScan(pageScan);
    MiseEnFormeTest::TearDown();
  }
  /// Puts one staff record holding `notes` into pageScan.
  void PageAvec(const std::vector<NoteScan>& notes) {
    LiberePorteesScan(pageScan);
    pageScan.tabPortees = NewHandleClear(sizeof(PorteeScan));
    pageScan.nbPortees = 1;
    PorteeScan& portee = TabPortees(pageScan)[0];
    portee.tabNotes = NewHandleClear(sizeof(NoteScan) * notes.size());
    portee.nbNotes = static_cast<int16_t>(notes.size());
    std::copy(notes.begin(), notes.end(), TabNotes(portee));
  }
  const NoteScan& NotePage(int i) { return TabNotes(TabPortees(pageScan)[0])[i]; }
};

NoteScan NoteLue(int32_t id, int16_t corps, bool silence = false) {
  NoteScan note;
  note.idNote = id;
  note.typeCorps = corps;
  note.isSilence = silence ? 1 : 0;
  return note;
}

TEST_F(AppliqueTest, NotesTakeTheScoreDecisions) {
  // Measure 1 (3/4): a dotted half after a grace note. Measure 2: an eighth rest, two eighths on
  // beam 7 and two quarters, an eighth too long: the fit gives the first quarter a flag. Measure 3:
  // short rests and a quarter, filled by a rest in front.
  const std::string notes =
      Note(11, 0, 0, 90, "Appogiature") + Note(1, 0, 0, 100, "Blanche", {"PointeSimple"}) +
      Note(3, 1, 0, 100, "DemiSoupir") + Note(4, 1, 1, 160, "Noire", {"DivDuree 1", "Accroche 7"}) +
      Note(5, 1, 2, 220, "Noire", {"DivDuree 1", "Accroche 7"}) + Note(6, 1, 3, 280, "Noire", {"Diese"}) +
      Note(7, 1, 4, 340, "Noire") + Note(8, 2, 0, 100, "HuitiemeSoupir", {}) + Note(9, 2, 1, 200, "Noire") +
      Note(10, 2, 2, 300, "SeiziemeSoupir");
  ASSERT_TRUE(Formate(Simple({"DivTemp 304"}, TabMesures(3), notes)));

  NoteScan pointee = NoteLue(1, TYPE_CORPS_BLANCHE);
  pointee.typePointe = TYPE_POINTE_SIMPLE;
  NoteScan nonAccrochee = NoteLue(4, TYPE_CORPS_NOIRE);
  nonAccrochee.nbDivDuree = 1;
  NoteScan croche = NoteLue(5, TYPE_CORPS_NOIRE);
  croche.nbDivDuree = 1;
  croche.accroche = 1;
  croche.idAccroche = 7;
  NoteScan diese = NoteLue(6, TYPE_CORPS_NOIRE);
  diese.alteration = ALTERATION_DIESE;
  NoteScan appogiature = NoteLue(11, TYPE_CORPS_APPOGIATURE);
  appogiature.alteration = ALTERATION_DIESE;
  PageAvec({pointee, NoteLue(3, TYPE_CORPS_DEMI_SOUPIR, true), nonAccrochee, croche, diese,
            NoteLue(7, TYPE_CORPS_NOIRE), NoteLue(8, TYPE_CORPS_HUITIEME_SOUPIR, true), NoteLue(9, TYPE_CORPS_NOIRE),
            NoteLue(10, TYPE_CORPS_SEIZIEME_SOUPIR, true), appogiature, NoteLue(99, TYPE_CORPS_NOIRE)});
  AppliqueModificationsMiseEnForme();

  EXPECT_EQ(NotePage(0).valide, 0);
  EXPECT_EQ(NotePage(0).typePointe, TYPE_POINTE_SIMPLE);
  EXPECT_EQ(NotePage(1).valide, 0);
  EXPECT_EQ(NotePage(1).typeCorps, TYPE_CORPS_DEMI_SOUPIR);
  EXPECT_EQ(NotePage(2).valide, 1);  // the score saw its beam
  EXPECT_EQ(NotePage(2).accroche, 1);
  EXPECT_EQ(NotePage(2).idAccroche, 7);
  EXPECT_EQ(NotePage(3).valide, 0);
  EXPECT_EQ(NotePage(4).valide, 1);  // a flag added by the fit
  EXPECT_EQ(NotePage(4).nbDivDuree, 1);
  EXPECT_EQ(NotePage(4).alteration, ALTERATION_DIESE);
  EXPECT_EQ(NotePage(5).valide, 0);
  // The short rests keep their kinds.
  EXPECT_EQ(NotePage(6).typeCorps, TYPE_CORPS_HUITIEME_SOUPIR);
  EXPECT_EQ(NotePage(6).valide, 0);
  EXPECT_EQ(NotePage(7).valide, 0);
  EXPECT_EQ(NotePage(8).typeCorps, TYPE_CORPS_SEIZIEME_SOUPIR);
  EXPECT_EQ(NotePage(8).valide, 0);
  // The grace note keeps its head and loses its accidental.
  EXPECT_EQ(NotePage(9).typeCorps, TYPE_CORPS_APPOGIATURE);
  EXPECT_EQ(NotePage(9).alteration, PAS_D_ALTERATION);
  EXPECT_EQ(NotePage(9).valide, 1);
  // Not in the score.
  EXPECT_EQ(NotePage(10).valide, kNoteRejetee);
}

TEST_F(AppliqueTest, BodyFromTheChosenDuration) {
  const struct {
    const char* corps;
    std::vector<std::string> lignes;
    const char* temps;
    int16_t lu, attendu;
    int16_t valide;
  } cas[] = {
      {"Ronde", {}, "DivTemp 404", TYPE_CORPS_RONDE, TYPE_CORPS_RONDE, 0},
      {"Blanche", {"PointeSimple"}, "DivTemp 204", TYPE_CORPS_BLANCHE, TYPE_CORPS_BLANCHE, 0},  // the dot goes
      {"Noire", {"DivDuree 2"}, "DivTemp 104", TYPE_CORPS_NOIRE, TYPE_CORPS_NOIRE, 1},
      {"Pause", {}, "DivTemp 404", TYPE_CORPS_PAUSE, TYPE_CORPS_PAUSE, 0},
      {"DemiPause", {}, "DivTemp 204", TYPE_CORPS_DEMI_PAUSE, TYPE_CORPS_DEMI_PAUSE, 0},
      {"Soupir", {}, "DivTemp 104", TYPE_CORPS_SOUPIR, TYPE_CORPS_SOUPIR, 0},
      {"QuartSoupir", {}, "DivTemp 116", TYPE_CORPS_QUART_SOUPIR, TYPE_CORPS_QUART_SOUPIR, 0},
      {"Noire", {}, "DivTemp 104", TYPE_CORPS_BLANCHE, TYPE_CORPS_NOIRE, 1},
  };
  for (const auto& c : cas) {
    ASSERT_TRUE(Formate(Simple({c.temps}, TabMesures(1), Note(1, 0, 0, 100, c.corps, c.lignes)))) << c.corps;
    const bool silence = std::strstr(c.corps, "Pause") != nullptr || std::strstr(c.corps, "Soupir") != nullptr;
    PageAvec({NoteLue(1, c.lu, silence)});
    AppliqueModificationsMiseEnForme();
    EXPECT_EQ(NotePage(0).typeCorps, c.attendu) << c.corps << " " << c.temps;
    EXPECT_EQ(NotePage(0).valide, c.valide) << c.corps << " " << c.temps;
  }
}

}  // namespace
