// Page image loading: the choice of decoder for a page's image file (ChargeFichierScan) and what
// the decoders share (the temporary file of converted rows, the nearest-colour lookup and the
// largest page they accept).
//
// Public functions: ChargeFichierScan, CheminFichierScan, GetDateFichier, GetDateCompleteFichier,
// ExtraitNombreDePages, FixeNombreMaxPixelsImage, NombreMaxPixelsImage, FixeNombreMaxPagesFichier,
// NombreMaxPagesFichier, RaisonTaillePageRefusee, PageDepuisPixels, LitDebutFichier,
// ResolutionPageChargee, FixeResolutionPageChargee; classes
// FichierLignesTemporaire, ConvertisseurCouleurs.
//
// Every decoder (LoadBmp, LoadTiff, LoadPng, LoadJpeg, LoadPdf, LoadPict) gives an 8-bit page
// bitmap of the image's size, top row first, each pixel the index of the default palette nearest to
// the source colour (a grey stays the nearest grey); nothing is made black and white here.
//
// Two budgets keep a hostile or enormous file from taking the machine: the pixels of one page
// (NombreMaxPixelsImage, checked from the header before anything is allocated) and the pages one
// file may bring into a project (NombreMaxPagesFichier, checked by ExtraitNombreDePages).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/records/ListeFichiers.h"
#include "engine/storage/Offscreen.h"

/// Results of ChargeFichierScan.
enum StatutChargeFichierScan : int16_t {
  CHARGE_OK = 0,
  CHARGE_FICHIER_INTROUVABLE = 1,  // "Datei '%s' nicht gefunden"
  CHARGE_FORMAT_INVALIDE = 2,      // "'%s' ist kein gueltiges Grafikformat"
  CHARGE_MEMOIRE_INSUFFISANTE = 3, // the page could not be turned for lack of memory
  CHARGE_ERREUR_TEMPORAIRE = 4,    // the decoder's own temporary file could not be written (a full
                                   // disk, a file-size limit): the image itself may be sound
};

/// Status of the last ChargeFichierScan of the process (CHARGE_OK before any).
int16_t DernierStatutChargement();
/// The system's reason of the last temporary-file write that failed in a decoder ("" when none).
const std::string& RaisonErreurTemporaire();

/// Largest number of pixels (width x height) a decoder accepts by default: 2^28, an A2 page at
/// 600 dpi. Larger headers are refused before anything is allocated.
inline constexpr int64_t kNombreMaxPixelsImage = int64_t{1} << 28;
/// Sets the largest accepted page area in pixels (at least 1); returns the previous limit.
int64_t FixeNombreMaxPixelsImage(int64_t nombre);
int64_t NombreMaxPixelsImage();

/// Most pages one image file (a multi-page TIFF or a PDF) may bring into a project by default: a
/// thick volume of music, while a file of ten thousand pages is refused at once instead of being
/// rendered for hours.
inline constexpr int32_t kNombreMaxPagesFichier = 1000;
/// Sets the largest page count of one file (at least 1); returns the previous limit.
int32_t FixeNombreMaxPagesFichier(int32_t nombre);
int32_t NombreMaxPagesFichier();

/// Why a page of `largeur` x `hauteur` pixels cannot be loaded, "" when it can: a side of 0 or
/// above 32767 pixels, or an area above NombreMaxPixelsImage() (the text then names the budget and
/// the option that raises it).
std::string RaisonTaillePageRefusee(int64_t largeur, int64_t hauteur);

/// A new page bitmap from decoded 8-bit rows, top row first, `pas` bytes apart: one grey sample a
/// pixel (`canaux` 1) or red, green, blue (`canaux` 3), each mapped to the nearest palette index.
/// \return null when the bitmap cannot be allocated (the size must have passed
///         RaisonTaillePageRefusee).
OffscreenPtr PageDepuisPixels(const uint8_t* pixels, int largeur, int hauteur, size_t pas, int canaux);

/// Reads the first `taille` bytes of file `nom` into `tampon`, for the decoders' format tests.
/// \return the number of bytes read (0 when the file cannot be opened).
size_t LitDebutFichier(const char* nom, void* tampon, size_t taille);

/// Resolution (dots per inch) of the page last loaded or prepared when its file gives one (a PDF
/// page, rendered at a resolution the loader chose), else the scanner's (GetScannedPageResolution,
/// -1 while no page was scanned). The staff search speaks of it in its resolution advice.
int16_t ResolutionPageChargee();
/// Records the resolution of the page being worked on (0: its file gives none).
void FixeResolutionPageChargee(int16_t resolution);

/// Full path of a page's image file: its folder `libPath` joined with its name `nom`.
std::string CheminFichierScan(const FichierScan& entree);

/// Modification time of a page's image file in seconds since the epoch; 0 when unreadable.
uint32_t GetDateFichier(const FichierScan& entree);
/// The same in nanoseconds; 0 when unreadable.
int64_t GetDateCompleteFichier(const FichierScan& entree);

/// Finds the image of `entree` (under its own folder, else in the project's folder, which then
/// becomes the entry's folder), decodes it with the first decoder whose test accepts the file
/// (BMP, TIFF, then picture), and applies the entry's orientation and inversion
/// (DoOrientationEtInversion; an undecided inversion is decided and stored back).
/// The entry's `numPage` picks the image of a multi-page TIFF or the page of a PDF; a PDF page is
/// rendered at `forceEchellePdf` x 72 dpi when that is above 0. The resolution the file gives the
/// page is stored in the entry's `resolution` (0: none).
/// \return a StatutChargeFichierScan; on CHARGE_OK `*offscreen` holds the page (caller owns it),
///         otherwise it is null. Alerts only for decoder problems; the caller reports the status.
int16_t ChargeFichierScan(FichierScan& entree, OffscreenPtr* offscreen);

/// Number of pages of an image file: the images of a TIFF, the pages of a PDF, 1 for the others.
/// \return 0 after an alert when the file cannot be counted (a damaged or encrypted PDF, an
///         unreadable TIFF) or holds more than NombreMaxPagesFichier() pages.
int16_t ExtraitNombreDePages(int16_t volume, int32_t dossier, const char* nom);
/// The same for a file given by its path.
int16_t NombrePagesFichierImage(const std::string& chemin);

/// The temporary file that holds a decoder's converted rows until the page bitmap is made.
/// Deleted through the temporary-file service when it goes out of scope, on every path.
class FichierLignesTemporaire {
 public:
  /// Creates the file ("Can't open temporary file" when there is none; then fichier() is null).
  FichierLignesTemporaire();
  ~FichierLignesTemporaire();
  FichierLignesTemporaire(const FichierLignesTemporaire&) = delete;
  FichierLignesTemporaire& operator=(const FichierLignesTemporaire&) = delete;

  /// The decoders write through this stream; a write that failed (its error flag) makes the load's
  /// status CHARGE_ERREUR_TEMPORAIRE when the decoder then gives up.
  std::FILE* fichier() const { return fichier_; }

 private:
  std::FILE* fichier_ = nullptr;
};

/// Nearest default-palette index of 8-bit-per-channel colours, remembered per colour so that a
/// photograph's millions of pixels do not each search the palette.
class ConvertisseurCouleurs {
 public:
  ConvertisseurCouleurs();
  /// Index nearest to (red, green, blue) x 256.
  uint8_t Index(uint8_t rouge, uint8_t vert, uint8_t bleu);

 private:
  static constexpr uint32_t kTaille = 4096;
  uint32_t cles_[kTaille];     // colour 0xRRGGBB + 1 (0 marks an empty slot)
  uint8_t indexes_[kTaille];
};
