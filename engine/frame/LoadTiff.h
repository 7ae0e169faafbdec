// TIFF decoder of page images, through libtiff: the images a page scan gives (bilevel, grey,
// palette, RGB, CMYK or YCbCr, 1 to 16 bits a sample); each image (directory) of a multi-page
// file is a page.
//
// Public functions: IsTiffFile, NombreImagesTiff, LoadTiffScanFile, LoadTiffScanMemoire.
//
// Every field that sizes a buffer (sides, samples per pixel, bits per sample, colour model) is
// checked before anything is allocated, and libtiff itself is opened with a limit on any single
// allocation, so a small hostile header cannot ask for gigabytes. libtiff's errors are gathered
// and shown as one alert line; an image whose data cannot be read gives no bitmap.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/storage/Offscreen.h"

/// True when the file starts with "II" and the little-endian 16-bit value 42, or with "MM" and the
/// big-endian value 42.
bool IsTiffFile(const char* nom);

/// Number of images (directories) of a TIFF file.
/// \return -1 after the alert "TIFF error %s" when libtiff cannot open the file or walk its list of
///         images (a loop, a directory cut short).
int32_t NombreImagesTiff(const char* nom);

/// Decodes image `numPage` (from 1) of a TIFF file into a new page bitmap (caller owns it).
/// \return null when libtiff cannot open or read it ("TIFF error %s" with libtiff's reason), when
///         it is not a page image (samples per pixel above 5, bits per sample other than 1, 2, 4,
///         8 or 16, a colour model other than bilevel/grey, palette, RGB, CMYK or YCbCr), when a
///         side is above 32767 pixels or the area above NombreMaxPixelsImage(), or when the raster
///         cannot be allocated ("Not enough memory to load TIFF : %s (%dx%d)").
/// \note  libtiff errors on an image that still loads are shown all the same, as one alert.
///        An image number past the file's last image gives no bitmap.
OffscreenPtr LoadTiffScanFile(const char* nom, int numPage = 1);

/// The same from `taille` bytes in memory (not copied; they must live for the call). `nom` only
/// names the image in messages.
OffscreenPtr LoadTiffScanMemoire(const uint8_t* octets, size_t taille, const char* nom, int numPage = 1);
