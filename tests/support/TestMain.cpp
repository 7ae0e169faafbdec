// Test main: every test process gets its own ORVELLA_HOME under the system's temporary folder,
// so no test touches the real home and parallel tests never share files.
//
// Every test also runs under a watchdog: a test still running after ORVELLA_TEST_TIMEOUT seconds
// (kDelaiTestSecondes by default, well under ctest's own limit) prints its name and ends the process
// with kCodeTestBloque, so a test that hangs names itself instead of waiting for ctest to kill it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

/// Seconds a single test may run: the slowest test of the suite takes a fraction of this under the
/// sanitizers on a busy machine.
constexpr unsigned kDelaiTestSecondes = 90;
/// Exit code of a process whose test ran out of time (the code timeout(1) uses).
constexpr int kCodeTestBloque = 124;

/// "test timed out: Suite.Name\n", written by the signal handler; filled before the alarm is set.
char messageBloque[512] = {};
size_t longueurMessageBloque = 0;

extern "C" void SurTestBloque(int) {
  ssize_t ecrit = write(STDERR_FILENO, messageBloque, longueurMessageBloque);
  (void)ecrit;
  _exit(kCodeTestBloque);
}

unsigned DelaiTest() {
  const char* valeur = std::getenv("ORVELLA_TEST_TIMEOUT");
  if (valeur == nullptr || *valeur == '\0') return kDelaiTestSecondes;
  char* fin = nullptr;
  const unsigned long secondes = std::strtoul(valeur, &fin, 10);
  return *fin == '\0' ? static_cast<unsigned>(secondes) : kDelaiTestSecondes;  // 0: no watchdog
}

/// Arms the alarm at the start of each test and disarms it at its end.
class Chien : public ::testing::EmptyTestEventListener {
 public:
  explicit Chien(unsigned secondes) : secondes_(secondes) {}

  void OnTestStart(const ::testing::TestInfo& test) override {
    const int n = std::snprintf(messageBloque, sizeof messageBloque, "test timed out after %u s: %s.%s\n", secondes_,
                                test.test_suite_name(), test.name());
    longueurMessageBloque = n < 0 ? 0 : std::min(static_cast<size_t>(n), sizeof messageBloque - 1);
    alarm(secondes_);
  }
  void OnTestEnd(const ::testing::TestInfo&) override { alarm(0); }

 private:
  unsigned secondes_;
};

}  // namespace

int main(int argc, char** argv) {
  std::string pattern = (std::filesystem::temp_directory_path() / "orvella-test-XXXXXX").string();
  const char* home = mkdtemp(pattern.data());
  if (home != nullptr) setenv("ORVELLA_HOME", home, 1);
  ::testing::InitGoogleTest(&argc, argv);
  if (const unsigned secondes = DelaiTest(); secondes > 0) {
    struct sigaction action {};
    action.sa_handler = SurTestBloque;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
    ::testing::UnitTest::GetInstance()->listeners().Append(new Chien(secondes));
  }
  const int result = RUN_ALL_TESTS();
  alarm(0);
  if (home != nullptr && std::getenv("ORVELLA_KEEP_TEST_HOME") == nullptr) {
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
  }
  return result;
}
