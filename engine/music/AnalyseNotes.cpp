#include "engine/music/AnalyseNotes.h"

#include <algorithm>
#include <cstdlib>

#include "engine/frame/Status.h"
#include "engine/music/AlterationNotes.h"
#include "engine/music/AnalyseCroches.h"
#include "engine/music/GereMesures.h"
#include "engine/music/RechercheLiaisons.h"
#include "engine/music/TigesNotes.h"
#include "engine/records/ListeFichiers.h"
#include "engine/records/PageScan.h"
#include "engine/records/Sonata.h"
#include "engine/staff/CalcPosInterligne.h"
#include "engine/storage/Memory.h"
#include "engine/symbols/DetermineCaractere.h"

namespace {

// Grace notes, in staff spaces. Two heads closer than this stand in one column (a chord).
constexpr double kEcartMinAppogiatures = 0.5;
// Farthest step from one grace note of a run to the next: a small accidental and a head, or a
// member the recognition missed.
constexpr double kPasMaxAppogiatures = 3.5;
// Farthest the main note stands right of the last grace note: a normal accidental and a head.
constexpr double kDistanceMaxPrincipale = 3.0;
// Farthest a grace note stands above or below its main note: a leap of two octaves and more.
constexpr double kHauteurMaxPrincipale = 8.0;

// Two head readings this close stand on the same ball.
constexpr double kMemeTete = 0.5;

// A black head and its stem, in staff spaces. A head is this wide (its reference point is its
// left edge); its stem stands at most this far outside either edge.
constexpr double kLargeurTeteAccord = 1.2;
constexpr double kMargeTigeTete = 0.5;
// A stem runs on past the last head of a chord by about three and a half spaces (two and a half
// when shortened outside the staff); a flag's curl that passes for a head hangs within about one
// and a half spaces of the stem's end.
constexpr double kTigeAuDelaAccord = 2.25;
// A head this close (rows and columns) to a stem's end stands at that end.
constexpr double kBoutTigeTete = 1.0;
// A stem joined to the side of its head ends up to this far short of the head's centre row.
constexpr double kTigeCourteTete = 0.5;

// Running counter of the notes of the page being recognised.
int32_t idNote = 1;

bool EstSilence(int16_t car) {
  switch (car) {
    case TYPE_CORPS_SOUPIR:
    case TYPE_CORPS_DEMI_SOUPIR:
    case TYPE_CORPS_QUART_SOUPIR:
    case TYPE_CORPS_HUITIEME_SOUPIR:
    case TYPE_CORPS_SEIZIEME_SOUPIR:
    case TYPE_CORPS_PAUSE:
    case TYPE_CORPS_DEMI_PAUSE:
      return true;
    default:
      return false;
  }
}

bool EstFlagMontant(int16_t car) {
  return car == SONATA_HAMPE_MONT_CROCHE || car == SONATA_HAMPE_MONT_DOUBLE_CROCHE ||
         car == SONATA_HAMPE_MONT_TRIPLE_CROCHE || car == SONATA_HAMPE_MONT_QUADRUPLE_CROCHE;
}

/// The row where the stem of `note` ends, away from its head.
int BoutTige(const NoteScan& note) {
  const bool monte = note.posQueue == QUEUE_HAUT_DROITE || note.posQueue == QUEUE_HAUT_GAUCHE;
  return monte ? note.ptPos.v - note.hauteurQueue : note.ptPos.v + note.hauteurQueue;
}

bool EstNoteNormale(const NoteScan& note) {
  return note.valide == kNoteValide && note.isSilence == 0 && note.typeCorps != TYPE_CORPS_APPOGIATURE;
}

/// Spends the active candidates that `meme` takes for other readings of the candidate `index` and
/// that stand within `distance` staff spaces of it, across and down.
template <typename Meme>
void ConsommeLecturesProches(int16_t index, double distance, Meme meme) {
  ProbCar* candidats = TabProbCar(pageScan);
  if (candidats == nullptr || index < 0 || index >= pageScan.nbProbCar) return;
  const ProbCar& pris = candidats[index];
  for (int16_t c = 0; c < pageScan.nbProbCar; ++c) {
    ProbCar& candidat = candidats[c];
    if (candidat.actif == 0 || !meme(pris, candidat)) continue;
    if (std::abs(candidat.pos.h - pris.pos.h) <= distance && std::abs(candidat.pos.v - pris.pos.v) <= distance)
      candidat.actif = 0;
  }
}

/// One ink, one head: once the candidate `index` (a black head or a grace head) is taken, the
/// reading of the same ball as the other of the two, from the same graph, goes.
void ConsommeAutreLectureTete(int16_t index, double interligne) {
  ConsommeLecturesProches(index, kMemeTete * interligne, [](const ProbCar& pris, const ProbCar& candidat) {
    const int16_t autre = pris.car == TYPE_CORPS_APPOGIATURE ? TYPE_CORPS_NOIRE : TYPE_CORPS_APPOGIATURE;
    return candidat.car == autre && candidat.idGraphe == pris.idGraphe;
  });
}

/// Largest distance, in staff spaces, between two rest readings of one sign: the shape graphs may
/// cut a rest in pieces (a flagged rest's knob and stem), and each piece reads the whole rest.
constexpr double kMemeSilence = 0.5;

/// Spends the other rest candidates read at the place of the rest candidate `index`.
void ConsommeAutresLecturesSilence(int16_t index, double interligne) {
  ConsommeLecturesProches(index, kMemeSilence * interligne,
                          [](const ProbCar&, const ProbCar& candidat) { return EstSilence(candidat.car); });
}

/// The position of the accidental candidate of graph `idGraphe`. False when there is none.
bool PositionAlteration(int16_t idGraphe, Point* pos) {
  const ProbCar* candidats = TabProbCar(pageScan);
  for (int16_t c = 0; candidats != nullptr && c < pageScan.nbProbCar; ++c) {
    const ProbCar& candidat = candidats[c];
    if (candidat.idGraphe != idGraphe) continue;
    if (candidat.car == SONATA_DIESE || candidat.car == SONATA_BEMOL || candidat.car == SONATA_BECARRE ||
        candidat.car == SONATA_DBL_DIESE || candidat.car == SONATA_DBL_BEMOL) {
      *pos = candidat.pos;
      return true;
    }
  }
  return false;
}

/// Grows the note table of `portee` by one cleared record. \return its index, or -1.
int16_t AjouteNoteVide(PorteeScan& portee) {
  if (portee.nbNotes >= INT16_MAX) return -1;
  const size_t taille = static_cast<size_t>(portee.nbNotes + 1) * sizeof(NoteScan);
  if (portee.tabNotes == nullptr) {
    portee.tabNotes = NewHandleClear(taille);
    if (portee.tabNotes == nullptr) return -1;
  } else if (!RetailleHandle(portee.tabNotes, taille)) {
    return -1;
  }
  NoteScan* notes = TabNotes(portee);
  notes[portee.nbNotes] = NoteScan{};
  notes[portee.nbNotes].alteration = PAS_D_ALTERATION;
  notes[portee.nbNotes].idGrapheAlteration = -1;
  return portee.nbNotes++;
}

}  // namespace

void RazIdNote() { idNote = 1; }

int32_t CalculeIdNote(int32_t page, int32_t portee, int32_t compteur) {
  // Unsigned arithmetic wraps modulo 2^32; the conversion back is modular as well.
  const uint32_t id = static_cast<uint32_t>(page) * 10000000u + static_cast<uint32_t>(portee) * 10000u +
                      static_cast<uint32_t>(compteur);
  return static_cast<int32_t>(id);
}

int16_t AjouteSymboleScan(int16_t index, int16_t portee, bool consomme, int16_t x, int16_t y, int16_t car,
                          int16_t prob, bool isSilence, bool avecTige) {
  const bool appogiature = car == TYPE_CORPS_APPOGIATURE;
  int16_t position = 0;
  // A rest has no pitch: one standing clear of the staff and its ledger lines (a second voice's
  // rest set out of the way of the first) is kept where no head could be placed.
  if (!CalculePosInterligne(portee, x, y, &position, !appogiature) && !isSilence) return -1;

  int16_t posQueue = PAS_DE_QUEUE;
  int16_t hauteurQueue = 0;
  int16_t nbDivDuree = 0;
  int16_t idAccroche = 0;
  if (avecTige) posQueue = CalculePosTigeNote(portee, x, y, car, &hauteurQueue, &nbDivDuree, &idAccroche);

  PorteeScan& staff = PorteeScanIndex(portee);
  const int16_t iNote = AjouteNoteVide(staff);
  if (iNote < 0) return -1;

  const ProbCar* candidats = TabProbCar(pageScan);
  // Pages count from 1 in the list (so that no note of a page gets the empty record's id 0).
  const int32_t page = listeFichiers.numPage < 0 ? 0 : listeFichiers.numPage + 1;
  {
    NoteScan& note = TabNotes(staff)[iNote];
    note.idNote = CalculeIdNote(page, portee, idNote);
    note.valide = kNoteValide;
    note.idGraphe = candidats != nullptr && index >= 0 && index < pageScan.nbProbCar ? candidats[index].idGraphe : 0;
    note.probPresence = prob;
    note.ptPos = Point{y, x};
    note.isSilence = isSilence ? 1 : 0;
    note.typeCorps = car;
  }
  idNote = static_cast<int32_t>(static_cast<uint32_t>(idNote) + 1u);

  if (isSilence) {
    TabNotes(staff)[iNote].posInterligne = 1;
    return iNote;
  }
  int16_t probAlteration = 0;
  int16_t idGrapheAlteration = -1;
  const int16_t alteration =
      appogiature ? CalculeAlterationAppogiature(portee, x, y, position, &probAlteration, &idGrapheAlteration)
                  : CalculeAlteration(portee, x, y, position, &probAlteration, &idGrapheAlteration);
  NoteScan& note = TabNotes(staff)[iNote];
  note.posInterligne = position;
  if (avecTige) {
    note.posQueue = posQueue;
    note.hauteurQueue = hauteurQueue;
    note.nbDivDuree = nbDivDuree;
    note.idAccroche = idAccroche;
    note.accroche = nbDivDuree != 0 ? 1 : 0;
  }
  note.alteration = alteration;
  note.probPresenceAlteration = probAlteration;
  note.idGrapheAlteration = idGrapheAlteration;
  if (consomme && index >= 0) SetActiviteProbCar(index, 0);
  return iNote;
}

void TrieNotesSelonX(PorteeScan& portee) {
  NoteScan* notes = TabNotes(portee);
  if (notes == nullptr) return;
  std::sort(notes, notes + portee.nbNotes,
            [](const NoteScan& a, const NoteScan& b) { return a.ptPos.h < b.ptPos.h; });
}

bool PartageTigesAccords(PorteeScan& portee, const ConfigCalcul& config) {
  NoteScan* notes = TabNotes(portee);
  const double limite = 1.5 * portee.interligne;
  for (int16_t i = 0; i < portee.nbNotes; ++i) {
    NoteScan& note = notes[i];
    const bool tete = note.typeCorps == TYPE_CORPS_NOIRE || note.typeCorps == TYPE_CORPS_BLANCHE;
    if (tete && note.valide == kNoteValide && note.posQueue == PAS_DE_QUEUE) {
      int16_t voisine = -1;
      int distance = 0;
      for (int16_t j = 0; j < portee.nbNotes; ++j) {
        const NoteScan& autre = notes[j];
        if (j == i || autre.valide != kNoteValide || autre.posQueue == PAS_DE_QUEUE) continue;
        const int d = std::abs(autre.ptPos.h - note.ptPos.h);
        if (voisine < 0 || d < distance) {
          voisine = j;
          distance = d;
        }
      }
      if (voisine >= 0 && distance < limite) {
        const NoteScan& autre = notes[voisine];
        note.posQueue = autre.posQueue;
        note.accroche = autre.accroche;
        note.idAccroche = autre.idAccroche;
        note.ptPos.h = autre.ptPos.h;
        note.hauteurQueue = static_cast<int16_t>(std::abs(note.ptPos.v - BoutTige(autre)));
        if (note.typeCorps == TYPE_CORPS_NOIRE) note.nbDivDuree = autre.nbDivDuree;
      } else if (config.tigesObligatoires) {
        note.valide = kNoteRejetee;
      }
    }
    if (BreakUtilisateur()) return false;
  }
  return true;
}

bool ElimineNoiresDansBlanches(PorteeScan& portee) {
  NoteScan* notes = TabNotes(portee);
  const double i = portee.interligne;
  for (int16_t n = 0; n < portee.nbNotes; ++n) {
    NoteScan& noire = notes[n];
    if (noire.typeCorps == TYPE_CORPS_NOIRE && noire.valide == kNoteValide) {
      for (int16_t b = 0; b < portee.nbNotes; ++b) {
        const NoteScan& vide = notes[b];
        // A rejected open head no longer vouches for anything.
        if (vide.valide != kNoteValide ||
            (vide.typeCorps != TYPE_CORPS_BLANCHE && vide.typeCorps != TYPE_CORPS_RONDE))
          continue;
        if (std::abs(vide.ptPos.h - noire.ptPos.h) < i && std::abs(vide.ptPos.v - noire.ptPos.v) < 0.75 * i) {
          noire.valide = kNoteRejetee;
          break;
        }
      }
    }
    if (BreakUtilisateur()) return false;
  }
  return true;
}

bool VerifieAppogiatures(PorteeScan& portee) {
  NoteScan* notes = TabNotes(portee);
  const double i = portee.interligne;
  for (int16_t g = 0; g < portee.nbNotes; ++g) {
    NoteScan& grace = notes[g];
    if (grace.typeCorps == TYPE_CORPS_APPOGIATURE && grace.valide == kNoteValide) {
      // A run of grace notes is measured from its last member: each member follows the one before
      // within a step (a small head, or a small accidental and a head, apart).
      int x0 = grace.ptPos.h;
      for (int16_t h = 0; h < portee.nbNotes; ++h) {
        const NoteScan& autre = notes[h];
        if (h == g || autre.typeCorps != TYPE_CORPS_APPOGIATURE || autre.valide != kNoteValide) continue;
        const int dx = autre.ptPos.h - x0;
        if (dx > kEcartMinAppogiatures * i && dx < kPasMaxAppogiatures * i) x0 = autre.ptPos.h;
      }
      // Rests neither carry a grace note nor stand in its way.
      bool conflit = false;
      int16_t principale = -1;
      for (int16_t n = 0; n < portee.nbNotes && !conflit && principale < 0; ++n) {
        const NoteScan& note = notes[n];
        if (!EstNoteNormale(note)) continue;
        const int dx = note.ptPos.h - x0;
        if (std::abs(dx) <= kEcartMinAppogiatures * i) {
          conflit = true;
        } else if (dx > kEcartMinAppogiatures * i && dx < kDistanceMaxPrincipale * i &&
                   std::abs(note.ptPos.v - grace.ptPos.v) < kHauteurMaxPrincipale * i) {
          principale = n;
        }
      }
      bool garde = !conflit && principale >= 0;
      for (int16_t n = 0; garde && n < portee.nbNotes; ++n) {
        if (EstNoteNormale(notes[n]) && notes[n].idGrapheAlteration == grace.idGraphe) garde = false;
      }
      if (garde) {
        for (int16_t n = 0; n < portee.nbNotes; ++n) {
          NoteScan& note = notes[n];
          if (n != principale && note.typeCorps != TYPE_CORPS_APPOGIATURE && note.idGraphe == grace.idGraphe)
            note.valide = kNoteRejetee;
        }
      } else {
        grace.valide = kNoteRejetee;
      }
    }
    if (BreakUtilisateur()) return false;
  }
  // An accidental read for a normal note but standing left of a grace note in front of it, at the
  // grace note's height, is the grace note's.
  for (int16_t n = 0; n < portee.nbNotes; ++n) {
    NoteScan& note = notes[n];
    if (!EstNoteNormale(note) || note.alteration == PAS_D_ALTERATION || note.idGrapheAlteration < 0) continue;
    Point signe;
    if (!PositionAlteration(note.idGrapheAlteration, &signe)) continue;
    for (int16_t g = 0; g < portee.nbNotes; ++g) {
      NoteScan& grace = notes[g];
      if (grace.typeCorps != TYPE_CORPS_APPOGIATURE || grace.valide != kNoteValide ||
          grace.alteration != PAS_D_ALTERATION)
        continue;
      if (signe.h < grace.ptPos.h && grace.ptPos.h < note.ptPos.h &&
          std::abs(signe.v - grace.ptPos.v) < kMemeTete * i) {
        grace.alteration = note.alteration;
        grace.probPresenceAlteration = note.probPresenceAlteration;
        grace.idGrapheAlteration = note.idGrapheAlteration;
        note.alteration = PAS_D_ALTERATION;
        note.probPresenceAlteration = 0;
        note.idGrapheAlteration = -1;
        break;
      }
    }
  }
  // What stands inside a run of grace notes is part of it: a rest there is a small accidental or a
  // piece of a small head read as a rest.
  for (int16_t r = 0; r < portee.nbNotes; ++r) {
    NoteScan& silence = notes[r];
    if (silence.valide != kNoteValide || silence.isSilence == 0) continue;
    bool avant = false;
    bool apres = false;
    for (int16_t g = 0; g < portee.nbNotes; ++g) {
      const NoteScan& grace = notes[g];
      if (grace.typeCorps != TYPE_CORPS_APPOGIATURE || grace.valide != kNoteValide) continue;
      const int dx = grace.ptPos.h - silence.ptPos.h;
      if (dx < 0 && -dx < kPasMaxAppogiatures * i) avant = true;
      if (dx > 0 && dx < kPasMaxAppogiatures * i) apres = true;
    }
    if (avant && apres) silence.valide = kNoteRejetee;
  }
  return true;
}

bool TraiteNotesPortee() {
  const int16_t iPortee = pageScan.indexPortee;
  if (pageScan.offscreenPortee == nullptr || iPortee < 0 || iPortee >= pageScan.nbPortees) return true;
  InitEnvironnement(pageScan.offscreenPortee);
  const ConfigCalcul& config = listeFichiers.configCalcul;
  const ParamCalcul& param = listeFichiers.paramCalcul;

  const Rect zone{0, PorteeScanIndex(iPortee).clef.limiteDroite, GeneralAireOffscreen.bottom,
                  PorteeScanIndex(iPortee).airePortee.right};
  const auto seuilNote = static_cast<int16_t>(param.SeuilReconnaissanceNote);
  const int appogiature = config.autoriserAppogiatures ? TYPE_CORPS_APPOGIATURE : 0;

  bool ok = true;
  for (;;) {
    Point pos;
    int16_t prob = 0;
    int16_t index = -1;
    const int16_t car = RechercheListeCaracteresDansZoneSelonFormes(
        true, zone, &pos, &prob, &index, seuilNote, TYPE_CORPS_SOUPIR, TYPE_CORPS_DEMI_SOUPIR,
        TYPE_CORPS_QUART_SOUPIR, TYPE_CORPS_HUITIEME_SOUPIR, TYPE_CORPS_SEIZIEME_SOUPIR, TYPE_CORPS_PAUSE,
        TYPE_CORPS_DEMI_PAUSE, TYPE_CORPS_NOIRE, TYPE_CORPS_BLANCHE, TYPE_CORPS_RONDE, appogiature, 0);
    if (car == 0) break;
    const bool silence = EstSilence(car);
    AjouteSymboleScan(index, iPortee, true, pos.h, pos.v, car, prob, silence,
                      !silence && car != TYPE_CORPS_APPOGIATURE && car != TYPE_CORPS_RONDE);
    if (car == TYPE_CORPS_APPOGIATURE || car == TYPE_CORPS_NOIRE) {
      ConsommeAutreLectureTete(index, PorteeScanIndex(iPortee).interligne);
    }
    if (silence) {
      ConsommeAutresLecturesSilence(index, PorteeScanIndex(iPortee).interligne);
      SetActiviteProbCarFamille(index, 0);
    } else if (car != TYPE_CORPS_APPOGIATURE) {
      SetUtiliseParNoteFamille(index);
    }
    if (BreakUtilisateur()) {
      ok = false;
      break;
    }
  }

  if (ok) {
    PorteeScan& portee = PorteeScanIndex(iPortee);
    TrieNotesSelonX(portee);
    ok = PartageTigesAccords(portee, config) && ElimineNoiresDansBlanches(portee) && VerifieAppogiatures(portee);
  }
  if (ok) {
    // A break inside the flag search ends the pass like any other break.
    ok = TraiteCrochesPortee();
    if (ok) {
      TrieNotesSelonX(PorteeScanIndex(iPortee));
      ok = AppliqueLiaisonsPortee();
      // Bar lines are read even when a slur end could not be tied; their success carries on.
      if (TransformeLignesVerticalesEnBarreMesures()) ok = true;
      if (ok) ok = TraiteAlterationsNotes(zone);
    }
  }
  ValideUtiliseParNoteFamille();
  return ok;
}

namespace {

/// True when a vertical line of `portee` beside the head candidate `noire` (a stem, reaching the
/// head's row or ending just short of it) runs on past it, to one of its ends, by
/// kTigeAuDelaAccord spaces or more and no head stands at that end.
bool TeteEntreBoutsDeTige(const PorteeScan& portee, const ProbCar* candidats, int16_t nbCandidats, const ProbCar& noire,
                          double interligne) {
  const LigneVertScan* lignes = TabLignesVert(portee);
  if (lignes == nullptr || interligne <= 0.0) return false;
  const auto pres = [interligne](int a, int b, double espaces) { return std::abs(a - b) <= espaces * interligne; };
  // A head stands at row `y` at the end of a stem in column `x`.
  const auto teteAuBout = [&](int x, int y) {
    for (int16_t m = 0; m < nbCandidats; ++m) {
      const ProbCar& autre = candidats[m];
      if (autre.car != SONATA_CORPS_NOIRE || &autre == &noire) continue;
      const int centre = autre.pos.h + static_cast<int>(kLargeurTeteAccord * interligne / 2);
      if (pres(autre.pos.v, y, kBoutTigeTete) && pres(centre, x, kBoutTigeTete)) return true;
    }
    return false;
  };
  const int gauche = noire.pos.h - static_cast<int>(kMargeTigeTete * interligne);
  const int droite = noire.pos.h + static_cast<int>((kLargeurTeteAccord + kMargeTigeTete) * interligne);
  for (int16_t k = 0; k < portee.nbLignesVerticales; ++k) {
    const LigneVertScan& ligne = lignes[k];
    if (ligne.type == LIGNE_MESURE || ligne.pos.h < gauche || ligne.pos.h > droite) continue;
    const int haut = ligne.pos.v;
    const int bas = haut + ligne.hauteur;
    const int marge = static_cast<int>(kTigeCourteTete * interligne);
    if (noire.pos.v < haut - marge || noire.pos.v > bas + marge) continue;
    if (noire.pos.v - haut >= kTigeAuDelaAccord * interligne && !teteAuBout(ligne.pos.h, haut)) return true;
    if (bas - noire.pos.v >= kTigeAuDelaAccord * interligne && !teteAuBout(ligne.pos.h, bas)) return true;
  }
  return false;
}

}  // namespace

void ElimineNoireSurCroches(float interligne) {
  ProbCar* candidats = TabProbCar(pageScan);
  if (candidats == nullptr) return;
  const int16_t seuil = static_cast<int16_t>(listeFichiers.paramCalcul.SeuilReconnaissanceCroche);
  const int16_t indexPortee = pageScan.indexPortee;
  const PorteeScan* portee =
      indexPortee >= 0 && indexPortee < pageScan.nbPortees ? &PorteeScanIndex(indexPortee) : nullptr;
  for (int16_t c = 0; c < pageScan.nbProbCar; ++c) {
    const ProbCar& croche = candidats[c];
    if (croche.actif == 0 || !EstFlagMontant(croche.car) || croche.prob <= seuil) continue;
    for (int16_t n = 0; n < pageScan.nbProbCar; ++n) {
      ProbCar& noire = candidats[n];
      if (noire.actif == 0 || noire.car != SONATA_CORPS_NOIRE || noire.prob >= croche.prob) continue;
      if (std::abs(noire.pos.h - croche.pos.h) > interligne || std::abs(noire.pos.v - croche.pos.v) > interligne) continue;
      // The flag reading of a chord stem takes the heads between the stem's ends for flags: a head
      // with a stem running on past it to a free end (the end where the flags hang) is a chord member.
      if (portee != nullptr && TeteEntreBoutsDeTige(*portee, candidats, pageScan.nbProbCar, noire, interligne)) continue;
      noire.actif = 0;
    }
  }
}

void ElimineSilencesSurAlterations() {
  ProbCar* candidats = TabProbCar(pageScan);
  if (candidats == nullptr) return;
  for (int16_t s = 0; s < pageScan.nbProbCar; ++s) {
    ProbCar& silence = candidats[s];
    if (silence.actif == 0 || !EstSilence(silence.car)) continue;
    for (int16_t a = 0; a < pageScan.nbProbCar; ++a) {
      const ProbCar& diese = candidats[a];
      if (diese.actif != 0 && diese.idGraphe == silence.idGraphe && diese.car == SONATA_DIESE &&
          diese.prob > silence.prob) {
        silence.actif = 0;
        break;
      }
    }
  }
}
