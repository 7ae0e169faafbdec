#include "engine/frame/LoadTiff.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/Messages.h"
#include "engine/frame/LoadImage.h"
#include "toolbox/Alert.h"

namespace {

/// A page scan has at most four colour samples (CMYK) and one alpha sample.
constexpr uint16_t kEchantillonsMax = 5;
/// Bytes a raster word takes: the largest buffer the loader asks for is the page's raster, and no
/// single buffer of libtiff needs to be larger than that for an image of accepted area.
constexpr int64_t kOctetsParPixelRaster = 4;
/// Floor of that limit, for directories, colour maps and codec state when the caller has set a
/// small page area.
constexpr int64_t kAllocationTiffMinimale = int64_t{16} << 20;
/// Error texts of libtiff kept in full for one alert; the others are only counted.
constexpr int kErreursGardees = 3;

/// libtiff's errors during one load, gathered into one line.
class ErreursTiff {
 public:
  void Ajoute(const char* module, const std::string& texte) {
    if (++nombre_ > kErreursGardees) return;
    std::string ligne = (module != nullptr && module[0] != '\0') ? std::string(module) + ": " + texte : texte;
    std::replace(ligne.begin(), ligne.end(), '\n', ' ');
    std::replace(ligne.begin(), ligne.end(), '\r', ' ');
    if (!texte_.empty()) texte_ += "; ";
    texte_ += ligne;
  }
  bool vide() const { return nombre_ == 0; }
  /// The gathered line ("" when libtiff reported nothing); the list is emptied.
  std::string Prend() {
    std::string texte = std::move(texte_);
    if (nombre_ > kErreursGardees) texte += FormatMessage(" (and %d more)", nombre_ - kErreursGardees);
    texte_.clear();
    nombre_ = 0;
    return texte;
  }

 private:
  std::string texte_;
  int nombre_ = 0;
};

int RetientErreurTiff(TIFF*, void* erreurs, const char* module, const char* format, va_list arguments) {
  static_cast<ErreursTiff*>(erreurs)->Ajoute(module, FormatMessageV(format, arguments));
  return 1;  // handled: nothing reaches libtiff's global handler (stderr)
}

/// libtiff's warnings (unknown tags and the like) go to the trace hook only.
int TraceAvertissementTiff(TIFF*, void*, const char* module, const char* format, va_list arguments) {
  MessageDebug("TIFF %s: %s", module ? module : "", FormatMessageV(format, arguments).c_str());
  return 1;
}

/// Closes the TIFF on every path.
struct FermeTiff {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffPtr = std::unique_ptr<TIFF, FermeTiff>;

/// Releases the raster on every path.
struct LibereRaster {
  void operator()(uint32_t* raster) const { _TIFFfree(raster); }
};

/// Open options shared by both sources: errors into `erreurs`, warnings to the trace, and no
/// single allocation of libtiff above what the largest accepted page needs.
struct OptionsTiff {
  explicit OptionsTiff(ErreursTiff& erreurs) : options(TIFFOpenOptionsAlloc()) {
    if (options == nullptr) return;
    TIFFOpenOptionsSetErrorHandlerExtR(options, RetientErreurTiff, &erreurs);
    TIFFOpenOptionsSetWarningHandlerExtR(options, TraceAvertissementTiff, nullptr);
    const int64_t limite = std::max(NombreMaxPixelsImage() * kOctetsParPixelRaster, kAllocationTiffMinimale);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(limite));
  }
  ~OptionsTiff() {
    if (options != nullptr) TIFFOpenOptionsFree(options);
  }
  OptionsTiff(const OptionsTiff&) = delete;
  OptionsTiff& operator=(const OptionsTiff&) = delete;
  TIFFOpenOptions* options;
};

/// A TIFF in memory, read through libtiff's client procedures.
struct FluxMemoire {
  const uint8_t* octets;
  uint64_t taille;
  uint64_t position;
};

tmsize_t LitMemoire(thandle_t h, void* tampon, tmsize_t taille) {
  auto* flux = static_cast<FluxMemoire*>(h);
  if (taille <= 0 || flux->position >= flux->taille) return 0;
  const uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(taille), flux->taille - flux->position);
  std::memcpy(tampon, flux->octets + flux->position, static_cast<size_t>(n));
  flux->position += n;
  return static_cast<tmsize_t>(n);
}

tmsize_t EcritMemoire(thandle_t, void*, tmsize_t) { return -1; }

toff_t PositionneMemoire(thandle_t h, toff_t decalage, int origine) {
  auto* flux = static_cast<FluxMemoire*>(h);
  uint64_t base = 0;
  if (origine == SEEK_CUR) base = flux->position;
  if (origine == SEEK_END) base = flux->taille;
  if (origine != SEEK_SET && origine != SEEK_CUR && origine != SEEK_END) return static_cast<toff_t>(-1);
  // toff_t is unsigned: a negative move arrives as a large value and wraps back below. A position
  // past the end only makes the next reads short.
  flux->position = base + decalage;
  return flux->position;
}

int FermeMemoire(thandle_t) { return 0; }
toff_t TailleMemoire(thandle_t h) { return static_cast<FluxMemoire*>(h)->taille; }

int ProjetteMemoire(thandle_t h, void** base, toff_t* taille) {
  auto* flux = static_cast<FluxMemoire*>(h);
  *base = const_cast<uint8_t*>(flux->octets);
  *taille = flux->taille;
  return 1;
}

void LibereProjectionMemoire(thandle_t, void*, toff_t) {}

/// Why the image is not a page image, or "" when its samples, bits and colour model are ones a
/// page scan gives. Only the directory's fields are read; nothing is allocated.
std::string RaisonPasUnePage(TIFF* tif) {
  uint16_t echantillons = 1;
  uint16_t bits = 1;
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &echantillons);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  if (echantillons == 0 || echantillons > kEchantillonsMax) {
    return FormatMessage("%u samples per pixel not supported (1 to %u)", echantillons, kEchantillonsMax);
  }
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16) {
    return FormatMessage("%u bits per sample not supported (1, 2, 4, 8 or 16)", bits);
  }
  uint16_t photometrique = 0;
  if (TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometrique) != 1) return {};  // libtiff guesses it
  switch (photometrique) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_RGB:
    case PHOTOMETRIC_PALETTE:
    case PHOTOMETRIC_SEPARATED:
    case PHOTOMETRIC_YCBCR:
      return {};
    default:
      return FormatMessage("colour model %u (photometric interpretation) not supported", photometrique);
  }
}

/// True when the image is one grey or bilevel sample per pixel of 1 or 8 bits, in strips, stored
/// top row first: the scans most pages come as. Such an image is read row by row straight into
/// the page bitmap, without the four-byte-per-pixel raster of the general path.
bool EstGrisEnBandes(TIFF* tif) {
  uint16_t echantillons = 1, bits = 1, photometrique = 0, orientation = ORIENTATION_TOPLEFT;
  uint16_t plans = PLANARCONFIG_CONTIG;
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &echantillons);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &plans);
  if (TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometrique) != 1) return false;
  return !TIFFIsTiled(tif) && echantillons == 1 && (bits == 1 || bits == 8) && orientation == ORIENTATION_TOPLEFT &&
         plans == PLANARCONFIG_CONTIG &&
         (photometrique == PHOTOMETRIC_MINISWHITE || photometrique == PHOTOMETRIC_MINISBLACK);
}

/// Reads a grey or bilevel image (EstGrisEnBandes) into a new page bitmap of the given size: each
/// sample value goes through the index of its grey, as the general path converts it.
OffscreenPtr DecodeGrisEnBandes(TIFF* tif, const char* nom, ErreursTiff& erreurs, uint32_t largeur,
                                uint32_t hauteur) {
  uint16_t bits = 1, photometrique = PHOTOMETRIC_MINISBLACK;
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometrique);
  // Index of each sample value.
  const int nbValeurs = 1 << bits;
  uint8_t indexValeur[256];
  {
    ConvertisseurCouleurs convertisseur;
    for (int v = 0; v < nbValeurs; ++v) {
      int gris = v * 255 / (nbValeurs - 1);
      if (photometrique == PHOTOMETRIC_MINISWHITE) gris = 255 - gris;
      indexValeur[v] = convertisseur.Index(static_cast<uint8_t>(gris), static_cast<uint8_t>(gris),
                                           static_cast<uint8_t>(gris));
    }
  }
  uint8_t huitPixels[256][8];
  for (int octet = 0; octet < 256; ++octet) {
    for (int b = 0; b < 8; ++b) huitPixels[octet][b] = indexValeur[(octet >> (7 - b)) & 1];
  }
  const tmsize_t tailleLigne = TIFFScanlineSize(tif);
  if (tailleLigne <= 0 || static_cast<uint64_t>(tailleLigne) * 8 < static_cast<uint64_t>(largeur) * bits) {
    Alerte(TexteMessage(MSG_TIFF_ERREUR), FormatMessage("can't read the image of %s", nom).c_str());
    return nullptr;
  }
  std::vector<uint8_t> tampon(static_cast<size_t>(tailleLigne));
  OffscreenPtr page = CreeOffscreen(static_cast<int16_t>(largeur), static_cast<int16_t>(hauteur), 8);
  if (page == nullptr) return nullptr;
  for (uint32_t y = 0; y < hauteur; ++y) {
    if (TIFFReadScanline(tif, tampon.data(), y, 0) < 0) {
      const std::string libtiff = erreurs.Prend();
      Alerte(TexteMessage(MSG_TIFF_ERREUR),
             libtiff.empty() ? FormatMessage("can't read the image of %s", nom).c_str() : libtiff.c_str());
      DisposeOffscreen(&page);
      return nullptr;
    }
    uint8_t* ligne = page->pixels + static_cast<ptrdiff_t>(y) * page->rowBytes;
    if (bits == 8) {
      for (uint32_t x = 0; x < largeur; ++x) ligne[x] = indexValeur[tampon[x]];
    } else {
      // Eight pixels a byte, the first in the high bit.
      const uint32_t complets = largeur / 8;
      for (uint32_t o = 0; o < complets; ++o) std::memcpy(ligne + 8 * o, huitPixels[tampon[o]], 8);
      for (uint32_t x = 8 * complets; x < largeur; ++x) ligne[x] = indexValeur[(tampon[x >> 3] >> (7 - (x & 7))) & 1];
    }
    // Row bytes beyond the image stay paper, as in a bitmap erased before it is filled.
    std::memset(ligne + largeur, idxCouleurBlanc, static_cast<size_t>(page->rowBytes) - largeur);
  }
  return page;
}

/// Decodes the current image of an open TIFF. Refusals show their alert here; libtiff's own
/// errors stay in `erreurs` unless they are the reason of the failure.
OffscreenPtr DecodeTiff(TIFF* tif, const char* nom, ErreursTiff& erreurs) {
  std::string raison = RaisonPasUnePage(tif);
  if (!raison.empty()) {
    Alerte(TexteMessage(MSG_TIFF_ERREUR), raison.c_str());
    return nullptr;
  }
  char raisonRgba[1024] = {};
  if (!TIFFRGBAImageOK(tif, raisonRgba)) {
    Alerte(TexteMessage(MSG_TIFF_ERREUR), raisonRgba);
    return nullptr;
  }
  uint32_t largeur = 0;
  uint32_t hauteur = 0;
  if (TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &largeur) != 1 || TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &hauteur) != 1) {
    Alerte(TexteMessage(MSG_TIFF_ERREUR), "no image size");
    return nullptr;
  }
  if (const std::string refus = RaisonTaillePageRefusee(largeur, hauteur); !refus.empty()) {
    Alerte(TexteMessage(MSG_TIFF_ERREUR), refus.c_str());
    return nullptr;
  }
  if (EstGrisEnBandes(tif)) return DecodeGrisEnBandes(tif, nom, erreurs, largeur, hauteur);
  const size_t nombrePixels = static_cast<size_t>(largeur) * hauteur;
  std::unique_ptr<uint32_t, LibereRaster> raster(
      static_cast<uint32_t*>(_TIFFmalloc(static_cast<tmsize_t>(nombrePixels * sizeof(uint32_t)))));
  if (raster == nullptr) {
    Alerte(TexteMessage(MSG_TIFF_MEMOIRE), nom, static_cast<int>(largeur), static_cast<int>(hauteur));
    return nullptr;
  }
  // Stop at the first strip or tile that cannot be decoded. The raster's first row is the image's
  // bottom row.
  if (!TIFFReadRGBAImageOriented(tif, largeur, hauteur, raster.get(), ORIENTATION_BOTLEFT, 1)) {
    const std::string libtiff = erreurs.Prend();
    Alerte(TexteMessage(MSG_TIFF_ERREUR),
           libtiff.empty() ? FormatMessage("can't read the image of %s", nom).c_str() : libtiff.c_str());
    return nullptr;
  }

  FichierLignesTemporaire lignes;  // alerts "Can't open temporary file" itself
  if (lignes.fichier() == nullptr) return nullptr;
  {
    ConvertisseurCouleurs convertisseur;
    std::vector<uint8_t> indexes(largeur);
    for (uint32_t r = 0; r < hauteur; ++r) {
      const uint32_t* mot = raster.get() + static_cast<size_t>(r) * largeur;
      for (uint32_t x = 0; x < largeur; ++x) {
        indexes[x] = convertisseur.Index(static_cast<uint8_t>(TIFFGetR(mot[x])), static_cast<uint8_t>(TIFFGetG(mot[x])),
                                         static_cast<uint8_t>(TIFFGetB(mot[x])));
      }
      if (std::fwrite(indexes.data(), 1, indexes.size(), lignes.fichier()) != indexes.size()) {
        Alerte("Tmp file : write error");
        return nullptr;
      }
    }
  }
  raster.reset();

  OffscreenPtr page = CreeOffscreen(static_cast<int16_t>(largeur), static_cast<int16_t>(hauteur), 8);
  if (page == nullptr) return nullptr;
  EraseSurface(*page, idxCouleurBlanc);
  if (std::fflush(lignes.fichier()) != 0 || std::fseek(lignes.fichier(), 0, SEEK_SET) != 0) {
    Alerte("Tmp file : seek error");
    DisposeOffscreen(&page);
    return nullptr;
  }
  for (uint32_t r = 0; r < hauteur; ++r) {
    uint8_t* ligne = page->pixels + static_cast<ptrdiff_t>(hauteur - 1 - r) * page->rowBytes;
    if (std::fread(ligne, 1, largeur, lignes.fichier()) != largeur) {
      Alerte("Tmp file : read error");
      DisposeOffscreen(&page);
      return nullptr;
    }
  }
  return page;
}

/// Decodes image `numPage` of an opened TIFF (null: libtiff could not open it), closes it, and
/// shows what libtiff reported that is not already the reason of a refusal, as one line.
OffscreenPtr DecodeEtFerme(TIFF* ouvert, const char* nom, ErreursTiff& erreurs, int numPage) {
  OffscreenPtr page = nullptr;
  {
    TiffPtr tif(ouvert);
    if (tif != nullptr && numPage > 1 &&
        (numPage > 65535 || TIFFSetDirectory(tif.get(), static_cast<tdir_t>(numPage - 1)) != 1)) {
      if (erreurs.vide()) erreurs.Ajoute("", FormatMessage("%s has no image %d", nom, numPage));
    } else if (tif != nullptr) {
      page = DecodeTiff(tif.get(), nom, erreurs);
    }
  }
  if (!erreurs.vide()) Alerte(TexteMessage(MSG_TIFF_ERREUR), erreurs.Prend().c_str());
  return page;
}

}  // namespace

bool IsTiffFile(const char* nom) {
  unsigned char octets[4] = {};
  if (LitDebutFichier(nom, octets, sizeof octets) != sizeof octets) return false;
  if (octets[0] == 'I' && octets[1] == 'I') return (octets[2] | (octets[3] << 8)) == 42;
  if (octets[0] == 'M' && octets[1] == 'M') return ((octets[2] << 8) | octets[3]) == 42;
  return false;
}

namespace {

/// Opens a TIFF file for reading with the loader's options (null when libtiff cannot).
TIFF* OuvreTiff(const char* nom, ErreursTiff& erreurs) {
  OptionsTiff options(erreurs);
  if (options.options == nullptr) return nullptr;
  return TIFFOpenExt(nom, "r", options.options);
}

}  // namespace

int32_t NombreImagesTiff(const char* nom) {
  ErreursTiff erreurs;
  int32_t nombre = -1;
  {
    TiffPtr tif(OuvreTiff(nom, erreurs));
    // libtiff walks the chain of directories and stops at a loop or a damaged link.
    if (tif != nullptr) nombre = static_cast<int32_t>(TIFFNumberOfDirectories(tif.get()));
  }
  if (nombre < 1 || !erreurs.vide()) {
    const std::string texte = erreurs.Prend();
    if (nombre < 1) {
      Alerte(TexteMessage(MSG_TIFF_ERREUR), texte.empty() ? FormatMessage("can't read %s", nom).c_str() : texte.c_str());
      return -1;
    }
    MessageDebug("TIFF %s: %s", nom, texte.c_str());
  }
  return nombre;
}

OffscreenPtr LoadTiffScanFile(const char* nom, int numPage) {
  ErreursTiff erreurs;
  TIFF* tif = OuvreTiff(nom, erreurs);
  return DecodeEtFerme(tif, nom, erreurs, numPage);
}

OffscreenPtr LoadTiffScanMemoire(const uint8_t* octets, size_t taille, const char* nom, int numPage) {
  ErreursTiff erreurs;
  FluxMemoire flux{octets, taille, 0};
  TIFF* tif = nullptr;
  {
    OptionsTiff options(erreurs);
    if (options.options == nullptr) return nullptr;
    tif = TIFFClientOpenExt(nom, "r", &flux, LitMemoire, EcritMemoire, PositionneMemoire, FermeMemoire, TailleMemoire,
                            ProjetteMemoire, LibereProjectionMemoire, options.options);
  }
  return DecodeEtFerme(tif, nom, erreurs, numPage);
}
