/*
 * Helpers shared by the loader tests. FabriqueBmp lays out a BMP file from a BmpFabrique, and
 * LignesBmp8 and TableGris supply its rows and colour table. Pixel and IndexCouleur read a decoded
 * page and give the palette index a colour should have. NombreFichiersTemporaires and PageBlanche
 * serve the checks on temporary files and blank pages.
 */
#include "ImageFiles.h"

#include <cstring>
#include <filesystem>

#include "engine/storage/File.h"
#include "toolbox/BmpWriter.h"

std::string FabriqueBmp(const BmpFabrique& bmp) {
  // The layout is a 14-byte file header, the information header, 4 bytes per table entry, the gap,
  // then the pixels. A 40-byte header with 5 colours and no gap puts the pixels at 14 + 40 + 20 =
  // 74.
  const uint32_t debutTable = 14 + bmp.tailleEntete;
  const uint32_t debutDonnees = debutTable + 4 * static_cast<uint32_t>(bmp.table.size()) +
                                static_cast<uint32_t>(bmp.ecart.size());
  std::string out = "BM";
  AppendLittleEndian32(out, debutDonnees + static_cast<uint32_t>(bmp.donnees.size()));
  AppendLittleEndian32(out, 0);
  // A nonzero offsetDonnees is written as given, so a test can make the offset field disagree with
  // where the pixels really are.
  AppendLittleEndian32(out, bmp.offsetDonnees != 0 ? bmp.offsetDonnees : debutDonnees);
  AppendLittleEndian32(out, bmp.tailleEntete);
  AppendLittleEndian32(out, static_cast<uint32_t>(bmp.largeur));
  AppendLittleEndian32(out, static_cast<uint32_t>(bmp.hauteur));
  AppendLittleEndian16(out, 1);
  AppendLittleEndian16(out, bmp.bits);
  AppendLittleEndian32(out, bmp.compression);
  AppendLittleEndian32(out, static_cast<uint32_t>(bmp.donnees.size()));
  // The two resolution fields, which no test varies.
  AppendLittleEndian32(out, 2835);
  AppendLittleEndian32(out, 2835);
  AppendLittleEndian32(out, bmp.couleursUtilisees);
  AppendLittleEndian32(out, 0);
  // Adds nothing for a 40-byte header; a 108-byte header adds 68 zero bytes.
  out.append(bmp.tailleEntete - 40, '\0');  // the longer headers' colour space fields
  for (uint32_t rgb : bmp.table) {
    out.push_back(static_cast<char>(rgb & 0xFF));
    out.push_back(static_cast<char>((rgb >> 8) & 0xFF));
    out.push_back(static_cast<char>((rgb >> 16) & 0xFF));
    out.push_back('\0');
  }
  out += bmp.ecart;
  out += bmp.donnees;
  return out;
}

std::string LignesBmp8(const std::vector<std::vector<uint8_t>>& lignes, bool hautEnPremier) {
  std::string out;
  const size_t n = lignes.size();
  for (size_t i = 0; i < n; ++i) {
    const std::vector<uint8_t>& ligne = lignes[hautEnPremier ? i : n - 1 - i];
    out.append(reinterpret_cast<const char*>(ligne.data()), ligne.size());
    // Pads each row to a multiple of 4 bytes: width 4 adds 0 bytes, width 3 adds 1.
    out.append((4 - ligne.size() % 4) % 4, '\0');
  }
  return out;
}

std::vector<uint32_t> TableGris(int n) {
  std::vector<uint32_t> table;
  for (int i = 0; i < n; ++i) {
    // Spreads n levels evenly over 0-255: n = 16 gives steps of 17, and a single entry is black.
    const uint32_t niveau = n > 1 ? static_cast<uint32_t>(i * 255 / (n - 1)) : 0;
    table.push_back((niveau << 16) | (niveau << 8) | niveau);
  }
  return table;
}

uint8_t Pixel(OffscreenPtr page, int x, int y) {
  // Rows are rowBytes apart, which may be more than the width.
  return page->pixels[static_cast<ptrdiff_t>(y) * page->rowBytes + x];
}

uint8_t IndexCouleur(uint32_t rgb) {
  // Each 8-bit component is scaled to 16 bits before Color2Index maps it into the default palette.
  return Color2Index(DefaultPalette(), RGBColor{static_cast<uint16_t>(((rgb >> 16) & 0xFF) * 256),
                                                static_cast<uint16_t>(((rgb >> 8) & 0xFF) * 256),
                                                static_cast<uint16_t>((rgb & 0xFF) * 256)});
}

int NombreFichiersTemporaires() {
  int nombre = 0;
  std::error_code erreur;
  // If the folder cannot be read, the error code is set and the count stays 0.
  for (const auto& element : std::filesystem::directory_iterator(DossierTemporaire(), erreur)) {
    if (element.path().filename().string().rfind(kPrefixeFichierTemporaire, 0) == 0) ++nombre;
  }
  return nombre;
}

OffscreenPtr PageBlanche(int largeur, int hauteur) {
  OffscreenPtr page = CreeOffscreen(static_cast<int16_t>(largeur), static_cast<int16_t>(hauteur), 8);
  if (page != nullptr) EraseSurface(*page, idxCouleurBlanc);
  return page;
}
