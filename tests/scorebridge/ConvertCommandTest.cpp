// The "convert" subcommand of the program, run as a separate process.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/TestSupport.h"

namespace {

/// Runs the program with arguments; its exit code, and its standard error in `errors`.
int RunProgram(const std::string& arguments, std::string& errors) {
  const std::string folder = MakeTestFolder("convert-command-run");
  const std::string command = std::string("'") + ORVELLA_PROGRAM + "' " + arguments + " 2>'" + folder + "/err' >/dev/null";
  const int status = std::system(command.c_str());
  errors = ReadWholeFile(folder + "/err");
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(ConvertCommand, ConvertsAndReportsFailures) {
  const std::string folder = MakeTestFolder("convert-command");
  const std::string sxf = std::string(ORVELLA_SOURCE_DIR) + "/tests/scorebridge/data/chord.sxf";
  std::string errors;
  EXPECT_EQ(RunProgram("convert '" + sxf + "' '" + folder + "/chord.musicxml'", errors), 0);
  EXPECT_EQ(errors, "");
  EXPECT_NE(ReadWholeFile(folder + "/chord.musicxml").find("<score-partwise"), std::string::npos);

  // A missing input is a usage error (2); a damaged one is failed work (1). Either way one line
  // names the file and the reason, and no MusicXML is left behind.
  EXPECT_EQ(RunProgram("convert '" + folder + "/none.sxf' '" + folder + "/x.musicxml'", errors), 2);
  EXPECT_NE(errors.find("-32"), std::string::npos);
  EXPECT_NE(errors.find(folder + "/none.sxf: the Sxf file does not exist"), std::string::npos) << errors;
  EXPECT_EQ(errors.find('\n'), errors.size() - 1);  // one line

  ASSERT_TRUE(WriteWholeFile(folder + "/cut.sxf", ReadWholeFile(sxf).substr(0, 300)));
  EXPECT_EQ(RunProgram("convert '" + folder + "/cut.sxf' '" + folder + "/cut.musicxml'", errors), 1);
  EXPECT_NE(errors.find("error -35: " + folder + "/cut.sxf:"), std::string::npos) << errors;
  EXPECT_NE(errors.find("the file ends before \"FinDocument\""), std::string::npos) << errors;
  EXPECT_EQ(errors.find('\n'), errors.size() - 1);
  EXPECT_FALSE(std::filesystem::exists(folder + "/cut.musicxml"));

  EXPECT_EQ(RunProgram("convert '" + sxf + "' '" + folder + "/no/dir/x.musicxml'", errors), 1);
  EXPECT_NE(errors.find("-31"), std::string::npos);
  EXPECT_NE(errors.find(folder + "/no/dir/x.musicxml': No such file or directory"), std::string::npos) << errors;

  EXPECT_EQ(RunProgram("convert '" + sxf + "'", errors), 2);
  EXPECT_FALSE(errors.empty());
}
