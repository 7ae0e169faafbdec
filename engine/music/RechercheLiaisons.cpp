#include "engine/music/RechercheLiaisons.h"

#include "engine/records/PageScan.h"

void LibereTabLiaisonPortee(int16_t portee) {
  if (portee < 0 || portee >= pageScan.nbPortees) return;
  PorteeScan& p = PorteeScanIndex(portee);
  LibereTable(&p.liaisons, &p.nbLiaisons);
}

namespace {
int32_t idLiaison = 1;
}  // namespace

void RazIdLiaison() { idLiaison = 1; }

// Slurs are not traced yet: the staff keeps no slur.
bool DoRechercheLiaisons() { return true; }

// Slur ends are not tied to notes yet.
bool AppliqueLiaisonsPortee() { return true; }
