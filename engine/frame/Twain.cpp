#include "engine/frame/Twain.h"

int16_t resolution = -1;

int16_t GetScannedPageResolution() { return resolution; }
