/*
 * Holds the global scan file list and marks it changed, with outputs stale.
 */
#include "engine/storage/ListeScan.h"

ListeFichiers listeFichiers;

void FixeListeModifie() {
  listeFichiers.modifie = 1;
  listeFichiers.bOutputFilesUpToDate = 0;
}
