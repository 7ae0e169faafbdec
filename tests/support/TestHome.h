// A test's own home: a fresh folder set as ORVELLA_HOME and made current for the test's lifetime;
// the previous home and current folder are given back at the end.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/TestSupport.h"
#include "toolbox/Folders.h"

class TestHome {
 public:
  /// The folder is named after `prefix` and the running test.
  explicit TestHome(const std::string& prefix)
      : previousFolder_(GetCurrentFolder()), previousHome_(EnvironmentValue("ORVELLA_HOME")) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = MakeTestFolder(prefix + "-" + (test != nullptr ? test->name() : "outside"));
    setenv("ORVELLA_HOME", path_.c_str(), 1);
    EXPECT_TRUE(SetCurrentFolder(path_));
  }
  ~TestHome() {
    SetCurrentFolder(previousFolder_);
    setenv("ORVELLA_HOME", previousHome_.c_str(), 1);
  }
  TestHome(const TestHome&) = delete;
  TestHome& operator=(const TestHome&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string previousFolder_;
  std::string previousHome_;
  std::string path_;
};
