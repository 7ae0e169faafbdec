#include "engine/frame/LoadPdf.h"

// Poppler's C++ interface.
#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

// Poppler's content interpreter, for what a page draws.
#include <Error.h>
#include <GfxState.h>
#include <GlobalParams.h>
#include <OutputDev.h>
#include <PDFDoc.h>
#include <Stream.h>
#include <goo/GooString.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/frame/LoadImage.h"
#include "toolbox/Alert.h"

namespace {

/// Share of the page an image must cover to be taken as the page itself (a scan on a page a little
/// larger than the paper scanned still is one).
constexpr double kCouvertureImageSeule = 0.5;
/// Largest probe rendering (pixels), for a page so large that kDpiSondePdf would pass it.
constexpr double kPixelsSondeMax = 16e6;
/// Texts of Poppler kept in full for one alert; the others are only counted.
constexpr int kErreursGardees = 3;
/// Staff-space measure: a dark run is a staff line when it is at most this many pixels tall,
/// lighter than this grey is paper, and a measure needs this many agreeing distances.
constexpr int kTraitMax = 4;
constexpr int kSeuilEncre = 160;
constexpr int kDistancesMin = 20;
/// Columns looked at by the staff-space measure: one in this many.
constexpr int kPasColonnes = 3;

/// Poppler's messages during one load (its error callbacks are global).
struct ErreursPoppler {
  std::string texte;
  int nombre = 0;
} erreursPoppler;

void RetientErreur(const std::string& texte) {
  MessageDebug("PDF: %s", texte.c_str());
  if (++erreursPoppler.nombre > kErreursGardees) return;
  if (!erreursPoppler.texte.empty()) erreursPoppler.texte += "; ";
  erreursPoppler.texte += texte;
}

void ErreurPopplerCpp(const std::string& texte, void*) { RetientErreur(texte); }

void ErreurPopplerInterne(ErrorCategory, Goffset, const char* texte) { RetientErreur(texte != nullptr ? texte : ""); }

/// Routes Poppler's messages to the gathered list while it lives, from an empty list.
class SessionPoppler {
 public:
  SessionPoppler() {
    erreursPoppler = ErreursPoppler{};
    poppler::set_debug_error_function(ErreurPopplerCpp, nullptr);
  }
  /// What Poppler said, in one line ("" when nothing).
  static std::string Texte() {
    std::string texte = erreursPoppler.texte;
    if (erreursPoppler.nombre > kErreursGardees) {
      texte += FormatMessage(" (and %d more)", erreursPoppler.nombre - kErreursGardees);
    }
    std::replace(texte.begin(), texte.end(), '\n', ' ');
    return texte;
  }
};

/// The bytes of the PDF: a file by name, or a block of memory.
struct SourcePdf {
  const char* nom;
  const uint8_t* octets;  // null: read the file `nom`
  size_t taille;
};

void AlertePdf(const SourcePdf& source, const std::string& raison) {
  const std::string poppler = SessionPoppler::Texte();
  Alerte("PDF error %s: %s", source.nom, (poppler.empty() ? raison : raison + " (" + poppler + ")").c_str());
}

/// Opens the document through the C++ interface; null after the alert when it cannot be read or
/// is encrypted.
std::unique_ptr<poppler::document> OuvreDocument(const SourcePdf& source) {
  std::unique_ptr<poppler::document> document;
  if (source.octets == nullptr) {
    document.reset(poppler::document::load_from_file(source.nom));
  } else if (source.taille <= static_cast<size_t>(INT_MAX)) {
    document.reset(poppler::document::load_from_raw_data(reinterpret_cast<const char*>(source.octets),
                                                         static_cast<int>(source.taille)));
  }
  if (document == nullptr) {
    AlertePdf(source, "not a readable PDF file (damaged or not a PDF)");
    return nullptr;
  }
  if (document->is_locked()) {
    AlertePdf(source, "the file is encrypted: it needs a password to be opened");
    return nullptr;
  }
  if (document->pages() < 1) {
    AlertePdf(source, "the file holds no page");
    return nullptr;
  }
  return document;
}

// ---- What a page draws ----

/// Records what a page draws: the images with their placement, and whether anything else is
/// visible (text, strokes, fills other than white).
class AnalyseDessins : public OutputDev {
 public:
  struct Image {
    int largeur;
    int hauteur;
    double ctm[6];  // image space (the unit square) to the page at 72 dpi, y downwards
  };

  bool upsideDown() override { return true; }
  bool useDrawChar() override { return true; }
  bool interpretType3Chars() override { return false; }
  bool needNonText() override { return true; }

  void startPage(int, GfxState* state, XRef*) override {
    largeurPage_ = state->getPageWidth();
    hauteurPage_ = state->getPageHeight();
  }
  void drawChar(GfxState* state, double, double, double, double, double, double, CharCode, int, const Unicode*,
                int) override {
    if ((state->getRender() & 3) != 3) autres_ = true;  // render mode 3: invisible (a scan's text layer)
  }
  void stroke(GfxState*) override { autres_ = true; }
  void fill(GfxState* state) override { Remplissage(state); }
  void eoFill(GfxState* state) override { Remplissage(state); }

  void drawImageMask(GfxState* state, Object* ref, Stream* str, int largeur, int hauteur, bool inverse,
                     bool interpole, bool enLigne) override {
    Retient(state, largeur, hauteur);
    OutputDev::drawImageMask(state, ref, str, largeur, hauteur, inverse, interpole, enLigne);  // skips inline data
  }
  void drawImage(GfxState* state, Object* ref, Stream* str, int largeur, int hauteur, GfxImageColorMap* couleurs,
                 bool interpole, const int* masque, bool enLigne) override {
    Retient(state, largeur, hauteur);
    OutputDev::drawImage(state, ref, str, largeur, hauteur, couleurs, interpole, masque, enLigne);
  }
  void drawMaskedImage(GfxState* state, Object*, Stream*, int largeur, int hauteur, GfxImageColorMap*, bool,
                       Stream*, int, int, bool, bool) override {
    Retient(state, largeur, hauteur);
  }
  void drawSoftMaskedImage(GfxState* state, Object*, Stream*, int largeur, int hauteur, GfxImageColorMap*, bool,
                           Stream*, int, int, GfxImageColorMap*, bool) override {
    Retient(state, largeur, hauteur);
  }

  /// The resolutions along the rendered page's width and height of the one image that is the whole
  /// page, or false when the page is not a single image.
  bool ResolutionImageSeule(double& dpiX, double& dpiY) const {
    if (autres_ || images_.size() != 1 || largeurPage_ <= 0.0 || hauteurPage_ <= 0.0) return false;
    const Image& image = images_.front();
    const double* m = image.ctm;
    // Bounding box of the image on the page.
    double xMin = m[4], xMax = m[4], yMin = m[5], yMax = m[5];
    for (const auto& [u, v] : {std::pair{1.0, 0.0}, std::pair{0.0, 1.0}, std::pair{1.0, 1.0}}) {
      const double x = m[0] * u + m[2] * v + m[4];
      const double y = m[1] * u + m[3] * v + m[5];
      xMin = std::min(xMin, x), xMax = std::max(xMax, x), yMin = std::min(yMin, y), yMax = std::max(yMax, y);
    }
    const double couverte = (std::min(xMax, largeurPage_) - std::max(xMin, 0.0)) *
                            (std::min(yMax, hauteurPage_) - std::max(yMin, 0.0));
    if (xMax <= 0.0 || yMax <= 0.0 || xMin >= largeurPage_ || yMin >= hauteurPage_ ||
        couverte < kCouvertureImageSeule * largeurPage_ * hauteurPage_) {
      return false;
    }
    // The image's rows run along the page's width, or (a quarter turn) along its height.
    const bool tournee = std::fabs(m[1]) + std::fabs(m[2]) > std::fabs(m[0]) + std::fabs(m[3]);
    const double largeurPoints = tournee ? std::hypot(m[2], m[3]) : std::hypot(m[0], m[1]);
    const double hauteurPoints = tournee ? std::hypot(m[0], m[1]) : std::hypot(m[2], m[3]);
    const int pixelsLargeur = tournee ? image.hauteur : image.largeur;
    const int pixelsHauteur = tournee ? image.largeur : image.hauteur;
    if (largeurPoints <= 0.0 || hauteurPoints <= 0.0) return false;
    dpiX = pixelsLargeur * 72.0 / largeurPoints;
    dpiY = pixelsHauteur * 72.0 / hauteurPoints;
    return true;
  }

 private:
  void Remplissage(GfxState* state) {
    GfxRGB rgb;
    state->getFillRGB(&rgb);
    constexpr GfxColorComp kPresqueBlanc = gfxColorComp1 - gfxColorComp1 / 100;
    if (rgb.r < kPresqueBlanc || rgb.g < kPresqueBlanc || rgb.b < kPresqueBlanc) autres_ = true;
  }
  void Retient(GfxState* state, int largeur, int hauteur) {
    Image image{largeur, hauteur, {}};
    std::memcpy(image.ctm, state->getCTM(), sizeof image.ctm);
    images_.push_back(image);
  }

  std::vector<Image> images_;
  bool autres_ = false;
  double largeurPage_ = 0.0;
  double hauteurPage_ = 0.0;
};

/// Runs page `numPage` through Poppler's content interpreter (at 72 dpi, with the page's own
/// rotation, as the rendering has it) and gives the resolution of its single image, if it is one.
bool ResolutionImageSeule(const SourcePdf& source, int numPage, double& dpiX, double& dpiY) {
  const GlobalParamsIniter parametres(ErreurPopplerInterne);
  setErrorCallback(ErreurPopplerInterne);
  std::unique_ptr<PDFDoc> document;
  if (source.octets == nullptr) {
    document = std::make_unique<PDFDoc>(std::make_unique<GooString>(source.nom));
  } else {
    auto* flux = new MemStream(reinterpret_cast<const char*>(source.octets), 0, static_cast<Goffset>(source.taille),
                               Object(objNull));
    document = std::make_unique<PDFDoc>(flux);
  }
  if (!document->isOk() || numPage < 1 || numPage > document->getNumPages()) return false;
  AnalyseDessins analyse;
  document->displayPage(&analyse, numPage, 72.0, 72.0, 0, false, true, false);
  return analyse.ResolutionImageSeule(dpiX, dpiY);
}

// ---- Rendering ----

/// Size in pixels of the rendered page at the given resolutions, as Poppler's renderer makes it
/// (the crop box, turned by the page's rotation, rounded).
void TaillePixels(const poppler::page& page, double dpiX, double dpiY, int64_t& largeur, int64_t& hauteur) {
  const poppler::rectf cadre = page.page_rect(poppler::crop_box);
  double largeurPoints = cadre.width();
  double hauteurPoints = cadre.height();
  if (page.orientation() == poppler::page::landscape || page.orientation() == poppler::page::seascape) {
    std::swap(largeurPoints, hauteurPoints);
  }
  largeur = std::llround(std::fabs(largeurPoints) * dpiX / 72.0);
  hauteur = std::llround(std::fabs(hauteurPoints) * dpiY / 72.0);
}

poppler::image Rend(const poppler::page& page, double dpiX, double dpiY, poppler::image::format_enum format,
                    bool lisse) {
  poppler::page_renderer rendu;
  rendu.set_image_format(format);
  rendu.set_render_hint(poppler::page_renderer::antialiasing, lisse);
  rendu.set_render_hint(poppler::page_renderer::text_antialiasing, lisse);
  rendu.set_paper_color(0xffffffff);
  return rendu.render_page(&page, dpiX, dpiY);
}

/// Resolution that gives a vector page the staff space kInterlignePdfCible, from a small grey
/// rendering (kDpiSondePdf, or less for a page so large that the probe would pass kPixelsSondeMax).
double ResolutionParInterligne(const poppler::page& page) {
  int64_t largeur = 0, hauteur = 0;
  TaillePixels(page, kDpiSondePdf, kDpiSondePdf, largeur, hauteur);
  double sonde = kDpiSondePdf;
  const double pixels = static_cast<double>(largeur) * static_cast<double>(hauteur);
  if (pixels > kPixelsSondeMax) sonde *= std::sqrt(kPixelsSondeMax / pixels);
  if (pixels <= 0.0 || sonde < 1.0) return kDpiPdfSansPortee;
  const poppler::image image = Rend(page, sonde, sonde, poppler::image::format_gray8, true);
  if (!image.is_valid()) return kDpiPdfSansPortee;
  const double interligne = EstimeInterligneGris(reinterpret_cast<const uint8_t*>(image.const_data()), image.width(),
                                                 image.height(), static_cast<size_t>(image.bytes_per_row()));
  if (interligne <= 0.0) return kDpiPdfSansPortee;
  return std::clamp(sonde * kInterlignePdfCible / interligne, kDpiPdfMin, kDpiPdfMax);
}

OffscreenPtr ChargePdf(const SourcePdf& source, int numPage, float echelle, int16_t* resolution) {
  if (resolution != nullptr) *resolution = 0;
  const SessionPoppler session;
  const std::unique_ptr<poppler::document> document = OuvreDocument(source);
  if (document == nullptr) return nullptr;
  if (numPage < 1 || numPage > document->pages()) {
    AlertePdf(source, FormatMessage("the file has no page %d (it has %d)", numPage, document->pages()));
    return nullptr;
  }
  const std::unique_ptr<poppler::page> page(document->create_page(numPage - 1));
  if (page == nullptr) {
    AlertePdf(source, FormatMessage("can't read page %d", numPage));
    return nullptr;
  }
  double dpiX = 0.0, dpiY = 0.0;
  bool scan = false;
  if (echelle > 0.0f && std::isfinite(echelle)) {
    dpiX = dpiY = 72.0 * static_cast<double>(echelle);
  } else if (ResolutionImageSeule(source, numPage, dpiX, dpiY)) {
    scan = true;
  } else {
    dpiX = dpiY = ResolutionParInterligne(*page);
  }
  int64_t largeur = 0, hauteur = 0;
  TaillePixels(*page, dpiX, dpiY, largeur, hauteur);
  if (const std::string refus = RaisonTaillePageRefusee(largeur, hauteur); !refus.empty()) {
    AlertePdf(source, FormatMessage("page %d at %.0f dpi: %s", numPage, (dpiX + dpiY) / 2.0, refus.c_str()));
    return nullptr;
  }
  const poppler::image image = Rend(*page, dpiX, dpiY, poppler::image::format_rgb24, !scan);
  if (!image.is_valid() || image.width() < 1 || image.height() < 1 ||
      !RaisonTaillePageRefusee(image.width(), image.height()).empty()) {
    AlertePdf(source, FormatMessage("can't render page %d", numPage));
    return nullptr;
  }
  OffscreenPtr resultat = PageDepuisPixels(reinterpret_cast<const uint8_t*>(image.const_data()), image.width(),
                                           image.height(), static_cast<size_t>(image.bytes_per_row()), 3);
  if (resultat != nullptr && resolution != nullptr) {
    *resolution = static_cast<int16_t>(std::clamp(std::lround((dpiX + dpiY) / 2.0), 1L, 32767L));
  }
  return resultat;
}

}  // namespace

bool IsPdfFile(const char* nom) {
  std::FILE* fichier = std::fopen(nom, "rb");
  if (fichier == nullptr) return false;
  char debut[1024];
  const size_t lus = std::fread(debut, 1, sizeof debut, fichier);
  std::fclose(fichier);
  // Poppler, like other readers, accepts a header that some bytes of junk precede.
  constexpr char kEntete[] = "%PDF-";
  return std::search(debut, debut + lus, kEntete, kEntete + sizeof kEntete - 1) != debut + lus;
}

int32_t NombrePagesPdf(const char* nom) {
  const SessionPoppler session;
  const std::unique_ptr<poppler::document> document = OuvreDocument(SourcePdf{nom, nullptr, 0});
  return document == nullptr ? -1 : document->pages();
}

OffscreenPtr LoadPdfScanFile(const char* nom, int numPage, float echelle, int16_t* resolution) {
  return ChargePdf(SourcePdf{nom, nullptr, 0}, numPage, echelle, resolution);
}

OffscreenPtr LoadPdfScanMemoire(const uint8_t* octets, size_t taille, const char* nom, int numPage, float echelle,
                                int16_t* resolution) {
  return ChargePdf(SourcePdf{nom, octets, taille}, numPage, echelle, resolution);
}

double EstimeInterligneGris(const uint8_t* gris, int largeur, int hauteur, size_t pas) {
  if (gris == nullptr || largeur < 1 || hauteur < 2) return 0.0;
  // Distances between the tops of successive thin dark runs of a column, up to a quarter of the
  // page's height.
  const int distanceMax = std::max(2, hauteur / 4);
  std::vector<int64_t> compte(static_cast<size_t>(distanceMax) + 2, 0);
  for (int x = 0; x < largeur; x += kPasColonnes) {
    int hautPrecedent = -1;  // top of the previous thin run
    int y = 0;
    while (y < hauteur) {
      if (gris[static_cast<size_t>(y) * pas + static_cast<size_t>(x)] >= kSeuilEncre) {
        ++y;
        continue;
      }
      const int haut = y;
      while (y < hauteur && gris[static_cast<size_t>(y) * pas + static_cast<size_t>(x)] < kSeuilEncre) ++y;
      if (y - haut > kTraitMax) {
        hautPrecedent = -1;  // a stem or a note head: the series of lines is broken
        continue;
      }
      const int distance = haut - hautPrecedent;
      if (hautPrecedent >= 0 && distance <= distanceMax) ++compte[static_cast<size_t>(distance)];
      hautPrecedent = haut;
    }
  }
  // The most frequent distance of at least 3 pixels (closer thin runs are a line's antialiased
  // edge), refined by its neighbours' counts.
  size_t mode = 0;
  for (size_t d = 3; d <= static_cast<size_t>(distanceMax); ++d) {
    if (compte[d] > compte[mode]) mode = d;
  }
  if (mode == 0 || compte[mode] < kDistancesMin) return 0.0;
  const double poids = static_cast<double>(compte[mode - 1] + compte[mode] + compte[mode + 1]);
  return (static_cast<double>(mode - 1) * static_cast<double>(compte[mode - 1]) +
          static_cast<double>(mode) * static_cast<double>(compte[mode]) +
          static_cast<double>(mode + 1) * static_cast<double>(compte[mode + 1])) /
         poids;
}
