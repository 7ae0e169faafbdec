// PNG decoder of page images, through libpng's simplified reading interface: grey, grey with
// alpha, palette, RGB and RGBA, 1 to 16 bits a sample, interlaced or not.
//
// Public functions: IsPngFile, LoadPngScanFile, LoadPngScanMemoire.
//
// A grey image is read as grey and a colour image as 8-bit RGB (16-bit samples are reduced to 8
// bits, a palette expanded); transparent pixels are laid on white paper. The size in the header
// is checked against the page budget before the pixels are allocated.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/storage/Offscreen.h"

/// True when the file starts with the eight bytes of the PNG signature.
bool IsPngFile(const char* nom);

/// Decodes a PNG file into a new page bitmap (caller owns it).
/// \return null after the alert "PNG error %s" (libpng's reason, or the refused size) when the
///         file cannot be read or decoded, or is larger than the page budget.
OffscreenPtr LoadPngScanFile(const char* nom);

/// The same from `taille` bytes in memory; `nom` only names the image in messages.
OffscreenPtr LoadPngScanMemoire(const uint8_t* octets, size_t taille, const char* nom);
