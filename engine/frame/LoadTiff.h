// TIFF decoder of page images, through libtiff: any image libtiff can give as RGBA, first image
// of the file only.
//
// Public functions: IsTiffFile, LoadTiffScanFile.
#pragma once
#include "engine/storage/Offscreen.h"

/// True when the file starts with "II" and the little-endian 16-bit value 42, or with "MM" and the
/// big-endian value 42.
bool IsTiffFile(const char* nom);

/// Decodes the first image of a TIFF file into a new page bitmap (caller owns it).
/// \return null when libtiff cannot open or read it ("TIFF error %s"), when a side is above 32767
///         pixels or the raster cannot be allocated ("Not enough memory to load TIFF : %s (%dx%d)").
OffscreenPtr LoadTiffScanFile(const char* nom);
