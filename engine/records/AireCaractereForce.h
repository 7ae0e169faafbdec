// Forced-character area: a rectangle of the current page (page coordinates) in which the user
// forces a character kind. The project layer fills the page record's table of them from the
// page's command areas; the candidate search reads it and gives a shape graph that meets such an
// area the forced kind with probability kProbCaractereForce.
#pragma once
#include <cstdint>

#include "toolbox/Types.h"

struct AireCaractereForce {
  Rect aire;         // page coordinates
  int16_t car = 0;   // character code forced in the area
};
