// Staves given in place of the staff search, for driver tests on pages drawn in code: staff s has
// its first line at row 20 + 60 s, its last 40 rows below (interline 10), across the whole page.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/records/PageScan.h"
#include "engine/staff/RecherchePortees.h"
#include "engine/storage/Memory.h"

struct PorteeFactice {
  int16_t nbLignes = 5;    // 6: a tablature
  float premierY = 30.0f;  // first line sample; -1 means no line trace
};

/// Fills the page record with `portees` and computes their areas (staff 0 rows 0-69, staff 1
/// rows 70-129, a third rows 130-239).
inline void DonnePortees(const std::vector<PorteeFactice>& portees) {
  const auto nb = static_cast<int16_t>(portees.size());
  if (nb > 0) {
    pageScan.tabPortees = NewHandleClear(nb * sizeof(PorteeScan));
    pageScan.nbPortees = nb;
  }
  for (int16_t s = 0; s < nb; ++s) {
    PorteeScan& p = PorteeScanIndex(s);
    p.nbLignes = portees[s].nbLignes;
    p.interligne = 10.0f;
    p.yPremiereLigne = static_cast<int16_t>(20 + 60 * s);
    p.yDerniereLigne = static_cast<int16_t>(p.yPremiereLigne + 40);
    p.airePortee = Rect{p.yPremiereLigne, 0, p.yDerniereLigne, pageScan.aireTotalePage.right};
    p.nbPointLigne = 2;
    p.tabPointLigne = NewHandleClear(2 * sizeof(PointLigne));
    TabPointLigne(p)[0].y = portees[s].premierY;
    TabPointLigne(p)[1].y = portees[s].premierY;
  }
  DoCalculeAiresPortees();
}
