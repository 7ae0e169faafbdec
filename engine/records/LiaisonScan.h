// Slur record (`LiaisonScan`), in order of discovery on a staff, and the slur end a note carries.
#pragma once
#include <cstdint>

#include "toolbox/Types.h"

struct LiaisonScan {
  uint8_t auDessus = 0;  // 1 found above the staff, 0 below
  Point ptDep;           // first pixel of the traced curve, strip coordinates
  Point ptFin;           // top of its last column run, column after it
};

/// A slur starting or ending at a note.
struct LiaisonNote {
  int16_t idLiaison = 0;  // 0 none
  Point pos;
  uint8_t audessus = 0;
};
