// Geometry and colour records shared by the toolbox and the engine.
#pragma once
#include <cstdint>

/// Rectangle in pixels, origin top-left, y downwards; bottom and right are exclusive.
struct Rect {
  int16_t top = 0;
  int16_t left = 0;
  int16_t bottom = 0;
  int16_t right = 0;
};

/// Point in pixels: v vertical (row), h horizontal (column).
struct Point {
  int16_t v = 0;
  int16_t h = 0;
};

/// Colour with 16 bits per channel.
struct RGBColor {
  uint16_t red = 0;
  uint16_t green = 0;
  uint16_t blue = 0;
};
