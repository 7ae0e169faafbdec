// Scanner acquisition. So far only the resolution of the last scanned page, which the staff search
// reads to advise a better scan resolution.
#pragma once
#include <cstdint>

/// Resolution of the last scanned page in dots per inch; -1 while no page was scanned.
extern int16_t resolution;

/// The resolution of the last scanned page (-1 when none).
int16_t GetScannedPageResolution();
