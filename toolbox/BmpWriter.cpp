/*
 * Encodes an 8-bit surface as an uncompressed BMP in memory: the headers, a colour table from the
 * surface palette, then rows padded to four bytes. Rows go bottom row first unless topDown is set.
 * WriteBmp8 refuses anything but a non-empty 8-bit surface and hands the bytes to EcritFichierSur.
 */
#include "toolbox/BmpWriter.h"

#include <cstdint>

#include "toolbox/FichierSur.h"

void AppendLittleEndian16(std::string& out, uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

// Writes the low 16 bits first, giving little-endian order.
void AppendLittleEndian32(std::string& out, uint32_t value) {
  AppendLittleEndian16(out, value & 0xFFFF);
  AppendLittleEndian16(out, value >> 16);
}

std::string EncodeBmp8(const Surface& surface, bool topDown) {
  const uint32_t width = static_cast<uint32_t>(surface.width);
  const uint32_t height = static_cast<uint32_t>(surface.height);
  // Rows are padded to multiples of 4 bytes: width 3 gives 4, and width 1001 gives 1004.
  const uint32_t rowBytes = (width + 3) / 4 * 4;
  // 14 + 40 + 256 × 4 = 1078 bytes come before the pixel data.
  const uint32_t dataOffset = 14 + 40 + 256 * 4;
  std::string out;
  out.reserve(dataOffset + rowBytes * height);
  // File header.
  out += "BM";
  AppendLittleEndian32(out, dataOffset + rowBytes * height);
  AppendLittleEndian32(out, 0);
  AppendLittleEndian32(out, dataOffset);
  // Info header.
  AppendLittleEndian32(out, 40);
  AppendLittleEndian32(out, width);
  // A negative height marks top-down row order, so 2 rows become -2.
  AppendLittleEndian32(out, topDown ? static_cast<uint32_t>(-static_cast<int32_t>(height)) : height);
  AppendLittleEndian16(out, 1);
  AppendLittleEndian16(out, 8);
  AppendLittleEndian32(out, 0);  // no compression
  AppendLittleEndian32(out, rowBytes * height);
  AppendLittleEndian32(out, 2835);  // 72 dpi
  AppendLittleEndian32(out, 2835);
  AppendLittleEndian32(out, 256);
  AppendLittleEndian32(out, 0);
  // Colour table (blue, green, red, reserved).
  for (const RGBColor& colour : *surface.palette) {
    // 16-bit channels keep only their high byte, so 65535 becomes 255.
    out.push_back(static_cast<char>(colour.blue >> 8));
    out.push_back(static_cast<char>(colour.green >> 8));
    out.push_back(static_cast<char>(colour.red >> 8));
    out.push_back(0);
  }
  for (uint32_t i = 0; i < height; ++i) {
    // Bottom-up order means i = 0 writes the surface's last row.
    const uint32_t y = topDown ? i : height - 1 - i;
    const auto* row = reinterpret_cast<const char*>(surface.pixels + static_cast<size_t>(y) * surface.rowBytes);
    out.append(row, width);
    out.append(rowBytes - width, '\0');
  }
  return out;
}

bool WriteBmp8(const std::string& path, const Surface& surface, bool topDown, std::string* reason) {
  // Checked before any encoding; reason is set only when the caller passed one.
  if (surface.depth != 8 || surface.width <= 0 || surface.height <= 0) {
    if (reason != nullptr) *reason = "cannot write '" + path + "': not an 8-bit page";
    return false;
  }
  return EcritFichierSur(path, EncodeBmp8(surface, topDown), reason);
}
