// Vertical-line record (`LigneVertScan`): every vertical stroke left on a staff strip once its
// lines are removed, in order of discovery; the stem search marks stems, the rest spanning the
// staff become bar lines.
#pragma once
#include <cstdint>

#include "toolbox/Types.h"

/// Stem positions of a note and kinds of a vertical line (`posQueue` of a note, `type` of a line).
enum PositionQueue : int16_t {
  LIGNE_MESURE = -2,
  QUEUE_ERREUR = -1,
  PAS_DE_QUEUE = 0,
  QUEUE_HAUT_DROITE = 1,
  QUEUE_HAUT_GAUCHE = 2,
  QUEUE_BAS_DROITE = 3,
  QUEUE_BAS_GAUCHE = 4,
};

struct LigneVertScan {
  int16_t type = PAS_DE_QUEUE;  // 0 not classified, a stem position, or LIGNE_MESURE
  Point pos;                    // top end (v) and column (h), strip coordinates
  int16_t hauteur = 0;          // length downward from pos.v, pixels
  int16_t epaisseur = 1;        // mean width, pixels, at least 1
  int16_t nbCroche = 0;         // beams or flags reaching the line
  int16_t idAccroche = 0;       // attachment that gave nbCroche; 0 none
  int16_t derive = 0;           // columns the trace stepped across from its top to its bottom end
};
