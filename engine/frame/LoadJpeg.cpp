#include "engine/frame/LoadJpeg.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/frame/LoadImage.h"
#include "toolbox/Alert.h"

namespace {

/// What one decoding keeps across libjpeg's calls. Plain data only: an error leaves libjpeg by a
/// long jump, which must skip no destructor.
struct LectureJpeg {
  jpeg_decompress_struct info;
  jpeg_error_mgr erreurs;
  jpeg_progress_mgr progression;
  std::jmp_buf saut;
  uint8_t* pixels = nullptr;  // decoded rows, `pas` bytes apart (malloc)
  size_t pas = 0;
  int canaux = 0;             // 1 grey, 3 RGB, 4 CMYK as libjpeg gives them
  char raison[JMSG_LENGTH_MAX + 64] = {};
  char avertissement[JMSG_LENGTH_MAX] = {};  // the last warning on damaged data
};

LectureJpeg* LectureDe(j_common_ptr info) {
  // The error manager is a member of LectureJpeg; its address leads back to the whole.
  return reinterpret_cast<LectureJpeg*>(reinterpret_cast<char*>(info->err) - offsetof(LectureJpeg, erreurs));
}

[[noreturn]] void ErreurJpeg(j_common_ptr info) {
  LectureJpeg* lecture = LectureDe(info);
  if (lecture->raison[0] == '\0') info->err->format_message(info, lecture->raison);
  std::longjmp(lecture->saut, 1);
}

/// Warnings (level -1) are damaged or missing data: the last one is kept for the alert. Trace
/// messages (level 0 and above) are dropped.
void MessageJpeg(j_common_ptr info, int niveau) {
  if (niveau >= 0) return;
  LectureJpeg* lecture = LectureDe(info);
  info->err->format_message(info, lecture->avertissement);
  ++info->err->num_warnings;
}

/// Stops a progressive file that holds more scans than any encoder writes.
void SurveilleJpeg(j_common_ptr info) {
  if (!info->is_decompressor) return;
  const auto* decompression = reinterpret_cast<j_decompress_ptr>(info);
  if (decompression->input_scan_number > kNombreMaxPassesJpeg) {
    LectureJpeg* lecture = LectureDe(info);
    std::snprintf(lecture->raison, sizeof lecture->raison, "more than %d progressive scans", kNombreMaxPassesJpeg);
    std::longjmp(lecture->saut, 1);
  }
}

/// True when the size fits the page budget; otherwise the reason goes to `lecture.raison`.
bool TailleAcceptee(LectureJpeg& lecture) {
  const std::string raison = RaisonTaillePageRefusee(lecture.info.image_width, lecture.info.image_height);
  std::snprintf(lecture.raison, sizeof lecture.raison, "%s", raison.c_str());
  return raison.empty();
}

/// Reads the whole image into `lecture.pixels`, from the source the caller set on `lecture.info`.
/// \return false with `lecture.raison` set.
bool DecodeJpeg(LectureJpeg& lecture) {
  if (setjmp(lecture.saut) != 0) return false;
  jpeg_read_header(&lecture.info, TRUE);
  if (!TailleAcceptee(lecture)) return false;
  switch (lecture.info.jpeg_color_space) {
    case JCS_GRAYSCALE:
      lecture.info.out_color_space = JCS_GRAYSCALE;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      lecture.info.out_color_space = JCS_CMYK;
      break;
    default:
      lecture.info.out_color_space = JCS_RGB;
      break;
  }
  jpeg_start_decompress(&lecture.info);
  lecture.canaux = lecture.info.output_components;
  if (lecture.canaux != 1 && lecture.canaux != 3 && lecture.canaux != 4) {
    std::snprintf(lecture.raison, sizeof lecture.raison, "%d colour components not supported", lecture.canaux);
    return false;
  }
  lecture.pas = size_t{lecture.info.output_width} * static_cast<size_t>(lecture.canaux);
  lecture.pixels = static_cast<uint8_t*>(std::malloc(lecture.pas * lecture.info.output_height));
  if (lecture.pixels == nullptr) {
    std::snprintf(lecture.raison, sizeof lecture.raison, "not enough memory");
    return false;
  }
  while (lecture.info.output_scanline < lecture.info.output_height) {
    JSAMPROW ligne = lecture.pixels + static_cast<size_t>(lecture.info.output_scanline) * lecture.pas;
    if (jpeg_read_scanlines(&lecture.info, &ligne, 1) != 1) break;  // suspended: cannot happen with whole data
  }
  jpeg_finish_decompress(&lecture.info);
  return true;
}

/// CMYK samples become RGB in place (the rows keep their stride). Adobe writes its CMYK inverted
/// (0 is full ink), which its marker tells.
void CmjnVersRvb(LectureJpeg& lecture) {
  const bool inverse = lecture.info.saw_Adobe_marker != 0;
  for (JDIMENSION y = 0; y < lecture.info.output_height; ++y) {
    uint8_t* ligne = lecture.pixels + static_cast<size_t>(y) * lecture.pas;
    const uint8_t* source = ligne;
    uint8_t* cible = ligne;
    for (JDIMENSION x = 0; x < lecture.info.output_width; ++x, source += 4) {
      const unsigned noir = inverse ? source[3] : 255u - source[3];
      for (int c = 0; c < 3; ++c) {
        const unsigned encre = inverse ? source[c] : 255u - source[c];
        *cible++ = static_cast<uint8_t>((encre * noir + 127u) / 255u);
      }
    }
  }
}

/// Decodes from the source set up by `prepare` (called with the fresh decompression record).
template <typename Prepare>
OffscreenPtr ChargeJpeg(const char* nom, Prepare prepare) {
  auto* lecture = new LectureJpeg;  // large (the jump buffer, the texts): not on the stack
  lecture->info.err = jpeg_std_error(&lecture->erreurs);
  lecture->erreurs.error_exit = ErreurJpeg;
  lecture->erreurs.emit_message = MessageJpeg;
  OffscreenPtr page = nullptr;
  if (setjmp(lecture->saut) == 0) {
    jpeg_create_decompress(&lecture->info);
    lecture->progression.progress_monitor = SurveilleJpeg;
    lecture->info.progress = &lecture->progression;
    prepare(&lecture->info);
    if (DecodeJpeg(*lecture)) {
      if (lecture->canaux == 4) CmjnVersRvb(*lecture);
      page = PageDepuisPixels(lecture->pixels, static_cast<int>(lecture->info.output_width),
                              static_cast<int>(lecture->info.output_height), lecture->pas,
                              lecture->canaux == 1 ? 1 : 3);
      if (page == nullptr) std::snprintf(lecture->raison, sizeof lecture->raison, "not enough memory for the page");
    }
  }
  jpeg_destroy_decompress(&lecture->info);
  std::free(lecture->pixels);
  if (page == nullptr) {
    Alerte("JPEG error %s: %s", nom, lecture->raison[0] != '\0' ? lecture->raison : "can't decode the image");
  } else if (lecture->erreurs.num_warnings > 0) {
    Alerte("JPEG error %s: damaged or cut short, decoded as far as it goes (%s)", nom, lecture->avertissement);
  }
  delete lecture;
  return page;
}

}  // namespace

bool IsJpegFile(const char* nom) {
  unsigned char octets[3] = {};
  return LitDebutFichier(nom, octets, sizeof octets) == sizeof octets && octets[0] == 0xFF && octets[1] == 0xD8 &&
         octets[2] == 0xFF;
}

OffscreenPtr LoadJpegScanFile(const char* nom) {
  std::FILE* fichier = std::fopen(nom, "rb");
  if (fichier == nullptr) {
    Alerte("JPEG error %s: can't open the file", nom);
    return nullptr;
  }
  OffscreenPtr page = ChargeJpeg(nom, [fichier](j_decompress_ptr info) { jpeg_stdio_src(info, fichier); });
  std::fclose(fichier);
  return page;
}

OffscreenPtr LoadJpegScanMemoire(const uint8_t* octets, size_t taille, const char* nom) {
  return ChargeJpeg(nom, [octets, taille](j_decompress_ptr info) {
    jpeg_mem_src(info, octets, static_cast<unsigned long>(taille));
  });
}
