// Test main: every test process gets its own ORVELLA_HOME under the system's temporary folder,
// so no test touches the real home and parallel tests never share files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  std::string pattern = (std::filesystem::temp_directory_path() / "orvella-test-XXXXXX").string();
  const char* home = mkdtemp(pattern.data());
  if (home != nullptr) setenv("ORVELLA_HOME", home, 1);
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  if (home != nullptr && std::getenv("ORVELLA_KEEP_TEST_HOME") == nullptr) {
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
  }
  return result;
}
