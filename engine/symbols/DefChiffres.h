// Digit passes: time-signature digits, the small digits of tuplets and fingering digits. Unlike
// the other recognisers they run over every graph of the table at once and may add several
// candidates (one per digit model that scores well enough) for one graph, all at one position.
#pragma once

#include "engine/records/GraphElt.h"
#include "engine/symbols/ModelesSilhouettes.h"

/// Each pass adds its candidates to the page's candidate table, comparing the shapes with the
/// models of the music font (kModelesChiffres, kModelesPetitsChiffres, kModelesDoigtes).
/// \return false when the user broke off.
bool AjoutePossibiliteCaractereChiffre(TableGraphes& table, float interligne);
bool AjoutePossibiliteCaracterePetitChiffre(TableGraphes& table, float interligne);
bool AjoutePossibiliteCaractereFingerChiffre(TableGraphes& table, float interligne);

/// The same passes with other model tables: 11 entries for the time-signature digits (0 to 9, then
/// the entry that stands for the 1), 10 small digits (0 to 9), 5 fingers (1 to 5). An entry
/// without samples is skipped.
bool AjoutePossibiliteCaractereChiffre(TableGraphes& table, float interligne, const EntreeModeleSilhouette* modeles);
bool AjoutePossibiliteCaracterePetitChiffre(TableGraphes& table, float interligne,
                                            const EntreeModeleSilhouette* modeles);
bool AjoutePossibiliteCaractereFingerChiffre(TableGraphes& table, float interligne,
                                             const EntreeModeleSilhouette* modeles);
