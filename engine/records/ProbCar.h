// Candidate record: one occurrence of a music character that a recogniser found on a shape graph
// of the current staff, in the page record's tabProbCar (order of addition). Candidates with the
// same idGraphe form a family.
#pragma once
#include <cstdint>

#include "toolbox/Types.h"

/// Probability of a character forced by the user's command area.
inline constexpr int16_t kProbCaractereForce = 32000;

struct ProbCar {
  uint8_t actif = 1;           // 0 once consumed or rejected
  uint8_t utiliseParNote = 0;  // a note has tentatively claimed the whole graph
  int16_t idGraphe = 0;        // index of the shape graph that produced it
  Point pos;                   // reference point, strip coordinates
  int16_t car = 0;             // character code
  int16_t prob = 0;            // larger is better; never 0 in the table
};
