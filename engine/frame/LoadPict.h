// Picture decoder of page images. This platform has no picture renderer, so the decoder takes
// every file that is neither BMP nor TIFF and refuses it.
//
// Public functions: IsPictFile, LoadPictScanFile.
#pragma once
#include "engine/storage/Offscreen.h"

/// Always true: a file that is neither BMP nor TIFF is tried as a picture.
bool IsPictFile(const char* nom);
/// This platform has no picture renderer: every picture is refused (null, no alert), which the
/// caller reports as an invalid image format.
OffscreenPtr LoadPictScanFile(const char* nom);
