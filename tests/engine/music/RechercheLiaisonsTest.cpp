#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "engine/frame/Status.h"
#include "engine/music/RechercheLiaisons.h"
#include "engine/project/ListeScan.h"
#include "engine/records/ListeFichiers.h"
#include "engine/records/PageScan.h"
#include "engine/storage/Offscreen.h"
#include "toolbox/Memory.h"
#include "toolbox/Surface.h"

namespace {

// Staff space of every strip: a run must be less than 8 pixels tall, a slur at least 24 columns
// long with run tops spreading over 8 rows. The strip's first line lies six spaces down, so the
// zone above the staff ends before row 88 and the zone below starts at row 168.
constexpr float kInterligne = 16.0f;
constexpr int kPremiereLigne = 96;
constexpr int kLargeur = 300;
constexpr int kHauteur = 256;

/// A staff whose five lines lie kInterligne apart from row kPremiereLigne across a strip of
/// `largeur` columns.
void PreparePortee(PorteeScan& portee, int largeur) {
  portee.airePorteeDansOffscreenGeneral = Rect{0, 0, kHauteur, static_cast<int16_t>(largeur)};
  portee.airePorteeAnalyse = portee.airePorteeDansOffscreenGeneral;
  portee.nbLignes = 5;
  portee.interligne = kInterligne;
  portee.nbPointLigne = 2;
  portee.tabPointLigne = NewHandleClear(2 * sizeof(PointLigne));
  TabPointLigne(portee)[0] = PointLigne{1, 0.0f, static_cast<float>(kPremiereLigne), kInterligne};
  TabPointLigne(portee)[1] = PointLigne{1, static_cast<float>(largeur), static_cast<float>(kPremiereLigne), kInterligne};
}

/// A strip held in a buffer of exactly its size (row bytes = width), so that a read or a write past
/// the right edge or above the first row leaves the strip.
class Bande {
 public:
  Bande(int largeur, int hauteur) : largeur_(largeur), hauteur_(hauteur), pixels_(static_cast<size_t>(largeur) * hauteur) {
    std::fill(pixels_.begin(), pixels_.end(), idxCouleurBlanc);
  }
  void Pixel(int x, int y) {
    if (x >= 0 && x < largeur_ && y >= 0 && y < hauteur_) pixels_[static_cast<size_t>(y) * largeur_ + x] = idxCouleurNoir;
  }
  bool Noir(int x, int y) const { return pixels_[static_cast<size_t>(y) * largeur_ + x] == idxCouleurNoir; }
  int NombreNoirs() const { return static_cast<int>(std::count(pixels_.begin(), pixels_.end(), idxCouleurNoir)); }
  VueImage Vue() { return VueImage{pixels_.data(), static_cast<int16_t>(largeur_), static_cast<int16_t>(hauteur_), largeur_}; }

 private:
  int largeur_;
  int hauteur_;
  std::vector<uint8_t> pixels_;
};

/// A curve drawn column by column from x0 to x1 - 1: its top row at column x is
/// trunc(yBout - fleche * (1 - u^2)) with u running from -1 to 1 along it (yBout at both ends,
/// yBout - fleche in the middle: an arc bowing up for fleche > 0), `epaisseur` rows thick.
struct Courbe {
  int x0, x1;
  double yBout, fleche;
  int epaisseur = 2;

  int Haut(int x) const {
    const double u = 2.0 * (x - x0) / (x1 - 1 - x0) - 1.0;
    return static_cast<int>(yBout - fleche * (1.0 - u * u));
  }
  void Dessine(Bande& bande) const {
    for (int x = x0; x < x1; ++x) {
      for (int r = 0; r < epaisseur; ++r) bande.Pixel(x, Haut(x) + r);
    }
  }
};

struct LiaisonAttendue {
  uint8_t auDessus;
  int16_t depV, depH, finV, finH;
};

struct CasTrace {
  std::string nom;
  std::vector<Courbe> courbes;
  std::vector<LiaisonAttendue> attendues;
  int largeur = kLargeur;
};

class CasTraceLiaisons : public ::testing::TestWithParam<CasTrace> {};

TEST_P(CasTraceLiaisons, RecordsAndErasesTheExpectedSlurs) {
  InitCouleurs();
  const CasTrace& cas = GetParam();
  Bande lignes(cas.largeur, kHauteur);
  Bande bande(cas.largeur, kHauteur);
  for (const Courbe& c : cas.courbes) {
    c.Dessine(lignes);
    c.Dessine(bande);
  }
  // The staff lines are in the copy only, as in a strip whose lines were removed.
  for (int k = 0; k < 5; ++k) {
    for (int x = 0; x < cas.largeur; ++x) lignes.Pixel(x, kPremiereLigne + static_cast<int>(k * kInterligne));
  }
  PorteeScan portee;
  PreparePortee(portee, cas.largeur);
  const int noirsAvant = bande.NombreNoirs();

  ASSERT_TRUE(RechercheLiaisons(lignes.Vue(), bande.Vue(), portee));

  ASSERT_EQ(portee.nbLiaisons, static_cast<int16_t>(cas.attendues.size()));
  for (size_t k = 0; k < cas.attendues.size(); ++k) {
    SCOPED_TRACE(k);
    const LiaisonScan& l = TabLiaisons(portee)[k];
    const LiaisonAttendue& a = cas.attendues[k];
    EXPECT_EQ(l.auDessus, a.auDessus);
    EXPECT_EQ(l.ptDep.v, a.depV);
    EXPECT_EQ(l.ptDep.h, a.depH);
    EXPECT_EQ(l.ptFin.v, a.finV);
    EXPECT_EQ(l.ptFin.h, a.finH);
  }
  // A recorded slur leaves the strip whole; a curve that is no slur stays.
  if (cas.attendues.size() == cas.courbes.size()) {
    EXPECT_EQ(bande.NombreNoirs(), 0);
  } else if (cas.attendues.empty()) {
    EXPECT_EQ(bande.NombreNoirs(), noirsAvant);
  }
  LiberePorteeScan(portee);
}

// Arcs 2 pixels thick: 100 columns long, ends at row 80 and the middle 15 rows higher.
INSTANTIATE_TEST_SUITE_P(
    CurvesDrawnInAStrip, CasTraceLiaisons,
    ::testing::Values(
        CasTrace{"EmptyStrip", {}, {}},
        CasTrace{"ArcAboveTheStaff", {{100, 200, 80.0, 15.0}}, {{1, 80, 100, 80, 200}}},
        // Below the staff an arc bowing down (a negative height) is found from its left end.
        CasTrace{"ArcBelowTheStaff", {{100, 200, 180.0, -15.0}}, {{0, 180, 100, 180, 200}}},
        CasTrace{"OneSlurOnEachSide",
                 {{40, 140, 60.0, 12.0}, {150, 260, 190.0, -20.0}},
                 {{1, 60, 40, 60, 140}, {0, 190, 150, 190, 260}}},
        // A flat tie: its run tops spread over 7 rows, less than half a space.
        CasTrace{"FlatTieIsNoSlur", {{100, 200, 80.0, 7.0}}, {}},
        // Spread of exactly half a space is enough.
        CasTrace{"SpreadOfHalfASpaceIsASlur", {{100, 200, 80.0, 8.0}}, {{1, 80, 100, 80, 200}}},
        // 23 columns traced fall short of 1.5 spaces; 24 are enough.
        CasTrace{"CurveShorterThanOneAndAHalfSpaces", {{100, 123, 80.0, 10.0}}, {}},
        CasTrace{"CurveOfOneAndAHalfSpaces", {{100, 124, 80.0, 10.0}}, {{1, 80, 100, 80, 124}}},
        // Runs of 8 rows (half a space) are too thick: a beam is no slur.
        CasTrace{"ThickStrokeIsNoSlur", {{100, 200, 80.0, 15.0, 8}}, {}},
        CasTrace{"SevenRowsThickIsTraced", {{100, 200, 80.0, 15.0, 7}}, {{1, 80, 100, 80, 200}}},
        // One pixel thick: every run is found and measured at its single pixel.
        CasTrace{"OnePixelThickSlur", {{100, 200, 80.0, 15.0, 1}}, {{1, 80, 100, 80, 200}}},
        // A slur cut by the strip's right edge ends at the edge.
        CasTrace{"SlurLeavingTheRightEdge", {{220, 340, 70.0, 20.0}}, {{1, 70, 220, 52, 300}}},
        // The same at the bottom right corner: no column past the edge is searched, even in the
        // last rows.
        CasTrace{"SlurLeavingTheBottomRightCorner", {{200, 400, 180.0, -74.5}}, {{0, 180, 200, 254, 300}}},
        // An arc touching the first row: the next column is searched from row 0, never above.
        CasTrace{"ArcTouchingTheFirstRow", {{100, 200, 15.0, 15.0}}, {{1, 15, 100, 15, 200}}},
        // A flag's thin curve above the staff coming down onto the top line (rows 95-96 at both
        // ends, 81 in the middle, 12 columns): the trace reaches the line and would run along it to
        // the strip's edge; it ends after the curve, too short for a slur, and the flag stays.
        CasTrace{"CurveComingDownOntoTheTopLineIsNoSlur", {{100, 112, 95.0, 14.0}}, {}}),
    [](const auto& info) { return info.param.nom; });

TEST(TraceLiaisons, ASlurEndingOnTheTopLineEndsWhereItsInkEnds) {
  InitCouleurs();
  Bande lignes(kLargeur, kHauteur);
  Bande bande(kLargeur, kHauteur);
  // An arc above the staff from column 100 to 199, then its end coming down one row a column, two
  // pixels thick, from row 80 at column 200 onto the top line (row 96) at column 215.
  const Courbe arc{100, 200, 80.0, 15.0};
  for (Bande* b : {&lignes, &bande}) {
    arc.Dessine(*b);
    for (int x = 200; x < 216; ++x) {
      b->Pixel(x, 80 + (x - 200));
      b->Pixel(x, 81 + (x - 200));
    }
  }
  for (int k = 0; k < 5; ++k) {
    for (int x = 0; x < kLargeur; ++x) lignes.Pixel(x, kPremiereLigne + static_cast<int>(k * kInterligne));
  }
  PorteeScan portee;
  PreparePortee(portee, kLargeur);

  ASSERT_TRUE(RechercheLiaisons(lignes.Vue(), bande.Vue(), portee));

  // The slur ends after its last column of ink off the line (top row 95), not at the strip's edge
  // the line leads to; all of its ink is erased.
  ASSERT_EQ(portee.nbLiaisons, 1);
  const LiaisonScan& l = TabLiaisons(portee)[0];
  EXPECT_EQ(l.ptDep.v, 80);
  EXPECT_EQ(l.ptDep.h, 100);
  EXPECT_EQ(l.ptFin.v, 95);
  EXPECT_EQ(l.ptFin.h, 216);
  EXPECT_EQ(bande.NombreNoirs(), 0);
  LiberePorteeScan(portee);
}

/// Notes, slurs and the slur counter on one staff.
class AttacheLiaisons : public ::testing::Test {
 protected:
  void SetUp() override {
    RazIdLiaison();
    SetModeBreak(0);
    portee_.interligne = kInterligne;
  }
  void TearDown() override {
    SetModeBreak(0);
    LiberePorteeScan(portee_);
  }
  void Note(int16_t h, int16_t v, int16_t valide = kNoteValide) {
    NoteScan note;
    note.ptPos = Point{v, h};
    note.valide = valide;
    notes_.push_back(note);
    Recopie();
  }
  void Liaison(uint8_t auDessus, Point dep, Point fin) {
    liaisons_.push_back(LiaisonScan{auDessus, dep, fin});
    Recopie();
  }
  const NoteScan& N(int k) const { return TabNotes(portee_)[k]; }
  PorteeScan portee_;

 private:
  void Recopie() {
    LiberePorteeScan(portee_);
    portee_.interligne = kInterligne;
    portee_.nbNotes = static_cast<int16_t>(notes_.size());
    portee_.tabNotes = NewHandleClear(notes_.size() * sizeof(NoteScan) + 1);
    std::copy(notes_.begin(), notes_.end(), TabNotes(portee_));
    portee_.nbLiaisons = static_cast<int16_t>(liaisons_.size());
    portee_.liaisons = NewHandleClear(liaisons_.size() * sizeof(LiaisonScan) + 1);
    std::copy(liaisons_.begin(), liaisons_.end(), TabLiaisons(portee_));
  }
  std::vector<NoteScan> notes_;
  std::vector<LiaisonScan> liaisons_;
};

TEST_F(AttacheLiaisons, BothEndsOfASlurOverTwoNotesCarryTheSameNumber) {
  Note(102, 95);
  Note(198, 100);
  Note(260, 110);
  Note(330, 110);
  Liaison(1, Point{80, 100}, Point{80, 200});
  Liaison(1, Point{90, 262}, Point{92, 331});
  ASSERT_TRUE(AppliqueLiaisons(portee_));

  EXPECT_EQ(N(0).liaisonDebut.idLiaison, 1);
  EXPECT_EQ(N(0).liaisonDebut.pos.v, 80);
  EXPECT_EQ(N(0).liaisonDebut.pos.h, 100);
  EXPECT_EQ(N(0).liaisonDebut.audessus, 1);
  EXPECT_EQ(N(0).liaisonFin.idLiaison, 0);
  EXPECT_EQ(N(1).liaisonFin.idLiaison, 1);
  EXPECT_EQ(N(1).liaisonFin.pos.h, 200);
  EXPECT_EQ(N(1).liaisonDebut.idLiaison, 0);
  // The next slur gets the next number at both of its ends.
  EXPECT_EQ(N(2).liaisonDebut.idLiaison, 2);
  EXPECT_EQ(N(3).liaisonFin.idLiaison, 2);
}

TEST_F(AttacheLiaisons, ASlurBelowGoesToTheNoteAboveItsEnds) {
  Note(100, 150);
  Note(100, 185);  // below the end: not a candidate for a slur below
  Note(200, 165);
  Liaison(0, Point{180, 100}, Point{180, 200});
  ASSERT_TRUE(AppliqueLiaisons(portee_));
  EXPECT_EQ(N(0).liaisonDebut.idLiaison, 1);
  EXPECT_EQ(N(0).liaisonDebut.audessus, 0);
  EXPECT_EQ(N(1).liaisonDebut.idLiaison, 0);
  EXPECT_EQ(N(2).liaisonFin.idLiaison, 1);
}

TEST_F(AttacheLiaisons, AnEndWithoutANoteStaysFreeAndOnlyAttachedSlursAdvanceTheCounter) {
  Note(100, 95);
  // No note near either end: the counter stays.
  Liaison(1, Point{40, 500}, Point{40, 600});
  // Only the start finds a note: it takes 1, the counter moves on.
  Liaison(1, Point{80, 100}, Point{80, 400});
  Note(700, 95);
  Note(800, 95);
  Liaison(1, Point{80, 700}, Point{80, 800});
  ASSERT_TRUE(AppliqueLiaisons(portee_));
  EXPECT_EQ(N(0).liaisonDebut.idLiaison, 1);
  EXPECT_EQ(N(1).liaisonDebut.idLiaison, 2);
  EXPECT_EQ(N(2).liaisonFin.idLiaison, 2);
}

TEST_F(AttacheLiaisons, ASecondSlurFromATakenNoteGoesToTheNextNearest) {
  Note(100, 90);   // nearest to both starts
  Note(110, 100);  // next nearest
  Note(200, 90);
  Note(210, 90);
  Liaison(1, Point{80, 100}, Point{80, 200});
  Liaison(1, Point{80, 102}, Point{80, 208});
  ASSERT_TRUE(AppliqueLiaisons(portee_));
  EXPECT_EQ(N(0).liaisonDebut.idLiaison, 1);
  EXPECT_EQ(N(1).liaisonDebut.idLiaison, 2);
  // Both ends are 10 rows above notes 2 and 3: the first note wins the tie, then the other.
  EXPECT_EQ(N(2).liaisonFin.idLiaison, 1);
  EXPECT_EQ(N(3).liaisonFin.idLiaison, 2);
}

struct CasDistance {
  std::string nom;
  int16_t h, v;  // the note; the slur above starts at (80, 100)
  bool attachee;
};

class CasDistanceNote : public AttacheLiaisons, public ::testing::WithParamInterface<CasDistance> {};

TEST_P(CasDistanceNote, ReachesTheStartOnlyWithinThreeSpacesAcrossAndTwoDown) {
  const CasDistance& cas = GetParam();
  Note(cas.h, cas.v);
  Liaison(1, Point{80, 100}, Point{80, 400});
  ASSERT_TRUE(AppliqueLiaisons(portee_));
  EXPECT_EQ(N(0).liaisonDebut.idLiaison, cas.attachee ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Bounds, CasDistanceNote,
                         ::testing::Values(CasDistance{"OneRowBelow", 100, 81, true},
                                           CasDistance{"OnTheEndRow", 100, 80, false},
                                           CasDistance{"AboveTheEnd", 100, 70, false},
                                           CasDistance{"JustUnderTwoSpacesBelow", 100, 111, true},
                                           CasDistance{"TwoSpacesBelow", 100, 112, false},
                                           CasDistance{"JustUnderThreeSpacesRight", 147, 95, true},
                                           CasDistance{"ThreeSpacesRight", 148, 95, false},
                                           CasDistance{"ThreeSpacesLeft", 52, 95, false}),
                         [](const auto& info) { return info.param.nom; });

TEST_F(AttacheLiaisons, RejectedNotesTakeNoSlur) {
  Note(100, 90, kNoteRejetee);
  Note(100, 100);
  Liaison(1, Point{80, 100}, Point{80, 400});
  ASSERT_TRUE(AppliqueLiaisons(portee_));
  EXPECT_EQ(N(0).liaisonDebut.idLiaison, 0);
  EXPECT_EQ(N(1).liaisonDebut.idLiaison, 1);
}

TEST_F(AttacheLiaisons, ABreakStopsThePass) {
  Note(100, 95);
  Liaison(1, Point{80, 100}, Point{80, 400});
  SetModeBreak(1);
  EXPECT_FALSE(AppliqueLiaisons(portee_));
  EXPECT_EQ(N(0).liaisonDebut.idLiaison, 0);
}

TEST_F(AttacheLiaisons, TheCounterRunsOnAcrossStavesUntilReset) {
  Note(100, 95);
  Note(200, 95);
  Liaison(1, Point{80, 100}, Point{80, 200});
  auto efface = [this] {
    for (int k = 0; k < portee_.nbNotes; ++k) {
      TabNotes(portee_)[k].liaisonDebut = LiaisonNote{};
      TabNotes(portee_)[k].liaisonFin = LiaisonNote{};
    }
  };
  ASSERT_TRUE(AppliqueLiaisons(portee_));
  EXPECT_EQ(N(1).liaisonFin.idLiaison, 1);
  efface();
  ASSERT_TRUE(AppliqueLiaisons(portee_));
  EXPECT_EQ(N(1).liaisonFin.idLiaison, 2);
  efface();
  RazIdLiaison();
  ASSERT_TRUE(AppliqueLiaisons(portee_));
  EXPECT_EQ(N(0).liaisonDebut.idLiaison, 1);
  EXPECT_EQ(N(1).liaisonFin.idLiaison, 1);
}

/// The current staff of pageScan with its two strips: an arc above the staff drawn in both, the
/// staff lines in the copy with lines only.
class RechercheSurLaPage : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCouleurs();
    LiberePorteesScan();
    pageScan = PageScan{};
    configAvant_ = listeFichiers.configCalcul;
    listeFichiers.configCalcul.autoriserLiaisons = 1;
    bitmapsAvant_ = NombreOffscreensEnregistres();
    pageScan.nbPortees = 1;
    pageScan.tabPortees = NewHandleClear(sizeof(PorteeScan));
    new (TabPortees()) PorteeScan{};
    PreparePortee(PorteeScanIndex(0), kLargeur);
    pageScan.offscreenLignes = CreeOffscreen(kLargeur, kHauteur, 8);
    pageScan.offscreenPortee = CreeOffscreen(kLargeur, kHauteur, 8);
    EraseSurface(*pageScan.offscreenLignes, idxCouleurBlanc);
    EraseSurface(*pageScan.offscreenPortee, idxCouleurBlanc);
    for (OffscreenPtr o : {pageScan.offscreenLignes, pageScan.offscreenPortee}) DessineArc(o);
    for (int x = 0; x < kLargeur; ++x) pageScan.offscreenLignes->pixels[kPremiereLigne * pageScan.offscreenLignes->rowBytes + x] = idxCouleurNoir;
  }
  void TearDown() override {
    LiberePorteesScan();
    if (pageScan.offscreenLignes) DisposeOffscreen(&pageScan.offscreenLignes);
    if (pageScan.offscreenPortee) DisposeOffscreen(&pageScan.offscreenPortee);
    pageScan = PageScan{};
    listeFichiers.configCalcul = configAvant_;
    EXPECT_EQ(NombreOffscreensEnregistres(), bitmapsAvant_);
  }
  /// The arc above the staff, 2 pixels thick, from column 100 to 199.
  static void DessineArc(OffscreenPtr o) {
    const Courbe arc{100, 200, 80.0, 15.0};
    for (int x = arc.x0; x < arc.x1; ++x) {
      for (int r = 0; r < arc.epaisseur; ++r) o->pixels[(arc.Haut(x) + r) * o->rowBytes + x] = idxCouleurNoir;
    }
  }
  static int Noirs(OffscreenPtr o) {
    int n = 0;
    for (int y = 0; y < o->height; ++y) {
      for (int x = 0; x < o->width; ++x) n += o->pixels[y * o->rowBytes + x] == idxCouleurNoir;
    }
    return n;
  }
  static int NoirsBande() { return Noirs(pageScan.offscreenPortee); }

 private:
  ConfigCalcul configAvant_;
  int bitmapsAvant_ = 0;
};

TEST_F(RechercheSurLaPage, RecordsTheSlurErasesItAndKeepsTheCopyWithLines) {
  const int noirsLignes = Noirs(pageScan.offscreenLignes);
  ASSERT_TRUE(DoRechercheLiaisons());
  ASSERT_EQ(PorteeScanIndex(0).nbLiaisons, 1);
  EXPECT_EQ(TabLiaisons(PorteeScanIndex(0))[0].auDessus, 1);
  EXPECT_EQ(NoirsBande(), 0);
  // The trace works on its own copy: the strip with lines keeps the slur.
  EXPECT_EQ(Noirs(pageScan.offscreenLignes), noirsLignes);
  // A second search on the same staff, on its strip cut again (the trace follows ink the strip
  // without lines still holds), traces the slur again and replaces the table.
  DessineArc(pageScan.offscreenPortee);
  ASSERT_TRUE(DoRechercheLiaisons());
  EXPECT_EQ(PorteeScanIndex(0).nbLiaisons, 1);
}

TEST_F(RechercheSurLaPage, SwitchedOffFindsNothingAndSucceeds) {
  listeFichiers.configCalcul.autoriserLiaisons = 0;
  const int noirs = NoirsBande();
  ASSERT_TRUE(DoRechercheLiaisons());
  EXPECT_EQ(PorteeScanIndex(0).nbLiaisons, 0);
  EXPECT_EQ(NoirsBande(), noirs);
}

TEST_F(RechercheSurLaPage, WithoutTheStripWithLinesThereIsNoCopyAndTheSearchFails) {
  DisposeOffscreen(&pageScan.offscreenLignes);
  EXPECT_FALSE(DoRechercheLiaisons());
  EXPECT_EQ(PorteeScanIndex(0).nbLiaisons, 0);
}

TEST_F(RechercheSurLaPage, LibereTabLiaisonPorteeEmptiesTheTable) {
  ASSERT_TRUE(DoRechercheLiaisons());
  ASSERT_EQ(PorteeScanIndex(0).nbLiaisons, 1);
  LibereTabLiaisonPortee(0);
  EXPECT_EQ(PorteeScanIndex(0).nbLiaisons, 0);
  EXPECT_EQ(PorteeScanIndex(0).liaisons, nullptr);
  LibereTabLiaisonPortee(0);
  LibereTabLiaisonPortee(5);
}

}  // namespace
