/*
 * Finds the accidental of each note head from the page's recognised character candidates.
 * CalculeAlteration and CalculeAlterationAppogiature search a window just left of one head while
 * it is added, and deactivate the candidate they take. TraiteAlterationsNotes runs over the
 * current staff afterwards, so it meets only accidentals no head claimed, and hands each to the
 * nearest head on its right. All three share the pageScan candidate table and the accidental
 * threshold in listeFichiers.
 */
#include "engine/music/AlterationNotes.h"

#include <cstdlib>

#include "engine/frame/Status.h"
#include "engine/records/CleScan.h"
#include "engine/records/ListeFichiers.h"
#include "engine/records/NoteScan.h"
#include "engine/records/PageScan.h"
#include "engine/records/Sonata.h"
#include "engine/staff/CalcPosInterligne.h"
#include "engine/staff/RecherchePortees.h"
#include "engine/symbols/DetermineCaractere.h"
#include "toolbox/Alert.h"

namespace {

/// The accidentals of a note of normal size, zero-terminated.
constexpr int16_t kAlterations[] = {SONATA_DIESE,     SONATA_BEMOL,     SONATA_BECARRE,
                                    SONATA_DBL_DIESE, SONATA_DBL_BEMOL, 0};

// The parameter is a float; the cast drops its fractional part.
int16_t SeuilAlteration() { return static_cast<int16_t>(listeFichiers.paramCalcul.SeuilReconnaissanceAlteration); }

/// Alteration of an accidental character; Collapse for anything else.
int16_t AlterationDe(int16_t car, const char* fonction) {
  // Small and normal forms give the same alteration code. Collapse reports the caller's name for
  // any other character.
  switch (car) {
    case SONATA_DIESE:
    case SONATA_PETIT_DIESE:
      return ALTERATION_DIESE;
    case SONATA_BEMOL:
    case SONATA_PETIT_BEMOL:
      return ALTERATION_BEMOL;
    case SONATA_BECARRE:
    case SONATA_PETIT_BECARRE:
      return ALTERATION_BECARRE;
    case SONATA_DBL_DIESE: return ALTERATION_DOUBLE_DIESE;
    case SONATA_DBL_BEMOL: return ALTERATION_DOUBLE_BEMOL;
    default:
      Collapse("%s", fonction);
      return ALTERATION_ERREUR;
  }
}

// -1 when the table is absent or index is out of range, e.g. index still -1 because the search set
// none.
int16_t GrapheDe(int16_t index) {
  const ProbCar* candidats = TabProbCar(pageScan);
  return candidats != nullptr && index >= 0 && index < pageScan.nbProbCar ? candidats[index].idGraphe : -1;
}

}  // namespace

int16_t CalculeAlteration(int16_t portee, int16_t x, int16_t y, int16_t posInterligne, int16_t* prob,
                          int16_t* idGraphe) {
  // With il = 20 and a head at x = 300, y = 100, the window spans rows 90 to 110 and columns 260
  // to 300.
  const double il = CalculeInterlignePortee(portee, x);
  const Rect zone{static_cast<int16_t>(y - 0.5 * il), static_cast<int16_t>(x - 2.0 * il),
                  static_cast<int16_t>(y + 0.5 * il), x};
  Point pos;
  int16_t index = -1;
  const int16_t car =
      RechercheCaractereDansZoneSelonFormes(false, zone, &pos, prob, &index, SeuilAlteration(), kAlterations);
  // The window only has to touch the candidate, so its centre is checked again: it must lie less
  // than half an interline from the head's row.
  if (car == 0 || std::abs(pos.v - y) >= 0.5 * il) return PAS_D_ALTERATION;
  // Inside the staff an accidental stands on its head's own staff position: one a step higher or
  // lower is another sign's (a key change after a bar line, the accidental of a chord's other head)
  // and is left for the later passes.
  const double premiere = CalculePremiereLignePortee(portee, pos.h);
  // The staff spans four interlines from its top line; above or below it the position is not
  // compared.
  if (pos.v >= premiere && pos.v <= premiere + 4.0 * il) {
    int16_t position = 0;
    CalculePosInterligne(portee, pos.h, pos.v, &position, false);
    if (position != posInterligne) return PAS_D_ALTERATION;
  }
  const int16_t alteration = AlterationDe(car, "CalculeAlteration");
  // The whole family is deactivated, so no other reading of the same ink is taken later.
  SetActiviteProbCarFamille(index, 0);
  *idGraphe = GrapheDe(index);
  return alteration;
}

int16_t CalculeAlterationAppogiature(int16_t portee, int16_t x, int16_t y, int16_t posInterligne, int16_t* prob,
                                     int16_t* idGraphe) {
  const double il = CalculeInterlignePortee(portee, x);
  // Only one interline wide, since a grace note's small accidental stands closer to its head.
  const Rect zone{static_cast<int16_t>(y - 0.5 * il), static_cast<int16_t>(x - il), static_cast<int16_t>(y + 0.5 * il),
                  x};
  Point pos;
  int16_t index = -1;
  const int16_t car =
      RechercheListeCaracteresDansZoneSelonFormes(false, zone, &pos, prob, &index, SeuilAlteration(),
                                                  SONATA_PETIT_DIESE, SONATA_PETIT_BEMOL, SONATA_PETIT_BECARRE, 0);
  if (car == 0) return PAS_D_ALTERATION;
  const double premiere = CalculePremiereLignePortee(portee, pos.h);
  if (pos.v >= premiere && pos.v <= premiere + 4.0 * il) {
    int16_t position = 0;
    CalculePosInterligne(portee, pos.h, pos.v, &position, false);
    if (position != posInterligne) return PAS_D_ALTERATION;
  }
  const int16_t alteration = AlterationDe(car, "CalculeAlterationAppogiature");
  // Unlike CalculeAlteration, only this candidate is deactivated; other readings of its graph stay
  // active.
  SetActiviteProbCar(index, 0);
  *idGraphe = GrapheDe(index);
  return alteration;
}

bool TraiteAlterationsNotes(Rect zone) {
  const int16_t iPortee = pageScan.indexPortee;
  // No current staff: nothing to do, and this is not a user break.
  if (iPortee < 0 || iPortee >= pageScan.nbPortees) return true;
  const int i = static_cast<int>(PorteeScanIndex(iPortee).interligne);
  // Each search consumes its best candidate, so the loop ends once none scores the threshold.
  for (;;) {
    Point pos;
    int16_t prob = 0;
    int16_t index = -1;
    const int16_t car =
        RechercheCaractereDansZoneSelonFormes(true, zone, &pos, &prob, &index, SeuilAlteration(), kAlterations);
    if (car == 0) break;
    PorteeScan& portee = PorteeScanIndex(iPortee);
    NoteScan* notes = TabNotes(portee);
    int16_t choisie = -1;
    int distance = 0;
    // Keeps the nearest eligible head at or right of the accidental's column (d >= 0).
    for (int16_t n = 0; n < portee.nbNotes; ++n) {
      const NoteScan& note = notes[n];
      // Only heads take an accidental, grace heads too (their small accidental may be read at the
      // normal size): rests and rejected notes are passed over.
      if (note.valide != kNoteValide || note.isSilence || note.alteration != PAS_D_ALTERATION ||
          std::abs(note.ptPos.v - pos.v) >= 0.5 * i)
        continue;
      const int d = note.ptPos.h - pos.h;
      if (d >= 0 && (choisie < 0 || d < distance)) {
        choisie = n;
        distance = d;
      }
    }
    // Heads three interlines or more away get nothing; the accidental is then left unattached.
    if (choisie >= 0 && distance < 3 * i) {
      notes[choisie].alteration = AlterationDe(car, "TraiteAlterationsNotes");
      notes[choisie].probPresenceAlteration = prob;
      SetActiviteProbCar(index, 0);
    }
    // Checked after every accidental so a long staff can be stopped.
    if (BreakUtilisateur()) return false;
  }
  return true;
}
