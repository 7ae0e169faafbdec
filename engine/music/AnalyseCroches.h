// Flags of the unbeamed black heads of a staff.
//
// Public functions: TraiteCrochesPortee, ZoneCrocheNote.
#pragma once
#include <cstdint>

#include "engine/records/NoteScan.h"
#include "toolbox/Types.h"

/// Where the flag of `note` is looked for, from its stem position and length, with the local
/// interline `il` and the black-head width `largeur`.
Rect ZoneCrocheNote(const NoteScan& note, double il, int largeur);

/// Every black head of the current staff without beams (rejected ones too) takes the best flag in
/// its flag zone: the flag goes to tabCroche[0] and its count to nbDivDuree.
/// \return false when the user asked for a break.
bool TraiteCrochesPortee();
