// A small BMP writer: 8 bits per pixel with a 256-entry palette, rows top-down or bottom-up.
#pragma once
#include <cstdint>
#include <string>

#include "toolbox/Surface.h"

/// Appends `value` as 2 (or 4) little-endian bytes, the byte order of BMP headers.
void AppendLittleEndian16(std::string& out, uint32_t value);
void AppendLittleEndian32(std::string& out, uint32_t value);

/// Writes the pixels of an 8-bit surface to `path`. `topDown` stores a negative height and the top
/// row first; otherwise rows are stored bottom row first. False when the file cannot be written
/// whole (a partly written file is deleted).
bool WriteBmp8(const std::string& path, const Surface& surface, bool topDown = false);

/// The bytes of such a file, for tests that feed decoders from memory.
std::string EncodeBmp8(const Surface& surface, bool topDown = false);
