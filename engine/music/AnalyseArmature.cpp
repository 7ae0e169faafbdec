#include "engine/music/AnalyseArmature.h"

// Key signatures are not read yet: the document's key is taken as given and staves keep an
// unknown clef.
bool TraiteArmatureGenerale() { return true; }

void TraiteArmatureDebutPortee(int16_t /*portee*/, OffscreenPtr /*bande*/) {}

bool TraiteArmaturePortee(int16_t /*portee*/, int16_t /*x*/, int16_t /*largeur*/, OffscreenPtr /*bande*/,
                          bool /*cleObligatoire*/, CleScan* /*cle*/) {
  return false;
}
