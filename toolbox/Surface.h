// Offscreen drawing surfaces: 8-bit indexed pixel buffers with a 256-entry colour palette.
// Rows are stored top row first; row bytes are width x bytes per pixel rounded up to 4.
#pragma once
#include <array>
#include <cstdint>

#include "toolbox/Types.h"

using Palette = std::array<RGBColor, 256>;

/// The default 256-colour palette: a 6x6x6 colour cube, then ramps of red, green, blue and grey.
/// Index 0 is white and index 255 is black.
const Palette& DefaultPalette();
/// A 256-level grey palette: index 0 white down to index 255 black.
const Palette& GreyPalette();

/// Index of the palette entry nearest to `colour` (squared distance over the three channels;
/// the lowest index wins a tie).
uint8_t Color2Index(const Palette& palette, const RGBColor& colour);

struct Surface {
  int16_t width = 0;
  int16_t height = 0;
  int16_t depth = 8;      // bits per pixel: 8, 16, 24 or 32
  int16_t rowBytes = 0;   // bytes per row including padding
  uint8_t* pixels = nullptr;
  const Palette* palette = nullptr;
  bool pixelsLocked = true;
};

/// Row bytes of a surface of `width` pixels at `depth` bits (depths below 8 count as 8),
/// rounded up to 4; -1 when the value does not fit a signed 16-bit number.
int32_t SurfaceRowBytes(int32_t width, int32_t depth);

/// Creates a surface; depths below 8 give 8 bits per pixel (depth 1 with the grey palette).
/// Null when a side is not positive, when row bytes pass 32767, or when memory runs out.
/// The pixel contents are undefined.
Surface* NewSurface(int16_t width, int16_t height, int16_t depth);
void DisposeSurface(Surface* surface);

/// Fills every byte of the pixel data (padding included) with `index`.
void EraseSurface(Surface& surface, uint8_t index);

/// Scales the whole of `source` into the whole of `destination`. With `averaging`, each
/// destination pixel gets the mean colour of the source pixels it covers, mapped to the nearest
/// colour of the destination palette; without it, the nearest source pixel's colour.
void ScaleSurface(const Surface& source, Surface& destination, bool averaging);

/// Ticks of 1/60 second from a monotonic clock.
uint32_t TickCount();
