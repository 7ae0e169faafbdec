// Page preparation: orientation, inversion, thresholding, border removal and despeckling of a page
// bitmap, as its page list entry asks, with the prepared page cached in a temporary file.
//
// Public functions:
//   settings:     InitReglagesNouvellePage
//   orientation:  DoRotation90Horaire, DoRotation90AntiHoraire, DoMiroirVertical
//   colours:      DoInverseNoirBlanc, DoEvalueProportionNoir, SeuilleOffscreen, SetBlackOffscreen,
//                 SwitchColorOffscreen
//   cleaning:     MangeMargeOffscreen, DepoussiereOffscreen
//   whole page:   DoOrientationEtInversion, AppliqueOperationsFichier, PrepareFichierScan
//
// Every operation works in place on the colour indexes of the bitmap (its own palette gives the
// colours) except the quarter turns, which make a new bitmap. Pixels are reached through row
// pointers: each pass walks the rows by adding the row bytes.
#pragma once
#include <cstdint>

#include "engine/storage/Offscreen.h"
#include "engine/records/ListeFichiers.h"

/// Threshold given to a new page list: red + green + blue (16-bit channels) below it is black.
inline constexpr int32_t kSeuilNouvellePage = 182000;
/// Largest speck removed on a new page list, in pixels.
inline constexpr int16_t kNiveauPoussiereNouvellePage = 3;
/// Border removal paints a line whose black density (per mille) is above this.
inline constexpr int kDensiteMarge = 800;
/// Rows below the density tolerated between dense rows by the top pass, minus one.
inline constexpr int kPatienceMargeHaut = 20;

/// Gives `entree` the preparation settings of the first page of a new list: no rotation,
/// inversion decided at the next load, no thresholding at 182000, border removal on, despeckling
/// off at level 3.
void InitReglagesNouvellePage(FichierScan& entree);

/// A quarter turn clockwise into a new bitmap (width and height swapped): new pixel (c, r) is old
/// pixel (r, old height - 1 - c). The source is unchanged. Null when memory runs out.
OffscreenPtr DoRotation90Horaire(OffscreenPtr offscreen);
/// A quarter turn anticlockwise into a new bitmap: new pixel (c, r) is old pixel
/// (old width - 1 - r, c). Null when memory runs out.
OffscreenPtr DoRotation90AntiHoraire(OffscreenPtr offscreen);
/// A half turn in place; nothing changes when the one-row buffer cannot be allocated.
void DoMiroirVertical(OffscreenPtr offscreen);

/// Replaces every pixel by the index nearest to its colour with each channel complemented.
void DoInverseNoirBlanc(OffscreenPtr offscreen);
/// Percentage of dark pixels (level (2 x red + green) / 768 below 128); 0 for an empty bitmap.
float DoEvalueProportionNoir(OffscreenPtr offscreen);
/// Every pixel that is not white becomes black when red + green + blue of its colour is below
/// `seuil`, white otherwise.
void SeuilleOffscreen(OffscreenPtr offscreen, int32_t seuil);
/// Every grey pixel becomes black.
void SetBlackOffscreen(OffscreenPtr offscreen);
/// Exchanges the colour indexes `a` and `b` in every pixel.
void SwitchColorOffscreen(OffscreenPtr offscreen, uint8_t a, uint8_t b);

/// Paints yellow the black pixels of dense page borders: columns above 800 per mille, then rows
/// from the top (with a patience of 21 lighter rows, stopping at a white row), then rows from the
/// bottom while they are dense.
void MangeMargeOffscreen(OffscreenPtr offscreen);
/// Removes 8-connected specks and fills holes, pixel by pixel in row order: a pixel's component
/// (8-connected, its colour) is counted by a depth-first walk (neighbours left, right, up, down,
/// up-left, down-left, up-right, down-right) that gives pixels back on leaving them, so the count is
/// the number of simple paths from the pixel, at least the component's size; when it is at most
/// `niveau`, the pixel's 4-connected region is filled white (black ink) or black (any other
/// colour). Components that cannot be removed are found once by labelling the page and are not
/// walked, so the work no longer grows with the level over large regions.
void DepoussiereOffscreen(OffscreenPtr offscreen, int16_t niveau);

/// Turns `*offscreen` as `entree.nbRotations` asks (a quarter turn replaces and releases the
/// unturned bitmap), decides an undecided inversion from the dark proportion (above 50.0 percent
/// inverts; the decision is stored in `entree.inverseVideo`) and inverts when asked.
/// \return false when a quarter turn found no memory; `*offscreen` is then released and null.
bool DoOrientationEtInversion(FichierScan& entree, OffscreenPtr* offscreen);

/// Loads the image of `entree` (ChargeFichierScan) and applies thresholding, border removal and
/// despeckling as its settings ask. Load failures give "Datei '%s' nicht gefunden",
/// "'%s' ist kein gueltiges Grafikformat" or "Unbekannter Fehler %d".
/// \return the prepared page (owned by the caller) or null; `statut`, when given, receives the
///         StatutChargeFichierScan of the load.
OffscreenPtr AppliqueOperationsFichier(FichierScan& entree, int16_t* statut = nullptr);

/// Loads the image of `entree` and prepares it by its settings, or reads the prepared page from
/// its cache when the image file has not changed since. `rechargeForcee` drops the cache first.
/// A cache that cannot be read is dropped and the page is prepared again.
/// \return the prepared page (owned by the caller), or null after the loading alerts.
OffscreenPtr PrepareFichierScan(FichierScan& entree, bool rechargeForcee);
