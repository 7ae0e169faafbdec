#include "engine/staff/RechercheLignesVert.h"

#include "engine/records/PageScan.h"

void LibereTabLigneVertPortee(int16_t portee) {
  if (portee < 0 || portee >= pageScan.nbPortees) return;
  PorteeScan& p = PorteeScanIndex(portee);
  LibereTable(&p.tabLignesVert, &p.nbLignesVerticales);
}

// Vertical lines are not traced yet: the staff's table stays empty.
bool DoRechercheLignesVerticales() { return true; }
