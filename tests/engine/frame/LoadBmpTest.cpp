/*
 * Tests of the BMP loader. Files are built in memory with FabriqueBmp, fed through fmemopen to
 * LoadBmpScanFlux, and the decoded page's pixels compared with the palette indexes of the colours
 * the file named. Parameterised tables cover files cut short, RLE8 streams, refused headers and
 * hostile inputs. A seeded mutation loop checks that any decoded page is of sane size and any
 * refusal leaves a reason in RaisonEchecBmp. The fixture points the temporary folder at a test
 * folder and checks after each test that no temporary file is left, while AlertRecorder collects
 * every alert shown.
 */
#include "engine/frame/LoadBmp.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <ostream>
#include <string>
#include <vector>

#include "ImageFiles.h"
#include "engine/frame/LoadImage.h"
#include "engine/storage/File.h"
#include "support/TestSupport.h"
#include "toolbox/Folders.h"

namespace {

// Builds bytes from ints; values above 127 wrap into a char, so 0xFF is stored as the byte 0xFF.
std::string Octets(std::initializer_list<int> valeurs) {
  std::string octets;
  for (int v : valeurs) octets.push_back(static_cast<char>(v));
  return octets;
}

constexpr uint32_t kBlanc = 0xFFFFFF;
constexpr uint32_t kRouge = 0xFF0000;
constexpr uint32_t kVert = 0x00FF00;
constexpr uint32_t kBleu = 0x0000FF;
constexpr uint32_t kNoir = 0x000000;

class LoadBmpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Sets up the colours that the expected indexes are looked up in.
    InitCouleurs();
    FixeDossierTemporaire(MakeTestFolder("tmp-bmp"));
  }
  // The loader uses temporary files, and each must be gone once its page is returned or refused.
  void TearDown() override { EXPECT_EQ(NombreFichiersTemporaires(), 0) << "a temporary file was left behind"; }

  /// Decodes BMP bytes held in memory.
  static PagePtr Charge(const std::string& octets) {
    // fmemopen needs a writable buffer, so a copy is taken. An empty input keeps one byte so
    // data() points at storage, but the stream is given size 0 so it reads nothing.
    std::string copie = octets.empty() ? std::string(1, '\0') : octets;
    std::FILE* flux = fmemopen(copie.data(), octets.empty() ? 0 : copie.size(), "rb");
    // A stream that cannot be opened gives an empty page, which every caller treats as a refusal.
    if (flux == nullptr) return PagePtr();
    PagePtr page(LoadBmpScanFlux(flux));
    // The page owns its bitmap, so the stream can be closed once decoding returns.
    std::fclose(flux);
    return page;
  }

  /// Every pixel of `page`, row by row.
  static std::vector<std::vector<uint8_t>> Pixels(OffscreenPtr page) {
    std::vector<std::vector<uint8_t>> lignes;
    for (int y = 0; y < page->height; ++y) {
      std::vector<uint8_t> ligne;
      for (int x = 0; x < page->width; ++x) ligne.push_back(Pixel(page, x, y));
      lignes.push_back(ligne);
    }
    return lignes;
  }

  AlertRecorder alertes;
};

/// A 4 x 3 8-bit image over a five-colour table, top row first.
const std::vector<std::vector<uint8_t>> kLignes = {{0, 1, 2, 3}, {4, 3, 2, 1}, {1, 1, 4, 0}};
// With this order, value 0 is white, 1 red, 2 green, 3 blue and 4 black.
const std::vector<uint32_t> kTableCinq = {kBlanc, kRouge, kVert, kBleu, kNoir};

std::vector<std::vector<uint8_t>> Attendu(const std::vector<std::vector<uint8_t>>& valeurs,
                                          const std::vector<uint32_t>& table) {
  std::vector<std::vector<uint8_t>> attendu = valeurs;
  for (auto& ligne : attendu) {
    // Values past the table map to black, as the loader does for them.
    for (auto& v : ligne) v = v < table.size() ? IndexCouleur(table[v]) : IndexCouleur(kNoir);
  }
  return attendu;
}

BmpFabrique Bmp8(bool hautEnPremier) {
  BmpFabrique bmp;
  bmp.largeur = 4;
  // A negative height stores the top row first. Width 4 needs no padding, so the data is 12 bytes.
  bmp.hauteur = hautEnPremier ? -3 : 3;
  bmp.couleursUtilisees = 5;
  bmp.table = kTableCinq;
  bmp.donnees = LignesBmp8(kLignes, hautEnPremier);
  return bmp;
}

BmpFabrique Avec(BmpFabrique bmp, void (*change)(BmpFabrique&)) {
  // Takes the file by value and changes the copy; capture-free lambdas convert to the function
  // pointer.
  change(bmp);
  return bmp;
}

TEST_F(LoadBmpTest, NegativeAndPositiveHeightGiveTheSameBitmap) {
  PagePtr basEnHaut = Charge(FabriqueBmp(Bmp8(false)));
  PagePtr hautEnBas = Charge(FabriqueBmp(Bmp8(true)));
  ASSERT_TRUE(basEnHaut && hautEnBas) << RaisonEchecBmp();
  EXPECT_EQ(basEnHaut->width, 4);
  EXPECT_EQ(basEnHaut->height, 3);
  // Both row orders must give the same top-first rows.
  EXPECT_EQ(Pixels(basEnHaut.get()), Attendu(kLignes, kTableCinq));
  EXPECT_EQ(Pixels(hautEnBas.get()), Pixels(basEnHaut.get()));
  EXPECT_TRUE(alertes.messages().empty());
}

TEST_F(LoadBmpTest, ColourTableFollowsTheHeadersOwnSize) {
  // The table starts after the header's own declared size; for 108 and 124 FabriqueBmp fills the
  // extra header bytes with zeros.
  for (uint32_t taille : {40u, 108u, 124u}) {
    BmpFabrique bmp = Bmp8(false);
    bmp.tailleEntete = taille;
    PagePtr page = Charge(FabriqueBmp(bmp));
    ASSERT_TRUE(page) << taille << ": " << RaisonEchecBmp();
    EXPECT_EQ(Pixels(page.get()), Attendu(kLignes, kTableCinq)) << taille;
  }
}

TEST_F(LoadBmpTest, PixelDataIsReadFromTheEndOfTheColourTableNotFromTheDataOffset) {
  BmpFabrique bmp = Bmp8(false);
  bmp.ecart = "";
  // 90, where the pixels really start at 74; the loader ignores the field and reads right after
  // the table.
  bmp.offsetDonnees = 14 + 40 + 5 * 4 + 16;  // points 16 bytes past the real start
  PagePtr page = Charge(FabriqueBmp(bmp));
  ASSERT_TRUE(page) << RaisonEchecBmp();
  EXPECT_EQ(Pixels(page.get()), Attendu(kLignes, kTableCinq));

  // With a gap of 4 bytes, the rows start inside the gap: the first stored row reads the gap.
  bmp.ecart = std::string(4, '\x03');
  bmp.offsetDonnees = 0;
  // With offsetDonnees 0, FabriqueBmp points the offset field past the gap, yet the loader still
  // reads from the end of the table.
  page = Charge(FabriqueBmp(bmp));
  ASSERT_TRUE(page) << RaisonEchecBmp();
  EXPECT_EQ(Pixel(page.get(), 0, 2), IndexCouleur(kBleu));  // bottom row = first stored row = gap
}

TEST_F(LoadBmpTest, EightBitsWithColoursUsedZeroHaveAFullTable) {
  BmpFabrique bmp;
  bmp.largeur = 2;
  bmp.hauteur = 1;
  // couleursUtilisees 0 at 8 bits means a 256-entry table, so value 0xFF is the table's white.
  bmp.table = TableGris(256);
  bmp.donnees = Octets({0x00, 0xFF, 0x00, 0x00});
  PagePtr page = Charge(FabriqueBmp(bmp));
  ASSERT_TRUE(page) << RaisonEchecBmp();
  EXPECT_EQ(Pixel(page.get(), 0, 0), idxCouleurNoir);
  EXPECT_EQ(Pixel(page.get(), 1, 0), idxCouleurBlanc);
}

TEST_F(LoadBmpTest, TwentyFourBitsWithColoursUsedZeroHaveNoTable) {
  BmpFabrique bmp;
  bmp.largeur = 3;
  bmp.hauteur = -1;
  // With no table, the 24-bit pixels follow the 40-byte header directly.
  bmp.bits = 24;
  // blue, green, red per pixel; 9 bytes padded to 12.
  bmp.donnees = Octets({0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00});
  PagePtr page = Charge(FabriqueBmp(bmp));
  ASSERT_TRUE(page) << RaisonEchecBmp();
  EXPECT_EQ(Pixel(page.get(), 0, 0), idxCouleurRouge);
  EXPECT_EQ(Pixel(page.get(), 1, 0), idxCouleurVert);
  EXPECT_EQ(Pixel(page.get(), 2, 0), idxCouleurBlanc);
}

TEST_F(LoadBmpTest, OneBitRowsOfWidthThirteenSkipTheirPadding) {
  // Row length 4 bytes: 13 pixel bits and 19 padding bits (set, to show they are not read).
  BmpFabrique bmp;
  bmp.largeur = 13;
  bmp.hauteur = -2;
  bmp.bits = 1;
  // A set bit picks entry 1, black, and the leftmost pixel is the byte's top bit.
  bmp.table = {kBlanc, kNoir};
  bmp.donnees = Octets({0xA5, 0x5F, 0xFF, 0xFF, 0x00, 0x08, 0xFF, 0xFF});
  PagePtr page = Charge(FabriqueBmp(bmp));
  ASSERT_TRUE(page) << RaisonEchecBmp();
  const std::string ligne0 = "1010010101011";  // A5 then the top five bits of 5F
  // The second row is 00, then the top five bits of 08.
  const std::string ligne1 = "0000000000001";
  for (int x = 0; x < 13; ++x) {
    EXPECT_EQ(Pixel(page.get(), x, 0), ligne0[x] == '1' ? idxCouleurNoir : idxCouleurBlanc) << x;
    EXPECT_EQ(Pixel(page.get(), x, 1), ligne1[x] == '1' ? idxCouleurNoir : idxCouleurBlanc) << x;
  }
}

TEST_F(LoadBmpTest, FourBitsTakeTheHighNibbleFirst) {
  BmpFabrique bmp;
  bmp.largeur = 3;
  bmp.hauteur = -1;
  bmp.bits = 4;
  bmp.couleursUtilisees = 5;
  bmp.table = kTableCinq;
  // 0x12 gives pixels 1 and 2, and 0x40 gives 4; its low nibble lies past the width of 3.
  bmp.donnees = Octets({0x12, 0x40, 0x00, 0x00});
  PagePtr page = Charge(FabriqueBmp(bmp));
  ASSERT_TRUE(page) << RaisonEchecBmp();
  EXPECT_EQ(Pixel(page.get(), 0, 0), idxCouleurRouge);
  EXPECT_EQ(Pixel(page.get(), 1, 0), idxCouleurVert);
  EXPECT_EQ(Pixel(page.get(), 2, 0), idxCouleurNoir);
}

TEST_F(LoadBmpTest, PixelValuesPastAShortTableAreBlack) {
  BmpFabrique bmp;
  bmp.largeur = 3;
  bmp.hauteur = 1;
  bmp.couleursUtilisees = 2;
  bmp.table = {kBlanc, kRouge};
  // 0xC8 is 200, far past the two entries, so the third pixel is black.
  bmp.donnees = Octets({0x00, 0x01, 0xC8, 0x00});
  PagePtr page = Charge(FabriqueBmp(bmp));
  ASSERT_TRUE(page) << RaisonEchecBmp();
  EXPECT_EQ(Pixel(page.get(), 0, 0), idxCouleurBlanc);
  EXPECT_EQ(Pixel(page.get(), 1, 0), idxCouleurRouge);
  EXPECT_EQ(Pixel(page.get(), 2, 0), idxCouleurNoir);
}

TEST_F(LoadBmpTest, PixelDataCutShortReadsAsZero) {
  BmpFabrique bmp = Bmp8(true);
  bmp.donnees = Octets({0x04, 0x04});  // two pixels of the first row, nothing more
  PagePtr page = Charge(FabriqueBmp(bmp));
  ASSERT_TRUE(page) << RaisonEchecBmp();
  EXPECT_EQ(Pixel(page.get(), 0, 0), idxCouleurNoir);
  EXPECT_EQ(Pixel(page.get(), 1, 0), idxCouleurNoir);
  // Missing bytes read as value 0, which is the table's white.
  for (int y = 0; y < 3; ++y) {
    for (int x = y == 0 ? 2 : 0; x < 4; ++x) EXPECT_EQ(Pixel(page.get(), x, y), idxCouleurBlanc) << x << "," << y;
  }
  // Two of the 12 bytes is one sixth, above the tenth under which a file is refused, so the file
  // loads. The first row is incomplete too, so all 3 rows count.
  EXPECT_EQ(alertes.messages(),
            std::vector<std::string>{"BMP: pixel data cut short, 3 of 3 rows missing or incomplete"});
}

// Files cut short load what they hold, and one alert says how many rows are missing.
struct CasCoupe {
  const char* nom;
  BmpFabrique bmp;
  const char* alerte;  // "" when the file is whole
};

void PrintTo(const CasCoupe& cas, std::ostream* os) { *os << cas.nom; }

class CoupeBmpTest : public LoadBmpTest, public ::testing::WithParamInterface<CasCoupe> {};

TEST_P(CoupeBmpTest, LoadsWhatIsThereAndSaysWhatIsMissing) {
  PagePtr page = Charge(FabriqueBmp(GetParam().bmp));
  ASSERT_TRUE(page) << RaisonEchecBmp();
  // An empty alert marks a whole file, which must raise nothing.
  if (GetParam().alerte[0] == '\0') {
    EXPECT_TRUE(alertes.messages().empty()) << ::testing::PrintToString(alertes.messages());
  } else {
    EXPECT_EQ(alertes.messages(), std::vector<std::string>{GetParam().alerte});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fichiers, CoupeBmpTest,
    ::testing::Values(
        CasCoupe{"Whole", Bmp8(true), ""},
        // The top row whole, nothing after it.
        CasCoupe{"OneRowOfThree", Avec(Bmp8(true), [](BmpFabrique& b) { b.donnees = Octets({0x04, 0x04, 0x04, 0x04}); }),
                 "BMP: pixel data cut short, 2 of 3 rows missing or incomplete"},
        // Two pixels of the last row missing.
        CasCoupe{"LastRowHalfThere",
                 Avec(Bmp8(true), [](BmpFabrique& b) { b.donnees = LignesBmp8(kLignes, true).substr(0, 10); }),
                 "BMP: pixel data cut short, 1 of 3 rows missing or incomplete"},
        // One whole row of ten: a tenth of the pixel data is still a page, with its alert.
        CasCoupe{"OneRowOfTen", Avec(Bmp8(true), [](BmpFabrique& b) {
                   // 4 of the 40 bytes is exactly a tenth, so this file loads, while 3 bytes are
                   // refused in LessThanATenthOfTheRows.
                   b.hauteur = -10;
                   b.donnees = Octets({0x04, 0x04, 0x04, 0x04});
                 }),
                 "BMP: pixel data cut short, 9 of 10 rows missing or incomplete"},
        // RLE8: the first stored row, then the file ends with no end mark.
        CasCoupe{"Rle8StreamEndsAfterOneRow", Avec(Bmp8(false), [](BmpFabrique& b) {
                   // 04 01 fills the bottom row with value 1 and 00 00 ends it; no end-of-bitmap
                   // code 00 01 follows.
                   b.compression = 1;
                   b.donnees = Octets({0x04, 0x01, 0x00, 0x00});
                 }),
                 "BMP: pixel data cut short, 2 of 3 rows missing or incomplete"}),
    [](const ::testing::TestParamInfo<CasCoupe>& info) { return std::string(info.param.nom); });

// RLE8, width 5, height 2, bottom row stored first (table: white, red, green, blue, black).
struct CasRle8 {
  const char* nom;
  std::string flux;
  std::vector<std::vector<uint8_t>> attendu;  // colour-table values, top row first
};

void PrintTo(const CasRle8& cas, std::ostream* os) { *os << cas.nom; }

class Rle8Test : public LoadBmpTest, public ::testing::WithParamInterface<CasRle8> {};

TEST_P(Rle8Test, ExpandsLikeThis) {
  const CasRle8& cas = GetParam();
  BmpFabrique bmp;
  bmp.largeur = 5;
  bmp.hauteur = 2;
  bmp.compression = 1;
  bmp.couleursUtilisees = 5;
  bmp.table = kTableCinq;
  bmp.donnees = cas.flux;
  PagePtr page = Charge(FabriqueBmp(bmp));
  ASSERT_TRUE(page) << RaisonEchecBmp();
  // Rows are stored bottom first, so the first row the stream fills is the second row of attendu.
  EXPECT_EQ(Pixels(page.get()), Attendu(cas.attendu, kTableCinq));
}

// Pairs starting with 00 are escapes: 00 00 ends a row, 00 01 ends the bitmap, 00 02 dx dy moves,
// and 00 n copies n literal bytes; any other pair repeats a value. In the first case, 00 03 01 02
// 03 00 writes 1, 2, 3 and a pad byte, 02 04 adds two 4s to finish the bottom row, and 05 01 fills
// the top row.
INSTANTIATE_TEST_SUITE_P(
    Flux, Rle8Test,
    ::testing::Values(
        // An odd literal run (3 bytes) is followed by one pad byte before the next pair.
        CasRle8{"OddLiteralRunIsPadded",
                Octets({0x00, 0x03, 0x01, 0x02, 0x03, 0x00, 0x02, 0x04, 0x00, 0x00, 0x05, 0x01, 0x00, 0x01}),
                {{1, 1, 1, 1, 1}, {1, 2, 3, 4, 4}}},
        CasRle8{"EvenLiteralRunHasNoPad",
                Octets({0x00, 0x04, 0x01, 0x02, 0x03, 0x04, 0x01, 0x02, 0x00, 0x01}),
                {{0, 0, 0, 0, 0}, {1, 2, 3, 4, 2}}},
        // Delta moves right 2 and up 1 row; skipped pixels stay at value 0.
        CasRle8{"DeltaSkipsPixels", Octets({0x01, 0x04, 0x00, 0x02, 0x02, 0x01, 0x02, 0x03, 0x00, 0x01}),
                {{0, 0, 0, 3, 3}, {4, 0, 0, 0, 0}}},
        // Runs longer than the row are clipped to it; the next pair continues the same row.
        CasRle8{"RunClippedToTheRow", Octets({0xC8, 0x02, 0x03, 0x01, 0x00, 0x00, 0x02, 0x03, 0x00, 0x01}),
                {{3, 3, 0, 0, 0}, {2, 2, 2, 2, 2}}},
        // A stream that runs past the image ends at the last row.
        CasRle8{"StreamPastTheImageStops",
                Octets({0x05, 0x01, 0x00, 0x00, 0x05, 0x02, 0x00, 0x00, 0x05, 0x04, 0x00, 0x00, 0x05, 0x03}),
                {{2, 2, 2, 2, 2}, {1, 1, 1, 1, 1}}},
        // A stream cut short (no end mark, last literal incomplete) leaves zeros.
        CasRle8{"StreamCutShortLeavesZeros", Octets({0x02, 0x04, 0x00, 0x05, 0x01, 0x02}),
                {{0, 0, 0, 0, 0}, {4, 4, 1, 2, 0}}},
        // A delta far past the image ends it.
        CasRle8{"DeltaPastTheImage", Octets({0x01, 0x01, 0x00, 0x02, 0xFF, 0xFF, 0x01, 0x02, 0x00, 0x01}),
                {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}}}),
    [](const ::testing::TestParamInfo<CasRle8>& info) { return std::string(info.param.nom); });

// Files the decoder refuses, with the reason it keeps and the alert it shows ("" for none).
struct CasRefus {
  const char* nom;
  std::string octets;
  // raison is the text RaisonEchecBmp keeps after the refusal; alerte is the alert shown, which is
  // often none.
  const char* raison;
  const char* alerte;
};

void PrintTo(const CasRefus& cas, std::ostream* os) { *os << cas.nom; }

std::string Tronque(std::string octets, size_t longueur) { return octets.substr(0, longueur); }

std::string Remplace32(std::string octets, size_t position, uint32_t valeur) {
  // Writes valeur little-endian over the four bytes at position. In a FabriqueBmp file, 14 is the
  // header size, 18 the width, 22 the height and 46 the colours-used field.
  for (int i = 0; i < 4; ++i) octets[position + i] = static_cast<char>((valeur >> (8 * i)) & 0xFF);
  return octets;
}

class RefusBmpTest : public LoadBmpTest, public ::testing::WithParamInterface<CasRefus> {};

TEST_P(RefusBmpTest, GivesNoBitmap) {
  const CasRefus& cas = GetParam();
  PagePtr page = Charge(cas.octets);
  // A refused file gives null, so the PagePtr is empty.
  EXPECT_FALSE(page);
  // The reason is checked even when no alert was shown.
  EXPECT_STREQ(RaisonEchecBmp(), cas.raison);
  if (cas.alerte[0] != '\0') {
    EXPECT_EQ(alertes.messages(), std::vector<std::string>{cas.alerte});
  } else {
    EXPECT_TRUE(alertes.messages().empty());
  }
}

// A 4 x 3 bottom-first 8-bit file: 74 bytes of headers and table, then 12 bytes of pixels.
const std::string kBmpValide = FabriqueBmp(Bmp8(false));

// A 16384 square at 8 bits needs 16384 x 16384 = 268435456 bytes of pixels, the figure given in
// the damaged-file reasons.
INSTANTIATE_TEST_SUITE_P(
    Fichiers, RefusBmpTest,
    ::testing::Values(
        CasRefus{"Bits16", FabriqueBmp(Avec(Bmp8(false), [](BmpFabrique& b) { b.bits = 16; })),
                 "Can't draw a 16 bits BMP", ""},
        CasRefus{"Bits32", FabriqueBmp(Avec(Bmp8(false), [](BmpFabrique& b) { b.bits = 32; })),
                 "Can't draw a 32 bits BMP", ""},
        CasRefus{"Bits0", FabriqueBmp(Avec(Bmp8(false), [](BmpFabrique& b) { b.bits = 0; })),
                 "Can't draw a 0 bits BMP", ""},
        CasRefus{"Rle4", FabriqueBmp(Avec(Bmp8(false), [](BmpFabrique& b) {
                   b.bits = 4;
                   // RLE4 is compression 2 on 4 bits, refused with an alert as well as a reason.
                   b.compression = 2;
                 })),
                 "Codage RLE4 not tested: abort", "Codage RLE4 not tested: abort"},
        CasRefus{"Rle8On24Bits", FabriqueBmp(Avec(Bmp8(false), [](BmpFabrique& b) {
                   // RLE8 is accepted on 8-bit files only; on 24 bits the header is refused.
                   b.bits = 24;
                   b.compression = 1;
                 })),
                 "BMP: Bad header.", ""},
        CasRefus{"WrongType", "BA" + kBmpValide.substr(2), "BMP: Bad header.", ""},
        CasRefus{"Empty", "", "BMP: Bad header.", ""},
        CasRefus{"HeaderCutShort", Tronque(kBmpValide, 40), "BMP: Bad header.", ""},
        CasRefus{"CoreHeader", Remplace32(kBmpValide, 14, 12), "BMP: Bad header.", ""},
        CasRefus{"HeaderSizePastTheFile", Remplace32(kBmpValide, 14, 0xFFFFFFF0u), "BMP: Bad header.", ""},
        CasRefus{"WidthZero", Remplace32(kBmpValide, 18, 0), "BMP: Bad header.", ""},
        CasRefus{"WidthNegative", Remplace32(kBmpValide, 18, static_cast<uint32_t>(-4)), "BMP: Bad header.", ""},
        CasRefus{"WidthAbove32767", Remplace32(kBmpValide, 18, 32768), "BMP: Bad header.", ""},
        // 32766 pixels pad to 32768 row bytes, more than a page bitmap's row can hold.
        CasRefus{"RowBytesAbove32767", Remplace32(kBmpValide, 18, 32766), "BMP: Bad header.", ""},
        CasRefus{"HeightZero", Remplace32(kBmpValide, 22, 0), "BMP: Bad header.", ""},
        CasRefus{"HeightAbove32767", Remplace32(kBmpValide, 22, 40000), "BMP: Bad header.", ""},
        CasRefus{"HeightBelowMinus32767", Remplace32(kBmpValide, 22, static_cast<uint32_t>(-32768)),
                 "BMP: Bad header.", ""},
        CasRefus{"HeightMostNegative", Remplace32(kBmpValide, 22, 0x80000000u), "BMP: Bad header.", ""},
        CasRefus{"MoreThan256Colours", Remplace32(kBmpValide, 46, 257), "Can't extract bitMapInfo.", ""},
        // Headers of a 16384 x 16384 page and no pixel data: refused before a page is made.
        CasRefus{"NoPixelDataAtAll", FabriqueBmp(Avec(Bmp8(false), [](BmpFabrique& b) {
                   b.largeur = 16384;
                   b.hauteur = 16384;
                   b.couleursUtilisees = 0;
                   b.table = TableGris(256);
                   b.donnees.clear();
                 })),
                 "BMP: no pixel data.", "BMP: no pixel data."},
        CasRefus{"Rle8NoPixelDataAtAll", FabriqueBmp(Avec(Bmp8(false), [](BmpFabrique& b) {
                   b.compression = 1;
                   b.donnees.clear();
                 })),
                 "BMP: no pixel data.", "BMP: no pixel data."},
        // Less than a tenth of the pixel data: a damaged file, refused before a page is made.
        CasRefus{"Square16384WithOneByte", FabriqueBmp(Avec(Bmp8(false), [](BmpFabrique& b) {
                   b.largeur = 16384;
                   b.hauteur = 16384;
                   b.couleursUtilisees = 0;
                   b.table = TableGris(256);
                   // One byte against 268435456 needed is far below a tenth.
                   b.donnees = Octets({0x00});
                 })),
                 "BMP: damaged file, it holds only 1 of the 268435456 bytes of pixel data its rows need",
                 "BMP: damaged file, it holds only 1 of the 268435456 bytes of pixel data its rows need"},
        CasRefus{"LessThanATenthOfTheRows", FabriqueBmp(Avec(Bmp8(true), [](BmpFabrique& b) {
                   b.hauteur = -10;
                   // 10 rows of 4 bytes need 40, so a tenth is 4 bytes, and 3 falls short.
                   b.donnees = Octets({0x04, 0x04, 0x04});
                 })),
                 "BMP: damaged file, it holds only 3 of the 40 bytes of pixel data its rows need",
                 "BMP: damaged file, it holds only 3 of the 40 bytes of pixel data its rows need"},
        // RLE8 streams that stop before their first row, or whose file ends within the first tenth.
        CasRefus{"Rle8Square16384OnlyEndOfImage", FabriqueBmp(Avec(Bmp8(false), [](BmpFabrique& b) {
                   b.largeur = 16384;
                   b.hauteur = 16384;
                   b.compression = 1;
                   // The end-of-bitmap code alone, so no row is ever started.
                   b.donnees = Octets({0x00, 0x01});
                 })),
                 "BMP: damaged file, its compressed pixel data ends before the first row",
                 "BMP: damaged file, its compressed pixel data ends before the first row"},
        CasRefus{"Rle8OnlyADeltaAlongTheRow", FabriqueBmp(Avec(Bmp8(false), [](BmpFabrique& b) {
                   b.compression = 1;
                   // A delta of 2 along the row with no rows up, then nothing, so the first row
                   // never ends.
                   b.donnees = Octets({0x00, 0x02, 0x02, 0x00});
                 })),
                 "BMP: damaged file, its compressed pixel data ends before the first row",
                 "BMP: damaged file, its compressed pixel data ends before the first row"},
        CasRefus{"Rle8FileEndsAfterOneRowOfEleven", FabriqueBmp(Avec(Bmp8(false), [](BmpFabrique& b) {
                   b.hauteur = 11;
                   b.compression = 1;
                   // One row of 11 is below a tenth and is refused, while one row of 3 in
                   // Rle8StreamEndsAfterOneRow loads with an alert.
                   b.donnees = Octets({0x04, 0x01, 0x00, 0x00});
                 })),
                 "BMP: damaged file, its compressed pixel data ends after 1 of 11 rows",
                 "BMP: damaged file, its compressed pixel data ends after 1 of 11 rows"},
        CasRefus{"TableLongerThanTheFile", Tronque(kBmpValide, 14 + 40 + 4 * 3 + 2), "Can't extract bitMapInfo.", ""}),
    [](const ::testing::TestParamInfo<CasRefus>& info) { return std::string(info.param.nom); });

TEST_F(LoadBmpTest, LargestPageAreaIsEnforcedBeforeAnyAllocation) {
  // The previous limit is put back before any expectation, so the other tests see it unchanged.
  const int64_t precedent = FixeNombreMaxPixelsImage(11);
  // 4 x 3 = 12 pixels exceeds the limit of 11, so the area check refuses the header.
  PagePtr page = Charge(kBmpValide);  // 12 pixels
  FixeNombreMaxPixelsImage(precedent);
  EXPECT_FALSE(page);
  EXPECT_STREQ(RaisonEchecBmp(), "BMP: Bad header.");
}

TEST_F(LoadBmpTest, FilesAreRecognisedAndAMissingFileCannotBeLoaded) {
  const std::string dossier = MakeTestFolder("bmp-files");
  const std::string bmp = JoinPath(dossier, "page.bmp");
  const std::string texte = JoinPath(dossier, "notes.txt");
  ASSERT_TRUE(WriteWholeFile(bmp, kBmpValide));
  // Starts with "BA", one letter away from a BMP's "BM".
  ASSERT_TRUE(WriteWholeFile(texte, "BA not a bitmap"));
  EXPECT_TRUE(IsBmpFile(bmp.c_str()));
  EXPECT_FALSE(IsBmpFile(texte.c_str()));
  EXPECT_FALSE(IsBmpFile(JoinPath(dossier, "absent.bmp").c_str()));

  PagePtr page(LoadBmpScanFile(bmp.c_str()));
  ASSERT_TRUE(page);
  EXPECT_EQ(Pixels(page.get()), Attendu(kLignes, kTableCinq));

  // A missing file gives null and the single alert below.
  EXPECT_EQ(LoadBmpScanFile(JoinPath(dossier, "absent.bmp").c_str()), nullptr);
  EXPECT_EQ(alertes.messages(), std::vector<std::string>{"Can't load data"});
}

TEST_F(LoadBmpTest, NoTemporaryFileGivesNoBitmapAndTheAlert) {
  // The folder named does not exist, so the loader cannot create its temporary file, even for a
  // stream held in memory.
  FixeDossierTemporaire(JoinPath(MakeTestFolder("tmp-gone"), "missing-folder"));
  EXPECT_FALSE(Charge(kBmpValide));
  EXPECT_TRUE(alertes.Contains("Can't open temporary file"));
}

// Hostile inputs kept as rows: each must give a clean refusal or a bitmap of sane size. An input
// that the mutation loop or the fuzzer finds breaking the decoder is added here.
struct EntreeMauvaise {
  const char* nom;
  std::string octets;
};

void PrintTo(const EntreeMauvaise& cas, std::ostream* os) { *os << cas.nom; }

class EntreesMauvaisesTest : public LoadBmpTest, public ::testing::WithParamInterface<EntreeMauvaise> {};

// Either outcome is accepted, as long as the decoder returns and any page it gives has positive
// sides.
TEST_P(EntreesMauvaisesTest, DecodeWithoutHarm) {
  PagePtr page = Charge(GetParam().octets);
  if (page) {
    EXPECT_GT(page->width, 0);
    EXPECT_GT(page->height, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Trouvees, EntreesMauvaisesTest,
    ::testing::Values(
        // A literal run announced at the very end of the file.
        EntreeMauvaise{"Rle8LiteralAtEndOfFile",
                       FabriqueBmp(Avec(Bmp8(false), [](BmpFabrique& b) {
                         b.compression = 1;
                         // 00 FF announces 255 literal bytes, and the file ends right there.
                         b.donnees = Octets({0x00, 0xFF});
                       }))},
        // A delta escape whose offsets are missing.
        EntreeMauvaise{"Rle8DeltaCutShort",
                       FabriqueBmp(Avec(Bmp8(false), [](BmpFabrique& b) {
                         b.compression = 1;
                         // 02 01 fills two pixels, then the delta 00 02 has only one of its two
                         // offset bytes.
                         b.donnees = Octets({0x02, 0x01, 0x00, 0x02, 0x05});
                       }))},
        // Rows ended again and again past the last one.
        EntreeMauvaise{"Rle8EndsOfRowPastTheImage",
                       FabriqueBmp(Avec(Bmp8(false), [](BmpFabrique& b) {
                         b.compression = 1;
                         // 32 end-of-row codes on a 3-row image move past the last row again and
                         // again.
                         b.donnees = std::string(64, '\0');
                       }))},
        // The largest sides with three bytes of pixel data: refused before anything is allocated.
        EntreeMauvaise{"LargestSidesTinyFile",
                       FabriqueBmp(Avec(Bmp8(false), [](BmpFabrique& b) {
                         // A 24-bit row of 32767 pixels takes 32767 x 3 = 98301 bytes, padded to
                         // 98304.
                         b.largeur = 32767;
                         b.hauteur = -32767;
                         b.bits = 24;
                         b.couleursUtilisees = 0;
                         b.table.clear();
                         b.donnees = "abc";
                       }))},
        // A one-colour table under a 1-bit image: set bits have no colour and read as black.
        EntreeMauvaise{"OneBitOneColour",
                       FabriqueBmp(Avec(Bmp8(false), [](BmpFabrique& b) {
                         b.bits = 1;
                         b.couleursUtilisees = 1;
                         b.table = {0xFFFFFF};
                         // 4 pixels at 1 bit fit in one byte padded to 4, so 12 bytes cover the 3
                         // rows with every bit set.
                         b.donnees = std::string(12, '\xFF');
                       }))}),
    [](const ::testing::TestParamInfo<EntreeMauvaise>& info) { return std::string(info.param.nom); });

/// Seeds of the mutation loop: one valid file per depth and compression.
std::vector<std::string> GrainesMutation() {
  std::vector<std::string> graines;
  // The six seeds cover 8 bits in both row orders, the 124-byte header, 1, 4 and 24 bits, and
  // RLE8.
  graines.push_back(FabriqueBmp(Bmp8(false)));
  graines.push_back(FabriqueBmp(Avec(Bmp8(true), [](BmpFabrique& b) { b.tailleEntete = 124; })));
  BmpFabrique un;
  un.largeur = 13;
  un.hauteur = 3;
  un.bits = 1;
  un.table = {kBlanc, kNoir};
  // 13 pixels at 1 bit pad to 4 bytes a row, so 3 rows take 3 x 4 = 12 bytes.
  un.donnees = std::string(12, '\x5A');
  graines.push_back(FabriqueBmp(un));
  BmpFabrique quatre;
  quatre.largeur = 9;
  quatre.hauteur = -4;
  quatre.bits = 4;
  quatre.table = TableGris(16);
  // 9 pixels at 4 bits take 5 bytes, padded to 8, so 4 rows take 4 x 8 = 32 bytes.
  quatre.donnees = std::string(32, '\x3C');
  graines.push_back(FabriqueBmp(quatre));
  BmpFabrique vingtQuatre;
  vingtQuatre.largeur = 5;
  vingtQuatre.hauteur = 3;
  vingtQuatre.bits = 24;
  // 5 pixels at 24 bits take 15 bytes, padded to 16, so 3 rows take 3 x 16 = 48 bytes.
  vingtQuatre.donnees = std::string(48, '\x7F');
  graines.push_back(FabriqueBmp(vingtQuatre));
  BmpFabrique rle;
  rle.largeur = 6;
  rle.hauteur = 4;
  rle.compression = 1;
  rle.couleursUtilisees = 5;
  rle.table = kTableCinq;
  // Runs and a padded literal fill the bottom row of 6 and part of the next row, then 00 01 ends
  // the bitmap.
  rle.donnees = Octets({0x03, 0x01, 0x00, 0x03, 0x02, 0x03, 0x04, 0x00, 0x00, 0x00, 0x02, 0x01, 0x01, 0x04, 0x02, 0x00, 0x00, 0x01});
  graines.push_back(FabriqueBmp(rle));
  return graines;
}

std::string Mute(std::string octets, std::mt19937& hasard) {
  // Values at the edges of what the loader checks: side limits 32767 and 32768, header sizes 40,
  // 108 and 124, colour counts 256 and 257, and the largest and sign-flipping values of 8, 16 and
  // 32 bits.
  static const uint32_t kValeursLimites[] = {0, 1, 2, 3, 0xFF, 0x7FFF, 0x8000, 0xFFFF, 0x7FFFFFFF, 0x80000000u,
                                             0xFFFFFFFFu, 32767, 32768, 40, 108, 124, 256, 257};
  const int operations = std::uniform_int_distribution<int>(1, 4)(hasard);
  // Stops early when a truncation empties the string, so a position is never drawn from an empty
  // range.
  for (int i = 0; i < operations && !octets.empty(); ++i) {
    // Half of the changes hit the two headers, where the sizes live.
    const size_t limite = std::uniform_int_distribution<int>(0, 1)(hasard) ? std::min<size_t>(octets.size(), 54)
                                                                          : octets.size();
    // limite is at least 1 while octets is not empty.
    const size_t position = std::uniform_int_distribution<size_t>(0, limite - 1)(hasard);
    switch (std::uniform_int_distribution<int>(0, 5)(hasard)) {
      case 0:
        octets[position] = static_cast<char>(hasard());
        break;
      case 1:
        octets[position] = static_cast<char>(octets[position] ^ (1 << (hasard() % 8)));
        break;
      case 2:
        // Truncates at position; at position 0 this empties the file and ends the loop.
        octets.resize(position);
        break;
      case 3:
        octets.insert(position, 1, static_cast<char>(hasard()));
        break;
      case 4:
        octets.erase(position, 1);
        break;
      default:
        if (position + 4 <= octets.size()) {
          const uint32_t valeur = kValeursLimites[hasard() % std::size(kValeursLimites)];
          // Rounds the position down to an even offset. The bound was checked before rounding, and
          // rounding down keeps all 4 bytes inside.
          octets = Remplace32(octets, position & ~size_t{1}, valeur);
        }
        break;
    }
  }
  return octets;
}

TEST_F(LoadBmpTest, SeededMutationsNeverBreakTheDecoder) {
  // Small pages only, so that thousands of mutated headers stay quick.
  const int64_t precedent = FixeNombreMaxPixelsImage(1 << 16);
  // A fixed seed makes every run try the same 4000 mutations, so a failing essai can be replayed.
  std::mt19937 hasard(20240611);
  const std::vector<std::string> graines = GrainesMutation();
  int decodees = 0;
  for (int essai = 0; essai < 4000; ++essai) {
    // The seeds are taken in turn, essai modulo 6.
    const std::string octets = Mute(graines[static_cast<size_t>(essai) % graines.size()], hasard);
    PagePtr page = Charge(octets);
    if (page) {
      ++decodees;
      ASSERT_GT(page->width, 0);
      ASSERT_GT(page->height, 0);
      ASSERT_LE(int64_t{page->width} * page->height, 1 << 16);
    } else {
      // Every refusal must leave a reason.
      ASSERT_STRNE(RaisonEchecBmp(), "") << "essai " << essai;
    }
  }
  FixeNombreMaxPixelsImage(precedent);
  // At least one mutation must decode, so the loop tests decoding as well as refusals.
  EXPECT_GT(decodees, 0);
  // No temporary file may outlive a decode, whether the decode succeeded or not.
  EXPECT_EQ(NombreFichiersTemporaires(), 0);
}

}  // namespace
