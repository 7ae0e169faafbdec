// The MusicXML we write must open in the programs musicians use: every hand-written score of
// data/ converts, is well-formed XML, and MuseScore 3 (when installed) imports it without error
// with the expected measures, notes and rests (tuplets of every kind, two voices with a gap, a time
// signature not printed, chords beamed from another head than their first among them).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SxfTestSupport.h"
#include "scorebridge/Scorebridge.h"
#include "support/TestSupport.h"

namespace {

struct Expected {
  std::string name;
  size_t parts;
  size_t measuresPerPart;
  size_t notes;  // grace notes included
  size_t rests;
};

const std::vector<Expected> kScores = {
    {"piano", 2, 2, 9, 0},  {"beams", 1, 2, 16, 0}, {"dotted", 1, 2, 8, 0},  {"triplet", 1, 1, 5, 0}, {"slur", 1, 2, 5, 0},
    {"grace", 1, 1, 6, 0},  {"repeat", 1, 3, 3, 0}, {"rests", 1, 2, 0, 8},   {"chord", 1, 1, 6, 0},
    {"tuplets", 1, 1, 12, 0}, {"voices", 1, 2, 10, 0}, {"chord-beams", 1, 1, 9, 0}};

std::string DataFile(const std::string& name) { return std::string(ORVELLA_SOURCE_DIR) + "/tests/scorebridge/data/" + name + ".sxf"; }

/// Converts every score into a fresh folder; the MusicXML paths in the order of kScores.
std::vector<std::string> ConvertAll(const std::string& folder) {
  std::vector<std::string> outputs;
  for (const Expected& score : kScores) {
    const std::string out = folder + "/" + score.name + ".musicxml";
    EXPECT_EQ(Scorebridge(DataFile(score.name).c_str(), out.c_str()), 1) << score.name;
    outputs.push_back(out);
  }
  return outputs;
}

}  // namespace

TEST(RealClient, EveryScoreIsWellFormedXml) {
  const std::string python = FindProgram({"python3"});
  if (python.empty()) GTEST_SKIP() << "python3 is not installed";
  const std::vector<std::string> outputs = ConvertAll(MakeTestFolder("well-formed"));
  std::string command = python + " -c 'import sys, xml.dom.minidom\nfor f in sys.argv[1:]: xml.dom.minidom.parse(f)'";
  for (const std::string& output : outputs) command += " '" + output + "'";
  int status = 0;
  const std::string log = RunShell(command, status);
  EXPECT_EQ(status, 0) << log;
}

TEST(RealClient, MuseScoreImportsEveryScore) {
  const std::string musescore = FindProgram({"mscore3", "musescore3", "mscore", "musescore"});
  if (musescore.empty()) GTEST_SKIP() << "MuseScore 3 is not installed";
  const std::string folder = MakeTestFolder("musescore");
  const std::vector<std::string> outputs = ConvertAll(folder);

  // One MuseScore start for all the scores.
  std::string job = "[";
  for (size_t i = 0; i < outputs.size(); ++i) {
    job += std::string(i ? "," : "") + "{\"in\":\"" + outputs[i] + "\",\"out\":\"" + folder + "/" + kScores[i].name + ".mscx\"}";
  }
  ASSERT_TRUE(WriteWholeFile(folder + "/job.json", job + "]"));
  int status = 0;
  const std::string log = RunShell("cd '" + folder + "' && QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR='" + folder +
                                  "' HOME='" + folder + "' timeout 180 '" + musescore + "' -j job.json",
                              status);
  ASSERT_EQ(status, 0) << log;
  EXPECT_EQ(log.find("Error"), std::string::npos) << log;
  EXPECT_EQ(log.find("not a valid"), std::string::npos) << log;
  // Tuplet groups MuseScore cannot close or complete.
  EXPECT_EQ(log.find("no tuplet started"), std::string::npos) << log;
  EXPECT_EQ(log.find("implicit tuplet"), std::string::npos) << log;
  EXPECT_EQ(log.find("cannot divide"), std::string::npos) << log;
  // Beam groups it must drop, notes or rests it cannot place.
  EXPECT_EQ(log.find("abort beam"), std::string::npos) << log;
  EXPECT_EQ(log.find("cannot add"), std::string::npos) << log;

  for (const Expected& score : kScores) {
    const std::string mscx = ReadWholeFile(folder + "/" + score.name + ".mscx");
    ASSERT_FALSE(mscx.empty()) << score.name << "\n" << log;
    EXPECT_EQ(CountOf(mscx, "<Part>"), score.parts) << score.name;
    EXPECT_EQ(CountOf(mscx, "<Measure>"), score.parts * score.measuresPerPart) << score.name;
    EXPECT_EQ(CountOf(mscx, "<Note>"), score.notes) << score.name;
    EXPECT_EQ(CountOf(mscx, "<Rest>"), score.rests) << score.name;
  }
}
