// Page image loading: the choice of decoder for a page's image file (ChargeFichierScan) and what
// the decoders share (the temporary file of converted rows, the nearest-colour lookup and the
// largest page they accept).
//
// Public functions: ChargeFichierScan, CheminFichierScan, GetDateFichier, GetDateCompleteFichier,
// ExtraitNombreDePages, FixeNombreMaxPixelsImage, NombreMaxPixelsImage; classes
// FichierLignesTemporaire, ConvertisseurCouleurs.
//
// Every decoder (LoadBmp, LoadTiff, LoadPict) gives an 8-bit page bitmap of the image's size, top
// row first, each pixel the index of the default palette nearest to the source colour; nothing is
// made black and white here.
#pragma once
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
};

/// Largest number of pixels (width x height) a decoder accepts by default: 2^28, an A2 page at
/// 600 dpi. Larger headers are refused before anything is allocated.
inline constexpr int64_t kNombreMaxPixelsImage = int64_t{1} << 28;
/// Sets the largest accepted page area in pixels (at least 1); returns the previous limit.
int64_t FixeNombreMaxPixelsImage(int64_t nombre);
int64_t NombreMaxPixelsImage();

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
/// \return a StatutChargeFichierScan; on CHARGE_OK `*offscreen` holds the page (caller owns it),
///         otherwise it is null. Alerts only for decoder problems; the caller reports the status.
int16_t ChargeFichierScan(FichierScan& entree, OffscreenPtr* offscreen);

/// Number of pages of an image file: always 1 (the decoders read the first image of a file).
int16_t ExtraitNombreDePages(int16_t volume, int32_t dossier, const char* nom);

/// The temporary file that holds a decoder's converted rows until the page bitmap is made.
/// Deleted through the temporary-file service when it goes out of scope, on every path.
class FichierLignesTemporaire {
 public:
  /// Creates the file ("Can't open temporary file" when there is none; then fichier() is null).
  FichierLignesTemporaire();
  ~FichierLignesTemporaire();
  FichierLignesTemporaire(const FichierLignesTemporaire&) = delete;
  FichierLignesTemporaire& operator=(const FichierLignesTemporaire&) = delete;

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
