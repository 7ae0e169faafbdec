#include "engine/frame/LoadTiff.h"

#include <tiffio.h>

#include <cstdarg>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/frame/LoadImage.h"
#include "toolbox/Alert.h"

namespace {

constexpr uint32_t kCoteMaximal = 32767;

/// libtiff's own warnings and errors go to the trace hook, not to the terminal; the loader
/// reports what matters through its alerts.
int TraceTiff(TIFF*, void*, const char* module, const char* format, va_list arguments) {
  MessageDebug("TIFF %s: %s", module ? module : "", FormatMessageV(format, arguments).c_str());
  return 1;
}

/// Closes the TIFF on every path.
struct FermeTiff {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};

/// Releases the raster on every path.
struct LibereRaster {
  void operator()(uint32_t* raster) const { _TIFFfree(raster); }
};

TIFF* OuvreTiff(const char* nom) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (options == nullptr) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(options, TraceTiff, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, TraceTiff, nullptr);
  TIFF* tif = TIFFOpenExt(nom, "r", options);
  TIFFOpenOptionsFree(options);
  return tif;
}

}  // namespace

bool IsTiffFile(const char* nom) {
  std::FILE* fichier = std::fopen(nom, "rb");
  if (fichier == nullptr) return false;
  unsigned char octets[4] = {};
  const size_t lus = std::fread(octets, 1, sizeof octets, fichier);
  std::fclose(fichier);
  if (lus != sizeof octets) return false;
  if (octets[0] == 'I' && octets[1] == 'I') return (octets[2] | (octets[3] << 8)) == 42;
  if (octets[0] == 'M' && octets[1] == 'M') return ((octets[2] << 8) | octets[3]) == 42;
  return false;
}

OffscreenPtr LoadTiffScanFile(const char* nom) {
  std::unique_ptr<TIFF, FermeTiff> tif(OuvreTiff(nom));
  if (tif == nullptr) return nullptr;

  char raison[1024] = {};
  if (!TIFFRGBAImageOK(tif.get(), raison)) {
    Alerte("TIFF error %s", raison);
    return nullptr;
  }
  uint32_t largeur = 0;
  uint32_t hauteur = 0;
  if (TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &largeur) != 1 ||
      TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &hauteur) != 1) {
    Alerte("TIFF error %s", "no image size");
    return nullptr;
  }
  // The page bitmap has signed 16-bit sides and row bytes; the product is taken in 64 bits.
  if (largeur == 0 || hauteur == 0 || largeur > kCoteMaximal || hauteur > kCoteMaximal ||
      SurfaceRowBytes(static_cast<int32_t>(largeur), 8) < 0 || int64_t{largeur} * hauteur > NombreMaxPixelsImage()) {
    Alerte("TIFF error %s", FormatMessage("image size %ux%u not supported", largeur, hauteur).c_str());
    return nullptr;
  }
  const size_t nombrePixels = static_cast<size_t>(largeur) * hauteur;
  std::unique_ptr<uint32_t, LibereRaster> raster(
      static_cast<uint32_t*>(_TIFFmalloc(static_cast<tmsize_t>(nombrePixels * sizeof(uint32_t)))));
  if (raster == nullptr) {
    Alerte("Not enough memory to load TIFF : %s (%dx%d)", nom, static_cast<int>(largeur), static_cast<int>(hauteur));
    return nullptr;
  }
  // The raster's first row is the image's bottom row.
  if (!TIFFReadRGBAImage(tif.get(), largeur, hauteur, raster.get(), 0)) {
    Alerte("TIFF error %s", FormatMessage("can't read the image of %s", nom).c_str());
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
  tif.reset();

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
