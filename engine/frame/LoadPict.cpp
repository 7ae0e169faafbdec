/*
 * Accepts every file as a picture, then refuses each load with null.
 */
#include "engine/frame/LoadPict.h"

bool IsPictFile(const char*) { return true; }

OffscreenPtr LoadPictScanFile(const char*) { return nullptr; }
