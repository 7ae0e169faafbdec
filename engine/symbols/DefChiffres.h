// Digit passes: time-signature digits, the small digits of tuplets and fingering digits. Unlike
// the other recognisers they run over every graph of the table at once and may add several
// candidates (one per digit model that scores well enough) for one graph.
#pragma once

#include "engine/records/GraphElt.h"

/// Each pass adds its candidates to the page's candidate table. \return false when the user broke
/// off.
bool AjoutePossibiliteCaractereChiffre(TableGraphes& table, float interligne);
bool AjoutePossibiliteCaracterePetitChiffre(TableGraphes& table, float interligne);
bool AjoutePossibiliteCaractereFingerChiffre(TableGraphes& table, float interligne);
