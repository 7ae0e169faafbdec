// Flags of the unbeamed black heads of a staff.
//
// Public functions: TraiteCrochesPortee, ZoneCrocheNote, CrocheAuBoutDeTige.
#pragma once
#include <cstdint>

#include "engine/records/NoteScan.h"
#include "engine/storage/Offscreen.h"
#include "toolbox/Types.h"

/// Where the flag of `note` is looked for, from its stem position and length, with the local
/// interline `il` and the black-head width `largeur`.
Rect ZoneCrocheNote(const NoteScan& note, double il, int largeur);

/// Reads on the strip `bande` whether the stem of `note` (local interline `il`, black-head width
/// `largeur`) carries a flag at its far end. The stem is found across its middle near the side of
/// the head its position names and followed to its far end; a flag is ink that touches the stem's
/// right side within half a space of that end (ink off the stem before it, a speck, is passed),
/// runs back along the stem toward the head for at least a space and a half (gaps of a removed
/// staff line allowed), reaches at least half a space right of the stem and stays within a flag's
/// width (no more than a lone pixel over two rows between 1.4 and 1.6 spaces right of the stem
/// beside it: a beam, a slur or a word would reach there).
/// \return the number of flags when a flag is found: the black runs (roots) crossing the column a
///         seventh of a space right of the stem within a space and a half of its end, at least 1;
///         `pos` (when not null) then receives the flags' middle (row halfway along the ink,
///         column halfway across it). 0 otherwise (no stem position, a stem under a space and a
///         half, no stem in the strip, no flag), `pos` untouched.
int16_t CrocheAuBoutDeTige(const VueImage& bande, const NoteScan& note, double il, int largeur, Point* pos);

/// Every black head of the current staff without beams (rejected ones too) takes the best flag in
/// its flag zone: the flag goes to tabCroche[0] and its count to nbDivDuree. A head for which the
/// candidates hold no flag takes the flags CrocheAuBoutDeTige finds on the staff's strip (their
/// probability then is the flag threshold plus one); a head given one flag by the candidates takes
/// the count CrocheAuBoutDeTige finds when it is two or more.
/// \return false when the user asked for a break.
bool TraiteCrochesPortee();
