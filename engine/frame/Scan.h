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
/// Grey levels (0 to 255, mean of the channels) at or below this are plain black, at or above
/// kNiveauBlancFranc plain white; a level between them is grey (an edge, a blur, a shade of paper).
inline constexpr int kNiveauNoirFranc = 16;
inline constexpr int kNiveauBlancFranc = 239;
/// A page whose grey pixels are at most this share (per mille) of its non-white pixels is black
/// and white already: a scan at one bit, or a page thresholded before.
inline constexpr int kPourMilleGrisPageBilevel = 20;
/// The threshold (red + green + blue, 16-bit channels, as SeuilleOffscreen takes it) to recognise
/// the page with: `seuilFixe` for a black-and-white page; for a grey page, the level that best
/// separates the page's ink from its paper in the histogram of its grey levels (Otsu), so that a
/// blurred or light print keeps its thin lines and shaded paper stays white.
int32_t CalculeSeuilPage(OffscreenPtr offscreen, int32_t seuilFixe);
/// A thin line blurred by a scan and spread over two rows by the page's skew keeps only about
/// half of the contrast of plain ink in its middle (a staff line one pixel thick at 300 dpi): a
/// crest threshold at Otsu's level or at the fixed mid-grey cuts it into dashes, and the staff
/// search then finds three-line pieces of a five-line staff. On scanned paper (toned, its mean
/// level below kNiveauBlancFranc) a crest is also looked for up to kPartCreteVersPapier of the way
/// from the page's mean ink level to its mean paper level, provided it is lighter by
/// kPartEcartCrete of that contrast on both sides (so that grain of shaded paper and the noisy
/// rims of strokes stay paper). A rendered page (white paper) has no such range: its thin lines
/// keep the contrast of their ink.
inline constexpr double kPartCreteVersPapier = 2.0 / 3.0;
inline constexpr double kPartEcartCrete = 0.25;
/// The thresholds of a page: `seuil` as CalculeSeuilPage gives it; `seuilCretes` (a channel sum,
/// never below `seuil`) up to which, and `ecartCretes` (grey levels) by which a faint crest must
/// be darker than both sides, as above. A black-and-white page gets `seuilFixe` for both
/// thresholds, a page on white paper `seuil` for both; `ecartCretes` is then 0.
struct SeuilsPage {
  int32_t seuil = 0;
  int32_t seuilCretes = 0;
  int ecartCretes = 0;
};
SeuilsPage CalculeSeuilsPage(OffscreenPtr offscreen, int32_t seuilFixe);
/// Distance (pixels) on either side at which a crest pixel must see lighter paper: a blurred line
/// of one to three pixels.
inline constexpr int kDistanceCrete = 2;
/// Thresholds a grey page with two thresholds (channel sums as SeuilleOffscreen takes them): a
/// pixel below `seuilBas` is black; one below `seuilHaut` is black only on a crest, lighter pixels
/// kDistanceCrete above and below it or left and right of it (the middle of a faint thin line);
/// every other pixel is white. Thick strokes keep the width the lower threshold gives them. A
/// pixel below `seuilFaible` (when above `seuilHaut`) is black only on a crest whose sides are
/// both at least `ecartFaible` grey levels lighter (a line that kept half of its contrast).
void SeuilleOffscreenCretes(OffscreenPtr offscreen, int32_t seuilBas, int32_t seuilHaut, int32_t seuilFaible = 0,
                            int ecartFaible = 0);
/// Columns sampled across the page by EstimeInterlignePage (every width / this column).
inline constexpr int kColonnesEstimationInterligne = 256;
/// Longest vertical run (pixels) counted by EstimeInterlignePage: above a 60-pixel staff space.
inline constexpr int kRunMaxEstimationInterligne = 64;
/// The staff space (pixels) of the page's most common vertical runs: the most common black run
/// (a staff line's thickness) plus the most common white run between two black runs (the gap
/// between two lines), over sampled columns, with ink as SeuilleOffscreen(seuil) would make it.
/// 0 when the page has no such runs. One pass over the page's rows.
float EstimeInterlignePage(OffscreenPtr offscreen, int32_t seuil);
/// The recognisers read staves of 6 to about 21 pixels of staff space (the staff search's column
/// scan takes white gaps of at most 21 pixels); a page above this is reduced before recognition.
inline constexpr float kInterligneMaxReconnaissance = 22.0f;
/// Staff space a reduced page is brought to: the middle of the range the recognisers are made for.
inline constexpr float kInterligneCibleReduction = 16.0f;
/// A new grey bitmap `facteur` times smaller in each direction, each pixel the mean grey level of
/// the source pixels it covers (area averaging: thin lines become lighter, not lost). Null when
/// `facteur` is not above 1 or memory runs out.
OffscreenPtr ReduitOffscreen(OffscreenPtr offscreen, double facteur);
/// Slopes tried by EstimePenteLignes: steps of kPasPente (about 0.05 degree) up to kPasPenteMax
/// steps either way (about 2.3 degrees, beyond the skew of a page laid on a scanner by hand).
inline constexpr double kPasPente = 0.0008;
inline constexpr int kPasPenteMax = 50;
/// Vertical bands whose row profiles EstimePenteLignes shears against each other.
inline constexpr int kBandesPente = 32;
/// Thickest black run of a column (rows) that EstimePenteLignes counts: a staff line, blurred,
/// on a page of at most kInterligneMaxReconnaissance pixels of staff space.
inline constexpr int kEpaisseurMaxPente = 6;
/// Slope (rows per column, positive when lines go down to the right) of the page's horizontal
/// lines: the slope whose sheared row profile of the black pixels of thin strokes is the
/// sharpest. 0 for a page too narrow to tell.
double EstimePenteLignes(OffscreenPtr offscreen);
/// Turns a black-and-white page by the small angle of `pente` about its middle, as two shears
/// (columns up or down, then rows sideways), so that lines of that slope become horizontal and
/// upright strokes stay upright. Pixels moved in from outside the page are white.
void RedresseOffscreen(OffscreenPtr offscreen, double pente);
/// Straightening is applied when the lines drift by at least this many staff spaces across the
/// page: the staff search follows a smaller drift itself (a page rotated by half a degree reads as
/// well as a straight one), while the shears of straightening cost a pixel step inside the symbols
/// they cut.
inline constexpr double kDeriveMinRedressement = 1.0;
/// Black specks and paper holes of at most this area (square staff spaces) are taken off a
/// speckled page before its staves are searched: salt-and-pepper noise and scanner dust are a few
/// pixels each, while the smallest ink the music means (a staccato dot, about 0.3 space across,
/// some 0.07 square space) is several times larger.
inline constexpr double kAireMaxTacheRecon = 0.015;
/// A page is speckled when it has at least this many such specks and holes per square staff space:
/// a page strewn with salt-and-pepper noise or dust has one or more, a clean render or a scan with
/// mild noise under one per hundred (there, the few tiny pieces are better left to the recognisers).
inline constexpr double kDensiteMinTachesRecon = 0.1;
/// Channel sum above every colour: with it every non-white index counts as ink (a page already
/// thresholded has only black and white).
inline constexpr int32_t kSeuilSommeMax = 3 * 65535 + 1;
/// Makes the page ready for recognition: a page not thresholded yet gets its own thresholds
/// (CalculeSeuilsPage, SeuilleOffscreenCretes); a page whose staff space is above
/// kInterligneMaxReconnaissance is first reduced by area averaging to kInterligneCibleReduction
/// (replacing and releasing *offscreen) and then thresholded from its own histogram; a speckled
/// page (kDensiteMinTachesRecon) loses its specks and holes of at most kAireMaxTacheRecon square
/// staff spaces (EffaceTaches); then a page whose lines are skewed is straightened.
/// \return the reduction factor (image pixels per page pixel; 1 when the page keeps its size).
float PrepareReconnaissance(OffscreenPtr* offscreen, bool seuillee, int32_t seuilFixe);
/// Takes salt-and-pepper specks off a thresholded page: every 4-connected hole of paper of at most
/// `aireMax` pixels becomes black, then every 8-connected component of black pixels of at most
/// `aireMax` pixels becomes white. \return the number of components flipped.
int32_t EffaceTaches(OffscreenPtr offscreen, int32_t aireMax);
/// The number of components EffaceTaches(offscreen, aireMax) would flip first (holes, and specks
/// of ink before the holes are filled), the page left as it is.
int32_t CompteTaches(OffscreenPtr offscreen, int32_t aireMax);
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
