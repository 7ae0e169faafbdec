/*
 * Unit tests for the conversion of Sxf score text to MusicXML, driving the code through
 * CScorebridge's static decoders, the Scorebridge file entry point, the ConvertText helper and
 * CScorebridge::Convert with its Reason text. Each conversion test builds a small Sxf document
 * from the SxfDocument, SxfStaff, SxfMeasure and SxfNote builders, converts it, and then searches
 * the output text for exact MusicXML fragments or counts them. Durations are given in Sxf units,
 * and the output uses 48 divisions per quarter, so one division is 840 units. Most tests go
 * through OneMeasure, Convert and NoteAt, which all assume a single staff and a single measure.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <tuple>
#include <vector>

#include "SxfTestSupport.h"
#include "scorebridge/Scorebridge.h"
#include "scorebridge/XmlSigner.h"
#include "notaform/Util.h"
#include "support/TestSupport.h"

using namespace std::string_literals;

namespace {

// Sxf duration units. Each value is derived from the quarter: the half is twice the quarter, the
// eighth is half of it, and the sixteenth is a quarter of it. kTriplet is a third of a quarter,
// which is two thirds of an eighth.
constexpr long kHalf = 80640;
constexpr long kQuarter = 40320;
constexpr long kEighth = 20160;
constexpr long kSixteenth = 10080;
constexpr long kTriplet = 13440;

// Wraps a note body in one G-clef staff that holds measure 1. The defaults are key 0 and time code
// 404, the 4/4 code used throughout these tests.
std::string OneMeasure(const std::string& body, int key = 0, int time = 404) {
  return SxfDocument(SxfStaff(1, "Sol", SxfMeasure(1, body)), key, time);
}

// The EXPECT only records a failure. The test goes on with whatever text ConvertText left in
// `xml`, so later assertions also report on a failed conversion.
std::string Convert(const std::string& sxf) {
  std::string xml;
  EXPECT_EQ(ConvertText(sxf, xml), 1);
  return xml;
}

/// The text of note number `index` (from 0) in the MusicXML text.
std::string NoteAt(const std::string& xml, size_t index) {
  // Grace notes and the extra heads of a chord each have their own <note>, so they take up their
  // own index here. For example, in a two-head chord at index 0, the second head is index 1.
  size_t at = xml.find("<note>");
  // The search restarts one past the previous match so that the same tag is not found again. When
  // there are fewer notes than `index`, `at` becomes npos and the loop stops.
  for (size_t i = 0; i < index && at != std::string::npos; ++i) at = xml.find("<note>", at + 1);
  if (at == std::string::npos) return {};
  // The slice stops before "</note>", so it holds this note's children and never those of the next
  // note.
  return xml.substr(at, xml.find("</note>", at) - at);
}

}  // namespace

// Each duration maps to a plain value and a dot count. For example, 70560 is 1.75 quarters, a
// double-dotted quarter, and 282240 is 1.75 wholes (161280 × 1.75).
TEST(ScorebridgeCodes, NoteValuesFromDurations) {
  const std::vector<std::tuple<long long, ENoteValue, unsigned>> cases = {
      {2520, eNote64th, 0},      {4410, eNote64th, 2},    {7560, eNote32nd, 1},   {10080, eNote16th, 0},
      {17640, eNote16th, 2},     {13440, eNoteEighth, 0}, {30240, eNoteEighth, 1}, {40320, eNoteQuarter, 0},
      {70560, eNoteQuarter, 2},  {120960, eNoteHalf, 1},  {161280, eNoteWhole, 0}, {282240, eNoteWhole, 2}};
  for (const auto& [duration, value, dots] : cases) {
    ENoteValue read = eNoteNone;
    // The dot count starts at 9 so that a decoder that left it untouched would fail the
    // comparison.
    unsigned readDots = 9;
    EXPECT_TRUE(CScorebridge::GetNoteValue(duration, read, readDots)) << duration;
    EXPECT_EQ(read, value) << duration;
    EXPECT_EQ(readDots, dots) << duration;
  }
  ENoteValue read = eNoteNone;
  unsigned dots = 9;
  // 12345 is no plain or dotted value. The call returns false but still writes a quarter with no
  // dots, as the next two lines require.
  EXPECT_FALSE(CScorebridge::GetNoteValue(12345, read, dots));
  EXPECT_EQ(read, eNoteQuarter);
  EXPECT_EQ(dots, 0u);
  // 13440 (a third of a quarter) counts as a tupled duration, and the plain eighth 20160 does not.
  EXPECT_TRUE(CScorebridge::IsTupledDuration(13440));
  EXPECT_FALSE(CScorebridge::IsTupledDuration(20160));
  EXPECT_EQ(CScorebridge::GetDiatonicMidiPitch(35), 28);
}

// The code text decodes into a beat count, a beat type and a symbol. Unreadable text ("abc"), text
// that is too long ("99999"), negative text and a bare "4" all end as 4 quarters with no symbol,
// and an unknown beat type ("305") falls back to the quarter.
TEST(ScorebridgeCodes, TimeCodes) {
  const std::vector<std::tuple<std::string, int, ENoteValue, EMeterSymbol>> cases = {
      {"1404", 4, eNoteQuarter, eMeterSymbolCommon}, {"1202", 2, eNoteHalf, eMeterSymbolCut},
      {"304", 3, eNoteQuarter, eMeterSymbolNone},    {"608", 6, eNoteEighth, eMeterSymbolNone},
      {"1208", 12, eNoteEighth, eMeterSymbolNone},   {"316", 3, eNote16th, eMeterSymbolNone},
      {"201", 2, eNoteWhole, eMeterSymbolNone},      {"305", 3, eNoteQuarter, eMeterSymbolNone},
      {"4", 4, eNoteQuarter, eMeterSymbolNone},      {"abc", 4, eNoteQuarter, eMeterSymbolNone},
      {"99999", 4, eNoteQuarter, eMeterSymbolNone},  {"-304", 4, eNoteQuarter, eMeterSymbolNone}};
  for (const auto& [text, beats, beatType, symbol] : cases) {
    int readBeats = 0;
    ENoteValue readType = eNoteNone;
    // The symbol starts at eMeterSymbolNormal, a value that no case expects, so an output GetMeter
    // left unset would be caught.
    EMeterSymbol readSymbol = eMeterSymbolNormal;
    CScorebridge::GetMeter(text, readBeats, readType, readSymbol);
    EXPECT_EQ(readBeats, beats) << text;
    EXPECT_EQ(readType, beatType) << text;
    EXPECT_EQ(readSymbol, symbol) << text;
  }
}

// Tonality codes 0 to 29 come back as they are. Out-of-range or non-numeric text becomes 0.
TEST(ScorebridgeCodes, KeysAndClefs) {
  EXPECT_EQ(CScorebridge::GetTonality("10"), 10);
  EXPECT_EQ(CScorebridge::GetTonality("29"), 29);
  EXPECT_EQ(CScorebridge::GetTonality("30"), 0);
  EXPECT_EQ(CScorebridge::GetTonality("-1"), 0);
  EXPECT_EQ(CScorebridge::GetTonality("x"), 0);
  const std::vector<std::pair<std::string, EClef>> clefs = {
      {"Sol", eClefG},  {"SolOctava", eClefGOctaveUp},        {"SolOctavaBassa", eClefGOctaveDown},
      {"Fa", eClefF},   {"FaOctava", eClefFOctaveUp},         {"FaOctavaBassa", eClefFOctaveDown},
      {"Ut", eClefC3},  {"Violin", eClefG}};
  // "Violin" is not a clef keyword and falls back to eClefG.
  for (const auto& [word, clef] : clefs) EXPECT_EQ(CScorebridge::GetClef(word), clef) << word;
}

// These are the return codes of the file entry point: -32 for an input that is missing or null,
// -30 for one that cannot be read (a folder, or a file without permissions), and -31 for an output
// that cannot be created or written.
TEST(ScorebridgeConvert, FileErrors) {
  const std::string folder = MakeTestFolder("convert-errors");
  const std::string sxf = folder + "/score.sxf";
  ASSERT_TRUE(WriteWholeFile(sxf, OneMeasure(SxfNote(1, kQuarter, 0, 35))));
  EXPECT_EQ(Scorebridge((folder + "/missing.sxf").c_str(), (folder + "/a.xml").c_str()), -32);
  EXPECT_EQ(Scorebridge(folder.c_str(), (folder + "/a.xml").c_str()), -30);
  EXPECT_EQ(Scorebridge(sxf.c_str(), (folder + "/no/such/folder/a.xml").c_str()), -31);
  // /dev/full opens but fails on write, so this covers a write failure separately from a failure
  // to create the file.
  EXPECT_EQ(Scorebridge(sxf.c_str(), "/dev/full"), -31);
  EXPECT_EQ(Scorebridge(nullptr, "x"), -32);
  // Root ignores the permission bits, so under root mode 0 would not block the read and the -30
  // expectation would fail.
  if (geteuid() != 0) {  // root reads everything
    const std::string locked = folder + "/locked.sxf";
    ASSERT_TRUE(WriteWholeFile(locked, "DebutDocument FinDocument"));
    chmod(locked.c_str(), 0);
    EXPECT_EQ(Scorebridge(locked.c_str(), (folder + "/a.xml").c_str()), -30);
  }
}

// Text that does not start with DebutDocument is rejected with -33 before anything is written, so
// `xml` stays empty. Empty input is rejected the same way.
TEST(ScorebridgeConvert, FileNotBeginningWithDebutDocumentWritesNothing) {
  std::string xml;
  EXPECT_EQ(ConvertText("Orvella Music File\n DebutPortee 1 FinPortee 1 FinDocument", xml), -33);
  EXPECT_EQ(xml, "");
  EXPECT_EQ(ConvertText("", xml), -33);
  EXPECT_EQ(xml, "");
}

// Checks the file path end to end: the signature for "Orvella Scan", the XML declaration followed
// by a comment, the software name, 48 divisions, the default part name for staff 1, and a tempo of
// 120.
TEST(ScorebridgeConvert, OutputIsSignedAndNamesTheSoftware) {
  const std::string folder = MakeTestFolder("convert-signed");
  ASSERT_TRUE(WriteWholeFile(folder + "/s.sxf", OneMeasure(SxfNote(1, kQuarter, 0, 35))));
  ASSERT_EQ(Scorebridge((folder + "/s.sxf").c_str(), (folder + "/s.xml").c_str()), 1);
  EXPECT_TRUE(CXmlSigner().WasSigned(folder + "/s.xml", "Orvella Scan"));
  const std::string xml = ReadWholeFile(folder + "/s.xml");
  EXPECT_EQ(xml.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- APP."), 0u);
  EXPECT_NE(xml.find("<software>Orvella Scan</software>"), std::string::npos);
  EXPECT_NE(xml.find("<divisions>48</divisions>"), std::string::npos);
  EXPECT_NE(xml.find("<part-name>Spur 1</part-name>"), std::string::npos);
  EXPECT_NE(xml.find("<sound tempo=\"120\"/>"), std::string::npos);
}

TEST(ScorebridgeConvert, DocumentKeyTimeAndClefGoToMeasureOne) {
  const std::string xml = Convert(SxfDocument(SxfStaff(1, "FaOctava", SxfMeasure(1, SxfNote(1, kQuarter, 0, 28))), 10, 1202));
  EXPECT_NE(xml.find("<fifths>-3</fifths>"), std::string::npos);
  EXPECT_NE(xml.find("<time symbol=\"cut\">\n          <beats>2</beats>\n          <beat-type>2</beat-type>"),
            std::string::npos);
  EXPECT_NE(xml.find("<sign>F</sign>\n          <line>4</line>\n          <clef-octave-change>1</clef-octave-change>"),
            std::string::npos);
}

// The stem tags decide the direction: QueueNormale writes up, and QueueHautGauche writes down.
// Note 3 has no stem tag and is also expected down. Pitch -9999 is written as a rest, and it has
// no stem and no pitch even though it carries QueueNormale.
TEST(ScorebridgeConvert, StemsVoicesAndRests) {
  const std::string xml = Convert(OneMeasure(SxfNote(1, kQuarter, 0, 35, {"QueueNormale"}) +
                                             SxfNote(2, kQuarter, kQuarter, 36, {"QueueHautGauche"}) +
                                             SxfNote(3, kQuarter, 2 * kQuarter, 37) +
                                             SxfNote(4, kQuarter, 3 * kQuarter, -9999, {"QueueNormale"})));
  EXPECT_NE(NoteAt(xml, 0).find("<stem>up</stem>"), std::string::npos);
  EXPECT_NE(NoteAt(xml, 1).find("<stem>down</stem>"), std::string::npos);
  EXPECT_NE(NoteAt(xml, 2).find("<stem>down</stem>"), std::string::npos);
  const std::string rest = NoteAt(xml, 3);
  EXPECT_NE(rest.find("<rest/>"), std::string::npos);
  EXPECT_EQ(rest.find("<stem>"), std::string::npos);
  EXPECT_EQ(rest.find("<pitch>"), std::string::npos);
}

// Six notes of kTriplet carry no Tuplet tag, so the duration alone makes them tuplets. Each lasts
// 13440 / 840 = 16 divisions, and they close into two groups of three.
TEST(ScorebridgeConvert, TripletEighthsFormGroupsOfThree) {
  std::string body;
  for (int i = 0; i < 6; ++i) body += SxfNote(i + 1, kTriplet, i * kTriplet, 35 + i, {"QueueNormale", "MordantInf"});
  const std::string xml = Convert(OneMeasure(body));
  EXPECT_EQ(CountOf(xml, "<tuplet type=\"start\" bracket=\"yes\"/>"), 2u);
  EXPECT_EQ(CountOf(xml, "<tuplet type=\"stop\"/>"), 2u);
  EXPECT_EQ(CountOf(xml, "<duration>16</duration>"), 6u);
  EXPECT_EQ(CountOf(xml, "<mordent/>"), 0u);  // dropped on a triplet note
}

// Notes 1 and 2 start together and form a chord, so the group counts three time positions (0,
// kTriplet and 2·kTriplet), not four notes. Every head still gets its own time-modification.
TEST(ScorebridgeConvert, ChordNotesCountOnceInATriplet) {
  const std::string xml = Convert(OneMeasure(
      SxfNote(1, kTriplet, 0, 35, {"QueueNormale"}) + SxfNote(2, kTriplet, 0, 37, {"QueueNormale"}) +
      SxfNote(3, kTriplet, kTriplet, 36, {"QueueNormale"}) + SxfNote(4, kTriplet, 2 * kTriplet, 37, {"QueueNormale"})));
  EXPECT_EQ(CountOf(xml, "<tuplet type=\"start\" bracket=\"yes\"/>"), 1u);
  EXPECT_EQ(CountOf(xml, "<time-modification>"), 4u);
  EXPECT_EQ(CountOf(xml, "<duration>16</duration>"), 4u);
  EXPECT_NE(NoteAt(xml, 1).find("<chord/>"), std::string::npos);
}

// Every tuplet value is written as its plain value with its time modification; groups close when
// their values add up to the count times the shortest.
TEST(ScorebridgeConvert, EveryTupletIsWrittenWithItsRatio) {
  // Each case gives one tuplet value, its count, the plain type and normal-notes expected in the
  // output, its length in divisions, and the number of groups that 12 notes make. For example, a
  // triplet sixteenth is 6720 units, which is 8 divisions, and 12 of them make 12 / 3 = 4 groups.
  const struct {
    const char* name;
    long duration;
    int count;
    const char* type;
    const char* normal;
    const char* divisions;
    size_t groups;
  } cases[] = {
      {"sextuplet sixteenths", 6720, 6, "<type>16th</type>", "<normal-notes>4</normal-notes>", "<duration>8</duration>", 2},
      {"triplet sixteenths", 6720, 3, "<type>16th</type>", "<normal-notes>2</normal-notes>", "<duration>8</duration>", 4},
      {"triplet eighths", 13440, 3, "<type>eighth</type>", "<normal-notes>2</normal-notes>", "<duration>16</duration>", 4},
      {"triplet quarters", 26880, 3, "<type>quarter</type>", "<normal-notes>2</normal-notes>", "<duration>32</duration>", 4},
  };
  for (const auto& c : cases) {
    std::string body;
    for (int i = 0; i < 12; ++i) {
      // The pitch cycles over five values, so neighbouring notes never repeat and no two notes
      // share a start.
      body += SxfNote(i + 1, c.duration, i * c.duration, 35 + i % 5, {"QueueNormale", "Tuplet " + std::to_string(c.count)});
    }
    const std::string xml = Convert(OneMeasure(body));
    EXPECT_EQ(CountOf(xml, c.type), 12u) << c.name;
    EXPECT_EQ(CountOf(xml, "<actual-notes>" + std::to_string(c.count) + "</actual-notes>"), 12u) << c.name;
    EXPECT_EQ(CountOf(xml, c.normal), 12u) << c.name;
    EXPECT_EQ(CountOf(xml, c.divisions), 12u) << c.name;
    EXPECT_EQ(CountOf(xml, "<tuplet type=\"start\" bracket=\"yes\"/>"), c.groups) << c.name;
    EXPECT_EQ(CountOf(xml, "<tuplet type=\"stop\"/>"), c.groups) << c.name;
  }
}

// A triplet of a quarter and an eighth is one group of two chords.
TEST(ScorebridgeConvert, ATupletOfUnequalValuesClosesOnItsLength) {
  // A triplet quarter (26880) plus a triplet eighth (13440) is 40320, one plain quarter, so the
  // group closes after two notes. Note 2 stops it and note 3 starts the next.
  const std::string xml = Convert(OneMeasure(SxfNote(1, 26880, 0, 35, {"QueueNormale", "Tuplet 3"}) +
                                             SxfNote(2, 13440, 26880, 36, {"QueueNormale", "Tuplet 3"}) +
                                             SxfNote(3, 26880, 40320, 37, {"QueueNormale", "Tuplet 3"}) +
                                             SxfNote(4, 13440, 67200, 38, {"QueueNormale", "Tuplet 3"})));
  EXPECT_EQ(CountOf(xml, "<tuplet type=\"start\" bracket=\"yes\"/>"), 2u);
  EXPECT_NE(NoteAt(xml, 1).find("<tuplet type=\"stop\"/>"), std::string::npos);
  EXPECT_NE(NoteAt(xml, 2).find("<tuplet type=\"start\" bracket=\"yes\"/>"), std::string::npos);
}

// A tuplet over one beam carries its number alone, as engravers print it; a tuplet over notes that
// share no beam (or over two beams) takes a bracket.
TEST(ScorebridgeConvert, ATupletTakesABracketUnlessItIsOneBeamGroup) {
  // Accroche on the first two of three notes makes a single beam over the triplet, so the number
  // is printed without a bracket.
  std::string beamed;
  for (int i = 0; i < 3; ++i) {
    std::vector<std::string> tags = {"QueueNormale", "Tuplet 3"};
    if (i < 2) tags.push_back("Accroche");
    beamed += SxfNote(i + 1, kTriplet, i * kTriplet, 35 + i, tags);
  }
  const std::string xmlBeamed = Convert(OneMeasure(beamed));
  EXPECT_EQ(CountOf(xmlBeamed, "<tuplet type=\"start\" bracket=\"no\"/>"), 1u) << xmlBeamed;
  EXPECT_EQ(CountOf(xmlBeamed, "<beam number=\"1\">begin</beam>"), 1u);

  std::string quarters;
  // Triplet quarters carry no beam at all, so their tuplet is bracketed.
  for (int i = 0; i < 3; ++i) quarters += SxfNote(i + 1, 26880, i * 26880, 35 + i, {"QueueNormale", "Tuplet 3"});
  const std::string xmlQuarters = Convert(OneMeasure(quarters));
  EXPECT_EQ(CountOf(xmlQuarters, "<tuplet type=\"start\" bracket=\"yes\"/>"), 1u) << xmlQuarters;
  EXPECT_EQ(CountOf(xmlQuarters, "<type>quarter</type>"), 3u);
  EXPECT_EQ(CountOf(xmlQuarters, "<beam "), 0u);

  // Two beam groups of three under one sextuplet: a bracket spans them.
  std::string sextuplet;
  // Accroche is missing on notes 2 and 5, which ends the beam after each three notes. That gives
  // two beam groups under one sextuplet, which still gets a single bracket.
  for (int i = 0; i < 6; ++i) {
    std::vector<std::string> tags = {"QueueNormale", "Tuplet 6"};
    if (i != 2 && i != 5) tags.push_back("Accroche");
    sextuplet += SxfNote(i + 1, 6720, i * 6720, 35 + i % 3, tags);
  }
  const std::string xmlSextuplet = Convert(OneMeasure(sextuplet));
  EXPECT_EQ(CountOf(xmlSextuplet, "<tuplet type=\"start\" bracket=\"yes\"/>"), 1u) << xmlSextuplet;
}

// One bracket over a dotted half, two quarter rests, a quarter, a half and a quarter (nine
// quarters in the time of six): the values add up only all together, so they make one tuplet.
TEST(ScorebridgeConvert, ABracketOverUnequalValuesIsOneTuplet) {
  // The values add up to 3+1+1+1+2+1 = 9 triplet quarters, 241920 units, which equals six plain
  // quarters. Only after the last note does the sum come out even.
  const long kTripletQuarter = 26880;
  const struct {
    long duration;
    int pitch;
  } notes[] = {{3 * kTripletQuarter, 35}, {kTripletQuarter, -9999}, {kTripletQuarter, -9999},
               {kTripletQuarter, 35},         {2 * kTripletQuarter, 37}, {kTripletQuarter, 36}};
  std::string body;
  long start = 0;
  int id = 1;
  for (const auto& note : notes) {
    std::vector<std::string> tags = {"Tuplet 3"};
    // Rests (pitch -9999) get no stem tag, but they still carry the Tuplet tag and so take part in
    // the group.
    if (note.pitch != -9999) tags.push_back("QueueNormale");
    body += SxfNote(id++, note.duration, start, note.pitch, tags);
    start += note.duration;
  }
  // Time code 302 is used here, not the default 404.
  const std::string xml = Convert(OneMeasure(body, 0, 302));
  EXPECT_EQ(CountOf(xml, "<tuplet type=\"start\" bracket=\"yes\"/>"), 1u) << xml;
  EXPECT_EQ(CountOf(xml, "<tuplet type=\"stop\"/>"), 1u);
  EXPECT_NE(NoteAt(xml, 0).find("<tuplet type=\"start\""), std::string::npos);
  EXPECT_NE(NoteAt(xml, 5).find("<tuplet type=\"stop\"/>"), std::string::npos);
  EXPECT_EQ(CountOf(xml, "<time-modification>"), 6u);
  // The first note lasts 80640 units, three triplet quarters. It is written as a dotted half in
  // its plain value, not as a half.
  EXPECT_NE(NoteAt(xml, 0).find("<dot/>"), std::string::npos);
  EXPECT_NE(NoteAt(xml, 0).find("<type>half</type>"), std::string::npos);
}

// A tuplet whose digit the page does not print is written without number and bracket.
TEST(ScorebridgeConvert, AnUnprintedTupletShowsNoNumber) {
  std::string body;
  // TupletImplicite marks a tuplet whose digit is not printed. It is written with bracket "no" and
  // show-number "none", and every note still keeps its time-modification.
  for (int i = 0; i < 3; ++i) body += SxfNote(i + 1, kTriplet, i * kTriplet, 35, {"Tuplet 3", "TupletImplicite"});
  const std::string xml = Convert(OneMeasure(body));
  EXPECT_EQ(CountOf(xml, "<tuplet type=\"start\" bracket=\"no\" show-number=\"none\"/>"), 1u) << xml;
  EXPECT_EQ(CountOf(xml, "<tuplet type=\"stop\"/>"), 1u);
  EXPECT_EQ(CountOf(xml, "<time-modification>"), 3u);
}

// Notes of the second voice are written after a backup as voice 2, a gap before one as a forward.
TEST(ScorebridgeConvert, SecondVoiceAfterABackup) {
  // Voice 2 has quarters at 0 and 2·kQuarter, which leaves a one-quarter gap at kQuarter. That gap
  // becomes a forward in voice 2, written after the single backup.
  const std::string xml = Convert(OneMeasure(
      SxfNote(1, kHalf, 0, 40, {"QueueNormale"}) + SxfNote(2, kHalf, kHalf, 40, {"QueueNormale"}) +
      SxfNote(3, kQuarter, 0, 33, {"QueueBasse", "Voix 2"}) + SxfNote(4, kQuarter, 2 * kQuarter, 33, {"QueueBasse", "Voix 2"})));
  EXPECT_EQ(CountOf(xml, "<backup>"), 1u) << xml;
  EXPECT_EQ(CountOf(xml, "<forward>"), 1u) << xml;
  EXPECT_EQ(CountOf(xml, "<voice>2</voice>"), 3u) << xml;  // two notes and the forward
  EXPECT_EQ(CountOf(xml, "<chord/>"), 0u);
  EXPECT_NE(NoteAt(xml, 2).find("<voice>2</voice>"), std::string::npos);
}

// A score whose page prints no time signature: the time the measures were fitted to is written but
// not printed, on every staff.
TEST(ScorebridgeConvert, AnUnprintedTimeIsWrittenHidden) {
  // Two staves with time code 204. The first conversion shows that nothing is hidden without the
  // marker.
  std::string sxf = SxfDocument(SxfStaff(1, "Sol", SxfMeasure(1, SxfNote(1, kHalf, 0, 35))) +
                                    SxfStaff(2, "Fa", SxfMeasure(1, SxfNote(1, kHalf, 0, 30))),
                                0, 204);
  const std::string printed = Convert(sxf);
  EXPECT_EQ(CountOf(printed, "print-object=\"no\""), 0u);
  // TempsCache goes in before the first staff, at document level. It must hide the time on both
  // staves, which gives two hidden time elements and two beat counts.
  sxf.insert(sxf.find("DebutPortee"), "TempsCache\n");
  const std::string xml = Convert(sxf);
  EXPECT_EQ(CountOf(xml, "<time print-object=\"no\">"), 2u) << xml;
  EXPECT_EQ(CountOf(xml, "<beats>2</beats>"), 2u);
}

TEST(ScorebridgeConvert, BeamGroupsIncludeTheFirstNoteOfTheMeasure) {
  // Accroche on a note links it to the next one. Notes 1–2 form one eighth beam. Notes 3–5 form
  // another, and the two sixteenths add a second beam level that begins on note 4 and ends on note
  // 5.
  const std::string xml = Convert(OneMeasure(
      SxfNote(1, kEighth, 0, 35, {"Accroche", "QueueNormale"}) + SxfNote(2, kEighth, kEighth, 36, {"QueueNormale"}) +
      SxfNote(3, kEighth, 2 * kEighth, 37, {"Accroche", "QueueNormale"}) +
      SxfNote(4, kSixteenth, 3 * kEighth, 38, {"Accroche", "QueueNormale"}) +
      SxfNote(5, kSixteenth, 3 * kEighth + kSixteenth, 39, {"QueueNormale"})));
  EXPECT_NE(NoteAt(xml, 0).find("<beam number=\"1\">begin</beam>"), std::string::npos);
  EXPECT_NE(NoteAt(xml, 1).find("<beam number=\"1\">end</beam>"), std::string::npos);
  EXPECT_NE(NoteAt(xml, 2).find("<beam number=\"1\">begin</beam>"), std::string::npos);
  EXPECT_NE(NoteAt(xml, 3).find("<beam number=\"2\">begin</beam>"), std::string::npos);
  EXPECT_NE(NoteAt(xml, 4).find("<beam number=\"2\">end</beam>"), std::string::npos);
  // Every beam that is opened must be closed at the same level.
  EXPECT_EQ(CountOf(xml, ">begin</beam>"), CountOf(xml, ">end</beam>"));
}

// A rest alone in its measure, as long as the measure, is written as the whole-measure rest it is
// (in 3/4 too, where its value is a dotted half). A rest beside notes, or shorter than the measure,
// is a plain rest.
TEST(ScorebridgeConvert, ARestAloneInItsMeasureFillsIt) {
  // Each case gives a body, a time code and how many whole-measure rests must appear. A rest
  // counts only when it is alone and as long as the measure.
  struct Cas {
    const char* nom;
    std::string corps;
    int temps;
    size_t mesures;
  } cas[] = {
      {"a whole rest in 4/4", SxfNote(1, 4 * kQuarter, 0, -9999), 404, 1},
      {"a dotted half rest in 3/4", SxfNote(1, 3 * kQuarter, 0, -9999), 304, 1},
      {"the rest of a whole 6/4 measure", SxfNote(1, 6 * kQuarter, 0, -9999), 604, 1},
      {"a rest before a note", SxfNote(1, 2 * kQuarter, 0, -9999) + SxfNote(2, 2 * kQuarter, 2 * kQuarter, 35), 404, 0},
      {"a quarter rest alone in 4/4", SxfNote(1, kQuarter, 0, -9999), 404, 0},
  };
  for (const Cas& c : cas) {
    const std::string xml = Convert(OneMeasure(c.corps, 0, c.temps));
    EXPECT_EQ(CountOf(xml, "<rest measure=\"yes\"/>"), c.mesures) << c.nom << "\n" << xml;
  }
}

// Four beamed chords of eighths where the beam was seen on another head than the chord's first:
// one group over the four chords, the first note of each carrying it (a group that skips a chord,
// or one note marked inside another's group, is rejected by notation programs).
TEST(ScorebridgeConvert, AChordBeamedFromAnyOfItsHeadsStaysInItsGroup) {
  std::string notes;
  int numero = 0;
  // Each chord has two heads at the same start, so the chord firsts are notes 0, 2, 4 and 6. Chord
  // 3 carries no Accroche because it ends the group.
  for (int chord = 0; chord < 4; ++chord) {
    const long start = chord * kEighth;
    const bool last = chord == 3;
    // The first head carries the beam in chords 0 and 2, the second head in chord 1, none in 3.
    const bool surPremiere = chord == 0 || chord == 2;
    std::vector<std::string> premiere = {"QueueNormale"};
    std::vector<std::string> seconde = {"QueueNormale"};
    // The Accroche goes on the first head in chords 0 and 2 and on the second head in chord 1, so
    // the grouping cannot depend on which head has the tag.
    if (!last) (surPremiere ? premiere : seconde).push_back("Accroche");
    notes += SxfNote(++numero, kEighth, start, 35, premiere);
    notes += SxfNote(++numero, kEighth, start, 37, seconde);
  }
  // A closing half fills the measure: four eighths plus a half make four quarters.
  notes += SxfNote(++numero, kHalf, 4 * kEighth, 35, {"QueueNormale"});
  const std::string xml = Convert(OneMeasure(notes));
  EXPECT_NE(NoteAt(xml, 0).find("<beam number=\"1\">begin</beam>"), std::string::npos) << xml;
  EXPECT_NE(NoteAt(xml, 2).find("<beam number=\"1\">continue</beam>"), std::string::npos);
  EXPECT_NE(NoteAt(xml, 4).find("<beam number=\"1\">continue</beam>"), std::string::npos);
  EXPECT_NE(NoteAt(xml, 6).find("<beam number=\"1\">end</beam>"), std::string::npos);
  // Only the four chord-first notes carry a beam element. The second heads carry none.
  EXPECT_EQ(CountOf(xml, "</beam>"), 4u);
}

TEST(ScorebridgeConvert, OppositeStemsInAChordMakeASecondVoiceAfterABackup) {
  // In both chords the second head has the opposite stem (QueueBasse), so it moves to voice 2.
  // That voice has three notes: the half at 0 and the two eighths.
  const std::string xml = Convert(OneMeasure(
      SxfNote(1, kHalf, 0, 39, {"QueueNormale"}) + SxfNote(2, kHalf, 0, 32, {"QueueBasse", "Accroche"}) +
      SxfNote(3, kEighth, 2 * kQuarter, 40, {"QueueNormale"}) + SxfNote(4, kEighth, 2 * kQuarter, 30, {"QueueBasse", "Accroche"}) +
      SxfNote(5, kEighth, 2 * kQuarter + kEighth, 29, {"QueueBasse"}) + SxfNote(6, kQuarter, 3 * kQuarter, -9999)));
  const size_t backup = xml.find("<backup>\n        <duration>");
  ASSERT_NE(backup, std::string::npos);
  // The first voice ends with the rest at 4 quarters, so the backup covers 4 × 48 = 192 divisions.
  EXPECT_NE(xml.find("<backup>\n        <duration>192</duration>"), std::string::npos);  // back from the rest's end
  EXPECT_LT(xml.find("<rest/>"), backup);  // the rest stays in the first voice
  EXPECT_EQ(CountOf(xml, "<voice>2</voice>"), 3u);
  EXPECT_GT(xml.find("<voice>2</voice>"), backup);
  // The second voice's beam is written in its own measure.
  EXPECT_NE(xml.find("<beam number=\"1\">begin</beam>", backup), std::string::npos);
  EXPECT_NE(xml.find("<beam number=\"1\">end</beam>", backup), std::string::npos);
}

TEST(ScorebridgeConvert, SlursAreKeptWhenANoteEndsOneAndStartsAnother) {
  // Note 2 ends slur 1 and starts slur 2, so it must carry both a stop and a start. Slur 3 never
  // ends, so it is not written, and only two starts remain.
  const std::string xml = Convert(OneMeasure(
      SxfNote(1, kQuarter, 0, 35, {"QueueNormale", "DebutLiaison 1"}) +
      SxfNote(2, kQuarter, kQuarter, 36, {"QueueNormale", "FinLiaison 1", "DebutLiaison 2"}) +
      SxfNote(3, kQuarter, 2 * kQuarter, 37, {"QueueNormale", "FinLiaison 2"}) +
      SxfNote(4, kQuarter, 3 * kQuarter, 38, {"QueueNormale", "DebutLiaison 3"})));  // never ends
  EXPECT_EQ(CountOf(xml, "type=\"start\"/>"), 2u);
  EXPECT_EQ(CountOf(xml, "type=\"stop\"/>"), 2u);
  const std::string middle = NoteAt(xml, 1);
  EXPECT_NE(middle.find("type=\"start\""), std::string::npos);
  EXPECT_NE(middle.find("type=\"stop\""), std::string::npos);
}

TEST(ScorebridgeConvert, OverlappingSlursGetDifferentNumbers) {
  // Slurs 1 and 2 overlap over notes 2–3. Each keeps its own number from its start to its stop.
  const std::string xml = Convert(OneMeasure(
      SxfNote(1, kQuarter, 0, 35, {"QueueNormale", "DebutLiaison 1"}) +
      SxfNote(2, kQuarter, kQuarter, 36, {"QueueNormale", "DebutLiaison 2"}) +
      SxfNote(3, kQuarter, 2 * kQuarter, 37, {"QueueNormale", "FinLiaison 1"}) +
      SxfNote(4, kQuarter, 3 * kQuarter, 38, {"QueueNormale", "FinLiaison 2"})));
  EXPECT_EQ(CountOf(xml, "<slur number=\"1\""), 2u);
  EXPECT_EQ(CountOf(xml, "<slur number=\"2\""), 2u);
}

TEST(ScorebridgeConvert, GraceNotesComeOnceBeforeTheirNote) {
  // NbAppogiature 2 and the two Interligne lines give two grace notes before note 2. The output
  // has 3 notes plus 2 grace notes, in the order shown, and the grace notes take no time, so no
  // forward is needed.
  const std::string xml = Convert(OneMeasure(
      SxfNote(1, kQuarter, 0, 35, {"QueueNormale"}) +
      SxfNote(2, kQuarter, kQuarter, 37, {"QueueNormale", "DebutAppogiature", "NbAppogiature 2", "Interligne 39",
                                          "Interligne 38", "FinAppogiature"}) +
      SxfNote(3, kHalf, 2 * kQuarter, 36, {"QueueNormale"})));
  EXPECT_EQ(CountOf(xml, "<note>"), 5u);
  EXPECT_NE(NoteAt(xml, 0).find("<step>C</step>"), std::string::npos);
  EXPECT_NE(NoteAt(xml, 1).find("<grace slash=\"no\"/>"), std::string::npos);
  EXPECT_NE(NoteAt(xml, 1).find("<step>G</step>"), std::string::npos);
  EXPECT_NE(NoteAt(xml, 2).find("<step>F</step>"), std::string::npos);
  EXPECT_NE(NoteAt(xml, 3).find("<step>E</step>"), std::string::npos);
  EXPECT_EQ(CountOf(xml, "<forward>"), 0u);
}

TEST(ScorebridgeConvert, GraceNotesOfAChordNoteComeBeforeTheWholeChord) {
  // Notes 2 and 3 each carry one grace note, but they belong to the same chord as note 1. Only one
  // grace note is written, ahead of the chord's first head.
  const std::string xml = Convert(OneMeasure(
      SxfNote(1, kQuarter, 0, 35, {"QueueNormale"}) +
      SxfNote(2, kQuarter, 0, 37, {"QueueNormale", "DebutAppogiature", "NbAppogiature 1", "Interligne 39", "FinAppogiature"}) +
      SxfNote(3, kQuarter, 0, 38, {"QueueNormale", "DebutAppogiature", "NbAppogiature 1", "Interligne 40", "FinAppogiature"}) +
      SxfNote(4, kHalf, kQuarter, 36, {"QueueNormale"})));
  EXPECT_EQ(CountOf(xml, "<grace"), 1u);  // the chord keeps the grace notes of one of its notes
  // Here a single grace note is written with slash "yes". The two grace notes in the test above
  // were written with slash "no".
  EXPECT_NE(NoteAt(xml, 0).find("<grace slash=\"yes\"/>"), std::string::npos);
  EXPECT_NE(NoteAt(xml, 1).find("<step>C</step>"), std::string::npos);
  EXPECT_EQ(NoteAt(xml, 1).find("<chord/>"), std::string::npos);
  EXPECT_NE(NoteAt(xml, 2).find("<chord/>"), std::string::npos);
  EXPECT_NE(NoteAt(xml, 2).find("<step>E</step>"), std::string::npos);
}

TEST(ScorebridgeConvert, AccidentalsArticulationsAndOrnaments) {
  // Note 1 has both Diese and Bemol, and only the later one is written. Note 2 has the same pitch
  // code later in the measure and has no accidental tag, yet it still sounds flat.
  const std::string xml = Convert(OneMeasure(
      SxfNote(1, kQuarter, 0, 35, {"Diese", "Bemol", "Staccato", "Trille"}) +
      SxfNote(2, kQuarter, kQuarter, 35, {"MordantSup"}) + SxfNote(3, kQuarter, 2 * kQuarter, 36, {"DoubleDiese"}) +
      SxfNote(4, kQuarter, 3 * kQuarter, 37, {"DoubleBemol", "MordantInf"})));
  const std::string first = NoteAt(xml, 0);
  EXPECT_NE(first.find("<alter>-1</alter>"), std::string::npos);  // the last accidental wins
  EXPECT_NE(first.find("<accidental>flat</accidental>"), std::string::npos);
  EXPECT_NE(first.find("<staccato/>"), std::string::npos);
  EXPECT_NE(first.find("<trill-mark/>"), std::string::npos);
  EXPECT_NE(NoteAt(xml, 1).find("<alter>-1</alter>"), std::string::npos);  // same step later in the measure
  EXPECT_NE(NoteAt(xml, 1).find("<inverted-mordent/>"), std::string::npos);
  EXPECT_NE(NoteAt(xml, 2).find("<accidental>double-sharp</accidental>"), std::string::npos);
  EXPECT_NE(NoteAt(xml, 3).find("<accidental>flat-flat</accidental>"), std::string::npos);
  EXPECT_NE(NoteAt(xml, 3).find("<mordent/>"), std::string::npos);
}

TEST(ScorebridgeConvert, RepeatsKeyAndTimeChanges) {
  // FinRepetition opens staff 1 in measure 1, where it adds no backward repeat. In measure 3 it
  // closes the repeat at the right of measure 2. Measure 2 also changes the time to 304, the key
  // to 2 and the clef to Fa, and starts the repeat.
  const std::string staff1 = SxfMeasure(1, "\n FinRepetition " + SxfNote(1, 161280, 0, 35)) +
                             SxfMeasure(2, "\n DivTemp 304 \n Tonalite 2 \n Type Fa \n DebutRepetition " + SxfNote(1, 120960, 0, 35)) +
                             SxfMeasure(3, "\n FinRepetition " + SxfNote(1, 120960, 0, 35));
  // The second staff has no changes of its own. Its whole note (161280) and dotted halves (120960)
  // fill 4/4 and then 3/4.
  const std::string staff2 = SxfMeasure(1, SxfNote(1, 161280, 0, 28)) + SxfMeasure(2, SxfNote(1, 120960, 0, 28)) +
                             SxfMeasure(3, SxfNote(1, 120960, 0, 28));
  const std::string xml = Convert(SxfDocument(SxfStaff(1, "Sol", staff1) + SxfStaff(2, "Fa", staff2)));
  // The output is split at the second part so that each staff can be checked on its own. The key
  // change stays in part 1, and the time change shows up in both parts.
  const size_t part2 = xml.find("<part id=\"P2\">");
  ASSERT_NE(part2, std::string::npos);
  const std::string first = xml.substr(0, part2);
  const std::string second = xml.substr(part2);
  EXPECT_EQ(CountOf(first, "<repeat direction=\"backward\"/>"), 1u);  // measure 2's right; none for measure 1
  EXPECT_LT(first.find("<measure number=\"2\""), first.find("<repeat direction=\"backward\"/>"));
  EXPECT_LT(first.find("<repeat direction=\"backward\"/>"), first.find("<measure number=\"3\""));
  EXPECT_NE(first.find("<barline location=\"left\">\n        <bar-style>heavy-light</bar-style>\n        <repeat direction=\"forward\"/>"),
            std::string::npos);
  EXPECT_NE(first.find("<fifths>2</fifths>"), std::string::npos);
  EXPECT_EQ(CountOf(second, "<fifths>2</fifths>"), 0u);
  // The time change of the first staff holds for the second.
  EXPECT_EQ(CountOf(first, "<beats>3</beats>"), 1u);
  EXPECT_EQ(CountOf(second, "<beats>3</beats>"), 1u);
}

TEST(ScorebridgeConvert, GapsBecomeForwards) {
  // The only note starts at one quarter, so a forward of 48 divisions fills the empty first beat.
  const std::string xml = Convert(OneMeasure(SxfNote(1, kQuarter, kQuarter, 35, {"QueueNormale"})));
  EXPECT_NE(xml.find("<forward>\n        <duration>48</duration>\n        <voice>1</voice>"), std::string::npos);
}

// A damaged file is never a score: each case fails with its code, a reason naming the file and
// the line:column where the damage shows, and leaves no output file.
TEST(ScorebridgeConvert, DamagedFilesFailWithTheirPlace) {
  const std::string full = OneMeasure(SxfNote(1, kQuarter, 0, 35) + SxfNote(2, kQuarter, kQuarter, 36));
  // The text is cut just before the closing tag of note 2, so a staff and a measure are open when
  // the text runs out.
  const std::string cut = full.substr(0, full.find("FinNote 2"));
  struct Case {
    std::string sxf;
    int result;
    std::string reason;  // after "<file>:"
  };
  // Truncated text returns -35, text with no staff returns -34, and text not starting with
  // DebutDocument returns -33. Each reason gives the line and column where the damage appears.
  const std::vector<Case> cases = {
      {"DebutDocument", -35, "1:14: the file ends before \"FinDocument\" (no staff begun)"},
      {full.substr(0, full.find("DebutPortee")), -35, "(no staff begun)"},
      {"\x89PNG\r\n\x1a\n\0\0\xff junk\n DebutDocument \n"s, -35, "5:1: the file ends before"},
      {cut, -35, ": the file ends before \"FinDocument\" (last begun: staff 1, measure 1)"},
      {"DebutDocument\n Tonalite 3\n  FinDocument\n", -34, "3:3: the score has no staff"},
      {"Orvella Music File\n  DebutPortee 1 FinDocument", -33, "2:3: the file is not a score exchange file: it begins with \"DebutPortee\""},
      {"", -33, "1:1: the file is not a score exchange file: no keyword at all"},
  };
  const std::string folder = MakeTestFolder("convert-damaged");
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string in = folder + "/" + std::to_string(i) + ".sxf";
    const std::string out = folder + "/" + std::to_string(i) + ".musicxml";
    ASSERT_TRUE(WriteWholeFile(in, cases[i].sxf));
    // Each case gets a new bridge, so no Reason text is left over from an earlier case.
    CScorebridge bridge;
    EXPECT_EQ(bridge.Convert(in, out), cases[i].result) << "case " << i;
    // The reason must start with the input path and a colon, stay on a single line, and leave no
    // output file behind.
    EXPECT_EQ(bridge.Reason().find(in + ":"), 0u) << "case " << i << ": " << bridge.Reason();
    EXPECT_NE(bridge.Reason().find(cases[i].reason), std::string::npos) << "case " << i << ": " << bridge.Reason();
    EXPECT_EQ(bridge.Reason().find('\n'), std::string::npos) << "case " << i;
    EXPECT_FALSE(Util::FileExists(out)) << "case " << i;
  }
  std::string xml;
  // Cutting before note 2 and closing every open element gives a valid document, which converts
  // with exactly the one remaining note.
  EXPECT_EQ(ConvertText(cut.substr(0, cut.find("DebutNote 2")) + "FinMesure 1 FinPortee 1 FinDocument", xml), 1);
  EXPECT_EQ(CountOf(xml, "<note>"), 1u);
}
