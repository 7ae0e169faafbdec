#include "engine/symbols/DetermineCaractere.h"

#include "engine/frame/Memory.h"
#include "engine/frame/PageScan.h"

// Characters are not recognised yet: the table stays empty.
bool ConstruitTableauPossibiliteCaracteres(float /*interligne*/) { return true; }

void LibereTableauPossibiliteCaracteres() {
  LibereHandle(&pageScan.tabProbCar);
  pageScan.nbProbCar = 0;
}

// No music font is measured yet: no size fits.
int16_t DetermineHauteurFonte(float /*interligne*/) { return 0; }
