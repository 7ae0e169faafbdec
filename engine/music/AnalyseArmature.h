// Key signature analysis: the clef, key and metre at the start of a staff or after a bar line.
#pragma once
#include <cstdint>

#include "engine/records/CleScan.h"
#include "engine/storage/Offscreen.h"

/// Key and metre of the whole document before a run: asks the user in manual mode.
/// \return false when the user cancelled.
bool TraiteArmatureGenerale();

/// Reads the clef, key and metre at the start of staff `portee` from its strip into its record.
void TraiteArmatureDebutPortee(int16_t portee, OffscreenPtr bande);

/// Reads a clef (and then key and metre) whose clef lies in the columns x .. x + largeur of staff
/// `portee` into `cle`. \return true when anything was found; with `cleObligatoire`, false as
/// soon as no clef is found.
bool TraiteArmaturePortee(int16_t portee, int16_t x, int16_t largeur, OffscreenPtr bande, bool cleObligatoire,
                          CleScan* cle);
