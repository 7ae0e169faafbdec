/*
 * Runs gtest cases over Util's helpers: number and text conversion, case change and indentation,
 * splitting and rewriting file paths, copying and deleting files, and locating system and
 * temporary folders. Only the last two cases touch the disk; the rest check pure string results.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "notaform/Util.h"
#include "support/TestSupport.h"

TEST(Util, NumbersToTextAndBack) {
  EXPECT_EQ(Util::Str_(-12), "-12");
  EXPECT_EQ(Util::Str_(4000000000u), "4000000000");
  // Floats print with no trailing zeros, so 1.0f gives "1", and 1/3 is cut to six significant
  // digits, "0.333333".
  EXPECT_EQ(Util::Str_(1.0f), "1");
  EXPECT_EQ(Util::Str_(-0.5f), "-0.5");
  EXPECT_EQ(Util::Str_(1.0f / 3.0f), "0.333333");
  // Int_ skips leading spaces, stops at the first non-digit, gives 0 when no digit comes first,
  // and clamps to the int range, so "99999999999" gives 2147483647.
  const std::vector<std::pair<std::string, int>> cases = {
      {"42", 42}, {"  -7 apples", -7}, {"x1", 0}, {"", 0}, {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1}};
  for (const auto& [text, value] : cases) EXPECT_EQ(Util::Int_(text), value) << text;
}

TEST(Util, CaseAndIndentation) {
  std::string text = "Sol-Fa 7";
  Util::UpperCase(text);
  EXPECT_EQ(text, "SOL-FA 7");
  Util::LowerCase(text);
  EXPECT_EQ(text, "sol-fa 7");
  // Each level is two spaces, so 3 gives six; with the flag set, each level is one tab.
  EXPECT_EQ(Util::GetIdentation(3), "      ");
  EXPECT_EQ(Util::GetIdentation(2, true), "\t\t");
  EXPECT_EQ(Util::GetIdentation(0), "");
}

TEST(Util, PathPieces) {
  struct Case {
    std::string path, folder, name, stem, extension;
  };
  // The extension is everything after the last dot of the whole path, even a dot in a folder name,
  // so "/data.d/readme" gives "d/readme" and an empty stem.
  const std::vector<Case> cases = {
      {"/home/user/score.sxf", "/home/user/", "score.sxf", "score", "sxf"},
      {"score.sxf", "", "", "", "sxf"},  // a bare name has no separator
      {"C:\\music\\a/b.xml", "C:\\music\\", "a/b.xml", "a/b", "xml"},  // the backslash wins
      {"/data.d/readme", "/data.d/", "readme", "", "d/readme"},
      {"", "", "", "", ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(Util::ExtractPath(c.path), c.folder) << c.path;
    EXPECT_EQ(Util::ExtractFilename(c.path), c.name) << c.path;
    EXPECT_EQ(Util::ExtractFilenameWithoutExtention(c.path), c.stem) << c.path;
    EXPECT_EQ(Util::ExtractFilenameExtention(c.path), c.extension) << c.path;
  }
}

TEST(Util, ExtensionsAndEndingSlash) {
  EXPECT_EQ(Util::SetFilenameExtention("/a/score.sxf", "musicxml"), "/a/score.musicxml");
  EXPECT_EQ(Util::SetFilenameExtention("/a/score", "xml"), "/a/score.xml");
  // The extension replaces everything after the last dot, so a dot in a folder name cuts off the
  // file name.
  EXPECT_EQ(Util::SetFilenameExtention("/a.d/score", "xml"), "/a.xml");  // the dot of the folder
  EXPECT_EQ(Util::AddEndingSlash("/tmp"), "/tmp/");
  EXPECT_EQ(Util::AddEndingSlash("/tmp/"), "/tmp/");
  EXPECT_EQ(Util::AddEndingSlash("C:\\x\\"), "C:\\x\\");
  // An empty path stays empty rather than becoming a lone slash.
  EXPECT_EQ(Util::AddEndingSlash(""), "");
}

TEST(Util, FilesCopyAndDelete) {
  const std::string folder = MakeTestFolder("util-files");
  const std::string from = folder + "/from.txt";
  const std::string to = folder + "/to.txt";
  ASSERT_TRUE(WriteWholeFile(from, "new"));
  ASSERT_TRUE(WriteWholeFile(to, "old content"));
  EXPECT_TRUE(Util::FileExists(from));
  EXPECT_TRUE(Util::FileExists(folder));
  // The copy overwrites an existing destination, leaving only the new content.
  EXPECT_TRUE(Util::CopyFile_(from, to));
  EXPECT_EQ(ReadWholeFile(to), "new");
  EXPECT_TRUE(Util::DeleteFile_(to));
  EXPECT_FALSE(Util::FileExists(to));
  // Deleting a file that is gone fails, as does copying from a missing source.
  EXPECT_FALSE(Util::DeleteFile_(to));
  EXPECT_FALSE(Util::CopyFile_(folder + "/missing", to));
}

TEST(Util, SystemFolders) {
  EXPECT_EQ(Util::GetWindowsPath().back(), '/');
  EXPECT_EQ(Util::GetSystemPath().back(), '/');
  const std::string application = Util::GetApplicationPath();
  ASSERT_FALSE(application.empty());
  EXPECT_EQ(application.back(), '/');
  const std::string temporary = Util::GetTemporaryPath();
  ASSERT_FALSE(temporary.empty());
  const std::string file = Util::GetTemporaryFilepath();
  ASSERT_FALSE(file.empty());
  // The temporary file sits directly in the temporary folder, so that folder's path ends with the
  // separator.
  EXPECT_EQ(Util::ExtractPath(file), temporary);
  // rfind at position 0 is a prefix test, here that the name begins with "NEW".
  EXPECT_EQ(Util::ExtractFilename(file).rfind("NEW", 0), 0u);
  // The file is created on disk, and the next call gives a different name, so both are deleted
  // afterwards.
  EXPECT_TRUE(Util::FileExists(file));
  const std::string another = Util::GetTemporaryFilepath();
  EXPECT_NE(another, file);
  Util::DeleteFile_(file);
  Util::DeleteFile_(another);
}
