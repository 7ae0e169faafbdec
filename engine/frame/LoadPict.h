// Picture decoder of page images. This platform has no picture renderer, so the decoder takes
// every file that no other decoder recognised (BMP, TIFF, PNG, JPEG, PDF) and refuses it.
//
// Public functions: IsPictFile, LoadPictScanFile.
#pragma once
#include "engine/storage/Offscreen.h"

/// Always true: a file that no other decoder recognised is tried as a picture.
bool IsPictFile(const char* nom);
/// This platform has no picture renderer: every picture is refused (null, no alert), which the
/// caller reports as an invalid image format.
OffscreenPtr LoadPictScanFile(const char* nom);
