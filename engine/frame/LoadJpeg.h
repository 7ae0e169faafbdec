// JPEG decoder of page images, through libjpeg: baseline and progressive, grey, YCbCr/RGB and
// CMYK/YCCK (Adobe's inverted CMYK included), 8 bits a sample.
//
// Public functions: IsJpegFile, LoadJpegScanFile, LoadJpegScanMemoire.
//
// A grey JPEG is read as grey and any other as RGB. The size in the header is checked against the
// page budget before anything is decoded, and a progressive file may hold at most
// kNombreMaxPassesJpeg scans, so that a small hostile file cannot take minutes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/storage/Offscreen.h"

/// Most scans a progressive JPEG may hold: an encoder writes about ten; thousands of tiny scans
/// are a known way to make a small file decode for minutes.
inline constexpr int kNombreMaxPassesJpeg = 500;

/// True when the file starts with a JPEG start-of-image marker followed by another marker
/// (FF D8 FF).
bool IsJpegFile(const char* nom);

/// Decodes a JPEG file into a new page bitmap (caller owns it).
/// \return null after the alert "JPEG error %s: %s" (libjpeg's reason, or the refused size) when
///         the file cannot be decoded or is larger than the page budget. Data cut short is
///         decoded as far as it goes (libjpeg fills the rest with grey) with the same alert.
OffscreenPtr LoadJpegScanFile(const char* nom);

/// The same from `taille` bytes in memory; `nom` only names the image in messages.
OffscreenPtr LoadJpegScanMemoire(const uint8_t* octets, size_t taille, const char* nom);
