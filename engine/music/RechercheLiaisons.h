// Slurs and ties of a staff.
#pragma once
#include <cstdint>

/// Releases the slur table of staff `portee` and sets its count to 0.
void LibereTabLiaisonPortee(int16_t portee);

/// Sets the slur identifier counter back to 1 (start of a document or page run).
void RazIdLiaison();

/// Traces the slurs and ties of the current staff, records them and erases them from its strip.
/// \return false when the working copy cannot be made.
bool DoRechercheLiaisons();

/// Ties each slur end of the current staff to a note. \return false when the user asked for a break.
bool AppliqueLiaisonsPortee();
