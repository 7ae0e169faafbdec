// Music characters drawn alone: the glyph image of one character at a font size, and the font
// size whose G clef matches a staff space.
//
// Public functions: GetOffscreenCar, DetermineHauteurFonte.
//
// The glyph image is 256 x 256 pixels with the character's origin at (128, 128), so a character
// measures at most 128 pixels on each side of its origin; the G clef (origin on the staff's middle
// line, about 3.8 staff spaces above it and 3.5 below) fits whole up to a staff space of about 34
// pixels. Font sizes are those of the music font (engine/frame/PoliceMusique.h): a staff space is
// a quarter of the size.
#pragma once
#include <cstdint>

#include "engine/storage/Offscreen.h"
#include "toolbox/Types.h"

/// Side of the glyph image in pixels.
inline constexpr int16_t kTailleOffscreenCar = 256;
/// Column and row of the glyph origin in the glyph image.
inline constexpr int16_t kOrigineOffscreenCar = 128;

/// A new 256 x 256 image, white, with character `car` drawn in black at font size `taille`, its
/// origin at (128, 128). *boite receives the bounding rectangle of the non-white pixels (bottom
/// and right exclusive), which starts as the single pixel (128, 128) and so always contains it; a
/// character the font does not draw leaves it at that pixel.
/// \return the image (the caller releases it with DisposeOffscreen), or null when the image
///         cannot be made or the music font is not available (*boite is then that pixel too).
OffscreenPtr GetOffscreenCar(int16_t car, int16_t taille, Rect* boite);

/// The music-font size whose G clef is 7 staff spaces of `interligne` high: from size 149, the
/// size steps by one toward the target height until the height is within a pixel of it or passes
/// it (the last size reached is the answer).
/// \return the size; 0 when a glyph image cannot be made or the size leaves 11..599.
int16_t DetermineHauteurFonte(float interligne);
