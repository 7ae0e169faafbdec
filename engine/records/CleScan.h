// Clef, key signature and time signature at the start of a staff or after a bar line (`CleScan`).
#pragma once
#include <cstdint>

#include "toolbox/Types.h"

enum TypeCle : int16_t {
  TYPE_CLE_INCONNU = 0,
  TYPE_CLE_SOL = 1,
  TYPE_CLE_SOL_OCTAVA = 2,
  TYPE_CLE_SOL_OCTAVA_BASSA = 3,
  TYPE_CLE_FA = 4,
  TYPE_CLE_FA_OCTAVA = 5,
  TYPE_CLE_FA_OCTAVA_BASSA = 6,
  TYPE_CLE_UT = 7,
};

enum AlterationCle : int16_t {
  ALTERATION_BECARRE = 0,
  ALTERATION_DIESE = 1,
  ALTERATION_BEMOL = 3,
};

/// One accidental of a key signature.
struct AltCle {
  int16_t alteration = ALTERATION_BECARRE;
  int16_t probPresence = 0;
  int16_t interligne = 0;  // staff position, half spaces from the top line
};

/// Clef, key and time signature.
struct CleScan {
  Point posCle;                 // strip coordinates of the clef character
  int16_t car = 0;              // character code of the clef
  int16_t numMesure = 0;
  int16_t typeCle = TYPE_CLE_INCONNU;
  int16_t probPresence = 0;
  uint8_t notationAbregee = 0;  // metre given by the C or cut-C sign
  int16_t numerateur = 0;       // 0 = no time signature
  int16_t diviseur = 0;
  int16_t nbDieses = 0;
  int16_t nbBemols = 0;
  int16_t nbBecarres = 0;
  int16_t limiteDroite = 0;     // first column where music may start
  AltCle tabAltCle[8];
};
