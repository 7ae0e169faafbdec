#include "engine/music/TigesNotes.h"

#include <cstdlib>

#include "engine/records/ListeFichiers.h"
#include "engine/records/PageScan.h"
#include "engine/staff/RechercheLignesVert.h"
#include "engine/symbols/ExtraitFormes.h"

namespace {

/// Lines this close to a chosen stem (staff spaces) are parts of it: they take its direction.
constexpr double kLargeurTige = 0.5;

}  // namespace

int16_t LocaliseLigneVertPourTige(const PorteeScan& portee, Rect zone, bool autoriserCorpsInverse, int16_t* posQueue,
                                  int16_t* longueur) {
  int16_t meilleurNbCroche = -1;
  int16_t meilleureLongueur = 0;
  int16_t choisie = -1;
  int16_t direction = PAS_DE_QUEUE;
  const LigneVertScan* lignes = TabLignesVert(portee);
  const int cx = (zone.left + zone.right) / 2;
  const int cy = (zone.top + zone.bottom) / 2;
  for (int16_t k = 0; lignes != nullptr && k < portee.nbLignesVerticales; ++k) {
    const LigneVertScan& ligne = lignes[k];
    if (ligne.nbCroche < meilleurNbCroche || ligne.pos.h < zone.left || ligne.pos.h >= zone.right) continue;
    const int haut = ligne.pos.v;
    const int bas = haut + ligne.hauteur;
    const bool droite = cx < ligne.pos.h;
    const int16_t bass = droite ? QUEUE_BAS_DROITE : QUEUE_BAS_GAUCHE;
    const int16_t monte = droite ? QUEUE_HAUT_DROITE : QUEUE_HAUT_GAUCHE;
    int16_t sens = PAS_DE_QUEUE;
    if (haut >= zone.top && haut < zone.bottom) {
      sens = bass;
    } else if (bas >= zone.top && bas < zone.bottom) {
      sens = monte;
    } else if (haut < zone.bottom && bas >= zone.top) {
      sens = std::abs(haut - zone.bottom) > std::abs(bas - zone.top) ? monte : bass;
    }
    if (!autoriserCorpsInverse && (sens == QUEUE_HAUT_GAUCHE || sens == QUEUE_BAS_DROITE)) sens = PAS_DE_QUEUE;
    if (sens == PAS_DE_QUEUE) continue;
    const int16_t taille = static_cast<int16_t>(sens == monte ? cy - haut : bas - cy);
    if (ligne.nbCroche > meilleurNbCroche) {
      choisie = k;
      meilleurNbCroche = ligne.nbCroche;
      direction = sens;
    }
    if (taille > meilleureLongueur) {
      meilleureLongueur = taille;
      direction = sens;
    }
  }
  if (posQueue != nullptr) *posQueue = direction;
  if (longueur != nullptr) *longueur = meilleureLongueur;
  return choisie;
}

int16_t LocaliseLigneVertPourTige(const PorteeScan& portee, Rect zone, int16_t* posQueue, int16_t* longueur) {
  return LocaliseLigneVertPourTige(portee, zone, listeFichiers.configCalcul.autoriserCorpsInverse != 0, posQueue,
                                   longueur);
}

int16_t CalculePosTigeNote(int16_t portee, int16_t x, int16_t y, int16_t /*code*/, int16_t* hauteurQueue,
                           int16_t* nbDivDuree, int16_t* idAccroche) {
  int16_t posQueue = PAS_DE_QUEUE;
  int16_t longueur = 0;
  int16_t nbCroche = 0;
  int16_t accroche = 0;
  if (portee >= 0 && portee < pageScan.nbPortees) {
    const PorteeScan& staff = PorteeScanIndex(portee);
    const double interligne = CalculeInterligneBande(staff, x);
    const double dy = interligne * listeFichiers.paramCalcul.TigeToleranceY * 0.5;
    const double dx = interligne * listeFichiers.paramCalcul.TigeToleranceX;
    const Rect zone{static_cast<int16_t>(y - dy), static_cast<int16_t>(x - dx), static_cast<int16_t>(y + dy),
                    static_cast<int16_t>(x + dx + interligne)};
    const int16_t index = LocaliseLigneVertPourTige(staff, zone, &posQueue, &longueur);
    if (index >= 0) {
      const LigneVertScan& ligne = TabLignesVert(staff)[index];
      nbCroche = ligne.nbCroche;
      accroche = ligne.idAccroche;
      const int16_t xLigne = ligne.pos.h;
      SetTypeLigneVertZoneX(portee, static_cast<int16_t>(xLigne - kLargeurTige * interligne),
                            static_cast<int16_t>(xLigne + kLargeurTige * interligne), posQueue);
    } else {
      posQueue = PAS_DE_QUEUE;
      longueur = 0;
    }
  }
  if (hauteurQueue != nullptr) *hauteurQueue = longueur;
  if (nbDivDuree != nullptr) *nbDivDuree = nbCroche;
  if (idAccroche != nullptr) *idAccroche = accroche;
  return posQueue;
}
