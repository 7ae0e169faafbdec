// Slurs and ties of a staff: traced as thin curves above and below the staff in a copy of the
// strip that still has its lines, recorded on the staff, erased from the strip the symbols are
// read from, and later tied to the notes at their ends.
//
// Public functions: DoRechercheLiaisons (over the core RechercheLiaisons), AppliqueLiaisonsPortee
// (over the core AppliqueLiaisons), LibereTabLiaisonPortee, RazIdLiaison.
#pragma once
#include <cstdint>

#include "engine/records/PorteeScan.h"
#include "engine/storage/Offscreen.h"

/// Releases the slur table of staff `portee` and sets its count to 0.
void LibereTabLiaisonPortee(int16_t portee);

/// Sets the slur identifier counter back to 1 (start of a document or page run).
void RazIdLiaison();

/// Traces the slurs and ties of the current staff on a working copy of pageScan.offscreenLignes,
/// records them in the staff's slur table (replacing what it held) and erases them from
/// pageScan.offscreenPortee. Does nothing with success when the configuration forbids slurs.
/// \return false when the working copy cannot be made.
bool DoRechercheLiaisons();

/// The core of the search for staff `portee` (whose analysis area the strips are): traces in
/// `copie` (a strip with its lines, whose traced pixels are painted idxCouleurVert), appends each
/// slur to the staff's table and whitens its pixels in `bande`.
/// \return false when the slur table cannot grow.
bool RechercheLiaisons(const VueImage& copie, const VueImage& bande, PorteeScan& portee);

/// Ties each slur end of the current staff to a note.
/// \return false only when the user asked for a break.
bool AppliqueLiaisonsPortee();

/// The core on staff `portee`: for every slur, its start and then its end go to the nearest
/// eligible note; both ends of one slur carry the same identifier, and the counter moves on once
/// per slur with at least one end attached.
/// \return false only when the user asked for a break.
bool AppliqueLiaisons(PorteeScan& portee);
