// Stem attachments and beam strokes of the current staff.
//
// Public functions: DoRechercheAccroches.
#pragma once

/// Finds the stem attachments of the current staff (pageScan.indexPortee) on its strip.
/// \return false only when the cleaned working bitmap cannot be made.
bool DoRechercheAccroches();
