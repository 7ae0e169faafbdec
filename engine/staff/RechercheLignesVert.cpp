#include "engine/staff/RechercheLignesVert.h"

#include "engine/frame/Memory.h"
#include "engine/staff/RecherchePortees.h"

void LibereTabLigneVertPortee(int16_t portee) {
  if (portee < 0 || portee >= pageScan.nbPortees) return;
  PorteeScan& p = PorteeScanIndex(portee);
  LibereHandle(&p.tabLignesVert);
  p.nbLignesVerticales = 0;
}

// Vertical lines are not traced yet: the staff's table stays empty.
bool DoRechercheLignesVerticales() { return true; }
