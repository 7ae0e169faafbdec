/*
 * Holds the one project record, plus helpers that release what a page entry owns and that flag the
 * project as modified.
 */
#include "engine/records/ListeFichiers.h"

#include "engine/storage/File.h"
#include "engine/storage/Memory.h"

ListeFichiers listeFichiers;

void LibereFichierScan(FichierScan& entree) {
  if (entree.icon != nullptr) DisposeOffscreen(&entree.icon);
  if (entree.ftemp != nullptr) EffaceFichierTemporaire(entree.ftemp);
  // The pointers are cleared so that a second release does nothing.
  entree.ftemp = nullptr;
  if (entree.fresultat != nullptr) EffaceFichierTemporaire(entree.fresultat);
  entree.fresultat = nullptr;
  LibereHandle(&entree.aireCommandes);
}

void FixeListeModifie() {
  listeFichiers.modifie = 1;
  listeFichiers.bOutputFilesUpToDate = 0;
}
