// The batch command: many documents in worker processes, one MusicXML each, a line and a report
// entry per document, failures kept to their document, up-to-date documents skipped.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "support/ImagesEssai.h"
#include "support/TestSupport.h"
#include "toolbox/Folders.h"

namespace {

namespace fs = std::filesystem;

// The sample page is copied into the pages folder under a new name for each document a test needs,
// so every document recognises the same image.
const std::string kPageExemple = std::string(ORVELLA_SOURCE_DIR) + "/samples/clementi-sonatina.bmp";

class BatchCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test works in its own folder, with the pages folder created empty and the output folder
    // left as a path only; any file later found under sortie_ was made by the program.
    dossier_ = MakeTestFolder("batch");
    pages_ = JoinPath(dossier_, "pages");
    fs::create_directories(pages_);
    sortie_ = JoinPath(dossier_, "out");
  }

  Execution Batch(const std::string& arguments) {
    // SOURCE_DATE_EPOCH, the usual variable for pinning dates written into output, is fixed for
    // every run so that outputs of separate documents and runs can be compared byte for byte.
    return RunCaptured("SOURCE_DATE_EPOCH=1700000000 '" + std::string(ORVELLA_PROGRAM) + "' batch " + arguments,
                       dossier_);
  }

  std::string Exemple(const std::string& nom) {
    const std::string chemin = JoinPath(pages_, nom);
    // std::filesystem::copy_file with default options fails when the target exists, so each name
    // can be used once per test.
    EXPECT_TRUE(fs::copy_file(kPageExemple, chemin));
    return chemin;
  }

  std::string Blanche(const std::string& nom) {
    const std::string chemin = JoinPath(pages_, nom);
    EXPECT_TRUE(EcritPageBlanche(chemin));
    return chemin;
  }

  nlohmann::json Rapport(const std::string& chemin) {
    // With exceptions off, nlohmann::json::parse returns a discarded value on bad or missing text
    // instead of throwing; callers check is_discarded before reading fields.
    return nlohmann::json::parse(ReadWholeFile(chemin), nullptr, false);
  }

  std::string dossier_;
  std::string pages_;
  std::string sortie_;
};

// With --each, every image in the folder is its own document, unlike the folder-as-one-document
// case further down.
TEST_F(BatchCommandTest, EachImageIsADocumentAndAFailureStopsNoOther) {
  Exemple("one.bmp");
  Blanche("blank.png");
  Exemple("two.bmp");
  const std::string rapport = JoinPath(dossier_, "report.json");
  const Execution execution =
      Batch("'" + pages_ + "' --each -o '" + sortie_ + "' --jobs 2 --json '" + rapport + "' --quiet");
  // One failed document makes the exit status 1 even though the other two succeed.
  EXPECT_EQ(execution.code, 1) << execution.sortie << execution.erreurs;
  // One line per document, in any order; the failed one with its reason.
  EXPECT_NE(execution.sortie.find("one: ok, 1 page(s)"), std::string::npos) << execution.sortie;
  EXPECT_NE(execution.sortie.find("two: ok, 1 page(s)"), std::string::npos) << execution.sortie;
  EXPECT_NE(execution.sortie.find("blank: failed"), std::string::npos) << execution.sortie;
  EXPECT_NE(execution.sortie.find("recognition failed"), std::string::npos) << execution.sortie;
  EXPECT_TRUE(FileExists(JoinPath(sortie_, "one.musicxml")));
  // A successful document also leaves a .sxf file beside its .musicxml.
  EXPECT_TRUE(FileExists(JoinPath(sortie_, "two.sxf")));
  // The failed document writes no score at all, not even a partial one.
  EXPECT_FALSE(FileExists(JoinPath(sortie_, "blank.musicxml")));
  // Both workers wrote the same score for the same page.
  EXPECT_EQ(ReadWholeFile(JoinPath(sortie_, "one.musicxml")), ReadWholeFile(JoinPath(sortie_, "two.musicxml")));

  const nlohmann::json j = Rapport(rapport);
  ASSERT_FALSE(j.is_discarded());
  EXPECT_EQ(j["succeeded"], 2);
  EXPECT_EQ(j["failed"], 1);
  ASSERT_EQ(j["documents"].size(), 3u);
  for (const auto& document : j["documents"]) {
    SCOPED_TRACE(document.dump());
    ASSERT_EQ(document["inputs"].size(), 1u);
    EXPECT_EQ(document["pages"], 1);
    EXPECT_GE(document["seconds"].get<double>(), 0.0);
    // The worker's own figures: a recognising process holds at least its page in memory.
    EXPECT_GT(document["peak_memory_kib"].get<long>(), 1000);
    EXPECT_GE(document["cpu_seconds"].get<double>(), 0.0);
    if (document["name"] == "blank") {
      EXPECT_EQ(document["result"], "failed");
      EXPECT_NE(document["error"].get<std::string>().find("recognition failed"), std::string::npos);
    } else {
      EXPECT_EQ(document["result"], "ok");
      // Both successful documents are the same sample page, so the same staff, note and measure
      // figures hold for each.
      EXPECT_EQ(document["staves"], 4);
      EXPECT_GT(document["notes"].get<int>(), 50);
      EXPECT_EQ(document["measures"], 8);
      EXPECT_TRUE(document["error"].is_null());
    }
  }
}

TEST_F(BatchCommandTest, UpToDateDocumentsAreSkippedUnlessForced) {
  Exemple("page.bmp");
  ASSERT_EQ(Batch("'" + pages_ + "' -o '" + sortie_ + "' --quiet").code, 0);
  const std::string musicxml = JoinPath(sortie_, "page.musicxml");
  ASSERT_TRUE(FileExists(musicxml));
  // The modification time is recorded so the next run can prove it did not rewrite the file.
  const auto date = fs::last_write_time(musicxml);

  const Execution encore = Batch("'" + pages_ + "' -o '" + sortie_ + "' --quiet");
  EXPECT_EQ(encore.code, 0);
  EXPECT_NE(encore.sortie.find("page: skipped"), std::string::npos) << encore.sortie;
  // An unchanged time shows the skipped document's output was left untouched.
  EXPECT_EQ(fs::last_write_time(musicxml), date);

  // --force recognises the document again even though its output is up to date.
  const Execution force = Batch("'" + pages_ + "' -o '" + sortie_ + "' --quiet --force");
  EXPECT_EQ(force.code, 0);
  EXPECT_NE(force.sortie.find("page: ok"), std::string::npos) << force.sortie;
}

// Without --each, the images of a folder are pages of one document named after the folder: p1 and
// p2 give pages.musicxml with 2 pages.
TEST_F(BatchCommandTest, PagesOfAFolderAreOneDocumentNamedAfterIt) {
  Exemple("p1.bmp");
  Exemple("p2.bmp");
  const Execution execution = Batch("'" + pages_ + "' -o '" + sortie_ + "' --quiet --jobs 1");
  EXPECT_EQ(execution.code, 0) << execution.sortie << execution.erreurs;
  EXPECT_NE(execution.sortie.find("pages: ok, 2 page(s)"), std::string::npos) << execution.sortie;
  EXPECT_TRUE(FileExists(JoinPath(sortie_, "pages.musicxml")));
}

// The page name starts with a dash, so the worker must receive it as a file, not as an option.
TEST_F(BatchCommandTest, TheWorkersKeepThePageBudgetsAndNamesStartingWithADash) {
  Exemple("-dash.bmp");
  const std::string rapport = JoinPath(dossier_, "report.json");
  // The sample page is over a budget of 0.01 megapixels: its worker must refuse it.
  const Execution petite =
      Batch("'" + pages_ + "' --each -o '" + sortie_ + "' --max-megapixels 0.01 --json '" + rapport + "' --quiet");
  EXPECT_EQ(petite.code, 1) << petite.sortie << petite.erreurs;
  const nlohmann::json j = Rapport(rapport);
  ASSERT_FALSE(j.is_discarded());
  ASSERT_EQ(j["documents"].size(), 1u);
  // The limit is printed with one decimal, so 0.01 appears as 0.0 in the message.
  EXPECT_NE(j["documents"][0]["error"].get<std::string>().find("over the limit of 0.0 megapixels"), std::string::npos)
      << j.dump();
  // Within the budget, the same name is a page, not an option.
  const Execution assez = Batch("'" + pages_ + "' --each -o '" + sortie_ + "' --max-megapixels 20 --quiet");
  EXPECT_EQ(assez.code, 0) << assez.sortie << assez.erreurs;
  EXPECT_TRUE(FileExists(JoinPath(sortie_, "-dash.musicxml")));
}

TEST_F(BatchCommandTest, BadUsageExitsWithTwo) {
  const struct {
    std::string arguments;
    std::string message;
  } cas[] = {
      {"'" + pages_ + "' -o '" + sortie_ + "'", "no page image or project"},
      {"'" + JoinPath(dossier_, "absent.bmp") + "' -o '" + sortie_ + "'", "absent.bmp': no such file"},
      {"'" + pages_ + "'", "--output"},
      {"'" + pages_ + "' -o '" + sortie_ + "' --jobs 0", "--jobs"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.arguments);
    const Execution execution = Batch(c.arguments);
    EXPECT_EQ(execution.code, 2);
    // Usage errors are reported on stderr, with exit status 2 for every case.
    EXPECT_NE(execution.erreurs.find(c.message), std::string::npos) << execution.erreurs;
  }
}

}  // namespace
