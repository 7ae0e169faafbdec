// Page images of the newer formats written in code for the tests: PNG files through libpng and PDF
// files assembled from their objects (with a correct cross-reference table).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

/// Fields of a PNG file to write; the defaults give an 8-bit grey image.
struct PngEssai {
  uint32_t largeur = 1;
  uint32_t hauteur = 1;
  int typeCouleur = 0;     // PNG_COLOR_TYPE_*: 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
  int profondeur = 8;      // bits a sample
  bool entrelace = false;  // Adam7
  std::vector<uint8_t> pixels;  // rows as stored, top first, each (largeur x samples x bits + 7) / 8 bytes
  std::vector<uint32_t> palette;  // 0xRRGGBB entries (type 3)
  std::vector<uint8_t> transparence;  // tRNS: alpha of the first palette entries (type 3)
};

/// Writes `png` to `chemin`; false when libpng fails.
bool EcritPng(const std::string& chemin, const PngEssai& png);

/// Writes a white grey-scale PNG page of `largeur` x `hauteur` pixels to `chemin` (a page with no
/// staff, which recognition refuses); false when libpng fails.
bool EcritPageBlanche(const std::string& chemin, uint32_t largeur = 120, uint32_t hauteur = 80);

/// The bytes of a PDF file whose objects, numbered from 1, are `objets` (each the text between
/// "N 0 obj" and "endobj"); object 1 must be the catalog. `trailer` is added to the trailer
/// dictionary (e.g. an /Encrypt entry).
std::string FabriquePdf(const std::vector<std::string>& objets, const std::string& trailer = "");

/// A stream object: its dictionary entries `dictionnaire` (without /Length) and its bytes.
std::string FluxPdf(const std::string& dictionnaire, const std::string& octets);

/// A PDF of one page per content stream, each page `largeur` x `hauteur` points, with the given
/// resources (e.g. "/XObject << /Im1 5 0 R >>", objects numbered after the pages) and further
/// objects `autres` numbered from 3 + 2 x pages.
std::string PdfDePages(double largeur, double hauteur, const std::vector<std::string>& contenus,
                       const std::string& ressources = "", const std::vector<std::string>& autres = {});
