/*
 * Shared test plumbing. AlertRecorder installs itself as the alert sink and puts back the one it
 * replaced, and MakeTestFolder gives a fresh folder under ORVELLA_HOME. The other helpers read and
 * write whole files, search PATH for programs, and run shell commands. RunShell merges both
 * outputs through a pipe, while RunCaptured keeps them apart in files.
 */
#include "support/TestSupport.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

AlertRecorder::AlertRecorder() {
  // The sink captures this, so the recorder must stay where it is. Recorders nested in one scope
  // restore the sinks in reverse order of creation.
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
  // Removing first makes the folder empty even when an earlier run left files in it; these
  // filesystem calls throw on failure.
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

std::string FindProgram(const std::vector<std::string>& names) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "");
  std::string folder;
  // Folders are tried in PATH order, and within each folder the names in the order given.
  while (std::getline(folders, folder, ':')) {
    for (const std::string& name : names) {
      const std::string candidate = folder + "/" + name;
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
  }
  return {};
}

std::string RunShell(const std::string& command, int& status) {
  std::string output;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) {
    status = -1;
    return output;
  }
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  status = pclose(pipe);
  return output;
}

Execution RunCaptured(const std::string& command, const std::string& folder) {
  const std::string sortie = (std::filesystem::path(folder) / "stdout.txt").string();
  const std::string erreurs = (std::filesystem::path(folder) / "stderr.txt").string();
  const std::string texte = command + " </dev/null >'" + sortie + "' 2>'" + erreurs + "'";
  const int statut = std::system(texte.c_str());
  Execution execution;
  // -1 when system itself fails or when the shell did not exit normally, for example when a signal
  // ended it.
  execution.code = statut != -1 && WIFEXITED(statut) ? WEXITSTATUS(statut) : -1;
  execution.sortie = ReadWholeFile(sortie);
  execution.erreurs = ReadWholeFile(erreurs);
  return execution;
}
