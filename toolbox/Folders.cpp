/*
 * Thin wrappers over POSIX and std::filesystem. They report failure through an empty string, false
 * or -1 instead of exceptions.
 */
#include "toolbox/Folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

bool SetCurrentFolder(const std::string& path) { return !path.empty() && chdir(path.c_str()) == 0; }

std::string GetCurrentFolder() {
  std::error_code error;
  std::filesystem::path current = std::filesystem::current_path(error);
  return error ? std::string() : current.string();
}

std::string CreateSubfolder(const std::string& parent, const std::string& name) {
  const std::string path = JoinPath(parent, name);
  std::error_code error;
  std::filesystem::create_directories(path, error);
  // The error code is ignored and success is judged by the folder existing afterwards. An existing
  // folder gives its path; a plain file of that name gives "".
  return FolderExists(path) ? path : std::string();
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (name.empty()) return folder;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

bool FileExists(const std::string& path) {
  struct stat info;
  // stat follows symbolic links, so a link to a regular file counts as a file.
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool FolderExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int64_t FileModificationTime(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return -1;
  // A time 5 s and 250 ns past the epoch gives 5000000250.
  return static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

bool DeleteFile(const std::string& path) { return std::remove(path.c_str()) == 0; }

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}
