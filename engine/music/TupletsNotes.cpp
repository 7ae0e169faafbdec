#include "engine/music/TupletsNotes.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "engine/frame/Status.h"
#include "engine/records/ListeFichiers.h"
#include "engine/records/PageScan.h"
#include "engine/records/Sonata.h"
#include "engine/staff/RecherchePortees.h"
#include "engine/storage/Offscreen.h"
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

// How far beyond the stem's end, in staff spaces, a digit over a beam still stands: engravers set
// the number close over the beam; a digit farther up belongs to the lyrics or the staff above.
constexpr double kLoinPoutre = 3.5;

ZonesChiffre CalculeZonesChiffre(const PorteeScan& portee, const NoteScan& note) {
  const int x = note.ptPos.h;
  const int y = note.ptPos.v;
  const int yS = BoutQueue(note);
  const double i = CalculeInterlignePortee(portee, note.ptPos.h);
  const auto gauche = static_cast<int16_t>(x - i);
  const auto droite = static_cast<int16_t>(x + 2.0 * i);
  ZonesChiffre zones;
  if (QueueEnHaut(note)) {
    zones.cotePoutre = Rect{static_cast<int16_t>(yS - kLoinPoutre * i), gauche, static_cast<int16_t>(yS - i), droite};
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

const int16_t kChiffresTuplet[] = {SONATA_PETIT_3, SONATA_PETIT_4, SONATA_PETIT_5, SONATA_PETIT_6, 0};

/// Takes the digit of candidate `index` out of the table: every tuplet digit read at its place
/// (one printed digit, read as several with their probabilities), so that no later search reads
/// the same glyph as another count.
void ConsommeChiffre(int16_t index) {
  ProbCar* candidats = TabProbCar(pageScan);
  if (candidats == nullptr || index < 0 || index >= pageScan.nbProbCar) return;
  const Point pos = candidats[index].pos;
  for (int16_t i = 0; i < pageScan.nbProbCar; ++i) {
    ProbCar& c = candidats[i];
    if (c.pos.h != pos.h || c.pos.v != pos.v) continue;
    if (ValeurTuplet(c.car) != 0) c.actif = 0;
  }
}

/// Looks for a tuplet digit at note `n` and gives it to every note of its beam group when the
/// group can carry it. A digit the group cannot carry stays in the table: it may stand in the gap
/// of a bracket over notes nearby, or be a fingering.
void CalculeTupletNote(PorteeScan& portee, int n) {
  NoteScan* notes = TabNotes(portee);
  const ZonesChiffre zones = CalculeZonesChiffre(portee, notes[n]);
  Point pos;
  int16_t prob = 0;
  int16_t index = -1;
  int16_t car = RechercheCaractereDansZoneSelonFormes(false, zones.cotePoutre, &pos, &prob, &index, 600, kChiffresTuplet);
  if (car == 0) car = RechercheCaractereDansZoneSelonFormes(false, zones.coteTete, &pos, &prob, &index, 600, kChiffresTuplet);
  const int16_t tuplet = ValeurTuplet(car);
  if (tuplet == 0) return;
  const int16_t groupe = notes[n].idAccroche;
  if (!GroupePeutPorterTuplet(portee, groupe, tuplet)) return;
  ConsommeChiffre(index);
  for (int k = 0; k < portee.nbNotes; ++k) {
    if (k != n && notes[k].idAccroche != groupe) continue;
    notes[k].tuplet = tuplet;
    notes[k].probPresenceTuplet = prob;
  }
}

// A digit over notes that share no beam stands in the gap of a bracket: it is read from a lower
// probability than a digit over a beam group, the bracket's arm vouching for it.
constexpr int16_t kSeuilChiffreCrochet = 250;
// Rows searched for such a digit, in staff spaces beyond the highest (lowest) of the staff's line,
// the head and the stem's end: the bracket clears them by a little and stays within a few spaces.
constexpr double kCrochetMarge = 0.3;
constexpr double kCrochetPortee = 4.5;
// Columns searched around the note, in staff spaces: the digit stands at the bracket's middle,
// which can lie between two notes.
constexpr double kCrochetAvant = 2.0;
constexpr double kCrochetApres = 3.0;
// An arm starts within this many spaces of the digit's centre, lies level with it (half a space
// up or down), is thinner than a beam and at least kBrasMin spaces long.
constexpr double kBrasDebut = 1.8;
constexpr double kBrasNiveau = 0.6;
constexpr double kBrasEpaisseur = 0.35;
constexpr double kBrasMin = 1.5;
// Its hook, a stroke across the arm at its end, is at least this long.
constexpr double kCrochetMin = 0.4;
// Columns a broken arm may miss.
constexpr int kBrasTrou = 2;

/// Row of a thin stroke in column x within rows y - ecart .. y + ecart, the nearest to y; -1 when
/// none.
int RangeeFine(const VueImage& bande, int x, int y, int ecart, int epaisseurMax) {
  for (int d = 0; d <= ecart; ++d) {
    for (const int r : {y - d, y + d}) {
      const int run = bande.RunVertical(x, r);
      if (run > 0 && run <= epaisseurMax) return r;
    }
  }
  return -1;
}

/// The arm of a bracket followed from column `x`, row `y` toward `sens`: the column of its end
/// when it is long enough and ends in a hook toward `vers`, else -1.
int SuitBrasCrochet(const VueImage& bande, int x, int y, int sens, int vers, double il, int epaisseur) {
  const int debut = x;
  int bout = x;
  for (int trou = 0; trou <= kBrasTrou && bande.Contient(x, 0); x += sens) {
    const int r = RangeeFine(bande, x, y, 1, epaisseur);
    if (r < 0) {
      ++trou;
      continue;
    }
    trou = 0;
    y = r;
    bout = x;
  }
  if (std::abs(bout - debut) < kBrasMin * il) return -1;
  // The hook: a stroke from the arm toward the notes in its last columns or just past them (a
  // hook is thicker than a stroke and ends the trace). The arm's own rows count in it.
  for (int k = -kBrasTrou; k <= kBrasTrou + 1; ++k) {
    for (int d = -2; d <= 2; ++d) {
      if (bande.RunDepuis(bout + k * sens, y + d, vers) >= kCrochetMin * il) return bout + std::max(k, 0) * sens;
    }
  }
  return -1;
}

}  // namespace

int BoutBrasCrochet(const VueImage& bande, Point centre, int sens, int vers, double il) {
  const int niveau = std::max(1, static_cast<int>(kBrasNiveau * il));
  const int epaisseur = std::max(2, static_cast<int>(kBrasEpaisseur * il));
  // The arm starts past the digit's half width; a thin stroke of the digit itself is too short to
  // pass for one, so every start is tried.
  const int xFin = centre.h + sens * static_cast<int>(kBrasDebut * il);
  for (int x = centre.h + sens * static_cast<int>(0.3 * il); sens > 0 ? x <= xFin : x >= xFin; x += sens) {
    const int r = RangeeFine(bande, x, centre.v, niveau, epaisseur);
    if (r < 0 || RangeeFine(bande, x - sens, r, 1, epaisseur) >= 0) continue;
    const int bout = SuitBrasCrochet(bande, x, r, sens, vers, il, epaisseur);
    if (bout >= 0) return bout;
  }
  return -1;
}

namespace {

/// Looks for a bracketed tuplet around note `n`, which shares no beam: a digit beyond the staff
/// (above or below, clear of the note's head and stem) with a bracket's arm on at least one side.
/// The digit stands at the bracket's middle, so one arm gives the other. Every note and rest under
/// the bracket gets the digit.
void CalculeTupletCrochet(PorteeScan& portee, const VueImage& bande, int n) {
  NoteScan* notes = TabNotes(portee);
  const NoteScan& note = notes[n];
  const int x = note.ptPos.h;
  const double il = CalculeInterlignePortee(portee, note.ptPos.h);
  const double ligneHaut = CalculePremiereLignePortee(portee, note.ptPos.h);
  const double ligneBas = ligneHaut + (portee.nbLignes > 1 ? portee.nbLignes - 1 : 4) * il;
  double haut = std::min<double>(ligneHaut, note.ptPos.v - 0.5 * il);
  double bas = std::max<double>(ligneBas, note.ptPos.v + 0.5 * il);
  if (note.isSilence == 0 && note.hauteurQueue > 0) {
    haut = std::min<double>(haut, BoutQueue(note));
    bas = std::max<double>(bas, BoutQueue(note));
  }
  const auto gauche = static_cast<int16_t>(x - kCrochetAvant * il);
  const auto droite = static_cast<int16_t>(x + kCrochetApres * il);
  const Rect zones[] = {
      Rect{static_cast<int16_t>(haut - kCrochetPortee * il), gauche, static_cast<int16_t>(haut - kCrochetMarge * il), droite},
      Rect{static_cast<int16_t>(bas + kCrochetMarge * il), gauche, static_cast<int16_t>(bas + kCrochetPortee * il), droite}};
  for (int z = 0; z < 2; ++z) {
    const Rect& zone = zones[z];
    const int vers = z == 0 ? 1 : -1;  // the hooks point toward the notes
    Point pos;
    int16_t prob = 0;
    int16_t index = -1;
    const int16_t tuplet =
        ValeurTuplet(RechercheCaractereDansZoneSelonFormes(false, zone, &pos, &prob, &index, kSeuilChiffreCrochet, kChiffresTuplet));
    if (tuplet == 0) continue;
    int debut = BoutBrasCrochet(bande, pos, -1, vers, il);
    int fin = BoutBrasCrochet(bande, pos, 1, vers, il);
    if (debut < 0 && fin < 0) continue;
    if (debut < 0) debut = 2 * pos.h - fin;
    if (fin < 0) fin = 2 * pos.h - debut;
    // The bracket's ends stand over the first and the last note: their heads lie within a space.
    const double marge = 0.75 * il;
    std::vector<int> sous;
    for (int k = 0; k < portee.nbNotes; ++k) {
      const NoteScan& autre = notes[k];
      if (autre.valide != kNoteValide || autre.typeCorps == TYPE_CORPS_APPOGIATURE || autre.tuplet != 0) continue;
      if (autre.ptPos.h >= debut - marge && autre.ptPos.h <= fin + marge) sous.push_back(k);
    }
    if (sous.size() < 2) continue;
    ConsommeChiffre(index);
    for (const int k : sous) {
      notes[k].tuplet = tuplet;
      notes[k].probPresenceTuplet = prob;
    }
    return;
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
  if (!ParcourtNotesDeGroupe(CalculeTupletNote)) return false;
  // Then the brackets over notes that share no beam.
  const int16_t s = pageScan.indexPortee;
  // The bracket is followed on the strip as printed: the slur search erases from the other one
  // the curves it keeps, and an arm that runs into the digit's strokes can pass for one.
  if (s < 0 || s >= pageScan.nbPortees || pageScan.offscreenLignes == nullptr) return true;
  PorteeScan& portee = PorteeScanIndex(s);
  const VueImage bande = VueOffscreen(pageScan.offscreenLignes);
  for (int n = 0; n < portee.nbNotes; ++n) {
    const NoteScan& note = TabNotes(portee)[n];
    if (note.valide == kNoteValide && note.typeCorps != TYPE_CORPS_APPOGIATURE && note.tuplet == 0 &&
        note.idAccroche == 0)
      CalculeTupletCrochet(portee, bande, n);
    if (BreakUtilisateur()) return false;
  }
  return true;
}

bool TraiteFingerPortee() {
  if (!listeFichiers.configCalcul.autoriserFinger) return true;
  return ParcourtNotesDeGroupe(CalculeFingerNote);
}
