/*
 * Unit tests of CMusicXmlDocument, the in-memory MusicXML builder. Each test builds a document
 * through calls that hand back opaque void* handles (parts, measures, notes, barlines), serialises
 * it with Text, and checks the written XML by substring search, counts and relative positions.
 * Score sets up part "P1" and its first measure for the note tests, and Beams turns beam elements
 * into a short string for comparison. The document checks each handle for its kind and origin, so
 * many tests also check the refusal codes. Tests that change SOURCE_DATE_EPOCH or the working
 * folder put them back before they end.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "notaform/MusicXmlDocument.h"
#include "notaform/Test.h"
#include "support/TestSupport.h"

namespace {

// Pitches count diatonic steps, seven per octave, so adding 7 gives the same step one octave up,
// as a4 + 7 does in the key test below.
constexpr unsigned kC4 = 28;  // octave 4 * 7 + step C
// The two separators differ only in length. In the part separator the 56th character after "<!--"
// is still '=', so counting one separator never matches the other.
const std::string kMeasureSeparator = "<!--" + std::string(55, '=') + "-->";
const std::string kPartSeparator = "<!--" + std::string(57, '=') + "-->";

// EXPECT_TRUE records a failed serialisation but still returns whatever was written, so the
// calling test carries on and reports its own mismatches too.
std::string Text(CMusicXmlDocument& document) {
  std::ostringstream out;
  EXPECT_TRUE(document.Serialize(out));
  return out.str();
}

// The search resumes one character after each match, so overlapping matches count: "aa" is found
// twice in "aaa".
size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

/// A document with part "P1" and its first measure.
struct Score {
  // Only the first measure's handle is kept. The part handle from AddStaff is dropped, and none of
  // the setup calls has its result checked.
  CMusicXmlDocument document;
  void* measure = nullptr;
  // The default eNote16th resolution gives 12 divisions per quarter (see
  // ResolutionGivesDivisions), which the duration figures in the tests rely on.
  explicit Score(ENoteValue resolution = eNote16th) {
    document.InitDocumentResolution(resolution);
    void* part = nullptr;
    document.AddStaff("P1", "Piano", &part);
    document.GetMeasureHandle("P1", 1, &measure);
  }
  // Every note is appended at the end of the first measure. The key goes with each note because
  // the document derives the written alteration from it. A failed append is reported, and the
  // returned handle may then be null.
  void* Note(unsigned pitch, ENoteValue value, ETonality key = eTonalityCMajor) {
    void* note = nullptr;
    EXPECT_EQ(document.AppendNote(measure, pitch, value, key, &note), eErrorSuccess);
    return note;
  }
};

/// "level:text " for every beam element, in document order.
std::string Beams(const std::string& text) {
  // Offset 14 skips `<beam number="` (6 + 8 characters), so the single character taken is the beam
  // level. This relies on number being the first attribute and on the level having one digit. For
  // example, `<beam number="2">backward hook</beam>` adds "2:backward hook ".
  std::string beams;
  for (size_t at = text.find("<beam "); at != std::string::npos; at = text.find("<beam ", at + 1)) {
    const size_t open = text.find('>', at);
    beams += text.substr(at + 14, 1) + ":" + text.substr(open + 1, text.find('<', open) - open - 1) + " ";
  }
  return beams;
}

}  // namespace

TEST(MusicXmlDocument, NewDocumentHasHeaderIdentificationAndEmptyPartList) {
  CMusicXmlDocument document;
  const std::string text = Text(document);
  // rfind with a start position of 0 can only match at the very beginning, so comparing its result
  // with 0 checks that the text starts with this header.
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 1.0 Partwise//EN\"\n" +
                           std::string(32, ' ') + "\"http://www.musicxml.org/dtds/partwise.dtd\">\n"
                           "<score-partwise version=\"1.1\">\n  <identification>\n    <encoding>\n",
                       0),
            0u);
  EXPECT_NE(text.find("<encoder>"), std::string::npos);
  EXPECT_NE(text.find("<encoding-date>"), std::string::npos);
  EXPECT_NE(text.find("  <part-list/>\n  " + kPartSeparator + "\n</score-partwise>\n"), std::string::npos);
  // A document with no InitDocumentResolution call already has 12 divisions, the same as
  // eNote16th.
  EXPECT_EQ(document.GetDivisions(), 12u);
}

TEST(MusicXmlDocument, EncodingDateIsAnIsoDate) {
  CMusicXmlDocument document;
  const std::string text = Text(document);
  // 15 is the length of "<encoding-date>". Only the YYYY-MM-DD shape is checked here, because the
  // value depends on the day the test runs.
  const size_t at = text.find("<encoding-date>") + 15;
  const std::string date = text.substr(at, text.find('<', at) - at);
  ASSERT_EQ(date.size(), 10u);
  EXPECT_EQ(date[4], '-');
  EXPECT_EQ(date[7], '-');
}

// SOURCE_DATE_EPOCH, when it is a number of seconds, fixes the date (UTC) so that a rebuilt file
// has the same bytes; any other value is ignored for today's date.
TEST(MusicXmlDocument, EncodingDateFollowsSourceDateEpoch) {
  // This reads the ten characters between "<encoding-date>" (15 characters) and the next '<'.
  auto dateOf = [](const std::string& text) {
    const size_t at = text.find("<encoding-date>") + 15;
    return text.substr(at, text.find('<', at) - at);
  };
  // The variable is copied before unsetenv, because the pointer from getenv may not stay valid
  // after the environment changes.
  const char* saved = std::getenv("SOURCE_DATE_EPOCH");
  const std::string old = saved != nullptr ? saved : "";
  // With the variable unset, "today" is the date the document writes when nothing fixes it, and it
  // is the expected result for every refused value below.
  unsetenv("SOURCE_DATE_EPOCH");
  CMusicXmlDocument document;
  const std::string today = dateOf(Text(document));
  // Only plain decimal digits from 0 to 253402300799 are taken. That top value gives 9999-12-31,
  // and one second more falls back to today. Empty, negative, letter-suffixed, space-prefixed and
  // beyond-64-bit values also fall back. 1709251199 checks the leap day.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"0", "1970-01-01"},           {"1700000000", "2023-11-14"}, {"1709251199", "2024-02-29"},
      {"253402300799", "9999-12-31"}, {"", today},                  {"-86400", today},
      {"12ab", today},               {" 86400", today},            {"253402300800", today},
      {"99999999999999999999999", today}};
  // The same document is serialised again for each value, which shows that the date is read when
  // Text runs, not when the document is built.
  for (const auto& [value, date] : cases) {
    setenv("SOURCE_DATE_EPOCH", value.c_str(), 1);
    EXPECT_EQ(dateOf(Text(document)), date) << "SOURCE_DATE_EPOCH=\"" << value << '"';
  }
  // The caller's setting is put back, or the variable is removed again, so that later tests see
  // the environment they started with.
  if (saved != nullptr) {
    setenv("SOURCE_DATE_EPOCH", old.c_str(), 1);
  } else {
    unsetenv("SOURCE_DATE_EPOCH");
  }
}

TEST(MusicXmlDocument, ResolutionGivesDivisions) {
  CMusicXmlDocument document;
  // Half and quarter both give 3 divisions, so resolutions coarser than a quarter count as a
  // quarter. Each finer step doubles the divisions: eighth 6, 16th 12, 64th 48.
  const std::vector<std::pair<ENoteValue, unsigned>> cases = {
      {eNoteHalf, 3}, {eNoteQuarter, 3}, {eNoteEighth, 6}, {eNote16th, 12}, {eNote64th, 48}};
  for (const auto& [resolution, divisions] : cases) {
    // One document is re-initialised for each case, which shows that InitDocumentResolution can be
    // called again and replaces the earlier divisions.
    document.InitDocumentResolution(resolution);
    EXPECT_EQ(document.GetDivisions(), divisions) << resolution;
  }
}

TEST(MusicXmlDocument, MeasuresAreCreatedInTurnWithSeparatorsFromTheSecond) {
  CMusicXmlDocument document;
  document.AddStaff("P1", "Piano", nullptr);
  void* third = nullptr;
  // Asking for measure 3 of an empty part creates measures 1 to 3. A second request returns the
  // same handle and adds nothing.
  ASSERT_EQ(document.GetMeasureHandle("P1", 3, &third), eErrorSuccess);
  void* again = nullptr;
  document.GetMeasureHandle("P1", 3, &again);
  EXPECT_EQ(third, again);
  const std::string text = Text(document);
  EXPECT_EQ(Count(text, "<measure number="), 3u);
  // A separator goes before every measure except the first, so three measures give two separators,
  // one in front of measure 2 and one in front of measure 3.
  EXPECT_EQ(Count(text, kMeasureSeparator), 2u);
  EXPECT_LT(text.find("<measure number=\"1\""), text.find(kMeasureSeparator));
  EXPECT_NE(text.find(kMeasureSeparator + "\n    <measure number=\"2\""), std::string::npos);
  EXPECT_NE(text.find(kMeasureSeparator + "\n    <measure number=\"3\""), std::string::npos);
  EXPECT_NE(text.find("<divisions>12</divisions>"), std::string::npos);
}

TEST(MusicXmlDocument, MeasureZeroAndUnknownPartsAreRefused) {
  CMusicXmlDocument document;
  document.AddStaff("P1", "Piano", nullptr);
  // The out handle is seeded with a non-null value to show that a refused measure 0 writes null
  // into it.
  void* measure = reinterpret_cast<void*>(1);
  EXPECT_EQ(document.GetMeasureHandle("P1", 0, &measure), eErrorMeasure);
  EXPECT_EQ(measure, nullptr);
  EXPECT_EQ(document.GetMeasureHandle("P9", 1, &measure), eErrorStaffNotFound);
  void* part = nullptr;
  EXPECT_EQ(document.GetStaffHandle("P9", &part), eErrorStaffNotFound);
  EXPECT_EQ(document.GetStaffHandle("P1", &part), eErrorSuccess);
  EXPECT_NE(part, nullptr);
}

// The refusal codes split by case. A null note handle gives eErrorMissing. A handle of another
// kind, or an address the document never handed out, gives eErrorWrongHandle. GetGraceNoteHandles
// answers eErrorWrongHandle even for null.
TEST(MusicXmlDocument, HandlesAreCheckedForTheirKind) {
  Score score;
  void* note = score.Note(kC4, eNoteQuarter);
  int local = 0;
  EXPECT_EQ(score.document.SetNoteStem(nullptr, true), eErrorMissing);
  EXPECT_EQ(score.document.SetNoteStem(score.measure, true), eErrorWrongHandle);
  EXPECT_EQ(score.document.SetNoteStem(&local, true), eErrorWrongHandle);
  EXPECT_EQ(score.document.SetTonality(note, eTonalityCMajor), eErrorWrongHandle);
  EXPECT_EQ(score.document.SetBarlineRepetition(note, true, -1), eErrorWrongHandle);
  EXPECT_EQ(score.document.AddScoreInstrument(score.measure, "I", "x"), eErrorWrongHandle);
  EXPECT_EQ(score.document.GetAbsolutNoteDuration(nullptr), eErrorMissing);
  EXPECT_EQ(score.document.GetAbsolutNoteDuration(score.measure), eErrorWrongHandle);
  std::vector<void*> graces;
  EXPECT_EQ(score.document.GetGraceNoteHandles(nullptr, graces), eErrorWrongHandle);
  // Handles of another document are not ours.
  Score other;
  // A note created in a second document is refused as well, so handles are checked against this
  // document's own elements and not just for their kind.
  EXPECT_EQ(score.document.SetNoteStem(other.Note(kC4, eNoteQuarter), true), eErrorWrongHandle);
}

TEST(MusicXmlDocument, ScoreInstrumentsAreWrittenOncePerPart) {
  CMusicXmlDocument document;
  void* part = nullptr;
  document.AddStaff("P1", "Piano", &part);
  // Adding an instrument a second time with the same id keeps one score-instrument and writes the
  // later name, "Grand Piano".
  EXPECT_EQ(document.AddScoreInstrument(part, "P1-I1", "Organ"), eErrorSuccess);
  EXPECT_EQ(document.AddScoreInstrument(part, "P1-I1", "Grand Piano"), eErrorSuccess);
  EXPECT_EQ(document.AddMidiInstrument(part, "P1-I1", 2, 5), eErrorSuccess);
  const std::string text = Text(document);
  EXPECT_EQ(Count(text, "<score-instrument "), 1u);
  EXPECT_NE(text.find("<score-instrument id=\"P1-I1\">\n        <instrument-name>Grand Piano</instrument-name>"),
            std::string::npos);
  EXPECT_NE(text.find("<midi-channel>2</midi-channel>\n        <midi-program>5</midi-program>"), std::string::npos);
}

TEST(MusicXmlDocument, TextAndAttributesAreEscaped) {
  CMusicXmlDocument document;
  document.AddStaff("P\"1'", "Bach & <Sons>", nullptr);
  // The control byte \x01 is dropped from the software text and the space is kept, giving "A B".
  // Markup characters in names and ids are escaped as entities.
  document.SetEncodingSoftware("A\x01 B");
  const std::string text = Text(document);
  EXPECT_NE(text.find("<part-name>Bach &amp; &lt;Sons&gt;</part-name>"), std::string::npos);
  EXPECT_NE(text.find("id=\"P&quot;1&apos;\""), std::string::npos);
  EXPECT_NE(text.find("<software>A B</software>"), std::string::npos);
}

TEST(MusicXmlDocument, KeyTenIsThreeFlatsAndAlterationsFollowTheMeasure) {
  Score score;
  // Tonality 10 is written with -3 fifths, that is three flats.
  ASSERT_EQ(score.document.SetTonality(score.measure, static_cast<ETonality>(10)), eErrorSuccess);
  const unsigned a4 = 4 * 7 + eStepA;
  // In this key the first A is written with alter -1. After the natural, a later A of the same
  // octave in the same measure stays natural with no accidental written again, while the A an
  // octave up still takes the flat. That gives two alters and one natural.
  score.Note(a4, eNoteQuarter, static_cast<ETonality>(10));  // A flat from the key
  void* natural = score.Note(a4, eNoteQuarter, static_cast<ETonality>(10));
  score.document.SetNoteAccidental(natural, eAccidentalNatural);
  score.Note(a4, eNoteQuarter, static_cast<ETonality>(10));  // still natural
  score.Note(a4 + 7, eNoteQuarter, static_cast<ETonality>(10));  // other octave: flat
  const std::string text = Text(score.document);
  EXPECT_NE(text.find("<fifths>-3</fifths>\n          <mode>major</mode>"), std::string::npos);
  EXPECT_EQ(Count(text, "<alter>-1</alter>"), 2u);
  EXPECT_EQ(Count(text, "<accidental>natural</accidental>"), 1u);
}

TEST(MusicXmlDocument, TonalityTableGivesFifthsAndMode) {
  // The cases mark the ends of each run: 0 to 14 are major, from 0 up to 7 sharps and down to 7
  // flats, and 15 to 29 are minor in the same layout. 30 and eTonalityNone are refused.
  const std::vector<std::tuple<int, std::string, std::string>> cases = {
      {0, "0", "major"}, {3, "3", "major"}, {14, "-7", "major"}, {15, "0", "minor"}, {22, "7", "minor"}, {23, "-1", "minor"}};
  for (const auto& [tonality, fifths, mode] : cases) {
    Score score;
    ASSERT_EQ(score.document.SetTonality(score.measure, static_cast<ETonality>(tonality)), eErrorSuccess);
    const std::string text = Text(score.document);
    EXPECT_NE(text.find("<fifths>" + fifths + "</fifths>\n          <mode>" + mode), std::string::npos) << tonality;
  }
  Score score;
  EXPECT_EQ(score.document.SetTonality(score.measure, eTonalityNone), eErrorWrongHandle);
  EXPECT_EQ(score.document.SetTonality(score.measure, static_cast<ETonality>(30)), eErrorWrongHandle);
}

TEST(MusicXmlDocument, AccidentalsWriteAndRemoveAlter) {
  Score score;
  // F is sharp in tonality 1. The natural then removes the alter element, and a quarter-flat
  // writes alter -0.5.
  void* note = score.Note(4 * 7 + eStepF, eNoteQuarter, static_cast<ETonality>(1));  // F sharp from the key
  ASSERT_EQ(score.document.SetNoteAccidental(note, eAccidentalNatural), eErrorSuccess);
  std::string text = Text(score.document);
  EXPECT_EQ(text.find("<alter>"), std::string::npos);
  ASSERT_EQ(score.document.SetNoteAccidental(note, eAccidentalQuarterFlat), eErrorSuccess);
  text = Text(score.document);
  EXPECT_NE(text.find("<alter>-0.5</alter>"), std::string::npos);
  EXPECT_NE(text.find("<accidental>quarter-flat</accidental>"), std::string::npos);
  // eAccidentalNone is refused, not taken as a way to clear the accidental.
  EXPECT_EQ(score.document.SetNoteAccidental(note, eAccidentalNone), eErrorWrongHandle);
}

TEST(MusicXmlDocument, MeterClefAndTempo) {
  Score score;
  ASSERT_EQ(score.document.SetMeter(score.measure, 4, eNoteQuarter, eMeterSymbolCommon), eErrorSuccess);
  ASSERT_EQ(score.document.SetClef(score.measure, eClefFOctaveDown), eErrorSuccess);
  ASSERT_EQ(score.document.SetTempo(score.measure, 96), eErrorSuccess);
  std::string text = Text(score.document);
  // The common-time symbol is written as an attribute of time, while beats and beat-type keep the
  // numbers given.
  EXPECT_NE(text.find("<time symbol=\"common\">\n          <beats>4</beats>\n          <beat-type>4</beat-type>"),
            std::string::npos);
  EXPECT_NE(text.find("<sign>F</sign>\n          <line>4</line>\n          <clef-octave-change>-1</clef-octave-change>"),
            std::string::npos);
  EXPECT_NE(text.find("<sound tempo=\"96\"/>"), std::string::npos);

  const std::vector<std::pair<ENoteValue, std::string>> beatTypes = {
      {eNoteWhole, "1"}, {eNoteHalf, "2"}, {eNoteEighth, "8"}, {eNote16th, "16"}, {eNote32nd, "4"}};
  for (const auto& [value, written] : beatTypes) {
    Score meter;
    meter.document.SetMeter(meter.measure, 3, value, eMeterSymbolNone);
    EXPECT_NE(Text(meter.document).find("<beat-type>" + written + "</beat-type>"), std::string::npos) << value;
  }
  Score percussion;
  percussion.document.SetClef(percussion.measure, eClefPercussion);
  text = Text(percussion.document);
  // A percussion clef is written with a sign only and no line. Clef value 15 is refused.
  EXPECT_NE(text.find("<sign>percussion</sign>\n        </clef>"), std::string::npos);
  EXPECT_EQ(percussion.document.SetClef(percussion.measure, static_cast<EClef>(15)), eErrorWrongHandle);
}

TEST(MusicXmlDocument, ClefSetAgainKeepsNothingOfTheEarlierClef) {
  const std::vector<std::tuple<EClef, EClef, std::string>> cases = {
      {eClefGOctaveUp, eClefF, "<sign>F</sign>\n          <line>4</line>\n        </clef>"},
      {eClefFOctaveDown, eClefPercussion, "<sign>percussion</sign>\n        </clef>"},
      {eClefC3, eClefNone, "<sign>none</sign>\n        </clef>"}};
  // Each pair sets a clef and then replaces it. The expected text ends right after the new sign
  // (and line), so no line or octave change of the earlier clef may remain, and only one clef
  // element is written.
  for (const auto& [before, after, written] : cases) {
    Score score;
    score.document.SetClef(score.measure, before);
    ASSERT_EQ(score.document.SetClef(score.measure, after), eErrorSuccess);
    const std::string text = Text(score.document);
    EXPECT_NE(text.find("<clef>\n          " + written), std::string::npos) << after;
    EXPECT_EQ(Count(text, "<clef>"), 1u);
  }
}

TEST(MusicXmlDocument, LeftBarlineGoesBeforeNotesAndRightBarlineStaysLast) {
  Score score;
  score.Note(kC4, eNoteQuarter);
  void* right = nullptr;
  ASSERT_EQ(score.document.SetBarline(score.measure, eBarlineLightHeavy, eBarlineRight, &right), eErrorSuccess);
  score.document.SetBarlineRepetition(right, false, -1);
  void* left = nullptr;
  // The left barline is set after the first note but must be written before the notes. The right
  // barline must stay after everything appended later, including the second note and the dynamic.
  ASSERT_EQ(score.document.SetBarline(score.measure, eBarlineHeavyLight, eBarlineLeft, &left), eErrorSuccess);
  score.document.SetBarlineRepetition(left, true, 2);
  void* dynamic = nullptr;
  ASSERT_EQ(score.document.AppendDynamic(score.measure, eDynamicMF, &dynamic), eErrorSuccess);
  score.Note(kC4 + 1, eNoteQuarter);
  void* again = nullptr;
  // Setting the right barline again returns the same handle and replaces its style, which is why
  // heavy, not light-heavy, is expected below.
  score.document.SetBarline(score.measure, eBarlineHeavy, eBarlineRight, &again);
  EXPECT_EQ(again, right);

  const std::string text = Text(score.document);
  const size_t leftAt = text.find("<barline location=\"left\">");
  const size_t firstNote = text.find("<note>");
  const size_t secondNote = text.find("<note>", firstNote + 1);
  const size_t directionAt = text.find("<direction>");
  const size_t rightAt = text.find("<barline location=\"right\">");
  EXPECT_LT(leftAt, firstNote);
  EXPECT_LT(secondNote, rightAt);
  EXPECT_LT(directionAt, rightAt);
  // A repetition flag of false writes a backward repeat. true with times 2 writes a forward repeat
  // with times="2", while -1 writes no times attribute.
  EXPECT_NE(text.find("<bar-style>heavy</bar-style>\n        <repeat direction=\"backward\"/>"), std::string::npos);
  EXPECT_NE(text.find("<repeat direction=\"forward\" times=\"2\"/>"), std::string::npos);
  EXPECT_NE(text.find("<dynamics>\n            <mf/>"), std::string::npos);
  // The two refusals differ: eDynamicNone gives eErrorWrongHandle, and the out-of-range value 22
  // gives eErrorMeasure.
  EXPECT_EQ(score.document.AppendDynamic(score.measure, eDynamicNone, &dynamic), eErrorWrongHandle);
  EXPECT_EQ(score.document.AppendDynamic(score.measure, static_cast<EDynamic>(22), &dynamic), eErrorMeasure);
}

TEST(MusicXmlDocument, DotsRewriteTheDuration) {
  Score score;  // 12 divisions per quarter
  void* dotted = score.Note(kC4, eNoteQuarter);
  void* doubleDotted = score.Note(kC4, eNoteQuarter);
  ASSERT_EQ(score.document.SetNoteDot(dotted, 1), eErrorSuccess);
  ASSERT_EQ(score.document.SetNoteDot(doubleDotted, 2), eErrorSuccess);
  // The 12-division quarter worked out: one dot adds half, 12 + 6 = 18; two dots add a quarter
  // more, 12 + 6 + 3 = 21.
  EXPECT_EQ(score.document.GetAbsolutNoteDuration(dotted), 18);
  EXPECT_EQ(score.document.GetAbsolutNoteDuration(doubleDotted), 21);
  // Setting zero dots takes the duration back to 12, so only the two dots of the double-dotted
  // note are written.
  ASSERT_EQ(score.document.SetNoteDot(dotted, 0), eErrorSuccess);
  EXPECT_EQ(score.document.GetAbsolutNoteDuration(dotted), 12);
  EXPECT_EQ(Count(Text(score.document), "<dot/>"), 2u);
}

TEST(MusicXmlDocument, DurationsFollowTheResolution) {
  CMusicXmlDocument document;  // 12 divisions, 16th resolution
  // The arguments are value, count and dots: a whole is 4 × 12 = 48, three eighths are 3 × 6 = 18,
  // and a dotted half is 24 + 12 = 36.
  EXPECT_EQ(document.GetAbsolutDuration(eNoteWhole, 1, 0), 48);
  EXPECT_EQ(document.GetAbsolutDuration(eNoteEighth, 3, 0), 18);
  // A 64th is finer than the 16th resolution, so it is rounded up to the 16th's 3 divisions.
  // eNoteNone gives -1.
  EXPECT_EQ(document.GetAbsolutDuration(eNote64th, 1, 0), 3);  // finer than the resolution: a 16th
  EXPECT_EQ(document.GetAbsolutDuration(eNoteHalf, 1, 1), 36);
  EXPECT_EQ(document.GetAbsolutDuration(eNoteNone, 1, 0), -1);
}

TEST(MusicXmlDocument, RestsBackupsAndForwards) {
  Score score;
  void* rest = nullptr;
  ASSERT_EQ(score.document.AppendRest(score.measure, eNoteHalf, &rest), eErrorSuccess);
  ASSERT_EQ(score.document.AppendBackup(score.measure, eNoteEighth, 4, nullptr), eErrorSuccess);
  ASSERT_EQ(score.document.AppendForward(score.measure, eNote16th, 2, 2, nullptr), eErrorSuccess);
  // A half rest and a backup of four eighths both come to 24, and two 16ths forward to 6. The
  // voice is written only when one is given: -1 leaves out the voice element.
  ASSERT_EQ(score.document.AppendForward(score.measure, eNote16th, 1, -1, nullptr), eErrorSuccess);
  EXPECT_EQ(score.document.AppendBackup(score.measure, eNoteNone, 1, nullptr), eErrorWrongHandle);
  const std::string text = Text(score.document);
  EXPECT_NE(text.find("<rest/>\n        <duration>24</duration>\n        <voice>1</voice>\n        <type>half</type>"),
            std::string::npos);
  EXPECT_NE(text.find("<backup>\n        <duration>24</duration>"), std::string::npos);
  EXPECT_NE(text.find("<forward>\n        <duration>6</duration>\n        <voice>2</voice>"), std::string::npos);
  EXPECT_NE(text.find("<forward>\n        <duration>3</duration>\n      </forward>"), std::string::npos);
}

TEST(MusicXmlDocument, ARestMarkedForTheWholeMeasure) {
  Score score;
  void* rest = nullptr;
  void* note = nullptr;
  ASSERT_EQ(score.document.AppendRest(score.measure, eNoteWhole, &rest), eErrorSuccess);
  // Pitch 35 is kC4 + 7, the C an octave above.
  ASSERT_EQ(score.document.AppendNote(score.measure, 35, eNoteQuarter, eTonalityCMajor, &note), eErrorSuccess);
  EXPECT_EQ(score.document.SetRestMeasure(rest), eErrorSuccess);
  // On a note the call answers eErrorMissing, the same as for null, rather than eErrorWrongHandle.
  EXPECT_EQ(score.document.SetRestMeasure(note), eErrorMissing);  // a note is no rest
  EXPECT_EQ(score.document.SetRestMeasure(nullptr), eErrorMissing);
  const std::string text = Text(score.document);
  EXPECT_NE(text.find("<rest measure=\"yes\"/>"), std::string::npos) << text;
  EXPECT_EQ(text.find("<rest/>"), std::string::npos);
}

TEST(MusicXmlDocument, BeamLevelsCloseEveryGroup) {
  struct Case {
    std::vector<ENoteValue> values;
    std::string beams;  // level:text per beam element in document order
  };
  // Level 1 spans the whole group. Deeper levels begin and end within runs of shorter notes. A
  // lone shorter note gets a hook toward its neighbour: backward at the end, forward at the start.
  // In the first case level 2 begins at the first 16th and ends with the last, after that note's
  // level-1 end.
  const std::vector<Case> cases = {
      {{eNoteEighth, eNote16th, eNote16th}, "1:begin 1:continue 2:begin 1:end 2:end "},
      {{eNote16th, eNote16th, eNoteEighth}, "1:begin 2:begin 1:continue 2:end 1:end "},
      {{eNoteEighth, eNote16th}, "1:begin 1:end 2:backward hook "},
      {{eNote16th, eNoteEighth}, "1:begin 2:forward hook 1:end "},
      {{eNote16th, eNote32nd, eNote16th}, "1:begin 2:begin 1:continue 2:continue 3:backward hook 1:end 2:end "},
      {{eNoteEighth, eNoteEighth, eNoteEighth, eNoteEighth}, "1:begin 1:continue 1:continue 1:end "}};
  for (const Case& c : cases) {
    Score score;
    std::vector<void*> notes;
    for (ENoteValue value : c.values) notes.push_back(score.Note(kC4, value));
    ASSERT_EQ(score.document.SetNoteBeam(notes), eErrorSuccess);
    EXPECT_EQ(Beams(Text(score.document)), c.beams);
  }
  Score score;
  // A group of one note is refused.
  EXPECT_EQ(score.document.SetNoteBeam({score.Note(kC4, eNoteEighth)}), eErrorWrongHandle);
}

TEST(MusicXmlDocument, GraceNotesAreTypedSlashedAndBeamed) {
  Score score;
  void* main = score.Note(kC4, eNoteQuarter);
  void* first = nullptr;
  // A single grace note is written as a slashed eighth with its stem up.
  ASSERT_EQ(score.document.AppendGraceNote(main, kC4 + 2, eTonalityCMajor, &first), eErrorSuccess);
  std::string text = Text(score.document);
  EXPECT_NE(text.find("<grace slash=\"yes\"/>"), std::string::npos);
  EXPECT_NE(text.find("<type>eighth</type>\n        <stem>up</stem>"), std::string::npos);
  // A grace note has no duration of its own, so asking for one is refused.
  EXPECT_EQ(score.document.GetAbsolutNoteDuration(first), eErrorWrongHandle);  // a grace note has no duration

  void* second = nullptr;
  // Adding a second grace note changes the whole group: both become unslashed 16ths beamed
  // together on two levels, and they are listed in the order they were added.
  ASSERT_EQ(score.document.AppendGraceNote(main, kC4 + 1, eTonalityCMajor, &second), eErrorSuccess);
  std::vector<void*> graces;
  ASSERT_EQ(score.document.GetGraceNoteHandles(main, graces), eErrorSuccess);
  EXPECT_EQ(graces, (std::vector<void*>{first, second}));
  text = Text(score.document);
  EXPECT_NE(text.find("<grace slash=\"no\"/>"), std::string::npos);
  EXPECT_EQ(Count(text, "<type>16th</type>"), 2u);
  EXPECT_EQ(Beams(text), "1:begin 2:begin 1:end 2:end ");
  // The grace notes are written before the main note, whose quarter duration is 12.
  EXPECT_LT(text.find("<grace"), text.find("<duration>12</duration>"));
}

TEST(MusicXmlDocument, TripletOfEighthsTakesTwoThirds) {
  Score score;  // divisions 12
  std::vector<void*> notes;
  for (int i = 0; i < 3; ++i) notes.push_back(score.Note(kC4 + i, eNoteEighth));
  ASSERT_EQ(score.document.SetNoteTuplet(notes), eErrorSuccess);
  // Three eighths in a triplet take the time of two: each one's 6 divisions times 2/3 gives 4.
  for (void* note : notes) EXPECT_EQ(score.document.GetAbsolutNoteDuration(note), 4);
  const std::string text = Text(score.document);
  EXPECT_EQ(Count(text, "<actual-notes>3</actual-notes>"), 3u);
  EXPECT_LT(text.find("<tuplet type=\"start\"/>"), text.find("<tuplet type=\"stop\"/>"));
  // Two notes are refused as a triplet, and a null anywhere in the list gives eErrorMissing.
  EXPECT_EQ(score.document.SetNoteTuplet({notes[0], notes[1]}), eErrorWrongHandle);
  EXPECT_EQ(score.document.SetNoteTuplet({notes[0], nullptr, notes[2]}), eErrorMissing);
}

TEST(MusicXmlDocument, ChordNotesRideInTheirTripletNote) {
  Score score;
  void* a = score.Note(kC4, eNoteEighth);
  void* chord = score.Note(kC4 + 2, eNoteEighth);
  score.document.SetNoteChord(chord);
  void* b = score.Note(kC4 + 1, eNoteEighth);
  void* c = score.Note(kC4 + 2, eNoteEighth);
  // The chord note is counted with the note before it, so four handles make a triplet of three
  // positions. All four notes still get the time modification and a duration of 4, with a single
  // start.
  ASSERT_EQ(score.document.SetNoteTuplet({a, chord, b, c}), eErrorSuccess);
  EXPECT_EQ(score.document.GetAbsolutNoteDuration(chord), 4);
  const std::string text = Text(score.document);
  EXPECT_EQ(Count(text, "<tuplet type=\"start\"/>"), 1u);
  EXPECT_EQ(Count(text, "<time-modification>"), 4u);
}

TEST(MusicXmlDocument, OverlappingAndNestedSlursGetDifferentNumbers) {
  Score score;
  std::vector<void*> n;
  for (int i = 0; i < 6; ++i) n.push_back(score.Note(kC4 + i, eNoteQuarter));
  // A slur takes the lowest number not held by a slur still open at its start. n1–n3 starts while
  // number 1 is open, so it gets 2, and n4–n5 starts after both have closed, so it gets 1 again.
  ASSERT_EQ(score.document.SetNoteSlur(n[0], n[2]), eErrorSuccess);  // 1
  ASSERT_EQ(score.document.SetNoteSlur(n[1], n[3]), eErrorSuccess);  // overlaps: 2
  ASSERT_EQ(score.document.SetNoteSlur(n[4], n[5]), eErrorSuccess);  // apart: 1 again
  const std::string text = Text(score.document);
  EXPECT_EQ(Count(text, "<slur number=\"1\" type=\"start\"/>"), 2u);
  EXPECT_EQ(Count(text, "<slur number=\"2\" type=\"start\"/>"), 1u);
  EXPECT_EQ(Count(text, "<slur number=\"2\" type=\"stop\"/>"), 1u);
  EXPECT_EQ(score.document.SetNoteSlur(n[0], nullptr), eErrorMissing);
}

TEST(MusicXmlDocument, SlursCrossMeasures) {
  Score score;
  void* first = score.Note(kC4, eNoteWhole);
  void* second = nullptr;
  score.document.GetMeasureHandle("P1", 2, &second);
  void* last = nullptr;
  score.document.AppendNote(second, kC4, eNoteWhole, eTonalityCMajor, &last);
  // The start and end notes may lie in different measures, and both ends carry the same number.
  ASSERT_EQ(score.document.SetNoteSlur(first, last), eErrorSuccess);
  const std::string text = Text(score.document);
  EXPECT_NE(text.find("<slur number=\"1\" type=\"start\"/>"), std::string::npos);
  EXPECT_NE(text.find("<slur number=\"1\" type=\"stop\"/>"), std::string::npos);
}

TEST(MusicXmlDocument, ArticulationsOrnamentsVoiceStemAndChord) {
  Score score;
  void* note = score.Note(kC4, eNoteQuarter);
  score.document.AddNoteArticulation(note, eArticulationStaccato);
  // The same articulation added twice is written once.
  score.document.AddNoteArticulation(note, eArticulationStaccato);
  score.document.AddNoteOrnament(note, eOrnamentInvertedMordent);
  score.document.SetNoteVoice(note, 2);
  score.document.SetNoteStem(note, false);
  score.document.SetNoteChord(note);
  // Ornament 9 and -1 and articulation 13 and INT_MAX are all refused. A null note gives
  // eErrorMissing even with a bad value, so the note is checked first.
  EXPECT_EQ(score.document.AddNoteOrnament(note, static_cast<EOrnament>(9)), eErrorWrongHandle);
  EXPECT_EQ(score.document.AddNoteOrnament(note, static_cast<EOrnament>(-1)), eErrorWrongHandle);
  EXPECT_EQ(score.document.AddNoteArticulation(note, static_cast<EArticulation>(13)), eErrorWrongHandle);
  EXPECT_EQ(score.document.AddNoteArticulation(note, static_cast<EArticulation>(INT_MAX)), eErrorWrongHandle);
  EXPECT_EQ(score.document.AddNoteArticulation(nullptr, static_cast<EArticulation>(13)), eErrorMissing);
  const std::string text = Text(score.document);
  EXPECT_EQ(Count(text, "<staccato/>"), 1u);
  EXPECT_NE(text.find("<ornaments>\n            <inverted-mordent/>"), std::string::npos);
  // The chord mark is written first in the note, before the pitch.
  EXPECT_NE(text.find("<note>\n        <chord/>\n        <pitch>"), std::string::npos);
  EXPECT_NE(text.find("<voice>2</voice>\n        <type>quarter</type>\n        <stem>down</stem>"), std::string::npos);
}

TEST(MusicXmlDocument, EmptyDocumentHasTwentySevenMeasuresOfWholeRests) {
  CMusicXmlDocument document;
  // The empty document has 27 measures, each holding one whole rest, at 6 divisions, for Grand
  // Piano, and it closes the part with a light-heavy barline.
  ASSERT_EQ(document.CreateEmptyDocument(), eErrorSuccess);
  const std::string text = Text(document);
  EXPECT_EQ(Count(text, "<measure number="), 27u);
  EXPECT_EQ(Count(text, "<rest/>"), 27u);
  EXPECT_NE(text.find("<instrument-name>Grand Piano</instrument-name>"), std::string::npos);
  EXPECT_NE(text.find("<divisions>6</divisions>"), std::string::npos);
  EXPECT_NE(text.find("<bar-style>light-heavy</bar-style>\n      </barline>\n    </measure>\n  </part>"),
            std::string::npos);
}

TEST(MusicXmlDocument, FailedStreamIsReported) {
  CMusicXmlDocument document;
  std::ostringstream out;
  // With badbit set nothing can be written, and Serialize has to report false instead of
  // succeeding silently.
  out.setstate(std::ios::badbit);
  EXPECT_FALSE(document.Serialize(out));
}

TEST(MusicXmlDocument, TestEntryWritesTheEmptyDocument) {
  // ::Test writes EmptyDocument.xml into the working folder, so the test moves into a fresh folder
  // first and moves back before its expectations, so that later tests keep the old working folder.
  const std::string folder = MakeTestFolder("notaform-test-entry");
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(folder.c_str()), 0);
  const EError result = ::Test();
  ASSERT_EQ(chdir(previous), 0);
  EXPECT_EQ(result, eErrorSuccess);
  EXPECT_EQ(Count(ReadWholeFile(folder + "/EmptyDocument.xml"), "<measure number="), 27u);
}
