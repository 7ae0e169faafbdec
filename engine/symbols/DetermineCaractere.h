// Candidate characters of a staff: the table of every music character that the recognisers find
// on the shape graphs of the current staff, with its probability and position, and the operations
// the music assembly uses to pick candidates best-first inside a zone.
//
// Public functions:
//   build:      ConstruitTableauPossibiliteCaracteres, LibereTableauPossibiliteCaracteres,
//               AjoutePossibiliteCaractere, AjouteEltProbCaractere
//   dispatch:   DetermineProbPresenceCaractereSelonFormes, RechercheCaractereForce
//   selection:  RechercheCaractereDansZoneSelonFormes, RechercheListeCaracteresDansZoneSelonFormes
//   activity:   SetActiviteProbCar, SetActiviteProbCarFamille, SetUtiliseParNoteFamille,
//               ValideUtiliseParNoteFamille
//   geometry:   GrapheRencontreZone
//
// The table lives in pageScan.tabProbCar (pageScan.nbProbCar records, in the order of addition)
// from the build until the staff's analysis ends. The build does not run the post-filters that
// clean the table (black heads on flags, symbols on breaks and on measure repeats): they belong
// to the music and staff layers, and the staff analysis calls them right after the build.
#pragma once
#include <cstdint>

#include "engine/records/GraphElt.h"
#include "engine/records/Parametres.h"
#include "engine/records/PorteeScan.h"
#include "engine/storage/Offscreen.h"
#include "toolbox/Types.h"

/// Builds the candidate table of the staff being analysed (strip pageScan.offscreenPortee of staff
/// pageScan.indexPortee, with the project's configuration) for staff space `interligne`.
/// Without a strip or a staff the table stays empty.
/// \return false when the user broke off.
bool ConstruitTableauPossibiliteCaracteres(float interligne);
/// The same on the strip `bande` of staff `portee` with the configuration `config`: frees the
/// previous table, cuts the strip into the staff's graph table, runs every kind's search and the
/// digit passes in their order, then frees the graph table. A graph table that cannot be cut
/// leaves the table empty with success.
bool ConstruitTableauPossibiliteCaracteres(const VueImage& bande, const PorteeScan& portee,
                                           const ConfigCalcul& config, float interligne);

/// Frees the candidate table; pageScan.nbProbCar becomes 0.
void LibereTableauPossibiliteCaracteres();

/// Shows every graph of `table` to the recogniser of kind `car` and adds each occurrence found.
/// \return false when the user broke off.
bool AjoutePossibiliteCaractere(TableGraphes& table, int16_t car, float interligne);

/// Appends the candidate {idGraphe, car, prob, pos} (active, not claimed by a note).
/// \return its index, or -1 when the table cannot grow (nothing is written).
int16_t AjouteEltProbCaractere(int16_t idGraphe, int16_t car, int16_t prob, Point pos);

/// Probability that `graphe` shows kind `car` (0: not present), with the occurrence's reference
/// point in *pos: a forced-character area first, else the kind's recogniser.
int16_t DetermineProbPresenceCaractereSelonFormes(GraphElt* graphe, float interligne, int16_t car, Point* pos);

/// The first forced-character area of the page for kind `car` that meets the graph's bound (taken
/// into page coordinates through the origin of its staff's area): *pos becomes the area's centre in
/// strip coordinates, the graph becomes inactive, and the result is kProbCaractereForce. 0 when no
/// area matches (nothing changed).
int16_t RechercheCaractereForce(GraphElt* graphe, int16_t car, Point* pos);

/// Picks among the active candidates whose pos lies inside `zone` (right and bottom edges
/// excluded) and whose kind is in `listeCar` (ended by 0) the one with the largest prob above
/// `probMin` (the earliest of equals). When found: *pos, *prob and (when asked) *index are set, the
/// candidate is consumed when `consomme`, and its kind is returned. Otherwise *prob is 0, pos and
/// index stay untouched, and the result is 0.
int16_t RechercheCaractereDansZoneSelonFormes(bool consomme, Rect zone, Point* pos, int16_t* prob, int16_t* index,
                                              int16_t probMin, const int16_t* listeCar);
/// The same with the kinds given as further arguments (int values), ended by 0. The minimum is an
/// int: the last named argument before a variable list must not be one that is promoted.
int16_t RechercheListeCaracteresDansZoneSelonFormes(bool consomme, Rect zone, Point* pos, int16_t* prob,
                                                    int16_t* index, int probMin, ...);

/// Candidate `index` becomes inactive (a candidate never becomes active again: every caller passes
/// 0 as flag).
void SetActiviteProbCar(int16_t index, uint8_t flag);
/// Every candidate of the family of candidate `index` (same graph) becomes inactive.
void SetActiviteProbCarFamille(int16_t index, uint8_t flag);
/// Every candidate of the family of candidate `index` is claimed by a note (tentatively).
void SetUtiliseParNoteFamille(int16_t index);
/// Every claimed candidate becomes inactive.
void ValideUtiliseParNoteFamille();

/// True when the graph's bound (its bottom being its last row) shares a pixel with `zone`
/// (bottom and right exclusive).
bool GrapheRencontreZone(const GraphElt* graphe, const Rect& zone);
