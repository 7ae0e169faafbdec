/*
 * Fills and serves the candidate-character table of one staff. The build cuts the staff strip into
 * shape graphs, shows every graph to each kind's recogniser in the fixed order of the lists below,
 * and appends each occurrence to pageScan.tabProbCar with the graph's table index as its family
 * key. The graph table is freed right after, so a candidate keeps only that index, its kind,
 * probability and position. Afterwards the selection functions pick the best active candidate
 * inside a zone. The activity functions retire single candidates or whole families, or claim
 * families for notes first and retire them only when the claims are validated.
 */
#include "engine/symbols/DetermineCaractere.h"

#include <cstdarg>
#include <vector>

#include "engine/frame/Status.h"
#include "engine/records/PageScan.h"
#include "engine/records/ProbCar.h"
#include "engine/records/Sonata.h"
#include "engine/storage/Memory.h"
#include "engine/symbols/DefAlterations.h"
#include "engine/symbols/DefBlanche.h"
#include "engine/symbols/DefChiffres.h"
#include "engine/symbols/DefCleFa.h"
#include "engine/symbols/DefCleSol.h"
#include "engine/symbols/DefCleUt.h"
#include "engine/symbols/DefCroches.h"
#include "engine/symbols/DefNoire.h"
#include "engine/symbols/DefPointe.h"
#include "engine/symbols/DefRepet.h"
#include "engine/symbols/DefSignature.h"
#include "engine/symbols/DefSoupir.h"
#include "engine/symbols/DefToolKit.h"
#include "engine/symbols/ExtraitFormes.h"

namespace {

// ---- Search order ----

const int16_t kCarCles[] = {SONATA_CLE_SOL, SONATA_CLE_SOL_OCTAVA, SONATA_CLE_SOL_OCTAVA_BASSA,
                            SONATA_CLE_FA,  SONATA_CLE_FA_OCTAVA,  SONATA_CLE_FA_OCTAVA_BASSA,
                            SONATA_CLE_UT,  SONATA_C_BARRE,        SONATA_C,
                            SONATA_CORPS_NOIRE, SONATA_CORPS_BLANCHE};
// Kinds are searched in the order of these lists, and candidates are appended in that order; since
// the zone selection keeps the earliest of equal probabilities, this order also breaks ties
// between kinds.
const int16_t kCarAlterationsEtPointe[] = {SONATA_DIESE,     SONATA_BEMOL,     SONATA_BECARRE,
                                           SONATA_DBL_DIESE, SONATA_DBL_BEMOL, SONATA_POINTE};
const int16_t kCarPetitesAlterations[] = {SONATA_PETIT_DIESE, SONATA_PETIT_BEMOL, SONATA_PETIT_BECARRE};
// The measure-repeat sign follows the half rest: the break post-filter of the systems looks for
// its candidates, so the build asks for it (it is not gated by any setting).
const int16_t kCarCrochesEtSilences[] = {SONATA_HAMPE_MONT_CROCHE, SONATA_HAMPE_MONT_DOUBLE_CROCHE,
                                         SONATA_HAMPE_MONT_TRIPLE_CROCHE, SONATA_HAMPE_MONT_QUADRUPLE_CROCHE,
                                         SONATA_SOUPIR, SONATA_DEMI_SOUPIR, SONATA_QUART_SOUPIR,
                                         SONATA_HUITIEME_SOUPIR, SONATA_SEIZIEME_SOUPIR, SONATA_PAUSE,
                                         SONATA_DEMI_PAUSE, SONATA_REPETE_DERNIERE_MESURE};
// Repeat bars and the final bar are searched only when the configuration allows breaks.
const int16_t kCarRuptures[] = {SONATA_DEBUT_REPET, SONATA_FIN_REPET, SONATA_FIN_MUSIQUE};
const int16_t kCarChiffres[] = {SONATA_0, SONATA_1, SONATA_2, SONATA_3, SONATA_4,
                                SONATA_5, SONATA_6, SONATA_7, SONATA_8, SONATA_9};
// Small digits, searched after the normal digits and their pass, then followed by their own pass.
const int16_t kCarPetitsChiffres[] = {SONATA_PETIT_0, SONATA_PETIT_1, SONATA_PETIT_2, SONATA_PETIT_3,
                                      SONATA_PETIT_4, SONATA_PETIT_5, SONATA_PETIT_6, SONATA_PETIT_7,
                                      SONATA_PETIT_8, SONATA_PETIT_9};
// Effects: forced only, each asked once.
const int16_t kCarEffets[] = {
    SONATA_MORDANT_SUP, SONATA_MORDANT_INF, SONATA_DOUBLE_MORDANT_SUP, SONATA_DOUBLE_MORDANT_INF,
    SONATA_TRILLE, SONATA_GROUPETTO_DESCENDANT, SONATA_GROUPETTO_MONTANT, SONATA_PONT, SONATA_QUOTE,
    SONATA_POINT_ORGUE_HAUT, SONATA_POINT_ORGUE_BAS, SONATA_8VA, SONATA_8VB, SONATA_PPP, SONATA_PP,
    SONATA_P, SONATA_MF, SONATA_MP, SONATA_SF, SONATA_F, SONATA_FF, SONATA_FFF, SONATA_TRIANGLE_MONTANT,
    SONATA_TRIANGLE_DESCENDANT, SONATA_TRIANGLE_MONTANT_POINT, SONATA_TRIANGLE_DESCENDANT_POINT,
    SONATA_DEBUT_SAUT, SONATA_FIN_SAUT, SONATA_CODA_ALT};

// Asks for each kind of `cars` in turn and stops at the first user break, so the later kinds of
// the list and every later list are not searched.
template <size_t N>
bool AjoutePossibilites(TableGraphes& table, const int16_t (&cars)[N], float interligne) {
  for (const int16_t car : cars) {
    if (!AjoutePossibiliteCaractere(table, car, interligne)) return false;
  }
  return true;
}

/// Every kind's search and the digit passes, in their order. False on a user break.
bool RechercheTousCaracteres(TableGraphes& table, const ConfigCalcul& config, float interligne) {
  // A gated step whose setting is off is skipped, not failed: the && stops before the search runs.
  if (!AjoutePossibilites(table, kCarCles, interligne)) return false;
  if (config.autoriserRondes && !AjoutePossibiliteCaractere(table, SONATA_RONDE, interligne)) return false;
  if (config.autoriserAppogiatures && !AjoutePossibiliteCaractere(table, SONATA_PETITE_CROCHE_MONT, interligne)) {
    return false;
  }
  if (!AjoutePossibilites(table, kCarAlterationsEtPointe, interligne)) return false;
  if (config.autoriserAppogiatures && !AjoutePossibilites(table, kCarPetitesAlterations, interligne)) return false;
  if (!AjoutePossibilites(table, kCarCrochesEtSilences, interligne)) return false;
  if (config.autoriserRuptures && !AjoutePossibilites(table, kCarRuptures, interligne)) return false;
  if (!AjoutePossibilites(table, kCarChiffres, interligne)) return false;
  if (!AjoutePossibiliteCaractereChiffre(table, interligne)) return false;
  if (!AjoutePossibilites(table, kCarPetitsChiffres, interligne)) return false;
  if (!AjoutePossibiliteCaracterePetitChiffre(table, interligne)) return false;
  if (!AjoutePossibiliteCaractereFingerChiffre(table, interligne)) return false;
  if (config.autoriserEffets && !AjoutePossibilites(table, kCarEffets, interligne)) return false;
  return true;
}

// True only when the table exists and `index` names one of its nbProbCar records; every activity
// function checks this first, so an index of -1 (what AjouteEltProbCaractere returns on failure)
// changes nothing.
bool IndexProbCarValide(int16_t index) {
  return TabProbCar(pageScan) != nullptr && index >= 0 && index < pageScan.nbProbCar;
}

}  // namespace

// ---- Build ----

bool ConstruitTableauPossibiliteCaracteres(const VueImage& bande, const PorteeScan& portee,
                                           const ConfigCalcul& config, float interligne) {
  // The previous staff's candidates are dropped first, so every return path leaves either the new
  // candidates or an empty table.
  LibereTableauPossibiliteCaracteres();
  // When the strip cannot be cut, whatever part of the graph table was built is freed and the
  // build still succeeds, with no candidates.
  if (!ConstruitTableauGraphes(bande, portee, tableGraphesPortee)) {
    LibereTableauGraphes(tableGraphesPortee);
    return true;
  }
  const bool ok = RechercheTousCaracteres(tableGraphesPortee, config, interligne);
  // The graphs are freed once every kind has been searched; candidates refer to their graph only
  // through its index, never through a pointer.
  LibereTableauGraphes(tableGraphesPortee);
  return ok;
}

bool ConstruitTableauPossibiliteCaracteres(float interligne) {
  const int16_t portee = pageScan.indexPortee;
  // With no strip, or a staff index outside 0..nbPortees-1, the table is emptied and the call
  // counts as success.
  if (pageScan.offscreenPortee == nullptr || portee < 0 || portee >= pageScan.nbPortees) {
    LibereTableauPossibiliteCaracteres();
    return true;
  }
  return ConstruitTableauPossibiliteCaracteres(VueOffscreen(pageScan.offscreenPortee), PorteeScanIndex(portee),
                                               listeFichiers.configCalcul, interligne);
}

void LibereTableauPossibiliteCaracteres() { LibereTable(&pageScan.tabProbCar, &pageScan.nbProbCar); }

bool AjoutePossibiliteCaractere(TableGraphes& table, int16_t car, float interligne) {
  // Each candidate's idGraphe is the graph's index i in this table, which is what the family
  // functions compare.
  for (int16_t i = 0; i < table.nbGraphes; ++i) {
    // The user break is polled once per graph, before any work on it.
    if (BreakUtilisateur()) return false;
    GraphElt* graphe = table.tabGraphe[i];
    // Every graph and its parts are made active again before each kind, so what one recogniser
    // deactivated does not hide it from the next kind.
    SetActiviteGraphe(graphe, 1);
    int16_t prob = 0;
    // The graph is shown again while the recogniser keeps finding an occurrence and the graph
    // stays active; a forced match deactivates the graph, so it yields exactly one candidate.
    do {
      Point pos;
      prob = DetermineProbPresenceCaractereSelonFormes(graphe, interligne, car, &pos);
      if (prob != 0) AjouteEltProbCaractere(i, car, prob, pos);
    } while (prob != 0 && graphe->actif != 0);
  }
  return true;
}

int16_t AjouteEltProbCaractere(int16_t idGraphe, int16_t car, int16_t prob, Point pos) {
  // The cap keeps every index representable in the int16_t result; at the cap nothing is written.
  if (pageScan.nbProbCar == INT16_MAX) return -1;
  // The block grows by exactly one record per add: with 3 records it is resized to 4 and the new
  // record goes to index 3.
  const size_t taille = sizeof(ProbCar) * static_cast<size_t>(pageScan.nbProbCar + 1);
  if (pageScan.tabProbCar == nullptr) {
    pageScan.tabProbCar = NewHandle(taille);
    if (pageScan.tabProbCar == nullptr) return -1;
  } else if (!RetailleHandle(pageScan.tabProbCar, taille)) {
    return -1;
  }
  // The fields not set here keep ProbCar's default values.
  ProbCar candidat;
  candidat.idGraphe = idGraphe;
  candidat.pos = pos;
  candidat.car = car;
  candidat.prob = prob;
  TabProbCar(pageScan)[pageScan.nbProbCar] = candidat;
  // Returns the index just written, then counts the record.
  return pageScan.nbProbCar++;
}

// ---- Dispatch ----

bool GrapheRencontreZone(const GraphElt* graphe, const Rect& zone) { return BoundRencontreZone(graphe->bound, zone); }

int16_t RechercheCaractereForce(GraphElt* graphe, int16_t car, Point* pos) {
  const AireCaractereForce* aires = TabAiresCaractereForce(pageScan);
  // Without areas, a graph or its staff, nothing is forced.
  if (aires == nullptr || graphe == nullptr || graphe->portee == nullptr) return 0;
  const Rect origine = graphe->portee->airePorteeDansOffscreenGeneral;
  // Forced areas are in page coordinates, so the graph's strip bound is shifted by the origin of
  // its staff's area.
  const Rect dansPage{static_cast<int16_t>(graphe->bound.top + origine.top),
                      static_cast<int16_t>(graphe->bound.left + origine.left),
                      static_cast<int16_t>(graphe->bound.bottom + origine.top),
                      static_cast<int16_t>(graphe->bound.right + origine.left)};
  for (int16_t i = 0; i < pageScan.nbAiresCaractereForce; ++i) {
    const AireCaractereForce& aire = aires[i];
    // Only the first area in table order that matches both the kind and the bound counts.
    if (aire.car != car || !BoundRencontreZone(dansPage, aire.aire)) continue;
    // The centre is taken in page coordinates and then moved back into strip coordinates: an area
    // from row 100 to row 120 with the staff area starting at row 80 gives pos.v = 110 - 80 = 30.
    pos->v = static_cast<int16_t>((aire.aire.top + aire.aire.bottom) / 2 - origine.top);
    pos->h = static_cast<int16_t>((aire.aire.left + aire.aire.right) / 2 - origine.left);
    // Deactivating the graph ends the repeat loop of AjoutePossibiliteCaractere after this one
    // candidate.
    SetActiviteGraphe(graphe, 0);
    return kProbCaractereForce;
  }
  return 0;
}

int16_t DetermineProbPresenceCaractereSelonFormes(GraphElt* graphe, float interligne, int16_t car, Point* pos) {
  // A forced area wins over the recogniser for every kind, including those that have no
  // recogniser.
  const int16_t force = RechercheCaractereForce(graphe, car, pos);
  if (force != 0) return force;
  switch (car) {
    case SONATA_CLE_SOL:
    case SONATA_CLE_SOL_OCTAVA:
    case SONATA_CLE_SOL_OCTAVA_BASSA:
      // This recogniser is not told which of the three kinds is asked, so it cannot tell them
      // apart.
      return DetermineProbPresenceCleSol(graphe, interligne, pos);
    case SONATA_CLE_FA:
    case SONATA_CLE_FA_OCTAVA:
    case SONATA_CLE_FA_OCTAVA_BASSA:
      return DetermineProbPresenceCleFa(graphe, interligne, pos);
    case SONATA_CLE_UT: return DetermineProbPresenceCleUt(graphe, interligne, pos);
    case SONATA_C_BARRE: return DetermineProbPresenceCBarre(graphe, interligne, pos);
    case SONATA_C: return DetermineProbPresenceC(graphe, interligne, pos);
    case SONATA_CORPS_NOIRE: return DetermineProbPresenceCorpsNoire(graphe, interligne, pos);
    case SONATA_CORPS_BLANCHE: return DetermineProbPresenceCorpsBlanche(graphe, interligne, pos);
    case SONATA_RONDE: return DetermineProbPresenceCorpsRonde(graphe, interligne, pos);
    case SONATA_PETITE_CROCHE_MONT: return DetermineProbPresenceCorpsAppogiature(graphe, interligne, pos);
    case SONATA_DIESE: return DetermineProbPresenceDiese(graphe, interligne, pos);
    case SONATA_BEMOL: return DetermineProbPresenceBemol(graphe, interligne, pos);
    case SONATA_BECARRE: return DetermineProbPresenceBecarre(graphe, interligne, pos);
    case SONATA_DBL_DIESE: return DetermineProbPresenceDoubleDiese(graphe, interligne, pos);
    case SONATA_DBL_BEMOL: return DetermineProbPresenceDoubleBemol(graphe, interligne, pos);
    case SONATA_POINTE: return DetermineProbPresencePointe(graphe, interligne, pos);
    case SONATA_PETIT_DIESE: return DetermineProbPresencePetitDiese(graphe, interligne, pos);
    case SONATA_PETIT_BEMOL: return DetermineProbPresencePetitBemol(graphe, interligne, pos);
    case SONATA_PETIT_BECARRE: return DetermineProbPresencePetitBecarre(graphe, interligne, pos);
    // The last argument is the number of flags: 1 to 4.
    case SONATA_HAMPE_MONT_CROCHE: return DetermineProbPresenceCrocheMont(graphe, interligne, pos, 1);
    case SONATA_HAMPE_MONT_DOUBLE_CROCHE: return DetermineProbPresenceCrocheMont(graphe, interligne, pos, 2);
    case SONATA_HAMPE_MONT_TRIPLE_CROCHE: return DetermineProbPresenceCrocheMont(graphe, interligne, pos, 3);
    case SONATA_HAMPE_MONT_QUADRUPLE_CROCHE: return DetermineProbPresenceCrocheMont(graphe, interligne, pos, 4);
    case SONATA_SOUPIR: return DetermineProbPresenceSoupir(graphe, interligne, pos);
    case SONATA_DEMI_SOUPIR: return DetermineProbPresenceDemiSoupir(graphe, interligne, pos);
    case SONATA_QUART_SOUPIR: return DetermineProbPresenceQuartSoupir(graphe, interligne, pos);
    case SONATA_HUITIEME_SOUPIR: return DetermineProbPresenceHuitiemeSoupir(graphe, interligne, pos);
    case SONATA_SEIZIEME_SOUPIR: return DetermineProbPresenceSeiziemeSoupir(graphe, interligne, pos);
    case SONATA_PAUSE: return DetermineProbPresencePause(graphe, interligne, pos);
    case SONATA_DEMI_PAUSE: return DetermineProbPresenceDemiPause(graphe, interligne, pos);
    case SONATA_DEBUT_REPET: return DetermineProbPresenceDebutRepet(graphe, interligne, pos);
    case SONATA_FIN_REPET: return DetermineProbPresenceFinRepet(graphe, interligne, pos);
    case SONATA_REPETE_DERNIERE_MESURE: return DetermineProbPresenceRepeteDerniereMesure(graphe, interligne, pos);
    // Effects and any kind not listed have no recogniser and are found only through forced areas.
    default: return 0;  // forced only
  }
}

// ---- Selection ----

int16_t RechercheCaractereDansZoneSelonFormes(bool consomme, Rect zone, Point* pos, int16_t* prob, int16_t* index,
                                              int16_t probMin, const int16_t* listeCar) {
  *prob = 0;
  // *prob was cleared first, so it is 0 on every path that finds nothing.
  ProbCar* candidats = TabProbCar(pageScan);
  if (candidats == nullptr || listeCar == nullptr) return 0;
  int16_t meilleur = -1;
  for (int16_t i = 0; i < pageScan.nbProbCar; ++i) {
    const ProbCar& c = candidats[i];
    // Only active candidates strictly above probMin count.
    if (c.actif != 1 || c.prob <= probMin) continue;
    // The zone holds its left and top edges but not its right and bottom ones.
    if (c.pos.h < zone.left || c.pos.h >= zone.right || c.pos.v < zone.top || c.pos.v >= zone.bottom) continue;
    // Checked before the kind as the cheaper test; a candidate only equal to the best so far is
    // skipped, which is why the earliest of equals wins.
    if (meilleur >= 0 && c.prob <= candidats[meilleur].prob) continue;
    bool demande = false;
    // The list ends at 0, so kind 0 can never be asked for.
    for (const int16_t* car = listeCar; *car != 0 && !demande; ++car) demande = *car == c.car;
    if (demande) meilleur = i;
  }
  if (meilleur < 0) return 0;
  ProbCar& choisi = candidats[meilleur];
  *pos = choisi.pos;
  *prob = choisi.prob;
  if (index != nullptr) *index = meilleur;
  // A consumed candidate stays in the table, inactive, so indexes already given out remain valid.
  if (consomme) choisi.actif = 0;
  return choisi.car;
}

int16_t RechercheListeCaracteresDansZoneSelonFormes(bool consomme, Rect zone, Point* pos, int16_t* prob,
                                                    int16_t* index, int probMin, ...) {
  // The kinds are read as int because int16_t arguments are promoted when passed through the
  // variable list.
  std::vector<int16_t> liste;
  va_list args;
  va_start(args, probMin);
  for (int car = va_arg(args, int); car != 0; car = va_arg(args, int)) liste.push_back(static_cast<int16_t>(car));
  va_end(args);
  // The terminator; an empty argument list selects nothing.
  liste.push_back(0);
  return RechercheCaractereDansZoneSelonFormes(consomme, zone, pos, prob, index, static_cast<int16_t>(probMin),
                                               liste.data());
}

// ---- Activity ----

void SetActiviteProbCar(int16_t index, uint8_t /*flag*/) {
  // The flag is not read: the candidate can only be deactivated.
  if (IndexProbCarValide(index)) TabProbCar(pageScan)[index].actif = 0;
}

void SetActiviteProbCarFamille(int16_t index, uint8_t /*flag*/) {
  if (!IndexProbCarValide(index)) return;
  ProbCar* candidats = TabProbCar(pageScan);
  // The family is every candidate found on the same graph, the candidate `index` included.
  const int16_t famille = candidats[index].idGraphe;
  for (int16_t i = 0; i < pageScan.nbProbCar; ++i) {
    if (candidats[i].idGraphe == famille) candidats[i].actif = 0;
  }
}

// Claims only mark candidates: they stay active and selectable until ValideUtiliseParNoteFamille
// commits the claims.
void SetUtiliseParNoteFamille(int16_t index) {
  if (!IndexProbCarValide(index)) return;
  ProbCar* candidats = TabProbCar(pageScan);
  const int16_t famille = candidats[index].idGraphe;
  for (int16_t i = 0; i < pageScan.nbProbCar; ++i) {
    if (candidats[i].idGraphe == famille) candidats[i].utiliseParNote = 1;
  }
}

// With no table the loop does nothing.
void ValideUtiliseParNoteFamille() {
  ProbCar* candidats = TabProbCar(pageScan);
  for (int16_t i = 0; candidats != nullptr && i < pageScan.nbProbCar; ++i) {
    if (candidats[i].utiliseParNote == 1) candidats[i].actif = 0;
  }
}
