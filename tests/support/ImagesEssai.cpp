/*
 * Builds test inputs in code. EcritPng turns a PngEssai description into a PNG file through
 * libpng, and EcritPageBlanche uses it to write an all-white grey page. The PDF helpers work on
 * strings. FluxPdf wraps bytes as a stream object, and FabriquePdf numbers the objects from 1 and
 * records each one's byte offset for the cross-reference table. PdfDePages lays out a catalog, a
 * page tree and one page plus one content stream per entry, then hands the whole list to
 * FabriquePdf.
 */
#include "support/ImagesEssai.h"

#include <png.h>

#include <cstdio>
#include <sstream>

bool EcritPng(const std::string& chemin, const PngEssai& png) {
  std::FILE* fichier = std::fopen(chemin.c_str(), "wb");
  if (fichier == nullptr) return false;
  png_structp ecriture = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  // The info struct is created only when the write struct was; if either is missing, ok stays
  // false and nothing is written.
  png_infop info = ecriture != nullptr ? png_create_info_struct(ecriture) : nullptr;
  bool ok = info != nullptr;
  // Kept outside the jump's reach: the rows are built before it.
  std::vector<png_bytep> lignes;
  // Samples per pixel follow the colour type; grey and palette images keep 1.
  int echantillons = 1;
  if (png.typeCouleur == PNG_COLOR_TYPE_RGB) echantillons = 3;
  if (png.typeCouleur == PNG_COLOR_TYPE_GRAY_ALPHA) echantillons = 2;
  if (png.typeCouleur == PNG_COLOR_TYPE_RGB_ALPHA) echantillons = 4;
  // Row bytes are rounded up to whole bytes: 13 pixels of 1-bit grey give (13 + 7) / 8 = 2, and 3
  // RGB pixels at 8 bits give (72 + 7) / 8 = 9.
  const size_t octetsLigne = (static_cast<size_t>(png.largeur) * echantillons * png.profondeur + 7) / 8;
  for (uint32_t y = 0; y < png.hauteur; ++y) {
    // One pointer per row into pixels. libpng only reads through them, and the size check below
    // rejects a short buffer before any row is written.
    lignes.push_back(const_cast<png_bytep>(png.pixels.data()) + y * octetsLigne);
  }
  std::vector<png_color> palette;
  for (const uint32_t c : png.palette) {
    // Each 0xRRGGBB entry is split into red, green and blue by shifting and keeping the low byte.
    palette.push_back(png_color{static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8), static_cast<png_byte>(c)});
  }
  // Fewer pixel bytes than hauteur rows of octetsLigne turn the call into a failure before libpng
  // sees any row.
  if (ok && png.pixels.size() < octetsLigne * png.hauteur) ok = false;
  // setjmp returns 0 now. A later libpng error jumps back here with a nonzero value, which sets ok
  // to false and skips straight to cleanup.
  if (ok && setjmp(png_jmpbuf(ecriture)) != 0) ok = false;
  if (ok) {
    png_init_io(ecriture, fichier);
    png_set_IHDR(ecriture, info, png.largeur, png.hauteur, png.profondeur, png.typeCouleur,
                 png.entrelace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // PLTE and tRNS are written only when the description supplies them.
    if (!palette.empty()) png_set_PLTE(ecriture, info, palette.data(), static_cast<int>(palette.size()));
    if (!png.transparence.empty()) {
      png_set_tRNS(ecriture, info, png.transparence.data(), static_cast<int>(png.transparence.size()), nullptr);
    }
    png_write_info(ecriture, info);
    png_write_image(ecriture, lignes.data());
    png_write_end(ecriture, nullptr);
  }
  png_destroy_write_struct(&ecriture, &info);
  // A failed close also counts as failure, so buffered bytes that never reach the file are not
  // missed.
  return std::fclose(fichier) == 0 && ok;
}

std::string FluxPdf(const std::string& dictionnaire, const std::string& octets) {
  return "<< " + dictionnaire + " /Length " + std::to_string(octets.size()) + " >>\nstream\n" + octets +
         "\nendstream";
}

bool EcritPageBlanche(const std::string& chemin, uint32_t largeur, uint32_t hauteur) {
  PngEssai png;
  png.largeur = largeur;
  png.hauteur = hauteur;
  png.pixels.assign(static_cast<size_t>(largeur) * hauteur, 255);
  return EcritPng(chemin, png);
}

std::string FabriquePdf(const std::vector<std::string>& objets, const std::string& trailer) {
  std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> positions;
  for (size_t i = 0; i < objets.size(); ++i) {
    // The offset of "N 0 obj" is taken before appending, as the cross-reference table needs it.
    positions.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objets[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  // One subsection starts at object 0 with objects + 1 entries; entry 0 heads the free list with
  // generation 65535.
  pdf += "xref\n0 " + std::to_string(objets.size() + 1) + "\n0000000000 65535 f \n";
  for (const size_t position : positions) {
    char ligne[24];
    // Each entry is exactly 20 bytes: a ten-digit offset, a space, a five-digit generation, a
    // space, n, a space and a newline. The 24-byte buffer also holds the terminator.
    std::snprintf(ligne, sizeof ligne, "%010zu 00000 n \n", position);
    pdf += ligne;
  }
  // /Root 1 0 R makes object 1 the catalog, and startxref gives the offset of "xref" recorded
  // above.
  pdf += "trailer\n<< /Size " + std::to_string(objets.size() + 1) + " /Root 1 0 R " + trailer + " >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

std::string PdfDePages(double largeur, double hauteur, const std::vector<std::string>& contenus,
                       const std::string& ressources, const std::vector<std::string>& autres) {
  std::ostringstream boite;
  // Uses the default stream formatting, so 612 and 792 print as plain integers.
  boite << "[0 0 " << largeur << " " << hauteur << "]";
  std::string kids;
  // Page i is object 3 + 2i and its content stream is 4 + 2i. With two pages, the kids are 3 and
  // 5, the contents 4 and 6, and autres start at 7.
  for (size_t i = 0; i < contenus.size(); ++i) kids += std::to_string(3 + 2 * i) + " 0 R ";
  std::vector<std::string> objets = {"<< /Type /Catalog /Pages 2 0 R >>",
                                     "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(contenus.size()) +
                                         " >>"};
  for (size_t i = 0; i < contenus.size(); ++i) {
    objets.push_back("<< /Type /Page /Parent 2 0 R /MediaBox " + boite.str() + " /Resources << " + ressources +
                     " >> /Contents " + std::to_string(4 + 2 * i) + " 0 R >>");
    // The empty dictionary gives each content stream only its /Length entry.
    objets.push_back(FluxPdf("", contenus[i]));
  }
  objets.insert(objets.end(), autres.begin(), autres.end());
  return FabriquePdf(objets);
}
