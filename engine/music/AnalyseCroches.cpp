#include "engine/music/AnalyseCroches.h"

#include "engine/frame/Status.h"
#include "engine/records/ListeFichiers.h"
#include "engine/records/PageScan.h"
#include "engine/records/Sonata.h"
#include "engine/staff/RecherchePortees.h"
#include "engine/symbols/DetermineCaractere.h"

namespace {

int16_t Tronque(double valeur) { return static_cast<int16_t>(valeur); }

int16_t NbCrochesDe(int16_t car) {
  switch (car) {
    case SONATA_HAMPE_MONT_CROCHE:
      return 1;
    case SONATA_HAMPE_MONT_DOUBLE_CROCHE:
      return 2;
    case SONATA_HAMPE_MONT_TRIPLE_CROCHE:
      return 3;
    case SONATA_HAMPE_MONT_QUADRUPLE_CROCHE:
      return 4;
    default:
      return 0;
  }
}

}  // namespace

Rect ZoneCrocheNote(const NoteScan& note, double il, int largeur) {
  const double x = note.ptPos.h;
  const double y = note.ptPos.v;
  const double h = note.hauteurQueue;
  double gauche = 0, haut = 0, droite = 0, bas = 0;
  switch (note.posQueue) {
    case QUEUE_HAUT_DROITE:
      gauche = x + 0.5 * il, haut = y - h - 3.0 * il, droite = x + 2.0 * il, bas = y;
      break;
    case QUEUE_HAUT_GAUCHE:
      gauche = x - 0.5 * il, haut = y - h - il, droite = x + 0.5 * il, bas = y;
      break;
    case QUEUE_BAS_GAUCHE:
      gauche = x - 0.5 * il, haut = y, droite = x + il, bas = y + 4.0 * il;
      break;
    default:
      gauche = x + largeur - 0.5 * il, haut = y, droite = x + largeur + 0.5 * il, bas = y + h + il;
      break;
  }
  return Rect{Tronque(haut), Tronque(gauche), Tronque(bas), Tronque(droite)};
}

bool TraiteCrochesPortee() {
  const int16_t iPortee = pageScan.indexPortee;
  if (iPortee < 0 || iPortee >= pageScan.nbPortees) return true;
  const auto seuil = static_cast<int16_t>(listeFichiers.paramCalcul.SeuilReconnaissanceCroche);
  const int largeur = CalculeLargeurCar(PorteeScanIndex(iPortee), SONATA_CORPS_NOIRE);
  for (int16_t n = 0; n < PorteeScanIndex(iPortee).nbNotes; ++n) {
    NoteScan& note = TabNotes(PorteeScanIndex(iPortee))[n];
    if (note.typeCorps == TYPE_CORPS_NOIRE && note.nbDivDuree == 0) {
      note.nbDivDuree = 0;
      const double il = CalculeInterlignePortee(iPortee, note.ptPos.h);
      Point pos;
      int16_t prob = 0;
      const int16_t car = RechercheListeCaracteresDansZoneSelonFormes(
          true, ZoneCrocheNote(note, il, largeur), &pos, &prob, nullptr, seuil, SONATA_HAMPE_MONT_CROCHE,
          SONATA_HAMPE_MONT_DOUBLE_CROCHE, SONATA_HAMPE_MONT_TRIPLE_CROCHE, SONATA_HAMPE_MONT_QUADRUPLE_CROCHE, 0);
      if (car != 0) {
        note.tabCroche[0].pos = pos;
        note.tabCroche[0].probPresence = prob;
        note.nbDivDuree = NbCrochesDe(car);
      }
    }
    if (BreakUtilisateur()) return false;
  }
  return true;
}
