/*
 * Releases the handle tables a staff owns, each paired with its count, which is set to 0 so the
 * record reads as empty.
 */
#include "engine/records/PorteeScan.h"

#include "engine/storage/Memory.h"

void LibereTable(Handle* table, int16_t* nb) {
  LibereHandle(table);
  *nb = 0;
}

void LiberePorteeScan(PorteeScan& portee) {
  LibereTable(&portee.tabPointLigne, &portee.nbPointLigne);
  LibereTable(&portee.tabNotes, &portee.nbNotes);
  LibereTable(&portee.mesures, &portee.nbMesures);
  LibereTable(&portee.liaisons, &portee.nbLiaisons);
  LibereTable(&portee.tabLignesVert, &portee.nbLignesVerticales);
}
