// Small image files made in code for the loader and preparation tests.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/Offscreen.h"

/// Fields of a BMP file to build; the defaults give a valid 8-bit uncompressed file.
struct BmpFabrique {
  int32_t largeur = 1;
  int32_t hauteur = 1;            // negative: top row first
  uint16_t bits = 8;
  uint32_t compression = 0;
  uint32_t tailleEntete = 40;     // information header size (40, 108, 124...)
  uint32_t couleursUtilisees = 0;
  std::vector<uint32_t> table;    // 0x00RRGGBB entries written blue, green, red, 0
  uint32_t offsetDonnees = 0;     // 0: right after the table
  std::string ecart;              // bytes between the table and the pixel data
  std::string donnees;            // pixel data as stored
};

/// The bytes of the file described by `bmp`.
std::string FabriqueBmp(const BmpFabrique& bmp);

/// Stored rows of an 8-bit image: `lignes` top row first, each padded to 4 bytes, written
/// bottom row first unless `hautEnPremier`.
std::string LignesBmp8(const std::vector<std::vector<uint8_t>>& lignes, bool hautEnPremier);

/// A greyscale table of `n` entries from black (0) to white.
std::vector<uint32_t> TableGris(int n);

/// Pixel (x, y) of a page bitmap.
uint8_t Pixel(OffscreenPtr page, int x, int y);

/// The index the loaders give to an 8-bit colour 0xRRGGBB.
uint8_t IndexCouleur(uint32_t rgb);

/// Number of the engine's temporary files ("Vesk...") in the temporary folder.
int NombreFichiersTemporaires();

/// A page bitmap of `largeur` x `hauteur` erased to white.
OffscreenPtr PageBlanche(int largeur, int hauteur);

/// Owns a page bitmap in a test and releases it with DisposeOffscreen.
struct LiberePage {
  void operator()(Surface* surface) const {
    OffscreenPtr page = surface;
    DisposeOffscreen(&page);
  }
};
using PagePtr = std::unique_ptr<Surface, LiberePage>;
