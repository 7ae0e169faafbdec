// Temporary result file of a page: a scratch dump of the page's staff records, kept open in the
// page list entry so that making the page current again shows its last result.
//
// Public functions: SauveFichierTemporaireResultat, ChargeFichierTemporaireResultat.
#pragma once
#include <cstdint>

/// Writes the staff records of pageScan to a new temporary result file of page `indexPage`.
void SauveFichierTemporaireResultat(int16_t indexPage);

/// Reads the staff records of page `indexPage` back into pageScan from its temporary result file.
void ChargeFichierTemporaireResultat(int16_t indexPage);
