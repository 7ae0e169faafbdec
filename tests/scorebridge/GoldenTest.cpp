// Golden MusicXML: a few scores of data/ convert to exactly the bytes kept next to them
// (data/<name>.musicxml), with the encoding date fixed by SOURCE_DATE_EPOCH. After an intended
// change of the output, regenerate them with ORVELLA_REGENERATE_GOLDEN=1 and review the diff.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "scorebridge/Scorebridge.h"
#include "support/TestSupport.h"

namespace {

// 2023-11-14 UTC.
constexpr const char* kEpoch = "1700000000";

std::string DataPath(const std::string& file) { return std::string(ORVELLA_SOURCE_DIR) + "/tests/scorebridge/data/" + file; }

/// Line number (from 1) and text of the first line where two texts differ.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
  size_t line = 1;
  size_t start = 0;
  for (size_t i = 0; i < expected.size() && i < actual.size(); ++i) {
    if (expected[i] != actual[i]) break;
    if (expected[i] == '\n') {
      ++line;
      start = i + 1;
    }
  }
  auto lineAt = [start](const std::string& text) { return text.substr(start, text.find('\n', start) - start); };
  return "line " + std::to_string(line) + "\n  expected: " + lineAt(expected) + "\n  actual:   " + lineAt(actual);
}

/// Sets an environment variable for the life of the object, then restores it.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    hadOld_ = old != nullptr;
    if (hadOld_) old_ = old;
    setenv(name, value, 1);
  }
  ~ScopedEnvironment() {
    if (hadOld_) {
      setenv(name_.c_str(), old_.c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_;
  std::string old_;
  bool hadOld_ = false;
};

}  // namespace

TEST(Golden, ScoresConvertToTheirKeptBytes) {
  // Two staves with key and clefs, beams, triplets, grace notes, a two-voice chord, repeats.
  const std::vector<std::string> names = {"piano", "beams", "triplet", "grace", "chord", "repeat"};
  const char* regenerate = std::getenv("ORVELLA_REGENERATE_GOLDEN");
  const bool generate = regenerate != nullptr && std::string(regenerate) == "1";
  ScopedEnvironment epoch("SOURCE_DATE_EPOCH", kEpoch);
  const std::string folder = MakeTestFolder("golden");
  for (const std::string& name : names) {
    const std::string out = folder + "/" + name + ".musicxml";
    ASSERT_EQ(Scorebridge(DataPath(name + ".sxf").c_str(), out.c_str()), 1) << name;
    const std::string actual = ReadWholeFile(out);
    ASSERT_NE(actual.find("<encoding-date>2023-11-14</encoding-date>"), std::string::npos) << name;
    if (generate) {
      ASSERT_TRUE(WriteWholeFile(DataPath(name + ".musicxml"), actual)) << name;
      std::printf("regenerated %s\n", DataPath(name + ".musicxml").c_str());
      continue;
    }
    const std::string expected = ReadWholeFile(DataPath(name + ".musicxml"));
    ASSERT_FALSE(expected.empty()) << name << ".musicxml is missing; run with ORVELLA_REGENERATE_GOLDEN=1";
    EXPECT_TRUE(actual == expected) << name << ".musicxml differs at " << FirstDifference(expected, actual);
  }
}
