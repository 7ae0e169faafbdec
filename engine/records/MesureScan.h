// Measure record (`MesureScan`): one boundary of a staff's measure table (measure k runs from
// boundary k to boundary k + 1), sorted by column once the table is complete.
#pragma once
#include <cstdint>

#include "engine/records/CleScan.h"

/// Break slots at a boundary.
inline constexpr int kNbRupturesMesure = 3;

struct MesureScan {
  int16_t x = 0;                                // column of the left boundary, strip coordinates
  CleScan clef;                                 // clef, key and time right after it; zero when none
  uint8_t repetePrecedente = 0;                 // the measure repeats the previous one
  uint8_t typeRupture[kNbRupturesMesure] = {};  // break types at the boundary; 0 free slot
};
