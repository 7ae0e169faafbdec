// BMP decoder of page images: 1, 4, 8 and 24 bits per pixel, rows top-down or bottom-up, colour
// tables, uncompressed or RLE8 pixel data.
//
// Public functions: IsBmpFile, LoadBmpScanFile, LoadBmpScanFlux, RaisonEchecBmp.
//
// Every header field is read byte by byte against the file's length and checked before use; the
// converted rows go to a temporary file so that the page bitmap is allocated only once decoding
// has succeeded.
#pragma once
#include <cstdio>

#include "engine/storage/Offscreen.h"

/// True when the file opens and starts with "BM".
bool IsBmpFile(const char* nom);

/// Decodes a BMP file into a new page bitmap (caller owns it).
/// \return null when the file cannot be opened ("Can't load data") or is refused; a file with no
///         pixel data after its headers is refused with the alert "BMP: no pixel data.".
/// \note  Pixel data cut short reads as 0 and gives the alert "BMP: pixel data cut short, %d of
///        %d rows missing or incomplete"; the page is still returned.
OffscreenPtr LoadBmpScanFile(const char* nom);

/// Decodes the BMP held in `flux` (any readable stream that can seek, read from offset 0).
/// The stream stays open.
OffscreenPtr LoadBmpScanFlux(std::FILE* flux);

/// Why the last BMP decoding failed ("BMP: Bad header.", "Can't extract bitMapInfo.",
/// "Can't draw a %d bits BMP", "Can't decompress RLE8 : not enough memory", ...); "" after a
/// success.
const char* RaisonEchecBmp();
