#include "engine/music/GereMesures.h"

#include "engine/records/PageScan.h"

void LibereTabMesurePortee(int16_t portee) {
  if (portee < 0 || portee >= pageScan.nbPortees) return;
  PorteeScan& p = PorteeScanIndex(portee);
  LibereTable(&p.mesures, &p.nbMesures);
}

// Notes are not placed into measures yet.
bool DistribueNotesSurMesures() { return true; }

// Bar lines are not read yet: the staff keeps no measure.
bool TransformeLignesVerticalesEnBarreMesures() { return true; }
