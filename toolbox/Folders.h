// Files and folders: the engine opens files by name relative to a current folder.
#pragma once
#include <cstdint>
#include <string>

/// Makes `path` the current folder; false when it cannot be entered.
bool SetCurrentFolder(const std::string& path);
/// The current folder as an absolute text path ("" when unknown).
std::string GetCurrentFolder();
/// Creates the subfolder `name` of `parent` when missing; returns its path, "" on failure.
std::string CreateSubfolder(const std::string& parent, const std::string& name);
/// `folder` and `name` joined with one separator.
std::string JoinPath(const std::string& folder, const std::string& name);
bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);
/// Modification time in nanoseconds since the epoch; -1 when the file cannot be examined.
int64_t FileModificationTime(const std::string& path);
/// Deletes a file; false when it could not be deleted.
bool DeleteFile(const std::string& path);
/// The value of an environment variable, "" when it is not set.
std::string EnvironmentValue(const char* name);
