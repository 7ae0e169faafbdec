// The page image formats beyond BMP and TIFF, through the program: recognize on a mix of a PNG
// and a PDF page, project add of a multi-page TIFF, and the page budgets' answers (exit code 2,
// one line naming the option that raises them).
#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "LanceProgramme.h"
#include "engine/frame/LoadBmp.h"
#include "engine/storage/Offscreen.h"
#include "support/ImagesEssai.h"
#include "support/TestSupport.h"
#include "toolbox/Folders.h"

namespace {

/// Owns a page bitmap in a test.
class PagePtrOwner {
 public:
  explicit PagePtrOwner(OffscreenPtr page) : page_(page) {}
  ~PagePtrOwner() {
    if (page_ != nullptr) DisposeOffscreen(&page_);
  }
  PagePtrOwner(const PagePtrOwner&) = delete;
  PagePtrOwner& operator=(const PagePtrOwner&) = delete;
  OffscreenPtr get() const { return page_; }

 private:
  OffscreenPtr page_;
};

/// The grey samples of a page bitmap, row by row.
std::vector<uint8_t> Gris(OffscreenPtr page) {
  std::vector<uint8_t> gris;
  for (int y = 0; y < page->height; ++y) {
    for (int x = 0; x < page->width; ++x) {
      gris.push_back(static_cast<uint8_t>(DefaultPalette()[page->pixels[y * page->rowBytes + x]].green >> 8));
    }
  }
  return gris;
}

class FormatsPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCouleurs();
    dossier_ = MakeTestFolder("formats-cli");
  }
  std::string Q(const std::string& nom) const { return "'" + JoinPath(dossier_, nom) + "'"; }

  /// Writes a two-image TIFF of blank pages, 40 x 30 and 50 x 20.
  void EcritTiffDeuxPages(const std::string& nom) {
    TIFF* tif = TIFFOpen(JoinPath(dossier_, nom).c_str(), "w");
    ASSERT_NE(tif, nullptr);
    for (const auto& [largeur, hauteur] : {std::pair{40u, 30u}, std::pair{50u, 20u}}) {
      TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, largeur);
      TIFFSetField(tif, TIFFTAG_IMAGELENGTH, hauteur);
      TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
      TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
      TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
      const std::vector<uint8_t> ligne(largeur, 255);
      for (uint32_t y = 0; y < hauteur; ++y) {
        ASSERT_EQ(TIFFWriteScanline(tif, const_cast<uint8_t*>(ligne.data()), y, 0), 1);
      }
      ASSERT_EQ(TIFFWriteDirectory(tif), 1);
    }
    TIFFClose(tif);
  }

  std::string dossier_;
};

/// Number of measures of the first part of a MusicXML text.
int Mesures(const std::string& musicxml) {
  const size_t finPartie = musicxml.find("</part>");
  int nombre = 0;
  for (size_t p = musicxml.find("<measure "); p < finPartie; p = musicxml.find("<measure ", p + 1)) ++nombre;
  return nombre;
}

TEST_F(FormatsPagesTest, RecognizeTakesAPngAndAPdfPageAsOneDocument) {
  // The sample scale page as a grey PNG, and as a PDF page holding it as a 300 dpi scan.
  PagePtrOwner page(LoadBmpScanFile((std::string(ORVELLA_SOURCE_DIR) + "/samples/c-major-scale.bmp").c_str()));
  ASSERT_NE(page.get(), nullptr);
  const std::vector<uint8_t> gris = Gris(page.get());
  const int largeur = page.get()->width, hauteur = page.get()->height;
  PngEssai png{static_cast<uint32_t>(largeur), static_cast<uint32_t>(hauteur), PNG_COLOR_TYPE_GRAY, 8, false, gris,
               {}, {}};
  ASSERT_TRUE(EcritPng(JoinPath(dossier_, "scale.png"), png));
  const double largeurPoints = largeur * 72.0 / 300.0, hauteurPoints = hauteur * 72.0 / 300.0;
  const std::string image = FluxPdf("/Type /XObject /Subtype /Image /Width " + std::to_string(largeur) + " /Height " +
                                        std::to_string(hauteur) + " /ColorSpace /DeviceGray /BitsPerComponent 8",
                                    std::string(gris.begin(), gris.end()));
  const std::string contenu =
      "q " + std::to_string(largeurPoints) + " 0 0 " + std::to_string(hauteurPoints) + " 0 0 cm /Im0 Do Q";
  ASSERT_TRUE(WriteWholeFile(JoinPath(dossier_, "scale.pdf"), PdfDePages(largeurPoints, hauteurPoints, {contenu},
                                                                         "/XObject << /Im0 5 0 R >>", {image})));

  const Sortie seule = Lance("recognize --quiet " + Q("scale.png") + " -o " + Q("one.musicxml"));
  ASSERT_EQ(seule.code, 0) << seule.texte;
  const Sortie deux = Lance("recognize --quiet " + Q("scale.png") + " " + Q("scale.pdf") + " -o " + Q("two.musicxml"),
                            "", true);
  ASSERT_EQ(deux.code, 0) << deux.texte;
  const int mesures = Mesures(ReadWholeFile(JoinPath(dossier_, "one.musicxml")));
  EXPECT_GT(mesures, 0);
  EXPECT_EQ(Mesures(ReadWholeFile(JoinPath(dossier_, "two.musicxml"))), 2 * mesures)
      << "the PDF page is the same page, pixel for pixel";
}

TEST_F(FormatsPagesTest, AddingAMultiPageTiffAddsAPagePerImage) {
  EcritTiffDeuxPages("two.tif");
  const std::string projet = "'" + JoinPath(dossier_, "p.fsf") + "'";
  ASSERT_EQ(Lance("project new " + projet + " " + Q("two.tif")).code, 0);
  const Sortie montre = Lance("project show " + projet + " --json");
  ASSERT_EQ(montre.code, 0);
  const nlohmann::json j = nlohmann::json::parse(montre.texte, nullptr, false);
  ASSERT_EQ(j["pages"].size(), 2u) << montre.texte;
  EXPECT_EQ(j["pages"][0]["filePage"], 1);
  EXPECT_EQ(j["pages"][0]["width"], 40);
  EXPECT_EQ(j["pages"][1]["file"], "two.tif");
  EXPECT_EQ(j["pages"][1]["filePage"], 2);
  EXPECT_EQ(j["pages"][1]["width"], 50);
  EXPECT_EQ(j["pages"][1]["height"], 20);

  // A forced PDF scale is kept with the page; "auto" gives it back to the loader.
  ASSERT_EQ(Lance("project set " + projet + " 2 --pdf-scale 4").code, 0);
  EXPECT_EQ(nlohmann::json::parse(Lance("project show " + projet + " --json").texte)["pages"][1]["pdfScale"], 4.0);
  EXPECT_EQ(Lance("project set " + projet + " 2 --pdf-scale 400").code, 2);
  ASSERT_EQ(Lance("project set " + projet + " 2 --pdf-scale auto").code, 0);
  EXPECT_EQ(nlohmann::json::parse(Lance("project show " + projet + " --json").texte)["pages"][1]["pdfScale"], nullptr);
}

TEST_F(FormatsPagesTest, PagesOverTheBudgetsExitWithTwoAndOneLine) {
  EcritTiffDeuxPages("two.tif");
  PngEssai png{300, 200, PNG_COLOR_TYPE_GRAY, 8, false, std::vector<uint8_t>(300 * 200, 255), {}, {}};
  ASSERT_TRUE(EcritPng(JoinPath(dossier_, "page.png"), png));
  // The same page as a BMP, whose decoder says why it refuses a page too.
  ASSERT_EQ(Lance("prepare " + Q("page.png") + " " + Q("page.bmp")).code, 0);
  const std::string projet = "'" + JoinPath(dossier_, "p.fsf") + "'";
  struct Cas {
    std::string arguments;
    const char* option;
  };
  const Cas cas[] = {
      {"recognize --quiet --max-megapixels 0.05 " + Q("page.png") + " -o " + Q("out.musicxml"), "--max-megapixels"},
      {"prepare --max-megapixels 0.05 " + Q("page.png") + " " + Q("out.bmp"), "--max-megapixels"},
      {"recognize --quiet --max-megapixels 0.05 " + Q("page.bmp") + " -o " + Q("out.musicxml"), "--max-megapixels"},
      {"project new --max-pages 1 " + projet + " " + Q("two.tif"), "--max-pages"},
      {"recognize --quiet --max-pages 1 " + Q("two.tif") + " -o " + Q("out.musicxml"), "--max-pages"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.arguments);
    const Sortie sortie = Lance(c.arguments, "", true);
    EXPECT_EQ(sortie.code, 2);
    EXPECT_NE(sortie.texte.find(c.option), std::string::npos) << sortie.texte;
    EXPECT_EQ(std::count(sortie.texte.begin(), sortie.texte.end(), '\n'), 1) << sortie.texte;
  }
  // Raised, the same page loads.
  EXPECT_EQ(Lance("prepare --max-megapixels 0.1 " + Q("page.png") + " " + Q("out.bmp")).code, 0);
}

}  // namespace
