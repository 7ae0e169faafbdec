/*
 * Holds the page being worked on (pageScan) and the code that grows its forced-character area
 * table and releases what a page owns: each staff first, then the strips and tables of the page,
 * leaving its figures at their defaults.
 */
#include "engine/records/PageScan.h"

#include "engine/storage/Memory.h"

PageScan pageScan;

bool AjouteAireCaractereForce(PageScan& page, const AireCaractereForce& aire) {
  // Room for the current areas plus one; with 2 areas, 3 records.
  const size_t taille = sizeof(AireCaractereForce) * static_cast<size_t>(page.nbAiresCaractereForce + 1);
  if (page.tabAiresCaractereForce == nullptr) {
    page.tabAiresCaractereForce = NewHandle(taille);
    if (page.tabAiresCaractereForce == nullptr) return false;
  } else if (!RetailleHandle(page.tabAiresCaractereForce, taille)) {
    return false;
  }
  // The count grows only once the table has room, so a failed allocation leaves table and count
  // unchanged.
  TabAiresCaractereForce(page)[page.nbAiresCaractereForce++] = aire;
  return true;
}

void LiberePorteesScan(PageScan& page) {
  PorteeScan* portees = TabPortees(page);
  // Each staff's tables go before the staff table that holds them.
  for (int16_t s = 0; portees != nullptr && s < page.nbPortees; ++s) LiberePorteeScan(portees[s]);
  LibereTable(&page.tabPortees, &page.nbPortees);
}

void LiberePorteesScan() { LiberePorteesScan(pageScan); }

void LibereResultatPageScan(PageScan& page) {
  LiberePorteesScan(page);
  if (page.offscreenLignes != nullptr) DisposeOffscreen(&page.offscreenLignes);
  if (page.offscreenPortee != nullptr) DisposeOffscreen(&page.offscreenPortee);
  LibereTable(&page.tabProbCar, &page.nbProbCar);
  LibereTable(&page.tabAiresCaractereForce, &page.nbAiresCaractereForce);
  LibereHandle(&page.tabSerieLigne);
  page.nbSerieLigne = 0;
  page.indexPortee = 0;
  page.tempsTraitement = 0;
  page.nbGroupesPortees = 0;
  page.nbPorteesReelles = 0;
  page.retraitPremierGroupe = 0.0f;
  page.echelleImage = 1.0f;
}

void LibereResultatPageScan() { LibereResultatPageScan(pageScan); }
