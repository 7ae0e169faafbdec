#include "engine/music/AnalyseArmature.h"

// Key signatures are not read yet: the document's key is taken as given and staves keep an
// unknown clef.
bool TraiteArmatureGenerale() { return true; }

void TraiteArmatureDebutPortee(int16_t /*portee*/, OffscreenPtr /*bande*/) {}
