#include "engine/frame/LoadPng.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/frame/LoadImage.h"
#include "toolbox/Alert.h"

namespace {

/// Bytes of a PNG held in memory, read in order.
struct SourceMemoire {
  const uint8_t* octets;
  size_t taille;
  size_t position;
};

/// What one decoding keeps across libpng's calls. Plain data only: libpng reports an error by a
/// long jump out of its own frames, which must skip no destructor.
struct LecturePng {
  png_structp png = nullptr;
  png_infop info = nullptr;
  uint8_t* pixels = nullptr;  // decoded rows, `pas` bytes apart (malloc)
  png_bytep* lignes = nullptr;
  size_t pas = 0;
  uint32_t largeur = 0;
  uint32_t hauteur = 0;
  int canaux = 0;             // after the transformations: 1 grey, 2 grey + alpha, 3 RGB, 4 RGBA
  char raison[256] = {};
};

void ErreurPng(png_structp png, png_const_charp texte) {
  auto* lecture = static_cast<LecturePng*>(png_get_error_ptr(png));
  std::snprintf(lecture->raison, sizeof lecture->raison, "%s", texte != nullptr ? texte : "unknown error");
  png_longjmp(png, 1);
}

void AvertissementPng(png_structp, png_const_charp texte) { MessageDebug("PNG: %s", texte ? texte : ""); }

void LitMemoirePng(png_structp png, png_bytep tampon, size_t taille) {
  auto* source = static_cast<SourceMemoire*>(png_get_io_ptr(png));
  if (taille > source->taille - source->position) png_error(png, "file cut short");
  std::memcpy(tampon, source->octets + source->position, taille);
  source->position += taille;
}

/// True when the size fits the page budget; otherwise the reason goes to `lecture.raison`.
bool TailleAcceptee(LecturePng& lecture) {
  const std::string raison = RaisonTaillePageRefusee(lecture.largeur, lecture.hauteur);
  std::snprintf(lecture.raison, sizeof lecture.raison, "%s", raison.c_str());
  return raison.empty();
}

/// Reads the whole image into `lecture.pixels` with libpng's transformations to 8-bit grey, grey
/// and alpha, RGB or RGBA samples. The source is set up on `lecture.png` by the caller.
/// \return false with `lecture.raison` set.
bool DecodePng(LecturePng& lecture) {
  if (setjmp(png_jmpbuf(lecture.png)) != 0) return false;
  png_read_info(lecture.png, lecture.info);
  int profondeur = 0;
  int typeCouleur = 0;
  png_uint_32 largeur = 0;
  png_uint_32 hauteur = 0;
  png_get_IHDR(lecture.png, lecture.info, &largeur, &hauteur, &profondeur, &typeCouleur, nullptr, nullptr, nullptr);
  lecture.largeur = largeur;
  lecture.hauteur = hauteur;
  if (!TailleAcceptee(lecture)) return false;
  // Grey stays grey; a palette becomes RGB; every sample 8 bits; transparency an alpha sample.
  if (typeCouleur == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(lecture.png);
  if (typeCouleur == PNG_COLOR_TYPE_GRAY && profondeur < 8) png_set_expand_gray_1_2_4_to_8(lecture.png);
  if (png_get_valid(lecture.png, lecture.info, PNG_INFO_tRNS) != 0) png_set_tRNS_to_alpha(lecture.png);
  if (profondeur == 16) png_set_scale_16(lecture.png);
  png_set_interlace_handling(lecture.png);
  png_read_update_info(lecture.png, lecture.info);
  lecture.canaux = png_get_channels(lecture.png, lecture.info);
  lecture.pas = png_get_rowbytes(lecture.png, lecture.info);
  if (lecture.canaux < 1 || lecture.canaux > 4 || lecture.pas < size_t{largeur} * lecture.canaux) {
    png_error(lecture.png, "unexpected sample layout");
  }
  lecture.pixels = static_cast<uint8_t*>(std::malloc(lecture.pas * hauteur));
  lecture.lignes = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * hauteur));
  if (lecture.pixels == nullptr || lecture.lignes == nullptr) png_error(lecture.png, "not enough memory");
  for (uint32_t y = 0; y < hauteur; ++y) lecture.lignes[y] = lecture.pixels + static_cast<size_t>(y) * lecture.pas;
  png_read_image(lecture.png, lecture.lignes);
  return true;
}

/// Lays samples with alpha on white paper in place: grey + alpha becomes grey, RGBA becomes RGB.
/// \return the channel count left (1 or 3).
int PoseSurPapier(LecturePng& lecture) {
  if (lecture.canaux == 1 || lecture.canaux == 3) return lecture.canaux;
  const int couleurs = lecture.canaux - 1;
  for (uint32_t y = 0; y < lecture.hauteur; ++y) {
    uint8_t* ligne = lecture.pixels + static_cast<size_t>(y) * lecture.pas;
    const uint8_t* source = ligne;
    uint8_t* cible = ligne;
    for (uint32_t x = 0; x < lecture.largeur; ++x, source += lecture.canaux) {
      const unsigned alpha = source[couleurs];
      for (int c = 0; c < couleurs; ++c) {
        *cible++ = static_cast<uint8_t>((source[c] * alpha + 255u * (255u - alpha) + 127u) / 255u);
      }
    }
  }
  return couleurs;
}

/// Decodes from the source set up by `prepare` (called with the fresh reading structure).
template <typename Prepare>
OffscreenPtr ChargePng(const char* nom, Prepare prepare) {
  LecturePng lecture;
  lecture.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &lecture, ErreurPng, AvertissementPng);
  if (lecture.png != nullptr) lecture.info = png_create_info_struct(lecture.png);
  OffscreenPtr page = nullptr;
  if (lecture.info == nullptr) {
    std::snprintf(lecture.raison, sizeof lecture.raison, "not enough memory");
  } else {
    prepare(lecture.png);
    if (DecodePng(lecture)) {
      const int canaux = PoseSurPapier(lecture);
      page = PageDepuisPixels(lecture.pixels, static_cast<int>(lecture.largeur), static_cast<int>(lecture.hauteur),
                              lecture.pas, canaux);
      if (page == nullptr) std::snprintf(lecture.raison, sizeof lecture.raison, "not enough memory for the page");
    }
  }
  png_destroy_read_struct(&lecture.png, &lecture.info, nullptr);
  std::free(lecture.lignes);
  std::free(lecture.pixels);
  if (page == nullptr) Alerte("PNG error %s: %s", nom, lecture.raison);
  return page;
}

}  // namespace

bool IsPngFile(const char* nom) {
  png_byte signature[8] = {};
  return LitDebutFichier(nom, signature, sizeof signature) == sizeof signature &&
         png_sig_cmp(signature, 0, sizeof signature) == 0;
}

OffscreenPtr LoadPngScanFile(const char* nom) {
  std::FILE* fichier = std::fopen(nom, "rb");
  if (fichier == nullptr) {
    Alerte("PNG error %s: can't open the file", nom);
    return nullptr;
  }
  OffscreenPtr page = ChargePng(nom, [fichier](png_structp png) { png_init_io(png, fichier); });
  std::fclose(fichier);
  return page;
}

OffscreenPtr LoadPngScanMemoire(const uint8_t* octets, size_t taille, const char* nom) {
  SourceMemoire source{octets, taille, 0};
  return ChargePng(nom, [&source](png_structp png) { png_set_read_fn(png, &source, LitMemoirePng); });
}
