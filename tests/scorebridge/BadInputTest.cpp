// Damaged and hostile Sxf input: the converter reports or converts, and never crashes or hangs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "SxfTestSupport.h"
#include "scorebridge/Scorebridge.h"
#include "support/TestSupport.h"

namespace {

std::string ValidScore() { return ReadWholeFile(std::string(ORVELLA_SOURCE_DIR) + "/tests/scorebridge/data/piano.sxf"); }

// Converted, or refused as no score, a score without staff or a file cut before its end.
bool Acceptable(int result) { return result == 1 || result == -33 || result == -34 || result == -35; }

}  // namespace

TEST(ScorebridgeBadInput, RandomBytes) {
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    std::string bytes(1 + random() % 4096, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    if (round % 2 == 0) bytes = "DebutDocument " + bytes;
    std::string xml;
    EXPECT_TRUE(Acceptable(ConvertText(bytes, xml, "random"))) << round;
  }
}

TEST(ScorebridgeBadInput, TenMegabyteWord) {
  std::string xml;
  EXPECT_EQ(ConvertText("DebutDocument Tonalite " + std::string(10 << 20, '7') + " FinDocument", xml, "word"), -34);
  EXPECT_EQ(ConvertText("DebutDocument Tonalite " + std::string(10 << 20, '7') + " DebutPortee 1 FinDocument", xml, "word"), 1);
  EXPECT_EQ(ConvertText(std::string(10 << 20, 'x'), xml, "word"), -33);
}

TEST(ScorebridgeBadInput, DeepNestingAndUnclosedBlocks) {
  std::string nested = "DebutDocument ";
  for (int i = 0; i < 4000; ++i) nested += "DebutPortee 1 DebutMesure 1 DebutNote 1 DebutAppogiature ";
  std::string xml;
  EXPECT_EQ(ConvertText(nested, xml, "nested"), -35);  // cut: no "FinDocument"
  EXPECT_EQ(xml, "");
  ASSERT_EQ(ConvertText(nested + "FinDocument", xml, "nested"), 1);
  EXPECT_EQ(CountOf(xml, "<part id="), 4000u);

  std::string staves = "DebutDocument ";
  for (int i = 0; i < 5000; ++i) staves += "DebutPortee 1 DebutMesure 1 DebutNote 1 DureeNote 40320 FinNote FinMesure FinPortee ";
  ASSERT_EQ(ConvertText(staves + "FinDocument", xml, "staves"), 1);
  EXPECT_EQ(CountOf(xml, "<part id="), 4096u);  // a score takes at most 4096 staves

  std::string notes = "DebutDocument DebutPortee 1 DebutMesure 1 ";
  for (int i = 0; i < 3000; ++i) notes += "DebutNote 1 DureeNote 40320 PosNote 0 Interligne 35 Diese ";
  ASSERT_EQ(ConvertText(notes + "FinDocument", xml, "chord"), 1);
  EXPECT_EQ(CountOf(xml, "<note>"), 1024u);  // one measure takes at most 1024 notes
}

TEST(ScorebridgeBadInput, AbsurdValues) {
  const std::string body =
      SxfNote(1, 99999999999, -5, 2147483647, {"DebutLiaison 99999999999", "Tonalite -3"}) +
      SxfNote(2, -40320, 2147483647, -2147483647, {"FinLiaison 99999999999", "DebutAppogiature", "Interligne -99999",
                                                    "Interligne 99999", "FinAppogiature"}) +
      SxfNote(3, 0, 0, 0, {"DureeNote", "PosNote", "Interligne"}) + "\n DivTemp 0 \n Tonalite 99999 \n Type \n";
  std::string xml;
  ASSERT_EQ(ConvertText(SxfDocument(SxfStaff(1, "Sol", SxfMeasure(1, body))), xml, "absurd"), 1);
  EXPECT_EQ(CountOf(xml, "<octave>"), 5u);
  EXPECT_EQ(xml.find("<octave>-"), std::string::npos);
}

// Seeded mutations of a valid score: flipped, deleted, duplicated and inserted bytes, and words
// replaced by keywords. Every one converts or is refused as no score.
TEST(ScorebridgeBadInput, MutatedScores) {
  const std::string valid = ValidScore();
  ASSERT_FALSE(valid.empty());
  const std::vector<std::string> words = {"DebutDocument", "DebutPortee", "FinPortee", "DebutMesure", "FinMesure",
                                          "DebutNote",     "FinNote",     "DureeNote", "PosNote",     "Interligne",
                                          "DebutLiaison",  "FinLiaison",  "Accroche",  "DebutAppogiature",
                                          "FinRepetition", "-9999",       "13440",     "0",         "2147483648"};
  std::mt19937 random(20240601);
  // Thousands of file rewrites: on a memory file system when there is one, as disks that flush
  // every rewritten file would make this slow.
  std::string pattern = "/dev/shm/orvella-mutations-XXXXXX";
  const char* memory = access("/dev/shm", W_OK) == 0 ? mkdtemp(pattern.data()) : nullptr;
  const std::string folder = memory != nullptr ? std::string(memory) : MakeTestFolder("mutations");
  const std::string in = folder + "/m.sxf";
  const std::string out = folder + "/m.musicxml";
  int converted = 0;
  std::string before;  // the output as the last successful conversion left it
  for (int round = 0; round < 3000; ++round) {
    std::string bytes = valid;
    const int edits = 1 + static_cast<int>(random() % 8);
    for (int e = 0; e < edits && !bytes.empty(); ++e) {
      const size_t at = random() % bytes.size();
      switch (random() % 5) {
        case 0: bytes[at] = static_cast<char>(random()); break;
        case 1: bytes.erase(at, random() % 64); break;
        case 2: bytes.insert(at, bytes.substr(at, random() % 256)); break;
        case 3: bytes.insert(at, " " + words[random() % words.size()] + " "); break;
        case 4: bytes.resize(at); break;
      }
    }
    ASSERT_TRUE(WriteWholeFile(in, bytes));
    const int result = Scorebridge(in.c_str(), out.c_str());
    ASSERT_TRUE(Acceptable(result)) << "round " << round << " gave " << result;
    if (result == 1) {
      ++converted;
      before = ReadWholeFile(out);
    } else {
      ASSERT_EQ(ReadWholeFile(out), before) << "round " << round << ": a failure changed the output";
    }
  }
  // Cut files fail now: about two rounds in five still end with "FinDocument" after a staff.
  EXPECT_GT(converted, 700);
  if (memory != nullptr) std::filesystem::remove_all(folder);
}

// Every file that once broke or fooled the converter, kept in data/crashers: each fails with a
// converter code, a reason, and no output file.
TEST(ScorebridgeBadInput, KnownCrashersFailCleanly) {
  const std::filesystem::path crashers = std::filesystem::path(ORVELLA_SOURCE_DIR) / "tests/scorebridge/data/crashers";
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(crashers)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  const std::string folder = MakeTestFolder("crashers");
  for (const std::filesystem::path& file : files) {
    const std::string out = folder + "/" + file.filename().string() + ".musicxml";
    CScorebridge bridge;
    const int result = bridge.Convert(file.string(), out);
    EXPECT_TRUE(result == -33 || result == -34 || result == -35) << file.filename() << " gave " << result;
    EXPECT_NE(bridge.Reason().find(file.string() + ":"), std::string::npos) << file.filename() << ": " << bridge.Reason();
    EXPECT_FALSE(std::filesystem::exists(out)) << file.filename();
  }
}
