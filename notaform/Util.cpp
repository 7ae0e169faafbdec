/*
 * Provides stateless helpers. Number conversion goes through string streams and case changes work
 * on single bytes. Path splitting rests on the last separator and the last dot. File checks use
 * stat and std::filesystem with error codes, so none of them throws. Folder lookups return an
 * empty string when the system cannot give an answer.
 */
#include "notaform/Util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <sstream>

std::string Util::Str_(int value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

std::string Util::Str_(unsigned value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

std::string Util::Str_(float value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// For example, "12abc" gives 12, " -7" gives -7 (leading blanks are skipped), and "3000000000"
// gives INT_MAX.
int Util::Int_(const std::string& text) {
  std::istringstream in(text);
  long long value = 0;
  in >> value;
  // Extraction stores the nearest limit on overflow and 0 when nothing could be read.
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

void Util::UpperCase(std::string& text) {
  // The cast to unsigned char is needed because passing a negative char value to toupper is
  // undefined behaviour.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

void Util::LowerCase(std::string& text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

std::string Util::GetIdentation(int depth, bool tabs) {
  std::string indent;
  // A depth of zero or less gives an empty string.
  for (int i = 0; i < depth; ++i) indent += tabs ? "\t" : "  ";
  return indent;
}

long Util::GetSlashPosition(const std::string& path) {
  // A backslash anywhere wins over a later "/": "dir\\sub/f.xml" gives 3, the backslash's index.
  size_t position = path.rfind('\\');
  if (position == std::string::npos) position = path.rfind('/');
  return position == std::string::npos ? -1 : static_cast<long>(position);
}

std::string Util::ExtractPath(const std::string& path) {
  const long slash = GetSlashPosition(path);
  // The separator is kept: "/tmp/a.sxf" gives "/tmp/".
  return slash < 0 ? std::string() : path.substr(0, static_cast<size_t>(slash) + 1);
}

std::string Util::ExtractFilename(const std::string& path) {
  const long slash = GetSlashPosition(path);
  // "/tmp/a.sxf" gives "a.sxf".
  return slash < 0 ? std::string() : path.substr(static_cast<size_t>(slash) + 1);
}

std::string Util::ExtractFilenameWithoutExtention(const std::string& path) {
  const std::string name = ExtractFilename(path);
  const size_t dot = name.rfind('.');
  // Only the last dot is cut: "/tmp/a.b.sxf" gives "a.b".
  return dot == std::string::npos ? std::string() : name.substr(0, dot);
}

std::string Util::ExtractFilenameExtention(const std::string& path) {
  const size_t dot = path.rfind('.');
  return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

std::string Util::SetFilenameExtention(const std::string& path, const std::string& extension) {
  const size_t dot = path.rfind('.');
  // "a.sxf" with "xml" gives "a.xml", and "a" gives "a.xml" as well.
  return (dot == std::string::npos ? path : path.substr(0, dot)) + "." + extension;
}

std::string Util::AddEndingSlash(const std::string& path) {
  if (path.empty() || path.back() == '\\' || path.back() == '/') return path;
  return path + "/";
}

bool Util::FileExists(const std::string& path) {
  struct stat status;
  // stat follows links, and it succeeds for any existing entry, folders included. An empty path
  // returns false without calling stat.
  return !path.empty() && stat(path.c_str(), &status) == 0;
}

bool Util::CopyFile_(const std::string& from, const std::string& to) {
  std::error_code error;
  // The error_code overload reports failure instead of throwing, and an existing target is
  // replaced.
  return std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error) &&
         !error;
}

bool Util::DeleteFile_(const std::string& path) {
  std::error_code error;
  // remove returns false when nothing existed, so a missing file also counts as a failure.
  return std::filesystem::remove(path, error) && !error;
}

std::string Util::GetWindowsPath() { return "/usr/"; }

std::string Util::GetSystemPath() { return "/usr/bin/"; }

std::string Util::GetFontsPath() {
  const char* data = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored, as the XDG base-directory rules require, and the HOME
  // fallback is used.
  if (data != nullptr && data[0] == '/') return AddEndingSlash(data) + "fonts/";
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') return {};
  return AddEndingSlash(home) + ".local/share/fonts/";
}

std::string Util::GetApplicationPath() {
  std::error_code error;
  // /proc/self/exe is the kernel's link to the running executable; when it cannot be read, the
  // result is empty.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return ExtractPath(self.string());
}

std::string Util::GetTemporaryPath() {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  if (error) return {};
  return AddEndingSlash(folder.string());
}

std::string Util::GetTemporaryFilepath() {
  const std::string folder = GetTemporaryPath();
  if (folder.empty()) return {};
  std::string pattern = folder + "NEWXXXXXX";
  // mkstemp replaces the trailing "XXXXXX" in place and creates the file exclusively, so the name
  // is unique when it returns.
  const int descriptor = mkstemp(pattern.data());
  if (descriptor < 0) return {};
  // Only the descriptor is closed; the empty file stays, reserving the name for the caller.
  close(descriptor);
  return pattern;
}
