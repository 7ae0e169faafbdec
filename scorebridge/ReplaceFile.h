// ReplaceFile: the library's one way to write a file. The bytes go to a new temporary file in the
// target's folder, which is written, synced and closed with every step checked, and then renamed
// over the target; so the target holds either its old content or the whole new one, never a part.
#pragma once
#include <string>

/// Writes `bytes` as the new content of `path`.
///
/// \param[in]  path    the target; it may be missing, or a regular file (or a link to one).
/// \param[in]  bytes   the whole new content.
/// \param[out] reason  on failure, one line naming the path and the system's reason; else empty.
/// \return true when the target holds the new content.
///
/// Notes:
///  1. A target that exists and is not a regular file (a device, a folder, a pipe) is refused and
///     left alone: renaming over it would replace, say, /dev/null.
///  2. On failure only the temporary file is removed; the target keeps its old content.
///  3. A target that existed keeps its permission bits; a new one gets 0666 less the umask.
///  4. A failed write is reported, also when the process ignores SIGXFSZ and the file-size limit
///     gives EFBIG.
bool ReplaceFile(const std::string& path, const std::string& bytes, std::string& reason);
