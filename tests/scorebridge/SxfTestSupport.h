// Small Sxf documents for the converter tests, written as the score writer lays them out.
#pragma once
#include <string>
#include <vector>

/// One note block; `extra` lines go after "Interligne".
std::string SxfNote(int number, long duration, long start, int line, const std::vector<std::string>& extra = {});
/// A measure block holding the given lines (tags and note blocks).
std::string SxfMeasure(int number, const std::string& body);
/// A staff block with its opening clef word.
std::string SxfStaff(int number, const std::string& clef, const std::string& measures);
/// A whole document: banner, "DebutDocument", key, time, staves, "FinDocument".
std::string SxfDocument(const std::string& staves, int key = 0, int time = 404);

/// Number of non-overlapping occurrences of `part` in `text`.
size_t CountOf(const std::string& text, const std::string& part);

/// Converts `sxf` through the exported function; the MusicXML text in `xml`.
int ConvertText(const std::string& sxf, std::string& xml, const std::string& name = "score");
