/*
 * Builds the two fixed palettes once, on first use, and maps colours to palette indices by nearest
 * match. It also creates, clears and scales 8-bit surfaces whose rows lie rowBytes apart.
 * ScaleSurface turns each pixel into RGB through the source palette and back into an index with
 * Color2Index, so the two surfaces may use different palettes. TickCount turns the steady clock
 * into sixtieths of a second.
 */
#include "toolbox/Surface.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace {

Palette BuildDefaultPalette() {
  Palette palette{};
  int index = 0;
  // Colour cube with channel levels FF, CC, 99, 66, 33, 00: index 0 is white, 215 is black.
  for (int r = 5; r >= 0; --r) {
    for (int g = 5; g >= 0; --g) {
      for (int b = 5; b >= 0; --b) {
        // Level 5 gives 5 × 0x3333 = 0xFFFF, so the loops run from white down to black at index
        // 215.
        palette[index++] = RGBColor{static_cast<uint16_t>(r * 0x3333), static_cast<uint16_t>(g * 0x3333),
                                    static_cast<uint16_t>(b * 0x3333)};
      }
    }
  }
  // Ramps of the levels the cube lacks: EE, DD, BB, AA, 88, 77, 55, 44, 22, 11.
  static const uint16_t kRamp[10] = {0xEEEE, 0xDDDD, 0xBBBB, 0xAAAA, 0x8888, 0x7777, 0x5555, 0x4444, 0x2222, 0x1111};
  // The four ramps fill 40 entries, 215 to 254, overwriting the cube's black; index 255 takes
  // black back.
  index = 215;  // the cube's black moves to the end of the palette
  for (uint16_t level : kRamp) palette[index++] = RGBColor{level, 0, 0};
  for (uint16_t level : kRamp) palette[index++] = RGBColor{0, level, 0};
  for (uint16_t level : kRamp) palette[index++] = RGBColor{0, 0, level};
  for (uint16_t level : kRamp) palette[index++] = RGBColor{level, level, level};
  palette[255] = RGBColor{0, 0, 0};
  return palette;
}

Palette BuildGreyPalette() {
  Palette palette{};
  for (int index = 0; index < 256; ++index) {
    // Multiplying by 257 spreads 0..255 over 0..65535: index 0 gives 65535 (white) and index 255
    // gives 0.
    const auto level = static_cast<uint16_t>((255 - index) * 257);
    palette[static_cast<size_t>(index)] = RGBColor{level, level, level};
  }
  return palette;
}

}  // namespace

const Palette& DefaultPalette() {
  static const Palette palette = BuildDefaultPalette();
  return palette;
}

const Palette& GreyPalette() {
  static const Palette palette = BuildGreyPalette();
  return palette;
}

uint8_t Color2Index(const Palette& palette, const RGBColor& colour) {
  int best = 0;
  int64_t bestDistance = std::numeric_limits<int64_t>::max();
  for (int index = 0; index < 256; ++index) {
    const RGBColor& entry = palette[static_cast<size_t>(index)];
    const int64_t dr = int64_t{entry.red} - colour.red;
    const int64_t dg = int64_t{entry.green} - colour.green;
    const int64_t db = int64_t{entry.blue} - colour.blue;
    const int64_t distance = dr * dr + dg * dg + db * db;
    // The strict comparison keeps the first of equal distances. int64_t holds the largest sum,
    // three times 65535 squared.
    if (distance < bestDistance) {
      bestDistance = distance;
      best = index;
    }
  }
  return static_cast<uint8_t>(best);
}

int32_t SurfaceRowBytes(int32_t width, int32_t depth) {
  const int64_t bytesPerPixel = depth <= 8 ? 1 : (depth + 7) / 8;
  // Width 10 at depth 24 takes 30 bytes, rounded up to 32. The sum is computed in 64 bits, so a
  // large width cannot overflow before the 32767 check.
  const int64_t rowBytes = (int64_t{width} * bytesPerPixel + 3) / 4 * 4;
  if (width <= 0 || rowBytes > std::numeric_limits<int16_t>::max()) return -1;
  return static_cast<int32_t>(rowBytes);
}

Surface* NewSurface(int16_t width, int16_t height, int16_t depth) {
  const int32_t rowBytes = SurfaceRowBytes(width, depth);
  if (width <= 0 || height <= 0 || rowBytes < 0) return nullptr;
  auto* surface = new (std::nothrow) Surface;
  if (surface == nullptr) return nullptr;
  surface->pixels = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(rowBytes) * static_cast<size_t>(height)));
  if (surface->pixels == nullptr) {
    delete surface;
    return nullptr;
  }
  surface->width = width;
  surface->height = height;
  surface->depth = depth <= 8 ? 8 : depth;
  surface->rowBytes = static_cast<int16_t>(rowBytes);
  // Only depth 1 gets the grey palette; other depths up to 8 get the default palette, and all of
  // them store depth 8.
  surface->palette = depth == 1 ? &GreyPalette() : &DefaultPalette();
  return surface;
}

void DisposeSurface(Surface* surface) {
  if (surface == nullptr) return;
  std::free(surface->pixels);
  delete surface;
}

void EraseSurface(Surface& surface, uint8_t index) {
  std::memset(surface.pixels, index, static_cast<size_t>(surface.rowBytes) * static_cast<size_t>(surface.height));
}

void ScaleSurface(const Surface& source, Surface& destination, bool averaging) {
  if (source.depth != 8 || destination.depth != 8 || source.width <= 0 || destination.width <= 0) return;
  const Palette& in = *source.palette;
  const Palette& out = *destination.palette;
  for (int y = 0; y < destination.height; ++y) {
    uint8_t* row = destination.pixels + static_cast<ptrdiff_t>(y) * destination.rowBytes;
    // Each destination row and column covers the half-open source span [y × sh / dh, (y+1) × sh /
    // dh). When enlarging, an empty span is widened to one pixel. Scaling 2 columns to 3 gives
    // [0,1), [0,1), [1,2); scaling 3 to 2 gives [0,1), [1,3).
    const int y0 = static_cast<int>(int64_t{y} * source.height / destination.height);
    int y1 = static_cast<int>(int64_t{y + 1} * source.height / destination.height);
    if (y1 <= y0) y1 = y0 + 1;
    for (int x = 0; x < destination.width; ++x) {
      const int x0 = static_cast<int>(int64_t{x} * source.width / destination.width);
      int x1 = static_cast<int>(int64_t{x + 1} * source.width / destination.width);
      if (x1 <= x0) x1 = x0 + 1;
      if (!averaging) {
        // Without averaging, the span's top-left source pixel is used.
        row[x] = Color2Index(out, in[source.pixels[static_cast<ptrdiff_t>(y0) * source.rowBytes + x0]]);
        continue;
      }
      // count is at least 1, because every span holds a pixel, so the divisions below are defined.
      uint64_t red = 0, green = 0, blue = 0, count = 0;
      for (int sy = y0; sy < y1; ++sy) {
        const uint8_t* sourceRow = source.pixels + static_cast<ptrdiff_t>(sy) * source.rowBytes;
        for (int sx = x0; sx < x1; ++sx) {
          const RGBColor& colour = in[sourceRow[sx]];
          red += colour.red;
          green += colour.green;
          blue += colour.blue;
          ++count;
        }
      }
      row[x] = Color2Index(out, RGBColor{static_cast<uint16_t>(red / count), static_cast<uint16_t>(green / count),
                                         static_cast<uint16_t>(blue / count)});
    }
  }
}

uint32_t TickCount() {
  using namespace std::chrono;
  const auto elapsed = steady_clock::now().time_since_epoch();
  // One second, 1000000 microseconds, gives 60 ticks. The cast keeps the low 32 bits, so the count
  // wraps.
  return static_cast<uint32_t>(duration_cast<microseconds>(elapsed).count() * 60 / 1000000);
}
