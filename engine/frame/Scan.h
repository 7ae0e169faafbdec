// Page preparation: orientation, inversion, thresholding, border removal and despeckling of a page
// bitmap, as its page list entry asks, with the prepared page cached in a temporary file.
#pragma once
#include "engine/frame/Offscreen.h"
#include "engine/storage/ListeScan.h"

/// Loads the image of `entree` and prepares it by its settings, or reads the prepared page from
/// its cache when the image file has not changed since. `rechargeForcee` drops the cache first.
/// \return the prepared page (owned by the caller), or null after the loading alerts.
OffscreenPtr PrepareFichierScan(FichierScan& entree, bool rechargeForcee);
