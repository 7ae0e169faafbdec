// A small BMP writer: 8 bits per pixel with a 256-entry palette, rows top-down or bottom-up.
#pragma once
#include <cstdint>
#include <string>

#include "toolbox/Surface.h"

/// Appends `value` as 2 (or 4) little-endian bytes, the byte order of BMP headers.
void AppendLittleEndian16(std::string& out, uint32_t value);
void AppendLittleEndian32(std::string& out, uint32_t value);

/// Writes the pixels of an 8-bit surface to `path` through EcritFichierSur: a temporary file
/// beside it is renamed over it once written whole. `topDown` stores a negative height and the top
/// row first; otherwise rows are stored bottom row first.
/// \param[out] reason  when not null, receives why the file could not be written ("cannot write
///                     '<path>': <system reason>"), "" on success.
/// \return false when the surface is not 8-bit or empty, or the file cannot be written whole; an
///         existing file at `path` is then left as it was, and anything but a regular file is
///         never replaced.
bool WriteBmp8(const std::string& path, const Surface& surface, bool topDown = false, std::string* reason = nullptr);

/// The bytes of such a file, for tests that feed decoders from memory.
std::string EncodeBmp8(const Surface& surface, bool topDown = false);
