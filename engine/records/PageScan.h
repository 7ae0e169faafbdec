// The recognition state of the page being worked on (`pageScan`): its staves with everything each
// staff owns, the strips of the staff being analysed and its candidate table. Data only, with the
// functions that release what the page owns.
#pragma once
#include <cstdint>

#include "engine/records/AireCaractereForce.h"
#include "engine/records/ListeFichiers.h"
#include "engine/records/PorteeScan.h"
#include "engine/records/ProbCar.h"
#include "engine/storage/Offscreen.h"
#include "toolbox/Memory.h"
#include "toolbox/Types.h"

struct PageScan {
  int16_t indexPortee = 0;                  // staff the staff step works on
  char nomFichierSource[kTailleNom] = {};   // page image file name
  int16_t tempsTraitement = 0;              // whole seconds of the page pipeline
  int32_t nbSerieLigne = 0;
  Handle tabSerieLigne = nullptr;           // SerieLigne, line series of the staff search
  float interligneMoyenne = 0.0f;           // mean staff space, pixels
  float epaisseurMoyenneLigne = 0.0f;       // mean staff-line thickness, pixels
  float echelleImage = 1.0f;                // image pixels per page pixel (a page reduced for recognition)
  int16_t noteHorizontalitePortees = 0;
  int16_t noteProprete = 0;
  Rect airePorteeAnalyse;
  Rect aireTotalePage;
  OffscreenPtr offscreenLignes = nullptr;   // staff strip with its lines
  OffscreenPtr offscreenPortee = nullptr;   // staff strip, lines removed in place
  int16_t nbProbCar = 0;
  Handle tabProbCar = nullptr;             // ProbCar, candidates of the staff being analysed
  int16_t nbPortees = 0;
  Handle tabPortees = nullptr;              // array of PorteeScan, top to bottom
  int16_t nbGroupesPortees = 0;
  int16_t nbPorteesReelles = 0;
  float retraitPremierGroupe = 0.0f;
  int16_t nbAiresCaractereForce = 0;
  Handle tabAiresCaractereForce = nullptr;  // AireCaractereForce, in the order of the page's areas
};

extern PageScan pageScan;

/// The staff records of `page` (valid while its tabPortees is not resized), or null.
inline PorteeScan* TabPortees(const PageScan& page) {
  return page.tabPortees ? reinterpret_cast<PorteeScan*>(*page.tabPortees) : nullptr;
}
/// The staff records of the page being worked on.
inline PorteeScan* TabPortees() { return TabPortees(pageScan); }
/// Staff `portee` of the page being worked on (no bounds check: 0 <= portee < nbPortees).
inline PorteeScan& PorteeScanIndex(int16_t portee) { return TabPortees()[portee]; }
/// The line series of `page`, or null.
inline SerieLigne* TabSeries(const PageScan& page) {
  return page.tabSerieLigne ? reinterpret_cast<SerieLigne*>(*page.tabSerieLigne) : nullptr;
}
/// The candidates of `page`, or null.
inline ProbCar* TabProbCar(const PageScan& page) {
  return page.tabProbCar ? reinterpret_cast<ProbCar*>(*page.tabProbCar) : nullptr;
}

/// The forced-character areas of `page`, or null.
inline AireCaractereForce* TabAiresCaractereForce(const PageScan& page) {
  return page.tabAiresCaractereForce ? reinterpret_cast<AireCaractereForce*>(*page.tabAiresCaractereForce)
                                     : nullptr;
}
/// Appends a forced-character area to `page`. \return false when the table cannot grow.
bool AjouteAireCaractereForce(PageScan& page, const AireCaractereForce& aire);

/// Releases every staff's tables and the staff table itself; nbPortees becomes 0.
void LiberePorteesScan(PageScan& page);
void LiberePorteesScan();

/// Releases the result of `page`: its staves with their tables, the staff strips, the candidate
/// table, the forced-character areas and the line series, and clears its per-run figures. Harmless on an empty page.
void LibereResultatPageScan(PageScan& page);
void LibereResultatPageScan();
