// Measure record (`MesureScan`): one boundary of a staff's measure table (measure k runs from
// boundary k to boundary k + 1), sorted by column once the table is complete.
#pragma once
#include <cstdint>

#include "engine/records/CleScan.h"

/// Break types of a boundary (`typeRupture` slots).
enum TypeCoda : uint8_t {
  AUCUN_CODA = 0,  // free slot
  CODA_DEBUT_MUSIQUE = 1,
  CODA_FIN_MUSIQUE = 2,
  CODA_DEBUT_REPETITION = 3,
  CODA_FIN_REPETITION = 4,
  CODA_DEBUT_SAUT = 5,
  CODA_FIN_SAUT = 6,
  CODA_DEBUT_PARTIE = 7,
  CODA_FIN_PARTIE = 8,
  CODA_BARRE_SANS = 9,
  CODA_DBL_BARRE = 10,
  CODA_BARRE_EPAISSE = 11,
  CODA_BARRE_POINTILLE = 12,
  NB_TYPE_CODA = 13,
};

/// Break slots at a boundary.
inline constexpr int kNbRupturesMesure = 3;

struct MesureScan {
  int16_t x = 0;                                // column of the left boundary, strip coordinates
  CleScan clef;                                 // clef, key and time right after it; zero when none
  uint8_t repetePrecedente = 0;                 // the measure repeats the previous one
  uint8_t typeRupture[kNbRupturesMesure] = {};  // break types at the boundary; 0 free slot
};
