// Static helpers for paths, files, numbers and indentation. Strings are narrow byte strings;
// path separators are "\" or "/".
#pragma once
#include <string>

#include "notaform/NotaformApi.h"

class NOTAFORM_API Util {
 public:
  static std::string Str_(int value);
  static std::string Str_(unsigned value);
  /// Standard stream formatting: six significant digits, no trailing zeros ("1", "-0.5").
  static std::string Str_(float value);
  /// The leading integer of the text (clamped to the int range); 0 when there is none.
  static int Int_(const std::string& text);

  static void UpperCase(std::string& text);
  static void LowerCase(std::string& text);
  /// `depth` repetitions of two spaces, or of one tab when `tabs` is true.
  static std::string GetIdentation(int depth, bool tabs = false);

  static std::string ExtractPath(const std::string& path);
  static std::string ExtractFilename(const std::string& path);
  static std::string ExtractFilenameWithoutExtention(const std::string& path);
  static std::string ExtractFilenameExtention(const std::string& path);
  static std::string SetFilenameExtention(const std::string& path, const std::string& extension);
  /// Appends the separator "/" unless the path is empty or already ends in "\" or "/".
  static std::string AddEndingSlash(const std::string& path);

  static bool FileExists(const std::string& path);
  static bool CopyFile_(const std::string& from, const std::string& to);
  static bool DeleteFile_(const std::string& path);

  /// The system's root folder of the operating system ("/usr/") and its programs folder
  /// ("/usr/bin/").
  static std::string GetWindowsPath();
  static std::string GetSystemPath();
  /// The user's fonts folder ($XDG_DATA_HOME/fonts/ or ~/.local/share/fonts/); empty when the
  /// home folder is unknown.
  static std::string GetFontsPath();
  /// Folder of the running program, with an ending separator.
  static std::string GetApplicationPath();
  /// The system's temporary folder, with an ending separator.
  static std::string GetTemporaryPath();
  /// A new, unique, empty file "NEW..." in the temporary folder; empty when none can be made.
  static std::string GetTemporaryFilepath();

 private:
  NOTAFORM_LOCAL static long GetSlashPosition(const std::string& path);
};
