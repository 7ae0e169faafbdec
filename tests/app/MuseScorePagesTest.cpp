// Pages recognised from images open in MuseScore 3 (when installed): the MusicXML that recognize
// writes imports without error, with the parts, measures, notes and rests it holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace {

// Counts non-overlapping occurrences by resuming after each match: "aaaa" with "aa" gives 2.
size_t Compte(const std::string& texte, const std::string& motif) {
  size_t n = 0;
  for (size_t p = texte.find(motif); p != std::string::npos; p = texte.find(motif, p + motif.size())) ++n;
  return n;
}

TEST(MuseScorePages, RecognisedPagesImportWithTheirMeasuresAndNotes) {
  // The names are tried in turn; an empty result means none was found, and the test is skipped
  // rather than failed.
  const std::string musescore = FindProgram({"mscore3", "musescore3", "mscore", "musescore"});
  if (musescore.empty()) GTEST_SKIP() << "MuseScore 3 is not installed";
  const std::string dossier = MakeTestFolder("musescore-pages");
  const std::vector<std::string> pages = {"clementi-sonatina", "c-major-scale"};
  std::string job = "[";
  // Each sample page is recognised on its own, and its input and output pair is added to a
  // MuseScore job list written as JSON.
  for (size_t i = 0; i < pages.size(); ++i) {
    int statut = 0;
    const std::string journal = RunShell(std::string("'") + ORVELLA_PROGRAM + "' recognize --quiet '" +
                                          ORVELLA_SOURCE_DIR + "/samples/" + pages[i] + ".bmp' -o '" + dossier + "/" +
                                          pages[i] + ".musicxml'",
                                      statut);
    ASSERT_EQ(statut, 0) << pages[i] << "\n" << journal;
    // A comma goes before every entry but the first, giving a valid JSON array once "]" is
    // appended.
    job += std::string(i ? "," : "") + "{\"in\":\"" + dossier + "/" + pages[i] + ".musicxml\",\"out\":\"" + dossier +
           "/" + pages[i] + ".mscx\"}";
  }
  ASSERT_TRUE(WriteWholeFile(dossier + "/job.json", job + "]"));
  int statut = 0;
  // The offscreen Qt platform lets MuseScore run without a display, and HOME and XDG_RUNTIME_DIR
  // inside the test folder keep its settings there; timeout stops it after 180 seconds with a
  // non-zero status.
  const std::string journal = RunShell("cd '" + dossier + "' && QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR='" + dossier +
                                        "' HOME='" + dossier + "' timeout 180 '" + musescore + "' -j job.json",
                                    statut);
  ASSERT_EQ(statut, 0) << journal;
  EXPECT_EQ(journal.find("Error"), std::string::npos) << journal;
  EXPECT_EQ(journal.find("not a valid"), std::string::npos) << journal;
  EXPECT_EQ(journal.find("abort beam"), std::string::npos) << journal;
  EXPECT_EQ(journal.find("cannot add"), std::string::npos) << journal;

  for (const std::string& page : pages) {
    SCOPED_TRACE(page);
    const std::string musicxml = ReadWholeFile(dossier + "/" + page + ".musicxml");
    const std::string mscx = ReadWholeFile(dossier + "/" + page + ".mscx");
    ASSERT_FALSE(mscx.empty()) << journal;
    // "<part id=" matches parts only, not <part-list> or <part-name>.
    const size_t parties = Compte(musicxml, "<part id=");
    EXPECT_GE(parties, 1u);
    EXPECT_EQ(Compte(mscx, "<Part>"), parties);
    // The trailing space in "<measure " leaves out elements such as <measure-style>.
    EXPECT_EQ(Compte(mscx, "<Measure>"), Compte(musicxml, "<measure "));
    // Every pitched note and every rest written arrives (grace notes are notes too).
    EXPECT_EQ(Compte(mscx, "<Note>"), Compte(musicxml, "<pitch>"));
    // "<rest" has no closing bracket so that both <rest/> and <rest> with content are counted.
    EXPECT_EQ(Compte(mscx, "<Rest>"), Compte(musicxml, "<rest"));
  }
}

}  // namespace
