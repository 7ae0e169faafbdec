// Command areas of the current page: the user's rectangles that erase part of the page or force a
// character. This is the engine's side (applying them to the page bitmap); drawing and editing
// them belongs to the scan view.
//
// Public functions: NombreAiresCommande, IsCommandeAltereOffscreen, AppliqueAireCommandes.
#pragma once
#include <cstdint>

#include "engine/project/ListeScan.h"

/// Number of command areas of a page list entry (its block size over the record size).
int16_t NombreAiresCommande(const FichierScan& entree);

/// True when a page bitmap exists and an area of the current page erases or forces a character.
bool IsCommandeAltereOffscreen();

/// Paints the current page's areas into its page bitmap in array order: an erase area white, a
/// character area black unless both its sides are below 9 pixels. The stored areas are unchanged.
void AppliqueAireCommandes();
