// The score exchange file ("sxf") written from the formatted score: a banner, then the document,
// its staves, measures and notes as tagged text.
//
// Public functions: SauveSxfMiseEnForme, MotTypeClef, CodeTemps, BaseHauteurClef.
#pragma once
#include <cstdint>

#include "engine/output/MetEnForme.h"

/// Writes `partition` as a score exchange file at `chemin` ("wb"). When the file cannot be created
/// the alert "Can't open result file '%s' for writing" names the path. A user break or a failed
/// write stops the writer and removes the file. \return true when the whole file was written.
bool SauveSxfMiseEnForme(const char* chemin, const PartitionMiseEnForme& partition);

/// Word of clef type 1..7 ("Sol" .. "Ut"); null for any other type.
const char* MotTypeClef(int16_t typeCle);
/// Time code: 1000 when shown as a symbol, plus numerator x 100, plus denominator (3/4 is 304).
int32_t CodeTemps(int16_t numerateur, int16_t diviseur, uint8_t notationAbregee);
/// Pitch base of a clef type: the written pitch is the base minus the staff position. The octave
/// clefs sound an octave (seven steps) above or below their plain clef, and so do their notes.
int16_t BaseHauteurClef(int16_t typeCle);
