/*
 * For each valid note or rest of the current staff other than a grace note, searches a zone beside
 * its head for dot characters, at most two, and stores how many were found and the probability of
 * the last one. Each dot found is deactivated before the next search, so the second search returns
 * a different dot and later notes cannot take one already used.
 */
#include "engine/music/PointeNotes.h"

#include <cmath>

#include "engine/frame/Status.h"
#include "engine/records/ListeFichiers.h"
#include "engine/records/PageScan.h"
#include "engine/records/Sonata.h"
#include "engine/staff/RecherchePortees.h"
#include "engine/symbols/DetermineCaractere.h"

namespace {
int16_t Tronque(double valeur) { return static_cast<int16_t>(valeur); }
}  // namespace

Rect ZonePointeNote(const NoteScan& note, double il, int largeur, double premiereLigne) {
  const double x = note.ptPos.h;
  const double y = note.ptPos.v;
  if (note.typeCorps == TYPE_CORPS_SOUPIR) {
    // Row 1.5 interlines below the first line; with il = 20 and the first line at row 100, c = 130
    // and the zone spans rows 125 to 135.
    const int c = static_cast<int>(premiereLigne + 1.5 * il);
    return Rect{Tronque(c - 0.25 * il), Tronque(x + largeur - 0.5 * il), Tronque(c + 0.25 * il),
                Tronque(x + largeur + 0.5 * il)};
  }
  // Rows from 0.8 interline above the head to 0.6 below it, columns from the character's right
  // edge to 2 interlines past it.
  return Rect{Tronque(y - 0.8 * il), Tronque(x + largeur), Tronque(y + 0.6 * il), Tronque(x + largeur + 2.0 * il)};
}

bool TraitePointeNotes() {
  const int16_t iPortee = pageScan.indexPortee;
  if (iPortee < 0 || iPortee >= pageScan.nbPortees) return true;
  const auto seuil = static_cast<int16_t>(listeFichiers.paramCalcul.SeuilReconnaissancePointe);
  for (int16_t n = 0; n < PorteeScanIndex(iPortee).nbNotes; ++n) {
    PorteeScan& portee = PorteeScanIndex(iPortee);
    NoteScan& note = TabNotes(portee)[n];
    // A rejected note is not written: its dots are left for the notes that are.
    if (note.typeCorps != TYPE_CORPS_APPOGIATURE && note.valide == kNoteValide) {
      const double il = CalculeInterlignePortee(portee, note.ptPos.h);
      const Rect zone = ZonePointeNote(note, il, CalculeLargeurCar(portee, note.typeCorps),
                                       CalculePremiereLignePortee(portee, note.ptPos.h));
      int16_t nbPointes = 0;
      int16_t probDerniere = 0;
      Point premiere;
      while (nbPointes < 2) {
        Point pos;
        int16_t prob = 0;
        int16_t index = -1;
        if (RechercheListeCaracteresDansZoneSelonFormes(false, zone, &pos, &prob, &index, seuil, SONATA_POINTE, 0) == 0)
          break;
        // A second dot more than half an interline from the first is not counted as a double dot.
        if (nbPointes == 1 && std::hypot(pos.h - premiere.h, pos.v - premiere.v) > 0.5 * il) break;
        if (nbPointes == 0) premiere = pos;
        SetActiviteProbCar(index, 0);
        probDerniere = prob;
        ++nbPointes;
      }
      note.typePointe = nbPointes == 2 ? TYPE_POINTE_DOUBLE : nbPointes == 1 ? TYPE_POINTE_SIMPLE : TYPE_POINTE_NON;
      note.probPresencePointe = probDerniere;
    }
    if (BreakUtilisateur()) return false;
  }
  return true;
}
