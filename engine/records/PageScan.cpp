#include "engine/records/PageScan.h"

#include "engine/storage/Memory.h"

PageScan pageScan;

void LiberePorteesScan(PageScan& page) {
  PorteeScan* portees = TabPortees(page);
  for (int16_t s = 0; portees != nullptr && s < page.nbPortees; ++s) LiberePorteeScan(portees[s]);
  LibereTable(&page.tabPortees, &page.nbPortees);
}

void LiberePorteesScan() { LiberePorteesScan(pageScan); }

void LibereResultatPageScan(PageScan& page) {
  LiberePorteesScan(page);
  if (page.offscreenLignes != nullptr) DisposeOffscreen(&page.offscreenLignes);
  if (page.offscreenPortee != nullptr) DisposeOffscreen(&page.offscreenPortee);
  LibereTable(&page.tabProbCar, &page.nbProbCar);
  LibereHandle(&page.tabSerieLigne);
  page.nbSerieLigne = 0;
  page.indexPortee = 0;
  page.tempsTraitement = 0;
  page.nbGroupesPortees = 0;
  page.nbPorteesReelles = 0;
  page.retraitPremierGroupe = 0.0f;
}

void LibereResultatPageScan() { LibereResultatPageScan(pageScan); }
