// Starting an installed companion program. The install folder and program file of each
// (company, product) are read from "Applications.cfg" in the program's preferences folder; a product not
// listed there is looked up on PATH under its own name.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "notaform/Util.h"
#include "scorebridge/Scorebridge.h"

namespace {

/// The folder holding our configuration files, the program's preferences folder: "Brannholt Didoro"
/// in $ORVELLA_HOME/.config when ORVELLA_HOME is set, else in $XDG_CONFIG_HOME, else in ~/.config.
std::string ConfigurationFolder() {
  std::string base;
  const char* orvella = std::getenv("ORVELLA_HOME");
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* user = std::getenv("HOME");
  if (orvella != nullptr && orvella[0] != '\0') {
    base = Util::AddEndingSlash(orvella) + ".config";
  } else if (config != nullptr && config[0] != '\0') {
    base = config;
  } else if (user != nullptr && user[0] != '\0') {
    base = Util::AddEndingSlash(user) + ".config";
  } else {
    return {};
  }
  return Util::AddEndingSlash(base) + "Brannholt Didoro/";
}

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, '\t')) fields.push_back(field);
  return fields;
}

/// Install folder and program file from the configuration; false when the product is not listed.
bool LookUpConfiguration(const std::string& company, const std::string& product, std::string& folder, std::string& file) {
  const std::string path = ConfigurationFolder();
  if (path.empty()) return false;
  std::ifstream in(path + "Applications.cfg");
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> fields = SplitTabs(line);
    if (fields.size() >= 4 && fields[0] == company && fields[1] == product) {
      folder = fields[2];
      file = fields[3];
      return !folder.empty() && !file.empty();
    }
  }
  return false;
}

bool IsExecutableFile(const std::string& path) { return Util::FileExists(path) && access(path.c_str(), X_OK) == 0; }

/// Full path of an executable named `name` in a folder of PATH, or empty.
std::string LookUpPath(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return {};
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (folder.empty()) continue;
    const std::string candidate = Util::AddEndingSlash(folder) + name;
    if (IsExecutableFile(candidate)) return candidate;
  }
  return {};
}

/// Splits a command line at blanks; double quotes group words that hold blanks.
std::vector<std::string> SplitArguments(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false;
  bool inWord = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word.push_back(c);
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

/// Starts the program detached from us (in its own session, not our child) in `folder`; true
/// when it was executed.
bool Launch(const std::string& program, const std::string& folder, const std::vector<std::string>& arguments) {
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return false;
  const pid_t child = fork();
  if (child < 0) {
    close(report[0]);
    close(report[1]);
    return false;
  }
  if (child == 0) {
    // Intermediate child: the grandchild runs the program and the parent reaps us at once.
    setsid();
    const pid_t grandchild = fork();
    if (grandchild != 0) _exit(grandchild < 0 ? 1 : 0);
    if (!folder.empty() && chdir(folder.c_str()) != 0) {
      const int failure = errno;
      (void)!write(report[1], &failure, sizeof failure);
      _exit(127);
    }
    execv(program.c_str(), argv.data());
    const int failure = errno;
    (void)!write(report[1], &failure, sizeof failure);
    _exit(127);
  }
  close(report[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int failure = 0;
  ssize_t got;
  do {
    got = read(report[0], &failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  const bool forked = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return forked && got == 0;
}

}  // namespace

bool ExecuteStandardApplication(const char* company, const char* product, const char* arguments) {
  if (company == nullptr || product == nullptr) return false;
  std::string folder;
  std::string file;
  std::string program;
  if (LookUpConfiguration(company, product, folder, file)) {
    program = file.front() == '/' ? file : Util::AddEndingSlash(folder) + file;
    if (!IsExecutableFile(program)) return false;
  } else {
    program = LookUpPath(product);
    if (program.empty()) {
      std::string lower = product;
      Util::LowerCase(lower);
      program = LookUpPath(lower);
    }
    if (program.empty()) return false;
    folder = Util::ExtractPath(program);
  }
  return Launch(program, folder, SplitArguments(arguments != nullptr ? arguments : ""));
}
