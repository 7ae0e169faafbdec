/*
 * Frees one pageScan staff's measure table and zeroes its count; an index outside the staff table
 * changes nothing.
 */
#include "engine/staff/GereMesures.h"

#include "engine/frame/Memory.h"
#include "engine/staff/RecherchePortees.h"

void LibereTabMesurePortee(int16_t portee) {
  if (portee < 0 || portee >= pageScan.nbPortees) return;
  PorteeScan& p = PorteeScanIndex(portee);
  LibereHandle(&p.mesures);
  p.nbMesures = 0;
}

// Notes are not placed into measures yet.
bool DistribueNotesSurMesures() { return true; }
