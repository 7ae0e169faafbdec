#include "engine/symbols/DetermineCaractere.h"

#include "engine/records/PageScan.h"

// Characters are not recognised yet: the table stays empty.
bool ConstruitTableauPossibiliteCaracteres(float /*interligne*/) { return true; }

void LibereTableauPossibiliteCaracteres() {
  LibereTable(&pageScan.tabProbCar, &pageScan.nbProbCar);
}
