#include "engine/music/TupletsNotes.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/frame/Status.h"
#include "engine/records/ListeFichiers.h"
#include "engine/records/PageScan.h"
#include "engine/records/Sonata.h"
#include "engine/staff/RecherchePortees.h"
#include "engine/symbols/DetermineCaractere.h"

bool QueueEnHaut(const NoteScan& note) {
  return note.posQueue == QUEUE_HAUT_DROITE || note.posQueue == QUEUE_HAUT_GAUCHE;
}

int BoutQueue(const NoteScan& note) {
  return QueueEnHaut(note) ? note.ptPos.v - note.hauteurQueue : note.ptPos.v + note.hauteurQueue;
}

namespace {

/// A black head of a beam group that carries no tuplet yet: the notes both passes look at.
bool NoteDeGroupeSansTuplet(const NoteScan& note) {
  return note.valide == kNoteValide && note.typeCorps == TYPE_CORPS_NOIRE && note.tuplet == 0 &&
         note.idAccroche != 0;
}

/// The rectangle beyond the stem end (where the beam is) and the one on the other side of the head.
struct ZonesChiffre {
  Rect cotePoutre;
  Rect coteTete;
};

ZonesChiffre CalculeZonesChiffre(const PorteeScan& portee, const NoteScan& note) {
  const int x = note.ptPos.h;
  const int y = note.ptPos.v;
  const int yS = BoutQueue(note);
  const double i = CalculeInterlignePortee(portee, note.ptPos.h);
  const auto gauche = static_cast<int16_t>(x - i);
  const auto droite = static_cast<int16_t>(x + 2.0 * i);
  ZonesChiffre zones;
  if (QueueEnHaut(note)) {
    zones.cotePoutre = Rect{static_cast<int16_t>(yS - 4.0 * i), gauche, static_cast<int16_t>(yS - i), droite};
    zones.coteTete = Rect{static_cast<int16_t>(y + i), gauche, static_cast<int16_t>(y + 2.0 * i), droite};
  } else {
    zones.cotePoutre = Rect{static_cast<int16_t>(yS + i), gauche, static_cast<int16_t>(yS + 3.0 * i), droite};
    zones.coteTete = Rect{static_cast<int16_t>(y - 2.0 * i), gauche, static_cast<int16_t>(y - i), droite};
  }
  return zones;
}

/// The best of the digits `chiffres` (ended by 0) above `seuil` in the beam-side rectangle, else in
/// the head-side one; 0 when none (*prob then 0).
int16_t RechercheChiffre(const ZonesChiffre& zones, const int16_t* chiffres, int16_t seuil, int16_t* prob) {
  Point pos;
  int16_t car = RechercheCaractereDansZoneSelonFormes(true, zones.cotePoutre, &pos, prob, nullptr, seuil, chiffres);
  if (car == 0) car = RechercheCaractereDansZoneSelonFormes(true, zones.coteTete, &pos, prob, nullptr, seuil, chiffres);
  return car;
}

/// Tuplet number of the digit `car`, 0 for another code.
int16_t ValeurTuplet(int16_t car) {
  switch (car) {
    case SONATA_PETIT_3: return 3;
    case SONATA_PETIT_4: return 4;
    case SONATA_PETIT_5: return 5;
    case SONATA_PETIT_6: return 6;
    default: return 0;
  }
}

/// Fingering of the digit `car`, 0 for another code.
int16_t ValeurFinger(int16_t car) {
  switch (car) {
    case SONATA_PETIT_1: return 1;
    case SONATA_PETIT_2: return 2;
    case SONATA_PETIT_3: return 3;
    case SONATA_PETIT_4: return 4;
    case SONATA_PETIT_5: return 5;
    default: return 0;
  }
}

// Heads of one chord stand on one stem: closer than this, in staff spaces, they make one chord.
constexpr double kEcartAccord = 0.5;

/// Whether beam group `groupe` can carry tuplet digit `tuplet`: counted in its shortest value, it
/// holds the digit's count, or twice or four times it (a tuplet of eighths written in sixteenths).
/// A digit over a group that holds another count is a fingering or another small number. A group
/// whose values are not read yet is taken.
bool GroupePeutPorterTuplet(const PorteeScan& portee, int16_t groupe, int16_t tuplet) {
  const NoteScan* notes = TabNotes(portee);
  std::vector<std::pair<int, int16_t>> tetes;  // column, beams
  for (int k = 0; k < portee.nbNotes; ++k) {
    const NoteScan& note = notes[k];
    if (note.idAccroche == groupe && note.valide == kNoteValide && note.isSilence == 0)
      tetes.emplace_back(note.ptPos.h, note.nbDivDuree);
  }
  std::sort(tetes.begin(), tetes.end());
  std::vector<int16_t> accords;  // beams of each chord
  int precedente = 0;
  for (const auto& [x, nbDiv] : tetes) {
    if (!accords.empty() && x - precedente < kEcartAccord * portee.interligne) {
      accords.back() = std::max(accords.back(), nbDiv);
    } else {
      accords.push_back(nbDiv);
    }
    precedente = x;
  }
  int16_t nbDivMax = 0;
  for (const int16_t nbDiv : accords) nbDivMax = std::max(nbDivMax, nbDiv);
  if (nbDivMax <= 0) return true;
  long unites = 0;
  for (const int16_t nbDiv : accords) unites += 1L << (nbDivMax - std::clamp<int16_t>(nbDiv, 1, nbDivMax));
  for (const long multiple : {1L, 2L, 4L}) {
    if (unites == tuplet * multiple) return true;
  }
  return false;
}

/// Looks for a tuplet digit at note `n` and gives it to every note of its beam group when the
/// group can carry it.
void CalculeTupletNote(PorteeScan& portee, int n) {
  static const int16_t kChiffres[] = {SONATA_PETIT_3, SONATA_PETIT_4, SONATA_PETIT_5, SONATA_PETIT_6, 0};
  NoteScan* notes = TabNotes(portee);
  int16_t prob = 0;
  const int16_t tuplet = ValeurTuplet(RechercheChiffre(CalculeZonesChiffre(portee, notes[n]), kChiffres, 600, &prob));
  if (tuplet == 0) return;
  const int16_t groupe = notes[n].idAccroche;
  if (!GroupePeutPorterTuplet(portee, groupe, tuplet)) return;
  for (int k = 0; k < portee.nbNotes; ++k) {
    if (k != n && notes[k].idAccroche != groupe) continue;
    notes[k].tuplet = tuplet;
    notes[k].probPresenceTuplet = prob;
  }
}

/// Looks for a fingering digit at note `n`.
void CalculeFingerNote(PorteeScan& portee, int n) {
  static const int16_t kChiffres[] = {SONATA_PETIT_1, SONATA_PETIT_2, SONATA_PETIT_3, SONATA_PETIT_4,
                                      SONATA_PETIT_5, 0};
  NoteScan& note = TabNotes(portee)[n];
  int16_t prob = 0;
  const int16_t finger = ValeurFinger(RechercheChiffre(CalculeZonesChiffre(portee, note), kChiffres, 200, &prob));
  if (finger == 0) return;
  note.finger = finger;
  note.probPresenceFinger = prob;
}

/// Runs `calcule` on every black head of a beam group without a tuplet of the current staff.
bool ParcourtNotesDeGroupe(void (*calcule)(PorteeScan&, int)) {
  const int16_t s = pageScan.indexPortee;
  if (s < 0 || s >= pageScan.nbPortees) return true;
  PorteeScan& portee = PorteeScanIndex(s);
  for (int n = 0; n < portee.nbNotes; ++n) {
    if (NoteDeGroupeSansTuplet(TabNotes(portee)[n])) calcule(portee, n);
    if (BreakUtilisateur()) return false;
  }
  return true;
}

}  // namespace

bool TraiteTupletsPortee() {
  if (!listeFichiers.configCalcul.autoriserTuplets) return true;
  return ParcourtNotesDeGroupe(CalculeTupletNote);
}

bool TraiteFingerPortee() {
  if (!listeFichiers.configCalcul.autoriserFinger) return true;
  return ParcourtNotesDeGroupe(CalculeFingerNote);
}
