#include "engine/music/GereMesures.h"

#include <algorithm>
#include <cstdlib>

#include "engine/frame/Status.h"
#include "engine/music/AnalyseArmature.h"
#include "engine/music/AnalyseSystemes.h"
#include "engine/music/Ruptures.h"
#include "engine/records/ListeFichiers.h"
#include "engine/records/PageScan.h"
#include "engine/records/Sonata.h"
#include "engine/staff/RecherchePortees.h"
#include "engine/storage/Memory.h"

namespace {

bool PorteeValide(int16_t portee) { return portee >= 0 && portee < pageScan.nbPortees && TabPortees() != nullptr; }

/// Spends the clef candidates read on a graph that a note head has claimed: an accidental, a head
/// and its stem merged can take a clef's shape, and such a clef after a bar line would change the
/// pitch of every note after it.
void EcarteClesSurNotes() {
  ProbCar* candidats = TabProbCar(pageScan);
  for (int16_t k = 0; candidats != nullptr && k < pageScan.nbProbCar; ++k) {
    ProbCar& c = candidats[k];
    if (c.utiliseParNote == 0) continue;
    switch (c.car) {
      case SONATA_CLE_SOL:
      case SONATA_CLE_SOL_OCTAVA:
      case SONATA_CLE_SOL_OCTAVA_BASSA:
      case SONATA_CLE_FA:
      case SONATA_CLE_FA_OCTAVA:
      case SONATA_CLE_FA_OCTAVA_BASSA:
      case SONATA_CLE_UT:
        c.actif = 0;
        break;
      default:
        break;
    }
  }
}

}  // namespace

int16_t AjouteMesureElt(PorteeScan& portee) {
  const size_t taille = sizeof(MesureScan) * static_cast<size_t>(portee.nbMesures + 1);
  if (portee.mesures == nullptr) {
    portee.mesures = NewHandleClear(taille);
    if (portee.mesures == nullptr) return -1;
  } else if (!RetailleHandle(portee.mesures, taille)) {
    return -1;
  }
  const int16_t index = portee.nbMesures++;
  TabMesures(portee)[index] = MesureScan{};
  return index;
}

int16_t AjouteMesureElt(int16_t portee) { return PorteeValide(portee) ? AjouteMesureElt(PorteeScanIndex(portee)) : -1; }

int16_t AjouteMesurePortee(PorteeScan& portee, int16_t x) {
  const double distance = kDistanceMinMesures * portee.interligne;
  const MesureScan* mesures = TabMesures(portee);
  for (int16_t m = 0; m < portee.nbMesures; ++m) {
    if (std::abs(mesures[m].x - x) < distance) return -1;
  }
  const int16_t index = AjouteMesureElt(portee);
  if (index >= 0) TabMesures(portee)[index].x = x;
  return index;
}

int16_t AjouteMesurePortee(int16_t portee, int16_t x) {
  return PorteeValide(portee) ? AjouteMesurePortee(PorteeScanIndex(portee), x) : -1;
}

void SupprimeMesureElt(PorteeScan& portee, int16_t index) {
  if (index < 0 || index >= portee.nbMesures) return;
  MesureScan* mesures = TabMesures(portee);
  std::copy(mesures + index + 1, mesures + portee.nbMesures, mesures + index);
  --portee.nbMesures;
  if (portee.nbMesures == 0) {
    LibereTabMesurePortee(portee);
  } else {
    RetailleHandle(portee.mesures, sizeof(MesureScan) * static_cast<size_t>(portee.nbMesures));
  }
}

void SupprimeMesureElt(int16_t portee, int16_t index) {
  if (PorteeValide(portee)) SupprimeMesureElt(PorteeScanIndex(portee), index);
}

void TrieLesMesures(PorteeScan& portee) {
  MesureScan* mesures = TabMesures(portee);
  if (mesures == nullptr) return;
  std::sort(mesures, mesures + portee.nbMesures, [](const MesureScan& a, const MesureScan& b) { return a.x < b.x; });
}

void TrieLesMesures(int16_t portee) {
  if (PorteeValide(portee)) TrieLesMesures(PorteeScanIndex(portee));
}

void LibereTabMesurePortee(PorteeScan& portee) { LibereTable(&portee.mesures, &portee.nbMesures); }

void LibereTabMesurePortee(int16_t portee) {
  if (PorteeValide(portee)) LibereTabMesurePortee(PorteeScanIndex(portee));
}

bool TransformeLignesVerticalesEnBarreMesures(int16_t indexPortee, OffscreenPtr bande, const ParamCalcul& param,
                                              const ConfigCalcul& config) {
  if (!PorteeValide(indexPortee)) return true;
  PorteeScan* portee = &PorteeScanIndex(indexPortee);
  const double i = portee->interligne;
  const int h = static_cast<int>((portee->nbLignes - 1) * i);
  const double tol = param.MesureToleranceRecherche * i;
  const int16_t limite = portee->clef.limiteDroite;
  const int hauteurBande = bande != nullptr ? VueOffscreen(bande).hauteur
                                            : portee->airePorteeAnalyse.bottom - portee->airePorteeAnalyse.top;

  if (limite != 0) AjouteMesurePortee(*portee, limite);
  if (config.rechercheChangementClef == MODE_RECHERCHE_CLE_MESURE) EcarteClesSurNotes();

  bool interrompu = false;
  for (int16_t l = 0; l < portee->nbLignesVerticales; ++l) {
    if (BreakUtilisateur()) {
      interrompu = true;
      break;
    }
    LigneVertScan& ligne = TabLignesVert(*portee)[l];
    if (ligne.type != PAS_DE_QUEUE || ligne.pos.h <= limite) continue;
    const int y1 = static_cast<int>(CalculePremiereLignePortee(*portee, ligne.pos.h));
    const int haut = ligne.pos.v;
    const int bas = ligne.pos.v + ligne.hauteur;
    if (!(haut < y1 + tol && bas > y1 + h - tol)) continue;
    // Each end stops on an outer line or runs on to the strip's edge (the next staff of the
    // system): an end in the open beyond the lines is a stem's or a slur's.
    const double depassement = kDepassementBarreMax * i;
    const bool hautAccepte = haut >= y1 - depassement || haut <= tol;
    const bool basAccepte = bas <= y1 + h + depassement || bas >= hauteurBande - tol;
    if (!hautAccepte || !basAccepte) continue;
    ligne.type = LIGNE_MESURE;
    const int16_t x = ligne.pos.h;
    const int16_t ajout = AjouteMesurePortee(*portee, x);
    if (ajout >= 1 && config.rechercheChangementClef == MODE_RECHERCHE_CLE_MESURE) {
      CleScan cle;
      if (TraiteArmaturePortee(indexPortee, x, static_cast<int16_t>(kLargeurChangementClef * i), bande, false, &cle)) {
        portee = &PorteeScanIndex(indexPortee);
        TabMesures(*portee)[ajout].clef = cle;
      }
      portee = &PorteeScanIndex(indexPortee);
    }
  }

  TransformeCarRupturesEnMesure(indexPortee, TabProbCar(pageScan), pageScan.nbProbCar, bande, config);
  portee = &PorteeScanIndex(indexPortee);
  AjouteMesurePortee(*portee, portee->airePortee.right);
  TrieLesMesures(*portee);
  TraiteCarRepetitionMesure(*portee, TabProbCar(pageScan), pageScan.nbProbCar);
  return !interrompu;
}

bool TransformeLignesVerticalesEnBarreMesures() {
  return TransformeLignesVerticalesEnBarreMesures(pageScan.indexPortee, pageScan.offscreenPortee,
                                                  listeFichiers.paramCalcul, listeFichiers.configCalcul);
}

void CalculeMesureNote(const MesureScan* mesures, int16_t nb, int16_t x, int16_t* numMesure, int16_t* posMesure) {
  *numMesure = 0;
  *posMesure = 0;
  if (mesures == nullptr || nb <= 0) return;
  int16_t k = 0;
  while (k < nb && mesures[k].x < x) ++k;
  if (k == 0) return;  // left of (or on) the first boundary
  if (k == nb) {       // right of the last boundary: end of the last measure
    *numMesure = static_cast<int16_t>(std::max(nb - 2, 0));
    *posMesure = 1000;
    return;
  }
  const int largeur = mesures[k].x - mesures[k - 1].x;
  *numMesure = static_cast<int16_t>(k - 1);
  *posMesure = largeur > 0 ? static_cast<int16_t>((x - mesures[k - 1].x) * 1000 / largeur) : 1000;
}

void PlaceNotesPortee(PorteeScan& portee) {
  NoteScan* notes = TabNotes(portee);
  if (notes == nullptr) return;
  const MesureScan* mesures = TabMesures(portee);
  for (int16_t n = 0; n < portee.nbNotes; ++n) {
    CalculeMesureNote(mesures, portee.nbMesures, notes[n].ptPos.h, &notes[n].numMesure, &notes[n].posMesure);
  }
}

bool DistribueNotesSurMesures() {
  if (!TraiteCoherenceGroupes()) return false;
  for (int16_t s = 0; s < pageScan.nbPortees; ++s) PlaceNotesPortee(PorteeScanIndex(s));
  return true;
}
