// How the converter and the signer write their files: the target is replaced whole or left as it
// was, special files are refused, and a failed write (here past a file-size limit, the write then
// failing with EFBIG) leaves neither a partial target nor a temporary file.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "scorebridge/Scorebridge.h"
#include "scorebridge/XmlSigner.h"
#include "support/TestSupport.h"

namespace {

std::string Score() { return std::string(ORVELLA_SOURCE_DIR) + "/tests/scorebridge/data/chord.sxf"; }

/// Names of the entries of a folder, sorted.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

/// Runs `work` in a child process whose files may not grow past `limit` bytes (SIGXFSZ ignored,
/// so writes fail with EFBIG); its result, or -1000 when the child did not exit normally.
int WithFileSizeLimit(rlim_t limit, const std::function<int()>& work) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &small) != 0) _exit(100);
    _exit(work() == 1 ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1000;
  return WEXITSTATUS(status) == 0 ? 1 : (WEXITSTATUS(status) == 1 ? 0 : -WEXITSTATUS(status));
}

}  // namespace

TEST(WriteFailure, TargetsThatAreNotRegularFilesAreRefusedAndKept) {
  const std::string folder = MakeTestFolder("write-special");
  const std::string fifo = folder + "/pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& target : {std::string("/dev/full"), std::string("/dev/null"), folder, fifo}) {
    struct stat before {};
    ASSERT_EQ(stat(target.c_str(), &before), 0) << target;
    CScorebridge bridge;
    EXPECT_EQ(bridge.Convert(Score(), target), -31) << target;
    EXPECT_NE(bridge.Reason().find("'" + target + "': it exists and is not a regular file"), std::string::npos)
        << bridge.Reason();
    EXPECT_FALSE(CXmlSigner().Sign(target, "key")) << target;
    struct stat after {};
    ASSERT_EQ(stat(target.c_str(), &after), 0) << target << " was removed";
    EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT) << target;
    EXPECT_EQ(after.st_ino, before.st_ino) << target;
  }
  EXPECT_EQ(Entries(folder), std::vector<std::string>{"pipe"});
}

// The limit lets the temporary file start but not finish: the write fails part-way.
TEST(WriteFailure, AWriteThatFailsLeavesTheOldTargetAndNoTemporaryFile) {
  const std::string folder = MakeTestFolder("write-limit");
  const std::string target = folder + "/score.musicxml";
  const std::string old = "<old/>\n";
  struct Case {
    const char* what;
    std::function<int()> work;
  };
  const std::vector<Case> cases = {
      {"convert", [&] { return Scorebridge(Score().c_str(), target.c_str()); }},
      {"sign", [&] { return CXmlSigner().Sign(target, "key") ? 1 : 0; }},
  };
  ASSERT_TRUE(WriteWholeFile(target, old + std::string(600, ' ')));  // the signer has something to grow
  const std::string before = ReadWholeFile(target);
  for (const Case& c : cases) {
    EXPECT_EQ(WithFileSizeLimit(200, c.work), 0) << c.what;
    EXPECT_EQ(ReadWholeFile(target), before) << c.what;
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"score.musicxml"}) << c.what;
  }
  // Without a limit the same calls succeed.
  EXPECT_EQ(Scorebridge(Score().c_str(), target.c_str()), 1);
  EXPECT_TRUE(CXmlSigner().WasSigned(target, CScorebridge::kProductName));
  EXPECT_EQ(Entries(folder), std::vector<std::string>{"score.musicxml"});
}

TEST(WriteFailure, ReasonNamesThePathAndTheSystemCause) {
  const std::string folder = MakeTestFolder("write-reason");
  const std::string target = folder + "/score.musicxml";
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const int result = WithFileSizeLimit(200, [&] {
    char reason[4096];
    const int code = ScorebridgeWithReason(Score().c_str(), target.c_str(), reason, sizeof reason);
    const ssize_t ignored = write(pipeEnds[1], reason, std::strlen(reason));
    (void)ignored;
    return code;
  });
  close(pipeEnds[1]);
  std::string reason(4096, '\0');
  const ssize_t got = read(pipeEnds[0], reason.data(), reason.size());
  close(pipeEnds[0]);
  reason.resize(got > 0 ? static_cast<size_t>(got) : 0);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(reason, "the MusicXML file cannot be created or written: cannot write '" + target + "': File too large");
  EXPECT_FALSE(std::filesystem::exists(target));
}

TEST(WriteFailure, ReplacedFilesKeepTheirModeAndLinks) {
  const std::string folder = MakeTestFolder("write-mode");
  const std::string target = folder + "/score.musicxml";
  ASSERT_TRUE(WriteWholeFile(target, "old"));
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  const std::string link = folder + "/link.musicxml";
  ASSERT_EQ(symlink("score.musicxml", link.c_str()), 0);
  ASSERT_EQ(Scorebridge(Score().c_str(), link.c_str()), 1);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_NE(ReadWholeFile(target).find("<score-partwise"), std::string::npos);
  struct stat status {};
  ASSERT_EQ(stat(target.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(Entries(folder), (std::vector<std::string>{"link.musicxml", "score.musicxml"}));
}
