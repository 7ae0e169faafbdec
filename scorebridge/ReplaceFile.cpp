#include "scorebridge/ReplaceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {

// Attempts at a free temporary name before giving up (names also carry the process id).
constexpr int kNameAttempts = 100;

std::string Failure(const std::string& what, const std::string& path, int error) {
  return what + " '" + path + "': " + std::strerror(error);
}

/// Writes every byte, going on after short writes and interrupted calls; errno on failure.
bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) {  // no progress and no error: report it as a full device
      errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(written);
  }
  return true;
}

/// Opens a new, exclusive temporary file next to `target`; -1 with errno on failure.
int OpenTemporary(const std::string& target, std::string& temporary) {
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path path(target);
  const std::string folder = path.has_parent_path() ? path.parent_path().string() + "/" : std::string();
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    temporary = folder + "." + path.filename().string() + "." + std::to_string(::getpid()) + "-" +
                std::to_string(counter++) + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

bool ReplaceFile(const std::string& path, const std::string& bytes, std::string& reason) {
  reason.clear();
  if (path.empty()) {
    reason = "cannot write a file without a name";
    return false;
  }
  // Write through a link into the file it names, so that the link stays.
  std::string target = path;
  struct stat status {};
  if (::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    if (!error) target = resolved.string();
  }
  bool existed = false;
  if (::stat(target.c_str(), &status) == 0) {
    if (!S_ISREG(status.st_mode)) {
      reason = "refusing to replace '" + path + "': it exists and is not a regular file";
      return false;
    }
    existed = true;
  } else if (errno != ENOENT) {
    reason = Failure("cannot look at", path, errno);
    return false;
  }

  std::string temporary;
  const int fd = OpenTemporary(target, temporary);
  if (fd < 0) {
    reason = Failure("cannot create a temporary file for", path, errno);
    return false;
  }
  int error = 0;
  if (existed && ::fchmod(fd, status.st_mode & 07777) != 0) error = errno;
  if (error == 0 && !WriteAll(fd, bytes)) error = errno;
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    reason = Failure("cannot write", path, error);
    return false;
  }
  return true;
}
