/*
 * Turns recognised break and repeat characters of a staff into measure data. A break candidate
 * either adds its type to a measure boundary already near it or creates a new boundary carrying
 * that type, with a clef read there in one search mode. A repeat candidate flags the measure it
 * falls in. Two filters deactivate other candidates that overlap repeat signs or share a graph
 * with a break sign, and each function has a wrapper over the current staff and the page's
 * candidate table.
 */
#include "engine/music/Ruptures.h"

#include <cstdlib>

#include "engine/music/AnalyseArmature.h"
#include "engine/music/GereMesures.h"
#include "engine/records/ListeFichiers.h"
#include "engine/records/PageScan.h"
#include "engine/records/Sonata.h"
#include "engine/symbols/DefRepet.h"

namespace {

bool Compte(const ProbCar& car) { return car.actif != 0 && car.prob >= kProbMinRupture; }

/// Writes `type` into the first free break slot of `mesure`; a full boundary stays unchanged.
void AjouteTypeRupture(MesureScan& mesure, uint8_t type) {
  // A boundary holds a fixed number of slots; free ones hold AUCUN_CODA, so types fill them from
  // the front.
  for (uint8_t& slot : mesure.typeRupture) {
    if (slot == AUCUN_CODA) {
      slot = type;
      return;
    }
  }
}

}  // namespace

uint8_t TypeCodaCaractere(int16_t car) {
  switch (car) {
    case SONATA_FIN_SAUT: return CODA_FIN_SAUT;
    case SONATA_DEBUT_SAUT: return CODA_DEBUT_SAUT;
    case SONATA_DEBUT_REPET: return CODA_DEBUT_REPETITION;
    case SONATA_FIN_REPET: return CODA_FIN_REPETITION;
    case SONATA_FIN_MUSIQUE: return CODA_FIN_MUSIQUE;
    default: return AUCUN_CODA;
  }
}

void TransformeCarRupturesEnMesure(int16_t indexPortee, const ProbCar* cars, int16_t nbCars, OffscreenPtr bande,
                                   const ConfigCalcul& config) {
  if (indexPortee < 0 || indexPortee >= pageScan.nbPortees || cars == nullptr) return;
  for (int16_t c = 0; c < nbCars; ++c) {
    // The staff record is read again at every candidate: the clef search may move the tables.
    PorteeScan& portee = PorteeScanIndex(indexPortee);
    const ProbCar& car = cars[c];
    if (!Compte(car) || car.pos.h <= portee.clef.limiteDroite || !IsCarRupture(car.car)) continue;
    const double i = portee.interligne;
    const uint8_t type = TypeCodaCaractere(car.car);

    MesureScan* mesures = TabMesures(portee);
    // Takes the first measure in table order whose boundary lies less than kDistanceRuptureMesure
    // spaces away, which is not necessarily the nearest one.
    int16_t proche = -1;
    for (int16_t m = 0; m < portee.nbMesures; ++m) {
      if (std::abs(mesures[m].x - car.pos.h) < kDistanceRuptureMesure * i) {
        proche = m;
        break;
      }
    }
    // A break near an existing boundary never creates a new one; a jump sign there is simply
    // dropped.
    if (proche >= 0) {
      // Only the repeat and end signs mark a boundary already there.
      if (car.car == SONATA_DEBUT_REPET || car.car == SONATA_FIN_REPET || car.car == SONATA_FIN_MUSIQUE) {
        AjouteTypeRupture(mesures[proche], type);
      }
      continue;
    }
    // A failed insertion (negative index) skips the candidate; the table is fetched again below
    // because inserting may have moved it.
    const int16_t ajout = AjouteMesurePortee(portee, car.pos.h);
    if (ajout < 0) continue;
    TabMesures(portee)[ajout].typeRupture[0] = type;
    if (config.rechercheChangementClef == MODE_RECHERCHE_CLE_MESURE) {
      CleScan cle;
      const int16_t largeur = static_cast<int16_t>(kLargeurChangementClef * i);
      // The result is stored through a fresh lookup of the staff, since reading the key signature
      // may move the staff tables; a failed read leaves the measure's clef untouched.
      if (TraiteArmaturePortee(indexPortee, car.pos.h, largeur, bande, false, &cle)) {
        TabMesures(PorteeScanIndex(indexPortee))[ajout].clef = cle;
      }
    }
  }
}

void TransformeCarRupturesEnMesure() {
  TransformeCarRupturesEnMesure(pageScan.indexPortee, TabProbCar(pageScan), pageScan.nbProbCar,
                                pageScan.offscreenPortee, listeFichiers.configCalcul);
}

void TraiteCarRepetitionMesure(PorteeScan& portee, const ProbCar* cars, int16_t nbCars) {
  MesureScan* mesures = TabMesures(portee);
  if (mesures == nullptr || cars == nullptr) return;
  for (int16_t c = 0; c < nbCars; ++c) {
    const ProbCar& car = cars[c];
    if (!Compte(car) || car.pos.h <= portee.clef.limiteDroite || !IsCarRepetition(car.car)) continue;
    // Marks measure k when its boundary is strictly left of the sign and the next one strictly
    // right; a sign on a boundary, before the first or after the last is ignored.
    for (int16_t k = 0; k + 1 < portee.nbMesures; ++k) {
      if (mesures[k].x < car.pos.h && car.pos.h < mesures[k + 1].x) {
        mesures[k].repetePrecedente = 1;
        break;
      }
    }
  }
}

void TraiteCarRepetitionMesure() {
  if (pageScan.indexPortee < 0 || pageScan.indexPortee >= pageScan.nbPortees) return;
  TraiteCarRepetitionMesure(PorteeScanIndex(pageScan.indexPortee), TabProbCar(pageScan), pageScan.nbProbCar);
}

void ElimineSymbolesSurRepeteMesure(ProbCar* cars, int16_t nbCars, float interligneMoyenne) {
  if (cars == nullptr) return;
  // The mean space is truncated before multiplying: with a space of 12.7 pixels the zone is
  // kLargeurRepeteMesure times 12.
  const int zone = kLargeurRepeteMesure * static_cast<int>(interligneMoyenne);
  for (int16_t r = 0; r < nbCars; ++r) {
    if (!Compte(cars[r]) || !IsCarRepetition(cars[r].car)) continue;
    for (int16_t c = 0; c < nbCars; ++c) {
      // Only the repeat sign must count; the others are cleared whatever their state, and other
      // repeat signs are spared.
      if (c == r || IsCarRepetition(cars[c].car)) continue;
      if (std::abs(cars[c].pos.h - cars[r].pos.h) < zone) cars[c].actif = 0;
    }
  }
}

void ElimineSymbolesSurRepeteMesure() {
  ElimineSymbolesSurRepeteMesure(TabProbCar(pageScan), pageScan.nbProbCar, pageScan.interligneMoyenne);
}

void ElimineSymbolesSurRuptures(ProbCar* cars, int16_t nbCars) {
  if (cars == nullptr) return;
  for (int16_t c = 0; c < nbCars; ++c) {
    if (cars[c].actif == 0 || IsCarRupture(cars[c].car)) continue;
    // Sharing idGraphe means both were read from the same graph; the break sign needs only its
    // probability, not its active flag.
    for (int16_t r = 0; r < nbCars; ++r) {
      if (r != c && cars[r].idGraphe == cars[c].idGraphe && IsCarRupture(cars[r].car) &&
          cars[r].prob >= kProbMinRupture) {
        cars[c].actif = 0;
        break;
      }
    }
  }
}

void ElimineSymbolesSurRuptures() { ElimineSymbolesSurRuptures(TabProbCar(pageScan), pageScan.nbProbCar); }
