#include "engine/symbols/DefChiffres.h"

// Digits are not recognised yet: the passes add nothing.
bool AjoutePossibiliteCaractereChiffre(TableGraphes& /*table*/, float /*interligne*/) { return true; }
bool AjoutePossibiliteCaracterePetitChiffre(TableGraphes& /*table*/, float /*interligne*/) { return true; }
bool AjoutePossibiliteCaractereFingerChiffre(TableGraphes& /*table*/, float /*interligne*/) { return true; }
