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

/// A stem read on a staff's strip: its columns across its middle and its far end (row), `sens` -1
/// for a stem going up from its head, +1 down.
struct TigeSurBande {
  int gauche = 0;
  int droite = 0;
  int bout = 0;
  int sens = 0;
};

/// Finds on the strip `bande` the stem of `note` (local interline `il`, black-head width
/// `largeur`): of the thin black runs across the stem's middle near the side of the head its
/// position names, the one running longest up and down (nearest on a tie; a flag's thin tail
/// beside a short stem is crossed there too), followed to its far end. Where the middle row holds
/// no thin run (a head of the chord lies across it), the rows three quarters and then a quarter of
/// the way from the head to the end are tried. False without a stem position, for a stem under a
/// space and a half, or when the strip shows no stem there.
bool TrouveTigeSurBande(const VueImage& bande, const NoteScan& note, double il, int largeur, TigeSurBande* tige);

/// Whether a flag read among the candidates for `note` at `pos` can sit at its stem's end on the
/// strip: `pos` lies no more than half a space beyond the stem's end (a dynamic or a word above the
/// end is no flag), ink touches the stem's right side within three quarters of a space of its end (a flag grows out of the end;
/// a head of the chord or a word lower down leaves it bare), and ink joined to the stem (within the
/// window of the stem and a band three quarters of a space wide left of it, from a quarter space
/// beyond the end to a space toward the head) shows in that band on fewer than three tenths of a
/// space of rows (a flag lies right of its stem; a pedal mark or a word the stem runs into spreads
/// to both sides; a rest beside the stem stands apart). True when the stem is not found on the
/// strip: nothing contradicts the candidate.
bool CrocheAuBoutPlausible(const VueImage& bande, const NoteScan& note, double il, int largeur, Point pos);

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
/// its flag zone that CrocheAuBoutPlausible accepts: the flag goes to tabCroche[0] and its count
/// to nbDivDuree. A head for which the candidates hold no such flag takes the flags
/// CrocheAuBoutDeTige finds on the staff's strip (their probability then is the flag threshold
/// plus one); a head given flags by the candidates takes the count CrocheAuBoutDeTige finds
/// whenever it finds a flag (the roots along the stem count the flags better than the candidate's
/// sample columns, which a curved tail crosses twice).
/// \return false when the user asked for a break.
bool TraiteCrochesPortee();
