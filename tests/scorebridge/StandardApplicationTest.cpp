/*
 * Checks that ExecuteStandardApplication starts a program either from an entry in a tab-separated
 * configuration file under the preferences folder of the home folder named by the environment, or
 * by finding the product name on PATH. The first test configures a shell script, launches it and
 * then polls for the file the script writes, because the program may still be running when the
 * call returns. It also checks that the call returns false for a product with no entry, for an
 * entry whose file is missing, and for a null company.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "scorebridge/Scorebridge.h"
#include "support/TestSupport.h"

namespace {

/// Waits up to five seconds for a file to appear with some content; its content.
std::string WaitForFile(const std::string& path) {
  // The loop waits at most 500 × 10 ms = 5 s. A file counts as written only once it ends in a line
  // feed, so a half-written file is not returned; on timeout the empty result makes the caller's
  // comparison fail instead of hanging.
  for (int i = 0; i < 500; ++i) {
    const std::string content = ReadWholeFile(path);
    if (!content.empty() && content.back() == '\n') return content;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return {};
}

}  // namespace

TEST(StandardApplication, StartsTheConfiguredProgramInItsFolderWithItsArguments) {
  const std::string folder = MakeTestFolder("standard-application");
  const std::string script = folder + "/player.sh";
  // The script records its working folder and its first two arguments, so a single line shows both
  // where the program ran and how the argument string was split.
  ASSERT_TRUE(WriteWholeFile(script, "#!/bin/sh\necho \"$(pwd) $1|$2\" > '" + folder + "/started.txt'\n"));
  // The script must be executable for the launch to succeed.
  chmod(script.c_str(), 0755);
  // The configuration lives in the program's preferences folder, as the engine's files do.
  const std::string home = std::string(std::getenv("ORVELLA_HOME")) + "/.config/Brannholt Didoro";
  ASSERT_EQ(system(("mkdir -p '" + home + "'").c_str()), 0);
  ASSERT_TRUE(WriteWholeFile(home + "/Applications.cfg", "# company, product, folder, file\nOrvella\tPlayer\t" + folder +
                                                             "\tplayer.sh\n"));
  // The quotes keep "my score.xml" together as $1, with "-play" as $2.
  EXPECT_TRUE(ExecuteStandardApplication("Orvella", "Player", "\"my score.xml\" -play"));
  EXPECT_EQ(WaitForFile(folder + "/started.txt"), folder + " my score.xml|-play\n");

  EXPECT_FALSE(ExecuteStandardApplication("Orvella", "Recorder", ""));  // not configured, not on PATH
  // The configuration is replaced so that the entry names a file that does not exist in the
  // folder.
  ASSERT_TRUE(WriteWholeFile(home + "/Applications.cfg", "Orvella\tPlayer\t" + folder + "\tmissing.sh\n"));
  EXPECT_FALSE(ExecuteStandardApplication("Orvella", "Player", ""));
  EXPECT_FALSE(ExecuteStandardApplication(nullptr, "Player", ""));
}

TEST(StandardApplication, FindsAProductOnPath) {
  // No entry is configured for this pair, so success comes from the PATH lookup.
  EXPECT_TRUE(ExecuteStandardApplication("GNU", "true", ""));
  EXPECT_TRUE(ExecuteStandardApplication("GNU", "TRUE", ""));  // the lower-case name
  EXPECT_FALSE(ExecuteStandardApplication("Nobody", "no-such-program-anywhere", ""));
}
