#include "support/TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

AlertRecorder::AlertRecorder() {
  previous_ = SetAlertSink([this](const std::string& message) { messages_.push_back(message); });
}

AlertRecorder::~AlertRecorder() { SetAlertSink(previous_); }

bool AlertRecorder::Contains(const std::string& text) const {
  for (const std::string& message : messages_) {
    if (message.find(text) != std::string::npos) return true;
  }
  return false;
}

std::string MakeTestFolder(const std::string& name) {
  const char* home = std::getenv("ORVELLA_HOME");
  std::filesystem::path folder = std::filesystem::path(home ? home : "/tmp") / "testdata" / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder.string();
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}
