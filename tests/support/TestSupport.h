// Helpers shared by the test programs.
#pragma once
#include <string>
#include <vector>

#include "toolbox/Alert.h"

/// Records every alert while it lives, instead of printing it.
class AlertRecorder {
 public:
  AlertRecorder();
  ~AlertRecorder();
  AlertRecorder(const AlertRecorder&) = delete;
  AlertRecorder& operator=(const AlertRecorder&) = delete;

  const std::vector<std::string>& messages() const { return messages_; }
  /// True when some recorded alert contains `text`.
  bool Contains(const std::string& text) const;
  void Clear() { messages_.clear(); }

 private:
  std::vector<std::string> messages_;
  AlertSink previous_;
};

/// A fresh empty folder under the test process's temporary home.
std::string MakeTestFolder(const std::string& name);

/// Reads a whole file as bytes; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);

/// Writes bytes to a file; false on failure.
bool WriteWholeFile(const std::string& path, const std::string& bytes);

/// The first of `names` found as an executable in a folder of PATH; "" when none is.
std::string FindProgram(const std::vector<std::string>& names);

/// How a command run by RunCaptured ended and what it printed.
struct Execution {
  int code = -1;        // exit status; -1 when the command did not exit normally
  std::string sortie;   // standard output
  std::string erreurs;  // standard error
};

/// Runs shell text `command` with standard input closed, its standard output and error kept apart
/// in files of `folder` (the redirections apply to the text's last command).
Execution RunCaptured(const std::string& command, const std::string& folder);

/// Runs a shell command. \return its standard output and error together; `status` receives the
/// status pclose reports (-1 when the command could not be started).
std::string RunShell(const std::string& command, int& status);
