#include "engine/music/AnalyseSymboles.h"

#include "engine/music/AnalyseNotes.h"
#include "engine/music/EffetsNotes.h"
#include "engine/music/PointeNotes.h"
#include "engine/music/TupletsNotes.h"

bool TraiteSymbolesPortee() {
  return TraiteNotesPortee() && TraiteTupletsPortee() && TraiteFingerPortee() && TraitePointeNotes() &&
         TraiteGroupetto() && TraiteEffetsNotes() && TraiteVolume(1);
}
