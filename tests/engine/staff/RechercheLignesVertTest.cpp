#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "PagesDessinees.h"
#include "engine/staff/ElimineLignes.h"
#include "engine/staff/RechercheLignesVert.h"
#include "support/TestSupport.h"

namespace {

/// Staff space of every drawn strip: a row may be 9 pixels wide, a gap of 6 rows is bridged, a
/// line needs a length of 6.4, lines merge within 3.2 columns and 6.4 rows.
constexpr float kInterligne = 16.0f;

/// A strip held in a buffer of exactly its size (row bytes = width), so that a read or a write
/// past any edge leaves the strip: past the left or right edge it lands in the neighbouring row,
/// past the first or last row outside the buffer.
class Bande {
 public:
  Bande(int largeur, int hauteur)
      : largeur_(largeur), hauteur_(hauteur), pixels_(static_cast<size_t>(largeur) * hauteur, 0) {
    std::fill(pixels_.begin(), pixels_.end(), idxCouleurBlanc);
  }
  /// Inks columns x0..x1-1 of rows y0..y1-1.
  void Noircit(int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) pixels_[static_cast<size_t>(y) * largeur_ + x] = idxCouleurNoir;
    }
  }
  bool Noir(int x, int y) const { return pixels_[static_cast<size_t>(y) * largeur_ + x] == idxCouleurNoir; }
  VueImage Vue() {
    return VueImage{pixels_.data(), static_cast<int16_t>(largeur_), static_cast<int16_t>(hauteur_), largeur_};
  }

 private:
  int largeur_;
  int hauteur_;
  std::vector<uint8_t> pixels_;
};

/// A rectangle of ink drawn into a strip: columns x0..x1-1, rows y0..y1-1.
struct Trait {
  int x0, y0, x1, y1;
};

/// What a recorded line must be.
struct LigneAttendue {
  int16_t x;
  int16_t haut;
  int16_t hauteur;
};

struct CasLignes {
  std::string nom;
  std::vector<Trait> traits;
  std::vector<LigneAttendue> attendues;
};

class CasTraceLignes : public ::testing::TestWithParam<CasLignes> {};

TEST_P(CasTraceLignes, RecordsTheExpectedLines) {
  InitCouleurs();
  const CasLignes& cas = GetParam();
  Bande bande(60, 100);
  for (const Trait& t : cas.traits) bande.Noircit(t.x0, t.y0, t.x1, t.y1);
  PorteeScan portee;
  portee.interligne = kInterligne;
  ASSERT_TRUE(RechercheLignesVerticales(bande.Vue(), portee, ParamCalcul{}));

  ASSERT_EQ(portee.nbLignesVerticales, static_cast<int16_t>(cas.attendues.size()));
  const LigneVertScan* lignes = TabLignesVert(portee);
  for (size_t k = 0; k < cas.attendues.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(lignes[k].pos.h, cas.attendues[k].x);
    EXPECT_EQ(lignes[k].pos.v, cas.attendues[k].haut);
    EXPECT_EQ(lignes[k].hauteur, cas.attendues[k].hauteur);
    EXPECT_EQ(lignes[k].type, PAS_DE_QUEUE);
    EXPECT_GE(lignes[k].epaisseur, 1);
    EXPECT_EQ(lignes[k].nbCroche, 0);
    EXPECT_EQ(lignes[k].idAccroche, 0);
  }
  LibereTable(&portee.tabLignesVert, &portee.nbLignesVerticales);
}

// The length of a line is its bottom row minus its top row.
INSTANTIATE_TEST_SUITE_P(
    TracesDrawnInAStrip, CasTraceLignes,
    ::testing::Values(
        CasLignes{"EmptyStrip", {}, {}},
        // 7 rows give a length of 6, less than 0.4 staff space; 8 rows give 7.
        CasLignes{"StemShorterThanTheMinimumIsNotRecorded", {{30, 20, 32, 27}}, {}},
        CasLignes{"StemJustLongEnoughIsRecorded", {{30, 20, 32, 28}}, {{30, 20, 7}}},
        // The stem stops on the first row of the head (11 pixels wide, more than 0.6 staff space);
        // the head itself starts no line.
        CasLignes{"NoteHeadStopsTheStem", {{30, 10, 32, 50}, {22, 50, 33, 60}}, {{30, 10, 40}}},
        CasLignes{"StrokeWiderThanTheLimitIsNoLine", {{20, 10, 30, 70}}, {}},
        CasLignes{"StrokeAsWideAsTheLimitIsALine", {{20, 10, 29, 70}}, {{20, 10, 59}}},
        // Two pieces of 4 rows, each too short alone: 6 rows apart the trace bridges the gap,
        // 7 rows apart it does not and nothing is recorded.
        CasLignes{"GapOfSixRowsIsBridged", {{30, 20, 32, 24}, {30, 29, 32, 33}}, {{30, 20, 12}}},
        CasLignes{"GapOfSevenRowsIsNotBridged", {{30, 20, 32, 24}, {30, 30, 32, 34}}, {}},
        // Two long pieces: 12 rows apart their zones meet (6.4 rows each way) and they merge into
        // one record spanning both; 13 rows apart they stay two records.
        CasLignes{"PiecesTwelveRowsApartMerge", {{30, 10, 32, 30}, {30, 41, 32, 61}}, {{30, 10, 50}}},
        CasLignes{"PiecesThirteenRowsApartStayTwo",
                  {{30, 10, 32, 30}, {30, 42, 32, 62}},
                  {{30, 10, 19}, {30, 42, 19}}},
        // Double bar lines: 6 columns apart the zones (3.2 columns each way) meet, 7 apart they do not.
        CasLignes{"DoubleBarSixColumnsApartIsOneLine", {{20, 10, 22, 70}, {26, 10, 28, 70}}, {{20, 10, 59}}},
        CasLignes{"LinesSevenColumnsApartStayTwo",
                  {{20, 10, 22, 70}, {27, 10, 29, 70}},
                  {{20, 10, 59}, {27, 10, 59}}},
        CasLignes{"ThinThickFinalBarIsOneLine", {{20, 10, 22, 70}, {25, 10, 31, 70}}, {{20, 10, 59}}},
        // A double bar line whose right line starts lower: the union keeps the highest top and the
        // lowest bottom.
        CasLignes{"MergedLinesSpanTheUnion", {{20, 10, 22, 60}, {24, 20, 26, 70}}, {{20, 10, 59}}},
        // A one-pixel stroke leaning one column left every 10 rows: the line keeps the smallest column.
        CasLignes{"LeaningStrokeKeepsItsSmallestColumn",
                  {{34, 10, 35, 20}, {33, 20, 34, 30}, {32, 30, 33, 40}, {31, 40, 32, 50}},
                  {{31, 10, 39}}},
        // Lines drawn over the whole height of the strip, in its first and last columns.
        CasLignes{"LinesOnTheEdgesOfTheStrip", {{0, 0, 2, 100}, {58, 0, 60, 100}}, {{0, 0, 99}, {58, 0, 99}}}),
    [](const ::testing::TestParamInfo<CasLignes>& info) { return info.param.nom; });

TEST(RechercheLignesVerticales, RecordsTheMeanWidthOfBothTraces) {
  InitCouleurs();
  // A 3-pixel line over rows 10..49: both traces count the start row, 41 rows of 3 over a length of 39.
  Bande bande(60, 100);
  bande.Noircit(30, 10, 33, 50);
  PorteeScan portee;
  portee.interligne = kInterligne;
  ASSERT_TRUE(RechercheLignesVerticales(bande.Vue(), portee, ParamCalcul{}));
  ASSERT_EQ(portee.nbLignesVerticales, 1);
  EXPECT_EQ(TabLignesVert(portee)[0].epaisseur, 41 * 3 / 39);
  LibereTable(&portee.tabLignesVert, &portee.nbLignesVerticales);
}

TEST(RechercheLignesVerticales, PaintsRecordedLinesWhiteAndLeavesShortOnes) {
  InitCouleurs();
  Bande bande(60, 100);
  bande.Noircit(10, 10, 12, 60);  // a line
  bande.Noircit(40, 10, 42, 14);  // too short
  PorteeScan portee;
  portee.interligne = kInterligne;
  ASSERT_TRUE(RechercheLignesVerticales(bande.Vue(), portee, ParamCalcul{}));
  ASSERT_EQ(portee.nbLignesVerticales, 1);
  // The painted rectangle ends one row above the bottom end.
  for (int y = 10; y < 59; ++y) EXPECT_FALSE(bande.Noir(10, y) || bande.Noir(11, y)) << y;
  EXPECT_TRUE(bande.Noir(10, 59) && bande.Noir(11, 59));
  for (int y = 10; y < 14; ++y) EXPECT_TRUE(bande.Noir(40, y) && bande.Noir(41, y)) << y;
  LibereTable(&portee.tabLignesVert, &portee.nbLignesVerticales);
}

// Row bytes equal the width, so that the pixel right of the last column is the first pixel of the
// next row and the pixel left of the first column the last pixel of the previous row: ink there
// must not be taken for the continuation of a line that ends on the other edge.
TEST(RechercheLignesVerticales, PixelsBesideTheStripAreWhite) {
  InitCouleurs();
  struct Disposition {
    const char* nom;
    Trait courte;   // 11 rows on one edge
    Trait longue;   // on the other edge, starting one row below, where a wrapped read would land
    LigneAttendue attendueCourte;
    LigneAttendue attendueLongue;
  };
  const Disposition dispositions[] = {
      {"right edge", {39, 10, 40, 21}, {0, 21, 1, 81}, {39, 10, 10}, {0, 21, 59}},
      {"left edge", {0, 10, 1, 21}, {39, 21, 40, 81}, {0, 10, 10}, {39, 21, 59}},
  };
  for (const Disposition& d : dispositions) {
    SCOPED_TRACE(d.nom);
    Bande bande(40, 100);
    bande.Noircit(d.courte.x0, d.courte.y0, d.courte.x1, d.courte.y1);
    bande.Noircit(d.longue.x0, d.longue.y0, d.longue.x1, d.longue.y1);
    PorteeScan portee;
    portee.interligne = kInterligne;
    ASSERT_TRUE(RechercheLignesVerticales(bande.Vue(), portee, ParamCalcul{}));
    ASSERT_EQ(portee.nbLignesVerticales, 2);
    const LigneVertScan* lignes = TabLignesVert(portee);
    for (const auto& [ligne, attendue] : {std::pair{lignes[0], d.attendueCourte}, std::pair{lignes[1], d.attendueLongue}}) {
      EXPECT_EQ(ligne.pos.h, attendue.x);
      EXPECT_EQ(ligne.pos.v, attendue.haut);
      EXPECT_EQ(ligne.hauteur, attendue.hauteur);
    }
    LibereTable(&portee.tabLignesVert, &portee.nbLignesVerticales);
  }
}

// A short, wide line in the last columns has a mean width beyond the strip's right edge (the
// start row is counted twice): painting it white must stop at the edge and leave the ink of the
// next row's first column, which follows it in memory.
TEST(RechercheLignesVerticales, PaintingWhiteStopsAtTheEdgeOfTheStrip) {
  InitCouleurs();
  Bande bande(40, 100);
  bande.Noircit(36, 10, 40, 18);  // 4 columns over rows 10..17: mean width 36 / 7 = 5
  bande.Noircit(0, 11, 1, 19);    // first column, rows 11..18
  PorteeScan portee;
  portee.interligne = kInterligne;
  ASSERT_TRUE(RechercheLignesVerticales(bande.Vue(), portee, ParamCalcul{}));
  ASSERT_EQ(portee.nbLignesVerticales, 2);
  const LigneVertScan* lignes = TabLignesVert(portee);
  EXPECT_EQ(lignes[0].pos.h, 36);
  EXPECT_EQ(lignes[0].epaisseur, 5);
  EXPECT_EQ(lignes[1].pos.h, 0);
  EXPECT_EQ(lignes[1].pos.v, 11);
  EXPECT_EQ(lignes[1].hauteur, 7);
  LibereTable(&portee.tabLignesVert, &portee.nbLignesVerticales);
}

// With no minimum length a single row is a line of length 0: its mean width divides by 1.
TEST(RechercheLignesVerticales, LineOfLengthZeroWithoutMinimumLength) {
  InitCouleurs();
  Bande bande(20, 20);
  bande.Noircit(5, 5, 6, 6);
  PorteeScan portee;
  portee.interligne = kInterligne;
  ParamCalcul param;
  param.LigneVertHauteurMinimale = 0.0f;
  ASSERT_TRUE(RechercheLignesVerticales(bande.Vue(), portee, param));
  ASSERT_EQ(portee.nbLignesVerticales, 1);
  const LigneVertScan& ligne = TabLignesVert(portee)[0];
  EXPECT_EQ(ligne.pos.h, 5);
  EXPECT_EQ(ligne.pos.v, 5);
  EXPECT_EQ(ligne.hauteur, 0);
  EXPECT_EQ(ligne.epaisseur, 2);  // the start row counted by both traces
  LibereTable(&portee.tabLignesVert, &portee.nbLignesVerticales);
}

TEST(EnregistreLigneVerticale, MergesIntoTheFirstLineWhoseZoneMeetsAndKeepsItsWidth) {
  PorteeScan portee;
  ASSERT_TRUE(EnregistreLigneVerticale(portee, 100, 50, 40, 3, 3.2f, 6.4f));
  ASSERT_TRUE(EnregistreLigneVerticale(portee, 107, 50, 40, 2, 3.2f, 6.4f));
  ASSERT_EQ(portee.nbLignesVerticales, 2);
  // Meets both zones: the first one absorbs it.
  ASSERT_TRUE(EnregistreLigneVerticale(portee, 103, 20, 20, 5, 3.2f, 6.4f));
  ASSERT_EQ(portee.nbLignesVerticales, 2);
  const LigneVertScan* lignes = TabLignesVert(portee);
  EXPECT_EQ(lignes[0].pos.h, 100);
  EXPECT_EQ(lignes[0].pos.v, 20);
  EXPECT_EQ(lignes[0].hauteur, 70);
  EXPECT_EQ(lignes[0].epaisseur, 3);
  EXPECT_EQ(lignes[1].pos.v, 50);
  EXPECT_EQ(lignes[1].hauteur, 40);
  // A width of 0 is recorded as 1.
  ASSERT_TRUE(EnregistreLigneVerticale(portee, 300, 50, 40, 0, 3.2f, 6.4f));
  ASSERT_EQ(portee.nbLignesVerticales, 3);
  EXPECT_EQ(TabLignesVert(portee)[2].epaisseur, 1);
  LibereTable(&portee.tabLignesVert, &portee.nbLignesVerticales);
}

/// The page record holds one staff of staff space 16 and, as the staff step leaves it, a strip.
class LignesVerticalesPortee : public StaffTest {
 protected:
  void SetUp() override {
    StaffTest::SetUp();
    pageScan.tabPortees = NewHandleClear(sizeof(PorteeScan));
    ASSERT_NE(pageScan.tabPortees, nullptr);
    new (*pageScan.tabPortees) PorteeScan{};
    pageScan.nbPortees = 1;
    PorteeScanIndex(0).interligne = kInterligne;
    pageScan.indexPortee = 0;
  }
  LigneVertScan* Lignes() { return TabLignesVert(PorteeScanIndex(0)); }
  int16_t NbLignes() { return PorteeScanIndex(0).nbLignesVerticales; }
};

TEST_F(LignesVerticalesPortee, TracesACopyOfTheStripIntoTheCurrentStaff) {
  pageScan.offscreenPortee = PageBlanche(200, 100);
  Noircit(pageScan.offscreenPortee, 50, 10, 52, 90);
  Noircit(pageScan.offscreenPortee, 120, 20, 121, 60);
  ASSERT_TRUE(DoRechercheLignesVerticales());
  ASSERT_EQ(NbLignes(), 2);
  EXPECT_EQ(Lignes()[0].pos.h, 50);
  EXPECT_EQ(Lignes()[0].hauteur, 79);
  EXPECT_EQ(Lignes()[1].pos.h, 120);
  EXPECT_EQ(Lignes()[1].hauteur, 39);
  // The strip itself keeps its ink.
  EXPECT_TRUE(Noir(pageScan.offscreenPortee, 50, 40));
  EXPECT_TRUE(Noir(pageScan.offscreenPortee, 120, 40));
  // A second run starts from an empty table.
  ASSERT_TRUE(DoRechercheLignesVerticales());
  EXPECT_EQ(NbLignes(), 2);
}

TEST_F(LignesVerticalesPortee, FailsWithoutAStripOrAStaff) {
  EXPECT_FALSE(DoRechercheLignesVerticales());
  pageScan.offscreenPortee = PageBlanche(50, 50);
  pageScan.indexPortee = 1;
  EXPECT_FALSE(DoRechercheLignesVerticales());
  pageScan.indexPortee = 0;
  EXPECT_TRUE(DoRechercheLignesVerticales());
  EXPECT_EQ(NbLignes(), 0);
}

TEST_F(LignesVerticalesPortee, SetTypeLigneVertChangesOneLineAndRefusesOthers) {
  PorteeScan& portee = PorteeScanIndex(0);
  ASSERT_TRUE(EnregistreLigneVerticale(portee, 10, 0, 50, 1, 3.2f, 6.4f));
  ASSERT_TRUE(EnregistreLigneVerticale(portee, 40, 0, 50, 1, 3.2f, 6.4f));
  SetTypeLigneVert(0, 1, QUEUE_BAS_GAUCHE);
  EXPECT_EQ(Lignes()[0].type, PAS_DE_QUEUE);
  EXPECT_EQ(Lignes()[1].type, QUEUE_BAS_GAUCHE);

  struct Refus {
    int16_t portee;
    int16_t index;
  };
  for (const Refus& refus : {Refus{0, -1}, Refus{0, 2}, Refus{1, 0}, Refus{-1, 0}}) {
    SCOPED_TRACE(testing::Message() << refus.portee << "," << refus.index);
    AlertRecorder alertes;
    SetTypeLigneVert(refus.portee, refus.index, LIGNE_MESURE);
    ASSERT_EQ(alertes.messages().size(), 1u);
    EXPECT_EQ(alertes.messages()[0], "SetTypeLigneVert");
    EXPECT_EQ(Lignes()[0].type, PAS_DE_QUEUE);
    EXPECT_EQ(Lignes()[1].type, QUEUE_BAS_GAUCHE);
  }
}

TEST_F(LignesVerticalesPortee, SetTypeLigneVertZoneXTakesBothBounds) {
  PorteeScan& portee = PorteeScanIndex(0);
  for (int16_t x : {10, 20, 30, 40}) ASSERT_TRUE(EnregistreLigneVerticale(portee, x, 0, 50, 1, 3.2f, 6.4f));
  SetTypeLigneVertZoneX(0, 20, 30, LIGNE_MESURE);
  EXPECT_EQ(Lignes()[0].type, PAS_DE_QUEUE);
  EXPECT_EQ(Lignes()[1].type, LIGNE_MESURE);
  EXPECT_EQ(Lignes()[2].type, LIGNE_MESURE);
  EXPECT_EQ(Lignes()[3].type, PAS_DE_QUEUE);
}

TEST_F(LignesVerticalesPortee, LibereTabLigneVertPorteeEmptiesTheTableTwice) {
  ASSERT_TRUE(EnregistreLigneVerticale(PorteeScanIndex(0), 10, 0, 50, 1, 3.2f, 6.4f));
  LibereTabLigneVertPortee(0);
  EXPECT_EQ(NbLignes(), 0);
  EXPECT_EQ(PorteeScanIndex(0).tabLignesVert, nullptr);
  LibereTabLigneVertPortee(0);
  LibereTabLigneVertPortee(5);
  EXPECT_EQ(NbLignes(), 0);
}

/// A staff drawn on a page, found by the staff search, its strip cut and its lines removed as the
/// staff step does, then traced.
TEST_F(StaffTest, BarLinesAndStemsOfARealStaffStrip) {
  Page page(800, 400);
  PorteeDessinee dessin;
  dessin.yHaut = 140;
  dessin.Dessine(page);
  const int basPortee = dessin.Ligne(4, 0) + dessin.epaisseur;  // below the bottom line
  Noircit(page, 400, 140, 402, basPortee);                      // a bar line from top to bottom line
  Noircit(page, 600, 100, 602, 160);                            // a stem above the staff
  Noircit(page, 591, 160, 602, 172);                            // its head, 11 pixels wide
  ASSERT_TRUE(Recherche(page));
  ASSERT_EQ(pageScan.nbPortees, 1);
  const Rect aire = PorteeScanIndex(0).airePorteeDansOffscreenGeneral;
  pageScan.offscreenPortee = CreeOffscreen(static_cast<int16_t>(aire.right - aire.left),
                                           static_cast<int16_t>(aire.bottom - aire.top), 8);
  ASSERT_NE(pageScan.offscreenPortee, nullptr);
  for (int y = aire.top; y < aire.bottom; ++y) {
    std::memcpy(pageScan.offscreenPortee->pixels + static_cast<size_t>(y - aire.top) * pageScan.offscreenPortee->rowBytes,
                page->pixels + static_cast<size_t>(y) * page->rowBytes + aire.left, pageScan.offscreenPortee->width);
  }
  ASSERT_TRUE(DoElimineLignesPortees(0, pageScan.offscreenPortee, 0));
  pageScan.indexPortee = 0;
  ASSERT_TRUE(DoRechercheLignesVerticales());

  const PorteeScan& portee = PorteeScanIndex(0);
  ASSERT_EQ(portee.nbLignesVerticales, 2);
  const LigneVertScan* lignes = TabLignesVert(portee);
  // Found in row order: the stem's top lies above the bar line's.
  EXPECT_EQ(lignes[0].pos.h, 600 - aire.left);
  EXPECT_EQ(lignes[0].pos.v, 100 - aire.top);
  EXPECT_EQ(lignes[0].hauteur, 60);  // down to the head's first row
  EXPECT_EQ(lignes[1].pos.h, 400 - aire.left);
  EXPECT_EQ(lignes[1].pos.v, 140 - aire.top);
  EXPECT_EQ(lignes[1].hauteur, basPortee - 1 - 140);
  EXPECT_EQ(lignes[1].epaisseur, 2);
  LibereTabLigneVertPortee(0);
}

}  // namespace
