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
  if (erreursPoppler.texte.find(texte) != std::string::npos) return;  // said already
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

/// How an image's pixels lie on the rendered page when its placement is a multiple of quarter
/// turns and mirrors: the output has `largeur` x `hauteur` pixels and image pixel (i, j) (column,
/// row from the top) lands at Position(i, j).
struct PlacementImage {
  int largeurImage = 0;
  int hauteurImage = 0;
  bool tournee = false;  // image rows run down the page
  bool miroirX = false;
  bool miroirY = false;
  int largeur() const { return tournee ? hauteurImage : largeurImage; }
  int hauteur() const { return tournee ? largeurImage : hauteurImage; }
  /// Output column and row of image pixel (i, j).
  void Position(int i, int j, int& x, int& y) const {
    const int a = tournee ? j : i;
    const int b = tournee ? i : j;
    x = miroirX ? largeur() - 1 - a : a;
    y = miroirY ? hauteur() - 1 - b : b;
  }
};

/// Records what a page draws: the images with their placement, and whether anything else is
/// visible (text, strokes, fills other than white). When asked to extract, also decodes the first
/// image drawn, pixel for pixel, into an RGB buffer laid out as the page shows it.
class AnalyseDessins : public OutputDev {
 public:
  explicit AnalyseDessins(bool extrait) : extrait_(extrait) {}

  struct Image {
    int largeur;
    int hauteur;
    double ctm[6];    // image space (the unit square) to the page at 72 dpi, y downwards
    bool extractible; // an image or a stencil mask, without a separate mask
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
    if (Retient(state, largeur, hauteur, true)) {
      GfxRGB encre;
      state->getFillRGB(&encre);
      const uint8_t couleur[3] = {colToByte(encre.r), colToByte(encre.g), colToByte(encre.b)};
      ImageStream lignes(str, largeur, 1, 1);
      lignes.reset();
      Extrait(lignes, [&](unsigned char* ligne, int i, uint8_t* rvb) {
        // A sample 0 marks the page with the fill colour, unless the mask is inverted.
        const bool marque = (ligne[i] == 0) != inverse;
        for (int c = 0; c < 3; ++c) rvb[c] = marque ? couleur[c] : 255;
      });
      lignes.close();
      return;
    }
    OutputDev::drawImageMask(state, ref, str, largeur, hauteur, inverse, interpole, enLigne);  // skips inline data
  }
  void drawImage(GfxState* state, Object* ref, Stream* str, int largeur, int hauteur, GfxImageColorMap* couleurs,
                 bool interpole, const int* masque, bool enLigne) override {
    if (Retient(state, largeur, hauteur, true)) {
      ImageStream lignes(str, largeur, couleurs->getNumPixelComps(), couleurs->getBits());
      lignes.reset();
      std::vector<unsigned char> rvbLigne(static_cast<size_t>(largeur) * 3);
      Extrait(lignes, [&](unsigned char* ligne, int i, uint8_t* rvb) {
        if (i == 0) couleurs->getRGBLine(ligne, rvbLigne.data(), largeur);  // the whole row at its first pixel
        std::memcpy(rvb, rvbLigne.data() + static_cast<size_t>(i) * 3, 3);
      });
      lignes.close();
      return;
    }
    OutputDev::drawImage(state, ref, str, largeur, hauteur, couleurs, interpole, masque, enLigne);
  }
  void drawMaskedImage(GfxState* state, Object*, Stream*, int largeur, int hauteur, GfxImageColorMap*, bool,
                       Stream*, int, int, bool, bool) override {
    Retient(state, largeur, hauteur, false);
  }
  void drawSoftMaskedImage(GfxState* state, Object*, Stream*, int largeur, int hauteur, GfxImageColorMap*, bool,
                           Stream*, int, int, GfxImageColorMap*, bool) override {
    Retient(state, largeur, hauteur, false);
  }

  /// True when the page draws one image that covers most of it and nothing else visible; then
  /// `dpiX` and `dpiY` are the image's resolutions along the rendered page's width and height, and
  /// `placement` how its pixels lie (false in `extractible` when it cannot be taken pixel for
  /// pixel: a masked image, or one placed askew).
  bool ImageSeule(double& dpiX, double& dpiY, PlacementImage& placement, bool& extractible) const {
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
    placement = Placement(image);
    const double largeurPoints = placement.tournee ? std::hypot(m[2], m[3]) : std::hypot(m[0], m[1]);
    const double hauteurPoints = placement.tournee ? std::hypot(m[0], m[1]) : std::hypot(m[2], m[3]);
    if (largeurPoints <= 0.0 || hauteurPoints <= 0.0) return false;
    dpiX = placement.largeur() * 72.0 / largeurPoints;
    dpiY = placement.hauteur() * 72.0 / hauteurPoints;
    // Askew placements are left to the renderer.
    const double droit = placement.tournee ? std::fabs(m[0]) + std::fabs(m[3]) : std::fabs(m[1]) + std::fabs(m[2]);
    extractible = image.extractible && droit <= 1e-6 * (largeurPoints + hauteurPoints);
    return true;
  }

  /// The extracted image: RGB rows of its placement's width, top row first (empty when none).
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  const PlacementImage& placementExtrait() const { return extraite_; }

 private:
  static PlacementImage Placement(const Image& image) {
    const double* m = image.ctm;
    PlacementImage placement;
    placement.largeurImage = image.largeur;
    placement.hauteurImage = image.hauteur;
    // Image column i goes along (m0, m1), row j from the top along -(m2, m3).
    placement.tournee = std::fabs(m[1]) + std::fabs(m[2]) > std::fabs(m[0]) + std::fabs(m[3]);
    if (placement.tournee) {
      placement.miroirX = m[2] > 0.0;  // rows run right to left
      placement.miroirY = m[1] < 0.0;  // columns run upwards
    } else {
      placement.miroirX = m[0] < 0.0;
      placement.miroirY = m[3] > 0.0;
    }
    return placement;
  }

  /// Records the image; true when it is the one to decode now (extracting, the first image, and
  /// within the page budget).
  bool Retient(GfxState* state, int largeur, int hauteur, bool extractible) {
    Image image{largeur, hauteur, {}, extractible};
    std::memcpy(image.ctm, state->getCTM(), sizeof image.ctm);
    images_.push_back(image);
    if (!extrait_ || !extractible || images_.size() != 1 || largeur < 1 || hauteur < 1) return false;
    extraite_ = Placement(image);
    if (!RaisonTaillePageRefusee(largeur, hauteur).empty()) return false;
    pixels_.assign(static_cast<size_t>(largeur) * static_cast<size_t>(hauteur) * 3, 255);
    return true;
  }

  /// Reads every row of `lignes` and puts each pixel, as `couleur` gives it, where the placement
  /// puts it. A row that cannot be read leaves paper.
  template <typename Couleur>
  void Extrait(ImageStream& lignes, Couleur couleur) {
    for (int j = 0; j < extraite_.hauteurImage; ++j) {
      unsigned char* ligne = lignes.getLine();
      if (ligne == nullptr) break;
      for (int i = 0; i < extraite_.largeurImage; ++i) {
        int x = 0, y = 0;
        extraite_.Position(i, j, x, y);
        couleur(ligne, i, pixels_.data() + (static_cast<size_t>(y) * extraite_.largeur() + x) * 3);
      }
    }
  }

  void Remplissage(GfxState* state) {
    GfxRGB rgb;
    state->getFillRGB(&rgb);
    constexpr GfxColorComp kPresqueBlanc = gfxColorComp1 - gfxColorComp1 / 100;
    if (rgb.r < kPresqueBlanc || rgb.g < kPresqueBlanc || rgb.b < kPresqueBlanc) autres_ = true;
  }

  bool extrait_;
  std::vector<Image> images_;
  bool autres_ = false;
  double largeurPage_ = 0.0;
  double hauteurPage_ = 0.0;
  PlacementImage extraite_;
  std::vector<uint8_t> pixels_;
};

/// Poppler's own view of the document, for its content interpreter.
std::unique_ptr<PDFDoc> DocumentInterne(const SourcePdf& source) {
  if (source.octets == nullptr) return std::make_unique<PDFDoc>(std::make_unique<GooString>(source.nom));
  auto* flux = new MemStream(reinterpret_cast<const char*>(source.octets), 0, static_cast<Goffset>(source.taille),
                             Object(objNull));
  return std::make_unique<PDFDoc>(flux);
}

/// A page that is one scanned image: its resolutions and, when it can be taken pixel for pixel,
/// its pixels.
struct PageScannee {
  double dpiX = 0.0;
  double dpiY = 0.0;
  bool extraite = false;
  int largeur = 0;
  int hauteur = 0;
  std::vector<uint8_t> rvb;
};

/// Runs page `numPage` through Poppler's content interpreter (at 72 dpi, with the page's own
/// rotation, as the rendering has it). \return true when the page is a single image (`scan`
/// filled in; its pixels extracted when its placement allows).
bool AnalysePageScannee(const SourcePdf& source, int numPage, PageScannee& scan) {
  const GlobalParamsIniter parametres(ErreurPopplerInterne);
  setErrorCallback(ErreurPopplerInterne);
  const std::unique_ptr<PDFDoc> document = DocumentInterne(source);
  if (!document->isOk() || numPage < 1 || numPage > document->getNumPages()) return false;
  PlacementImage placement;
  bool extractible = false;
  {
    AnalyseDessins analyse(false);
    document->displayPage(&analyse, numPage, 72.0, 72.0, 0, false, true, false);
    if (!analyse.ImageSeule(scan.dpiX, scan.dpiY, placement, extractible)) return false;
  }
  if (!extractible) return true;
  AnalyseDessins extraction(true);
  document->displayPage(&extraction, numPage, 72.0, 72.0, 0, false, true, false);
  if (extraction.pixels().empty()) return true;
  scan.extraite = true;
  scan.largeur = extraction.placementExtrait().largeur();
  scan.hauteur = extraction.placementExtrait().hauteur();
  scan.rvb = extraction.pixels();
  return true;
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
/// rendering (kDpiSondePdf, or less for a page so large that the probe would pass kPixelsSondeMax
/// or the page budget).
double ResolutionParInterligne(const poppler::page& page) {
  int64_t largeur = 0, hauteur = 0;
  TaillePixels(page, kDpiSondePdf, kDpiSondePdf, largeur, hauteur);
  double sonde = kDpiSondePdf;
  const double pixels = static_cast<double>(largeur) * static_cast<double>(hauteur);
  // The probe stays within the page budget too.
  const double pixelsMax = std::min(kPixelsSondeMax, static_cast<double>(NombreMaxPixelsImage()));
  if (pixels > pixelsMax) sonde *= std::sqrt(pixelsMax / pixels);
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
  PageScannee scan;
  const bool forcee = echelle > 0.0f && std::isfinite(echelle);
  const bool scannee = !forcee && AnalysePageScannee(source, numPage, scan);
  if (forcee) {
    dpiX = dpiY = 72.0 * static_cast<double>(echelle);
  } else if (scannee) {
    dpiX = scan.dpiX;
    dpiY = scan.dpiY;
  } else {
    dpiX = dpiY = ResolutionParInterligne(*page);
  }
  const double dpi = (dpiX + dpiY) / 2.0;
  OffscreenPtr resultat = nullptr;
  if (scan.extraite) {
    // The scan's own pixels, one for one.
    if (const std::string refus = RaisonTaillePageRefusee(scan.largeur, scan.hauteur); !refus.empty()) {
      AlertePdf(source, FormatMessage("page %d: %s", numPage, refus.c_str()));
      return nullptr;
    }
    resultat = PageDepuisPixels(scan.rvb.data(), scan.largeur, scan.hauteur, static_cast<size_t>(scan.largeur) * 3, 3);
  } else {
    int64_t largeur = 0, hauteur = 0;
    TaillePixels(*page, dpiX, dpiY, largeur, hauteur);
    if (const std::string refus = RaisonTaillePageRefusee(largeur, hauteur); !refus.empty()) {
      AlertePdf(source, FormatMessage("page %d at %.0f dpi: %s", numPage, dpi, refus.c_str()));
      return nullptr;
    }
    const poppler::image image = Rend(*page, dpiX, dpiY, poppler::image::format_rgb24, !scannee);
    if (!image.is_valid() || !RaisonTaillePageRefusee(image.width(), image.height()).empty()) {
      AlertePdf(source, FormatMessage("can't render page %d", numPage));
      return nullptr;
    }
    resultat = PageDepuisPixels(reinterpret_cast<const uint8_t*>(image.const_data()), image.width(), image.height(),
                                static_cast<size_t>(image.bytes_per_row()), 3);
  }
  if (resultat != nullptr && resolution != nullptr) {
    *resolution = static_cast<int16_t>(std::clamp(std::lround(dpi), 1L, 32767L));
  }
  return resultat;
}

}  // namespace

bool IsPdfFile(const char* nom) {
  char debut[1024];
  const size_t lus = LitDebutFichier(nom, debut, sizeof debut);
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
