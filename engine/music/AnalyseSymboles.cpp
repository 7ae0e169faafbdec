#include "engine/music/AnalyseSymboles.h"

#include "engine/music/AnalyseNotes.h"
#include "engine/music/EffetsNotes.h"
#include "engine/music/PointeNotes.h"
#include "engine/music/Ruptures.h"
#include "engine/music/TupletsNotes.h"
#include "engine/symbols/DetermineCaractere.h"

// The cleaning filters read the notes' and systems' rules, which live in this layer: the table is
// built below and cleaned here, in the order the candidate build specifies.
bool ConstruitTableauCaracteresPortee(float interligne) {
  if (!ConstruitTableauPossibiliteCaracteres(interligne)) return false;
  ElimineNoireSurCroches(interligne);
  ElimineSilencesSurAlterations();
  ElimineSymbolesSurRuptures();
  ElimineSymbolesSurRepeteMesure();
  return true;
}

bool TraiteSymbolesPortee() {
  return TraiteNotesPortee() && TraiteTupletsPortee() && TraiteFingerPortee() && TraitePointeNotes() &&
         TraiteGroupetto() && TraiteEffetsNotes() && TraiteVolume(1);
}
