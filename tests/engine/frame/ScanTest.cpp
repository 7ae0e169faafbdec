#include "engine/frame/Scan.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "ImageFiles.h"
#include "engine/frame/LoadImage.h"
#include "engine/storage/File.h"
#include "support/TestSupport.h"
#include "toolbox/BmpWriter.h"
#include "toolbox/Folders.h"

namespace {

class ScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCouleurs();
    FixeDossierTemporaire(MakeTestFolder("tmp-scan"));
  }

  /// A page drawn from text rows: '#' black, '.' white, 'y' yellow, 'g' grey, 'r' red.
  static PagePtr Dessin(const std::vector<std::string>& lignes) {
    PagePtr page(PageBlanche(static_cast<int>(lignes[0].size()), static_cast<int>(lignes.size())));
    for (size_t y = 0; y < lignes.size(); ++y) {
      for (size_t x = 0; x < lignes[y].size(); ++x) {
        uint8_t c = idxCouleurBlanc;
        if (lignes[y][x] == '#') c = idxCouleurNoir;
        if (lignes[y][x] == 'y') c = idxCouleurJaune;
        if (lignes[y][x] == 'g') c = idxCouleurGris;
        if (lignes[y][x] == 'r') c = idxCouleurRouge;
        page->pixels[y * static_cast<size_t>(page->rowBytes) + x] = c;
      }
    }
    return page;
  }

  /// The page as text rows ('?' for any other colour).
  static std::vector<std::string> Texte(OffscreenPtr page) {
    std::vector<std::string> lignes;
    for (int y = 0; y < page->height; ++y) {
      std::string ligne;
      for (int x = 0; x < page->width; ++x) {
        const uint8_t c = Pixel(page, x, y);
        ligne += c == idxCouleurNoir    ? '#'
                 : c == idxCouleurBlanc ? '.'
                 : c == idxCouleurJaune ? 'y'
                 : c == idxCouleurGris  ? 'g'
                 : c == idxCouleurRouge ? 'r'
                                        : '?';
      }
      lignes.push_back(ligne);
    }
    return lignes;
  }

  /// A page whose pixel (x, y) is x + 7y modulo 256, to follow pixels through the turns.
  static PagePtr PageNumerotee(int largeur, int hauteur) {
    PagePtr page(PageBlanche(largeur, hauteur));
    for (int y = 0; y < hauteur; ++y) {
      for (int x = 0; x < largeur; ++x) page->pixels[y * page->rowBytes + x] = static_cast<uint8_t>(x + 7 * y);
    }
    return page;
  }

  AlertRecorder alertes;
};

TEST_F(ScanTest, NewPageSettings) {
  FichierScan entree;
  entree.inverseVideo = 1;
  entree.nbRotations = 2;
  InitReglagesNouvellePage(entree);
  EXPECT_EQ(entree.nbRotations, 0);
  EXPECT_EQ(entree.inverseVideo, -1);
  EXPECT_EQ(entree.isSeuillage, 0);
  EXPECT_EQ(entree.seuil, 182000);
  EXPECT_EQ(entree.mangeMarge, 1);
  EXPECT_EQ(entree.depoussiere, 0);
  EXPECT_EQ(entree.niveauMangePoussiere, 3);
}

TEST_F(ScanTest, AnticlockwiseQuarterTurnPutsTheRightmostColumnOnTop) {
  PagePtr page = PageNumerotee(100, 40);
  FichierScan entree;
  entree.nbRotations = 3;
  entree.inverseVideo = 0;
  OffscreenPtr tourne = page.release();
  ASSERT_TRUE(DoOrientationEtInversion(entree, &tourne));
  PagePtr resultat(tourne);
  ASSERT_EQ(resultat->width, 40);
  ASSERT_EQ(resultat->height, 100);
  for (int c = 0; c < 40; ++c) {
    EXPECT_EQ(Pixel(resultat.get(), c, 0), static_cast<uint8_t>(99 + 7 * c)) << c;  // old (99, c)
  }
  for (int r = 0; r < 100; r += 33) {
    for (int c = 0; c < 40; c += 13) {
      EXPECT_EQ(Pixel(resultat.get(), c, r), static_cast<uint8_t>((99 - r) + 7 * c)) << c << "," << r;
    }
  }
  EXPECT_EQ(NombreOffscreensEnregistres(), 1) << "the unturned page is released";
}

TEST_F(ScanTest, ClockwiseQuarterTurn) {
  PagePtr page = PageNumerotee(5, 3);
  PagePtr tourne(DoRotation90Horaire(page.get()));
  ASSERT_TRUE(tourne);
  ASSERT_EQ(tourne->width, 3);
  ASSERT_EQ(tourne->height, 5);
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(Pixel(tourne.get(), c, r), Pixel(page.get(), r, 3 - 1 - c)) << c << "," << r;
    }
  }
}

TEST_F(ScanTest, HalfTurnOfAnOddHeightReversesTheMiddleRow) {
  PagePtr original = PageNumerotee(6, 5);
  PagePtr page = PageNumerotee(6, 5);
  DoMiroirVertical(page.get());
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 6; ++x) EXPECT_EQ(Pixel(page.get(), x, y), Pixel(original.get(), 5 - x, 4 - y)) << x << "," << y;
  }
  EXPECT_EQ(Pixel(page.get(), 0, 2), Pixel(original.get(), 5, 2));
}

TEST_F(ScanTest, InversionExchangesBlackAndWhite) {
  PagePtr page = Dessin({"#.", ".#"});
  DoInverseNoirBlanc(page.get());
  EXPECT_EQ(Texte(page.get()), (std::vector<std::string>{".#", "#."}));
}

struct CasSombre {
  int noirs;            // black pixels of a 10 x 10 page
  float proportion;
  int16_t decision;     // inverseVideo after the load
};

void PrintTo(const CasSombre& cas, std::ostream* os) { *os << cas.noirs << " black pixels of 100"; }

class ProportionNoirTest : public ScanTest, public ::testing::WithParamInterface<CasSombre> {};

TEST_P(ProportionNoirTest, DecidesTheInversionAndStoresIt) {
  const CasSombre& cas = GetParam();
  PagePtr page(PageBlanche(10, 10));
  for (int i = 0; i < cas.noirs; ++i) page->pixels[(i / 10) * page->rowBytes + i % 10] = idxCouleurNoir;
  EXPECT_FLOAT_EQ(DoEvalueProportionNoir(page.get()), cas.proportion);

  FichierScan entree;
  entree.inverseVideo = -1;
  OffscreenPtr prepare = page.release();
  ASSERT_TRUE(DoOrientationEtInversion(entree, &prepare));
  page.reset(prepare);
  EXPECT_EQ(entree.inverseVideo, cas.decision);
  const uint8_t premier = cas.decision == 1 ? idxCouleurBlanc : idxCouleurNoir;
  EXPECT_EQ(Pixel(page.get(), 0, 0), cas.noirs > 0 ? premier : idxCouleurBlanc);
}

INSTANTIATE_TEST_SUITE_P(Pages, ProportionNoirTest,
                         ::testing::Values(CasSombre{60, 60.0f, 1}, CasSombre{50, 50.0f, 0}, CasSombre{51, 51.0f, 1},
                                           CasSombre{0, 0.0f, 0}));

TEST_F(ScanTest, GreyPixelsCountAsDarkByTheirLevel) {
  // (2 x red + green) / 768 with 16-bit channels: pure blue is dark, pure yellow is light.
  PagePtr page(PageBlanche(2, 1));
  page->pixels[0] = idxCouleurBleu;
  page->pixels[1] = idxCouleurJaune;
  EXPECT_FLOAT_EQ(DoEvalueProportionNoir(page.get()), 50.0f);
}

struct CasSeuil {
  int32_t seuil;
  bool noir;  // the pixel whose colour sums to 98304
};

void PrintTo(const CasSeuil& cas, std::ostream* os) { *os << "threshold " << cas.seuil; }

class SeuilTest : public ScanTest, public ::testing::WithParamInterface<CasSeuil> {};

TEST_P(SeuilTest, NonWhitePixelsBecomeBlackBelowTheThresholdAndWhiteLeavesUntouched) {
  Palette palette = DefaultPalette();
  constexpr uint8_t kIndexMoyen = 100;
  palette[kIndexMoyen] = RGBColor{32768, 32768, 32768};  // 98304
  PagePtr page(PageBlanche(3, 1));
  page->palette = &palette;
  page->pixels[1] = kIndexMoyen;
  page->pixels[2] = idxCouleurNoir;
  SeuilleOffscreen(page.get(), GetParam().seuil);
  EXPECT_EQ(Pixel(page.get(), 0, 0), idxCouleurBlanc);
  EXPECT_EQ(Pixel(page.get(), 1, 0), GetParam().noir ? idxCouleurNoir : idxCouleurBlanc);
}

INSTANTIATE_TEST_SUITE_P(Seuils, SeuilTest,
                         ::testing::Values(CasSeuil{97536, false}, CasSeuil{182000, true}, CasSeuil{98304, false},
                                           CasSeuil{98305, true}, CasSeuil{0, false}, CasSeuil{300000, true}));

TEST_F(ScanTest, ThresholdZeroLeavesEvenBlackWhite) {
  PagePtr page = Dessin({"#."});
  SeuilleOffscreen(page.get(), 0);
  EXPECT_EQ(Texte(page.get()), std::vector<std::string>{".."});
}

TEST_F(ScanTest, BorderColumnsAboveEightyPercentTurnYellow) {
  // Ten rows: column 0 black over 9 rows (90 %), column 1 over 8 rows (80 % exactly).
  std::vector<std::string> lignes(10, "..........");
  for (int y = 0; y < 9; ++y) lignes[static_cast<size_t>(y)][0] = '#';
  for (int y = 2; y < 10; ++y) lignes[static_cast<size_t>(y)][1] = '#';
  PagePtr page = Dessin(lignes);
  MangeMargeOffscreen(page.get());
  for (int y = 0; y < 10; ++y) {
    EXPECT_EQ(Pixel(page.get(), 0, y), y < 9 ? idxCouleurJaune : idxCouleurBlanc) << y;
    EXPECT_EQ(Pixel(page.get(), 1, y), y >= 2 ? idxCouleurNoir : idxCouleurBlanc) << y;
  }
}

/// A 10-pixel-wide page: `denses` lists the rows that are all black; every other row has one
/// black pixel (10 %, light but not white) unless listed in `blanches`.
PagePtr PageRangees(int hauteur, const std::vector<int>& denses, const std::vector<int>& blanches) {
  PagePtr page(PageBlanche(10, hauteur));
  for (int y = 0; y < hauteur; ++y) {
    uint8_t* ligne = page->pixels + y * page->rowBytes;
    const bool dense = std::find(denses.begin(), denses.end(), y) != denses.end();
    const bool blanche = std::find(blanches.begin(), blanches.end(), y) != blanches.end();
    for (int x = 0; x < 10; ++x) ligne[x] = dense || (!blanche && x == 5 + y % 3) ? idxCouleurNoir : idxCouleurBlanc;
  }
  return page;
}

TEST_F(ScanTest, TopPassCrossesTwentyOneLightRowsBetweenDenseRows) {
  PagePtr page = PageRangees(80, {0, 22, 45}, {});
  MangeMargeOffscreen(page.get());
  EXPECT_EQ(Pixel(page.get(), 0, 0), idxCouleurJaune);
  EXPECT_EQ(Pixel(page.get(), 0, 22), idxCouleurJaune) << "21 light rows were crossed";
  EXPECT_EQ(Pixel(page.get(), 0, 45), idxCouleurNoir) << "22 light rows end the pass";
}

TEST_F(ScanTest, TopPassStopsAtAWhiteRow) {
  // Full-width lines every 10 rows with white rows between them: only the first line is a border.
  std::vector<int> lignes;
  for (int y = 0; y < 100; y += 10) lignes.push_back(y);
  std::vector<int> blanches;
  for (int y = 0; y < 100; ++y) blanches.push_back(y);
  PagePtr page = PageRangees(100, lignes, blanches);
  MangeMargeOffscreen(page.get());
  EXPECT_EQ(Pixel(page.get(), 3, 0), idxCouleurJaune);
  for (int y = 10; y < 100; y += 10) EXPECT_EQ(Pixel(page.get(), 3, y), idxCouleurNoir) << y;
}

TEST_F(ScanTest, BottomPassPaintsDenseRowsUpwardsAndStopsAtTheFirstLightOne) {
  PagePtr page = PageRangees(40, {5, 36, 38, 39}, {});
  MangeMargeOffscreen(page.get());
  EXPECT_EQ(Pixel(page.get(), 0, 39), idxCouleurJaune);
  EXPECT_EQ(Pixel(page.get(), 0, 38), idxCouleurJaune);
  EXPECT_EQ(Pixel(page.get(), 0, 36), idxCouleurNoir) << "row 37 is light and ends the pass";
}

TEST_F(ScanTest, AnAllBlackPageIsPaintedYellowByTheColumnPass) {
  PagePtr page = Dessin({"###", "###", "###"});
  MangeMargeOffscreen(page.get());
  EXPECT_EQ(Texte(page.get()), (std::vector<std::string>{"yyy", "yyy", "yyy"}));
}

struct CasPoussiere {
  const char* nom;
  int16_t niveau;
  std::vector<std::string> avant;
  std::vector<std::string> apres;
};

void PrintTo(const CasPoussiere& cas, std::ostream* os) { *os << cas.nom; }

class DepoussiereTest : public ScanTest, public ::testing::WithParamInterface<CasPoussiere> {};

TEST_P(DepoussiereTest, CleansLikeThis) {
  const CasPoussiere& cas = GetParam();
  PagePtr page = Dessin(cas.avant);
  DepoussiereOffscreen(page.get(), cas.niveau);
  EXPECT_EQ(Texte(page.get()), cas.apres);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, DepoussiereTest,
    ::testing::Values(
        CasPoussiere{"SquareOfFourStaysAtLevelThree", 3,
                     {"......", "..##..", "..##..", "......"},
                     {"......", "..##..", "..##..", "......"}},
        CasPoussiere{"DiagonalOfThreeGoesAtLevelThree", 3,
                     {".....", ".#...", "..#..", "...#.", "....."},
                     {".....", ".....", ".....", ".....", "....."}},
        CasPoussiere{"LineOfFourStaysAtLevelThree", 3, {"......", ".####.", "......"},
                     {"......", ".####.", "......"}},
        CasPoussiere{"SinglePixelGoesAtLevelOne", 1, {"...", ".#.", "..."}, {"...", "...", "..."}},
        CasPoussiere{"PairStaysAtLevelOne", 1, {"....", ".##.", "...."}, {"....", ".##.", "...."}},
        CasPoussiere{"LevelZeroChangesNothing", 0, {"...", ".#.", "..."}, {"...", ".#.", "..."}},
        // The walk gives pixels back on leaving them, so a later branch counts them again: from the
        // top-left pixel, right then down-left reaches all three, and "down" re-enters the third.
        CasPoussiere{"LShapeOfThreeIsCountedTwiceAndStays", 3,
                     {".....", ".##..", ".#...", "....."},
                     {".....", ".##..", ".#...", "....."}},
        CasPoussiere{"HoleInInkIsFilled", 3,
                     {"#####", "#..##", "#####", "#####"},
                     {"#####", "#####", "#####", "#####"}},
        CasPoussiere{"SmallYellowPatchBecomesBlack", 3,
                     {"....", ".y..", "...."},
                     {"....", ".#..", "...."}},
        // A straight line counts its pixels: level - 1 and level go, level + 1 stays.
        CasPoussiere{"LinesAroundLevelFive", 5,
                     {"..........", ".####.....", "..........", ".#####....", "..........", ".######...",
                      ".........."},
                     {"..........", "..........", "..........", "..........", "..........", ".######...",
                      ".........."}},
        // Diagonal neighbours are one speck: four pixels in a diagonal stay at level 3.
        CasPoussiere{"DiagonalOfFourStaysAtLevelThree", 3,
                     {"......", ".#....", "..#...", "...#..", "....#.", "......"},
                     {"......", ".#....", "..#...", "...#..", "....#.", "......"}},
        CasPoussiere{"SpecksTouchingTheBordersGo", 2,
                     {"##....#", ".......", "......#", "#.....#"},
                     {".......", ".......", ".......", "......."}},
        // A 2 x 2 square counts 16 from its corner: it stays up to level 15 and goes at 16.
        CasPoussiere{"SquareOfFourStaysAtLevelFifteen", 15,
                     {"......", "..##..", "..##..", "......"},
                     {"......", "..##..", "..##..", "......"}},
        CasPoussiere{"SquareOfFourGoesAtLevelSixteen", 16,
                     {"......", "..##..", "..##..", "......"},
                     {"......", "......", "......", "......"}},
        // The fill follows 4-connected paths: of a diagonal pair counted as one speck, the first pixel
        // goes, then the second is counted alone and goes too.
        CasPoussiere{"DiagonalPairGoesPixelByPixel", 2,
                     {"....", ".#..", "..#.", "...."},
                     {"....", "....", "....", "...."}},
        // The scan order decides: a grey pixel turned black joins the black pixel after it, and the
        // pair then goes; a black pixel before the grey one goes alone first.
        CasPoussiere{"GreyBeforeBlackJoinsIt", 3, {"g#......"}, {"........"}},
        CasPoussiere{"BlackBeforeGreyGoesFirst", 3, {"#g......"}, {".#......"}},
        // Red marks visited pixels: a lone red pixel counts 1 and turns black, two of them send the
        // walk back and forth past any level.
        CasPoussiere{"LoneRedPixelBecomesBlack", 3, {".....", ".r...", "....."}, {".....", ".#...", "....."}},
        CasPoussiere{"RedPairStays", 1000,
                     {"........", "........", "..rr....", "........", "........"},
                     {"........", "........", "..rr....", "........", "........"}},
        // The highest level removes thin strokes of any length and keeps what holds a 2 x 8 bar.
        CasPoussiere{"HighestLevelKeepsOnlyThickStrokes", 32767,
                     {"..........", "..........", ".########.", "..........", ".########.", ".########.",
                      "..........", ".........."},
                     {"..........", "..........", "..........", "..........", ".########.", ".########.",
                      "..........", ".........."}}),
    [](const ::testing::TestParamInfo<CasPoussiere>& info) { return std::string(info.param.nom); });

/// Despeckling as defined, pixel by pixel: the recursive walk from every pixel, then the fill.
class DepoussiereModele {
 public:
  DepoussiereModele(std::vector<uint8_t> pixels, int largeur, int hauteur)
      : pixels_(std::move(pixels)), largeur_(largeur), hauteur_(hauteur) {}

  const std::vector<uint8_t>& Applique(int niveau) {
    for (int y = 0; y < hauteur_; ++y) {
      for (int x = 0; x < largeur_; ++x) {
        const uint8_t c = At(x, y);
        compte_ = 0;
        Marche(x, y, c, niveau);
        if (compte_ <= niveau) Remplit(x, y, c, c == idxCouleurNoir ? idxCouleurBlanc : idxCouleurNoir);
      }
    }
    return pixels_;
  }

 private:
  uint8_t& At(int x, int y) { return pixels_[static_cast<size_t>(y * largeur_ + x)]; }
  bool Dedans(int x, int y) const { return x >= 0 && y >= 0 && x < largeur_ && y < hauteur_; }

  void Marche(int x, int y, uint8_t c, int niveau) {
    static constexpr int kDx[8] = {-1, 1, 0, 0, -1, -1, 1, 1};
    static constexpr int kDy[8] = {0, 0, -1, 1, -1, 1, -1, 1};
    if (!Dedans(x, y) || At(x, y) != c) return;
    if (++compte_ > niveau) return;
    At(x, y) = idxCouleurRouge;
    for (int d = 0; d < 8 && compte_ <= niveau; ++d) Marche(x + kDx[d], y + kDy[d], c, niveau);
    At(x, y) = c;
  }

  void Remplit(int x, int y, uint8_t c, uint8_t nouvelle) {
    if (!Dedans(x, y) || At(x, y) != c) return;
    At(x, y) = nouvelle;
    Remplit(x - 1, y, c, nouvelle);
    Remplit(x + 1, y, c, nouvelle);
    Remplit(x, y - 1, c, nouvelle);
    Remplit(x, y + 1, c, nouvelle);
  }

  std::vector<uint8_t> pixels_;
  int largeur_;
  int hauteur_;
  int compte_ = 0;
};

/// A white page with rectangles of 1 to 6 pixels a side in black, grey, yellow and white drawn over
/// each other, and a few single pixels of those colours and red: thin strokes, blocks, holes.
PagePtr PageAleatoire(uint32_t graine, int largeur, int hauteur) {
  std::mt19937 aleatoire(graine);
  const uint8_t couleurs[] = {idxCouleurNoir, idxCouleurNoir, idxCouleurNoir, idxCouleurGris,
                              idxCouleurJaune, idxCouleurBlanc, idxCouleurRouge};
  PagePtr page(PageBlanche(largeur, hauteur));
  for (int n = 0; n < largeur * hauteur / 12; ++n) {
    const int x0 = static_cast<int>(aleatoire() % static_cast<uint32_t>(largeur));
    const int y0 = static_cast<int>(aleatoire() % static_cast<uint32_t>(hauteur));
    const bool point = aleatoire() % 3 == 0;
    const int l = point ? 1 : 1 + static_cast<int>(aleatoire() % 6);
    const int h = point ? 1 : 1 + static_cast<int>(aleatoire() % 6);
    const uint8_t c = couleurs[aleatoire() % (point ? 7 : 6)];
    for (int y = y0; y < std::min(hauteur, y0 + h); ++y) {
      for (int x = x0; x < std::min(largeur, x0 + l); ++x) page->pixels[y * page->rowBytes + x] = c;
    }
  }
  return page;
}

std::vector<uint8_t> PixelsDe(OffscreenPtr page) {
  std::vector<uint8_t> pixels;
  for (int y = 0; y < page->height; ++y) {
    for (int x = 0; x < page->width; ++x) pixels.push_back(Pixel(page, x, y));
  }
  return pixels;
}

TEST_F(ScanTest, DespecklingRemovesWhatThePixelByPixelWalkRemoves) {
  // Levels on both sides of the counts of the blocks that keep a component (2 x 2: 16, 2 x 3: 62,
  // 3 x 3: 665, 2 x 5: 942, 2 x 6: 3542, 2 x 7: 10750), on pages of every kind of component.
  const int niveaux[] = {1, 2, 3, 4, 5, 8, 15, 16, 17, 61, 62, 63, 100, 277, 278, 664, 665, 666, 941, 942};
  const int grandsNiveaux[] = {3541, 3542, 10749, 10750, 32767};
  for (uint32_t graine = 1; graine <= 10; ++graine) {
    PagePtr origine = PageAleatoire(graine, 18, 14);
    for (int niveau : niveaux) {
      if (graine > 8) break;
      PagePtr page = PageAleatoire(graine, 18, 14);
      DepoussiereOffscreen(page.get(), static_cast<int16_t>(niveau));
      EXPECT_EQ(PixelsDe(page.get()), DepoussiereModele(PixelsDe(origine.get()), 18, 14).Applique(niveau))
          << "page " << graine << ", level " << niveau;
    }
    if (graine <= 8) continue;
    for (int niveau : grandsNiveaux) {
      PagePtr page = PageAleatoire(graine, 18, 14);
      DepoussiereOffscreen(page.get(), static_cast<int16_t>(niveau));
      EXPECT_EQ(PixelsDe(page.get()), DepoussiereModele(PixelsDe(origine.get()), 18, 14).Applique(niveau))
          << "page " << graine << ", level " << niveau;
    }
  }
}

TEST_F(ScanTest, GreyToggleAndBackToBlack) {
  PagePtr page = Dessin({"#.g"});
  SwitchColorOffscreen(page.get(), idxCouleurNoir, idxCouleurGris);
  EXPECT_EQ(Texte(page.get()), std::vector<std::string>{"g.#"});
  SetBlackOffscreen(page.get());
  EXPECT_EQ(Texte(page.get()), std::vector<std::string>{"#.#"});
}

// Preparation of a page from its image file, and the prepared-page cache.
class PrepareTest : public ScanTest {
 protected:
  void SetUp() override {
    ScanTest::SetUp();
    dossier_ = MakeTestFolder("pages");
    InitReglagesNouvellePage(entree_);
    std::snprintf(entree_.libPath, sizeof entree_.libPath, "%s", dossier_.c_str());
    std::snprintf(entree_.nom, sizeof entree_.nom, "%s", "page.bmp");
  }
  void TearDown() override {
    EffaceFichierTemporaire(entree_.ftemp);
    EXPECT_EQ(NombreFichiersTemporaires(), 0);
  }

  std::string Chemin() const { return JoinPath(dossier_, "page.bmp"); }

  /// Writes the page image and sets its modification time to `secondes` past the epoch.
  void EcritImage(const std::vector<std::string>& lignes, long secondes) {
    PagePtr page = Dessin(lignes);
    ASSERT_TRUE(WriteBmp8(Chemin(), *page));
    const struct timespec temps[2] = {{secondes, 250}, {secondes, 250}};
    ASSERT_EQ(utimensat(AT_FDCWD, Chemin().c_str(), temps, 0), 0);
  }

  std::string dossier_;
  FichierScan entree_;
};

TEST_F(PrepareTest, AppliesTheSettingsInOrderAndStoresTheCache) {
  // 76 % dark with a white speck: inverted (the speck becomes a black pixel on white), then the
  // bottom row, black after the inversion, is a border, and the speck is removed.
  EcritImage({"#####", "#####", "#.###", "#####", "....."}, 1000);
  entree_.mangeMarge = 1;
  entree_.depoussiere = 1;
  entree_.niveauMangePoussiere = 1;
  PagePtr page(PrepareFichierScan(entree_, false));
  ASSERT_TRUE(page);
  EXPECT_EQ(entree_.inverseVideo, 1);
  EXPECT_EQ(Texte(page.get()), (std::vector<std::string>{".....", ".....", ".....", ".....", "yyyyy"}));
  ASSERT_NE(entree_.ftemp, nullptr);
  EXPECT_EQ(entree_.date, 1000u);
  EXPECT_EQ(entree_.dateComplete, 1000 * int64_t{1000000000} + 250);
  EXPECT_TRUE(alertes.messages().empty());
}

TEST_F(PrepareTest, AnUnchangedImageComesFromTheCacheAndATouchedOneIsPreparedAgain) {
  EcritImage({"#..", "..."}, 1000);
  PagePtr premiere(PrepareFichierScan(entree_, false));
  ASSERT_TRUE(premiere);
  std::FILE* cache = entree_.ftemp;

  // New contents with the old modification time: the cache answers.
  EcritImage({"...", "..#"}, 1000);
  PagePtr depuisCache(PrepareFichierScan(entree_, false));
  ASSERT_TRUE(depuisCache);
  EXPECT_EQ(Texte(depuisCache.get()), (std::vector<std::string>{"#..", "..."}));
  EXPECT_EQ(entree_.ftemp, cache);

  // Touched: prepared again from the image, with a new cache.
  EcritImage({"...", "..#"}, 2000);
  PagePtr reprise(PrepareFichierScan(entree_, false));
  ASSERT_TRUE(reprise);
  EXPECT_EQ(Texte(reprise.get()), (std::vector<std::string>{"...", "..#"}));
  EXPECT_EQ(entree_.date, 2000u);
}

TEST_F(PrepareTest, AForcedReloadIgnoresTheCache) {
  EcritImage({"#..", "..."}, 1000);
  PagePtr premiere(PrepareFichierScan(entree_, false));
  EcritImage({"...", "..#"}, 1000);
  PagePtr rechargee(PrepareFichierScan(entree_, true));
  ASSERT_TRUE(rechargee);
  EXPECT_EQ(Texte(rechargee.get()), (std::vector<std::string>{"...", "..#"}));
}

TEST_F(PrepareTest, AnUnreadableCacheMeansPreparingTheImageAgain) {
  EcritImage({"#..", "..."}, 1000);
  PagePtr premiere(PrepareFichierScan(entree_, false));
  ASSERT_NE(entree_.ftemp, nullptr);
  std::fseek(entree_.ftemp, 0, SEEK_SET);
  std::fputs("garbage", entree_.ftemp);
  std::fflush(entree_.ftemp);

  PagePtr reprise(PrepareFichierScan(entree_, false));
  ASSERT_TRUE(reprise);
  EXPECT_EQ(Texte(reprise.get()), (std::vector<std::string>{"#..", "..."}));
  EXPECT_NE(entree_.ftemp, nullptr);
}

TEST_F(PrepareTest, LoadFailuresGiveTheirAlertAndNoPage) {
  EXPECT_EQ(PrepareFichierScan(entree_, false), nullptr);
  EXPECT_EQ(alertes.messages(), std::vector<std::string>{"File 'page.bmp' not found"});
  EXPECT_EQ(entree_.ftemp, nullptr);

  alertes.Clear();
  ASSERT_TRUE(WriteWholeFile(Chemin(), "not an image at all"));
  EXPECT_EQ(PrepareFichierScan(entree_, false), nullptr);
  EXPECT_EQ(alertes.messages(), std::vector<std::string>{"'page.bmp' is not a valid image format"});
}

// ---- Making a page ready for recognition ----

/// The colour index of grey `niveau` (0 black to 255 white) in the page palette.
uint8_t IndexGris(int niveau) {
  const auto canal = static_cast<uint16_t>(niveau * 257);
  return Color2Index(DefaultPalette(), RGBColor{canal, canal, canal});
}

/// A white page with `nbLignes` horizontal lines `epaisseur` pixels thick, `espace` pixels apart
/// (top to top) from row `haut`, each line going down by `pente` rows per column from its row at
/// column 0, in colour `index`.
PagePtr PageLignes(int largeur, int hauteur, int haut, int nbLignes, int espace, int epaisseur, double pente = 0.0,
                   uint8_t index = 255) {
  PagePtr page(PageBlanche(largeur, hauteur));
  for (int l = 0; l < nbLignes; ++l) {
    for (int x = 0; x < largeur; ++x) {
      const int y0 = haut + l * espace + static_cast<int>(std::lround(x * pente));
      for (int y = y0; y < y0 + epaisseur && y < hauteur; ++y) {
        if (y >= 0) page->pixels[static_cast<size_t>(y) * page->rowBytes + x] = index;
      }
    }
  }
  return page;
}

TEST_F(ScanTest, ABlackAndWhitePageKeepsTheFixedThresholdAndAGreyOneGetsItsOwn) {
  PagePtr bilevel = PageLignes(200, 100, 20, 5, 10, 2);
  EXPECT_EQ(CalculeSeuilPage(bilevel.get(), 97536), 97536);
  // Blurred lines: their core is a light grey (153) that the fixed mid-grey threshold turns white.
  PagePtr floue = PageLignes(200, 100, 20, 5, 10, 2, 0.0, IndexGris(153));
  const int32_t seuil = CalculeSeuilPage(floue.get(), 97536);
  EXPECT_GT(seuil, 3 * 153 * 257);
  SeuilleOffscreen(floue.get(), seuil);
  EXPECT_EQ(Pixel(floue.get(), 100, 20), idxCouleurNoir);
  EXPECT_EQ(Pixel(floue.get(), 100, 25), idxCouleurBlanc);
}

TEST_F(ScanTest, CrestThresholdingKeepsAFaintThinLineWithoutWideningThickStrokes) {
  PagePtr page(PageBlanche(40, 30));
  auto pose = [&](int x, int y, uint8_t c) { page->pixels[static_cast<size_t>(y) * page->rowBytes + x] = c; };
  // A faint line one pixel thick on row 5 with a lighter halo, and a black block with a grey rim.
  for (int x = 0; x < 40; ++x) {
    pose(x, 4, IndexGris(204));
    pose(x, 5, IndexGris(153));
    pose(x, 6, IndexGris(204));
  }
  for (int y = 14; y < 26; ++y) {
    for (int x = 10; x < 30; ++x) pose(x, y, (y == 14 || y == 25 || x == 10 || x == 29) ? IndexGris(153) : idxCouleurNoir);
  }
  SeuilleOffscreenCretes(page.get(), 97536, 3 * 180 * 257);
  for (int x = 0; x < 40; x += 7) {
    EXPECT_EQ(Pixel(page.get(), x, 5), idxCouleurNoir) << x;
    EXPECT_EQ(Pixel(page.get(), x, 4), idxCouleurBlanc) << x;
  }
  EXPECT_EQ(Pixel(page.get(), 20, 20), idxCouleurNoir);
  EXPECT_EQ(Pixel(page.get(), 20, 14), idxCouleurBlanc);  // the rim beside the black stays paper
  EXPECT_EQ(Pixel(page.get(), 10, 20), idxCouleurBlanc);
}

/// A scanned staff on toned paper (grey 221), skewed by `pente` rows per column: lines 0, 3 and 4
/// two rows of dark grey, lines 1 and 2 a single row of half contrast (136) between lighter rows
/// (187), a blurred thin line; note heads (grey 17) between the first two lines, and the
/// page's right edge dark (17), as a scanner sees past the sheet. Staff line l lies on row
/// 60 + 16 l + x pente.
PagePtr PorteeScannee(int largeur, int hauteur, double pente, int papier = 221) {
  PagePtr page(PageBlanche(largeur, hauteur));
  auto pose = [&](int x, int y, int niveau) {
    page->pixels[static_cast<size_t>(y) * page->rowBytes + x] = IndexGris(niveau);
  };
  for (int y = 0; y < hauteur; ++y) {
    for (int x = 0; x < largeur; ++x) pose(x, y, papier);
  }
  for (int x = 0; x < largeur; ++x) {
    const int decalage = static_cast<int>(std::lround(x * pente));
    for (int l = 0; l < 5; ++l) {
      const int y = 60 + 16 * l + decalage;
      if (l != 1 && l != 2) {
        pose(x, y, 51);
        pose(x, y + 1, 51);
      } else {
        pose(x, y - 1, 187);
        pose(x, y, 136);
        pose(x, y + 1, 187);
      }
    }
  }
  for (int x0 = 40; x0 + 14 < largeur; x0 += 45) {
    for (int x = x0; x < x0 + 14; ++x) {
      const int haut = 64 + static_cast<int>(std::lround(x * pente));
      for (int y = haut; y < haut + 10; ++y) pose(x, y, 17);
    }
  }
  constexpr int kBord = 12;
  for (int y = 0; y < hauteur; ++y) {
    for (int x = 0; x < largeur; ++x) {
      if (x >= largeur - kBord) pose(x, y, 17);
    }
  }
  return page;
}

TEST_F(ScanTest, AScannedSkewedStaffKeepsItsFiveLinesWhenItsInnerLinesHaveHalfTheContrast) {
  constexpr int kLargeur = 1000;
  constexpr double kPente = 0.02;  // about 1.15 degrees: 20 rows over the page, above a staff space
  OffscreenPtr page = PorteeScannee(kLargeur, 220, kPente).release();
  // The page's own threshold (Otsu) falls between the dark ink and the faint lines.
  ASSERT_LT(CalculeSeuilPage(page, 97536), 3 * 136 * 257);
  EXPECT_EQ(PrepareReconnaissance(&page, false, 97536), 1.0f);
  // Straightened about the page's middle, line l lies on row 70 + 16 l; every line is whole.
  for (int l = 0; l < 5; ++l) {
    const int y = 70 + 16 * l;
    int colonnes = 0;
    for (int x = 0; x < kLargeur - 12; ++x) {
      if (Pixel(page, x, y - 1) == idxCouleurNoir || Pixel(page, x, y) == idxCouleurNoir ||
          Pixel(page, x, y + 1) == idxCouleurNoir) {
        ++colonnes;
      }
    }
    EXPECT_GE(colonnes, (kLargeur - 12) * 95 / 100) << "line " << l;
  }
  // The lighter rows beside a faint line and the paper between the lines stay white.
  for (int x = 0; x < kLargeur - 12; x += 50) {
    EXPECT_EQ(Pixel(page, x, 70 + 16 * 2 - 2), idxCouleurBlanc) << x;
    EXPECT_EQ(Pixel(page, x, 70 + 16 * 3 - 8), idxCouleurBlanc) << x;
  }
  DisposeOffscreen(&page);
}

TEST_F(ScanTest, OnlyScannedPaperGetsTheRangeOfFaintCrests) {
  PagePtr scan = PorteeScannee(400, 220, 0.0);
  const SeuilsPage toned = CalculeSeuilsPage(scan.get(), 97536);
  EXPECT_EQ(toned.seuil, CalculeSeuilPage(scan.get(), 97536));
  EXPECT_GT(toned.seuilCretes, 3 * 136 * 257);
  EXPECT_LT(toned.seuilCretes, 3 * 187 * 257);
  EXPECT_GT(toned.ecartCretes, 0);
  // A rendered page: white paper, thin lines as dark as its ink.
  PagePtr rendue = PorteeScannee(400, 220, 0.0, 255);
  const SeuilsPage blanche = CalculeSeuilsPage(rendue.get(), 97536);
  EXPECT_EQ(blanche.seuilCretes, blanche.seuil);
  EXPECT_EQ(blanche.ecartCretes, 0);
  PagePtr bilevel = PageLignes(200, 100, 20, 5, 10, 2);
  const SeuilsPage fixes = CalculeSeuilsPage(bilevel.get(), 97536);
  EXPECT_EQ(fixes.seuil, 97536);
  EXPECT_EQ(fixes.seuilCretes, 97536);
}

TEST_F(ScanTest, TheStaffSpaceIsTheMostCommonLineThicknessPlusGap) {
  // Two staves, lines 2 pixels thick every 20 rows, and a long stem that is not a line.
  PagePtr page = PageLignes(300, 400, 40, 5, 20, 2);
  PagePtr deux = PageLignes(300, 400, 240, 5, 20, 2);
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 300; ++x) {
      uint8_t& p = page->pixels[static_cast<size_t>(y) * page->rowBytes + x];
      if (Pixel(deux.get(), x, y) == idxCouleurNoir || (x == 150 && y > 20 && y < 380)) p = idxCouleurNoir;
    }
  }
  EXPECT_FLOAT_EQ(EstimeInterlignePage(page.get(), 97536), 20.0f);
  PagePtr vide(PageBlanche(50, 50));
  EXPECT_FLOAT_EQ(EstimeInterlignePage(vide.get(), 97536), 0.0f);
}

TEST_F(ScanTest, ReducingAveragesThePixelsEachNewPixelCovers) {
  PagePtr page(PageBlanche(8, 4));
  auto pose = [&](int x, int y) { page->pixels[static_cast<size_t>(y) * page->rowBytes + x] = idxCouleurNoir; };
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) pose(x, y);  // a full block: black
  }
  pose(4, 0);  // one pixel of four: a light grey
  OffscreenPtr reduite = ReduitOffscreen(page.get(), 2.0);
  ASSERT_NE(reduite, nullptr);
  EXPECT_EQ(reduite->width, 4);
  EXPECT_EQ(reduite->height, 2);
  EXPECT_EQ(Pixel(reduite, 0, 0), idxCouleurNoir);
  EXPECT_EQ(Pixel(reduite, 2, 0), IndexGris(191));
  EXPECT_EQ(Pixel(reduite, 1, 1), idxCouleurBlanc);
  DisposeOffscreen(&reduite);
  EXPECT_EQ(ReduitOffscreen(page.get(), 1.0), nullptr);
}

TEST_F(ScanTest, SkewedLinesAreMeasuredAndStraightened) {
  constexpr double kPente = 0.02;  // about 1.15 degrees
  PagePtr page = PageLignes(800, 300, 80, 5, 16, 2, kPente);
  const double pente = EstimePenteLignes(page.get());
  EXPECT_NEAR(pente, kPente, 0.002);
  RedresseOffscreen(page.get(), pente);
  // Every line now lies on the same rows from one end of the page to the other.
  for (int x = 0; x < 800; x += 100) {
    int premiere = -1;
    for (int y = 0; y < 300 && premiere < 0; ++y) {
      if (Pixel(page.get(), x, y) == idxCouleurNoir) premiere = y;
    }
    EXPECT_NEAR(premiere, 80 + 400 * kPente, 2) << x;
  }
  PagePtr droite = PageLignes(800, 300, 80, 5, 16, 2);
  EXPECT_EQ(EstimePenteLignes(droite.get()), 0.0);
}

TEST_F(ScanTest, TheDarkBordersOfAScanDoNotHideTheSlopeOfItsLines) {
  // Skewed lines, and the dark band a scanner sees past the sheet along the bottom and right
  // edges of the image (square with the image, not with the page).
  constexpr double kPente = -0.026;  // about 1.5 degrees
  PagePtr page = PageLignes(800, 300, 100, 5, 16, 2, kPente);
  for (int y = 0; y < 300; ++y) {
    for (int x = 0; x < 800; ++x) {
      if (y >= 280 || x >= 785) page->pixels[static_cast<size_t>(y) * page->rowBytes + x] = idxCouleurNoir;
    }
  }
  EXPECT_NEAR(EstimePenteLignes(page.get()), kPente, 0.002);
}

TEST_F(ScanTest, APageAboveTheRecognisersStaffSpacesIsReducedAndOneInsideIsLeftAlone) {
  OffscreenPtr grande = PageLignes(1200, 600, 100, 5, 40, 4).release();
  const float facteur = PrepareReconnaissance(&grande, false, 97536);
  EXPECT_NEAR(facteur, 40.0 / kInterligneCibleReduction, 0.05);
  EXPECT_NEAR(EstimeInterlignePage(grande, 97536), kInterligneCibleReduction, 1.5);
  DisposeOffscreen(&grande);

  OffscreenPtr normale = PageLignes(600, 300, 50, 5, 16, 2).release();
  EXPECT_EQ(PrepareReconnaissance(&normale, false, 97536), 1.0f);
  EXPECT_EQ(normale->width, 600);
  DisposeOffscreen(&normale);
}

TEST_F(ScanTest, SpecksAndPinholesUpToTheAreaAreFlippedAndLargerInkStays) {
  PagePtr page = Dessin({
      "#.........##....",  // a lone pixel; three pixels joined (more than the area: kept)
      "..........#.....",
      "...#............",  // a diagonal pair (8-connected: one speck of two)
      "....#.....######",
      "..........#.#..#",  // a pinhole of one pixel and a hole of two, closed on every side
      "..........######",
      "................",
      "####.###........",  // a line broken by a one-pixel gap is not a hole: the gap touches the paper
  });
  EXPECT_EQ(EffaceTaches(page.get(), 2), 4);
  EXPECT_EQ(Texte(page.get()), (std::vector<std::string>{
                                   "..........##....",
                                   "..........#.....",
                                   "................",
                                   "..........######",
                                   "..........######",
                                   "..........######",
                                   "................",
                                   "####.###........",
                               }));
  // Nothing to do without an area.
  PagePtr autre = Dessin({"#..", "...", "..#"});
  EXPECT_EQ(EffaceTaches(autre.get(), 0), 0);
  EXPECT_EQ(Texte(autre.get()), (std::vector<std::string>{"#..", "...", "..#"}));
}

TEST_F(ScanTest, ASpeckledPageLosesItsSpecksButKeepsItsLinesDotsAndHeads) {
  // Five lines of staff space 16, a head pierced by pinholes and a dot of about a third of a
  // space, on paper strewn with one-pixel specks.
  PagePtr page = PageLignes(600, 240, 60, 5, 16, 2);
  auto noircit = [&](int x, int y, uint8_t c) { page->pixels[static_cast<size_t>(y) * page->rowBytes + x] = c; };
  for (int y = 100; y < 112; ++y) {
    for (int x = 300; x < 316; ++x) noircit(x, y, idxCouleurNoir);
  }
  noircit(305, 104, idxCouleurBlanc);
  noircit(310, 107, idxCouleurBlanc);
  for (int y = 120; y < 125; ++y) {
    for (int x = 330; x < 335; ++x) noircit(x, y, idxCouleurNoir);
  }
  std::mt19937 alea(7);
  int specks = 0;
  for (int k = 0; k < 400; ++k) {
    const int x = 2 + static_cast<int>(alea() % 596);
    const int y = 2 + static_cast<int>(alea() % 236);
    bool libre = true;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) libre = libre && Pixel(page.get(), x + dx, y + dy) == idxCouleurBlanc;
    }
    if (!libre) continue;
    noircit(x, y, idxCouleurNoir);
    ++specks;
  }
  ASSERT_GT(specks, 300);
  OffscreenPtr prete = page.release();
  EXPECT_EQ(PrepareReconnaissance(&prete, true, 97536), 1.0f);
  int isoles = 0;
  for (int y = 1; y < 239; ++y) {
    for (int x = 1; x < 599; ++x) {
      if (Pixel(prete, x, y) != idxCouleurNoir) continue;
      bool voisin = false;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) voisin = voisin || ((dx != 0 || dy != 0) && Pixel(prete, x + dx, y + dy) == idxCouleurNoir);
      }
      if (!voisin) ++isoles;
    }
  }
  EXPECT_EQ(isoles, 0);
  for (int l = 0; l < 5; ++l) EXPECT_EQ(Pixel(prete, 10, 60 + 16 * l), idxCouleurNoir) << l;
  EXPECT_EQ(Pixel(prete, 305, 104), idxCouleurNoir);
  EXPECT_EQ(Pixel(prete, 310, 107), idxCouleurNoir);
  EXPECT_EQ(Pixel(prete, 332, 122), idxCouleurNoir);
  DisposeOffscreen(&prete);
}

TEST_F(ScanTest, APageWithAFewSpecksKeepsThem) {
  // Five specks on a page of some 560 square staff spaces: far from a speckled page, and the
  // recognisers see the page as it is.
  OffscreenPtr page = PageLignes(600, 240, 60, 5, 16, 2).release();
  const int specks[5][2] = {{40, 20}, {200, 30}, {350, 200}, {500, 220}, {580, 150}};
  for (const auto& s : specks) page->pixels[static_cast<size_t>(s[1]) * page->rowBytes + s[0]] = idxCouleurNoir;
  EXPECT_EQ(CompteTaches(page, 3), 5);
  EXPECT_EQ(PrepareReconnaissance(&page, true, 97536), 1.0f);
  for (const auto& s : specks) EXPECT_EQ(Pixel(page, s[0], s[1]), idxCouleurNoir) << s[0];
  DisposeOffscreen(&page);
}

}  // namespace
