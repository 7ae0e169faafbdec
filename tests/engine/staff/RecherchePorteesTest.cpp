#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/storage/Memory.h"
#include "engine/frame/Twain.h"
#include "engine/staff/RecherchePortees.h"
#include "PagesDessinees.h"
#include "support/TestSupport.h"

namespace {

/// Keeps the status errors of a run.
class StatusErreurs : public StatusSink {
 public:
  StatusErreurs() {
    FixeStatusSink(this);
    OuvreStatus(1, nullptr);
  }
  ~StatusErreurs() override {
    FermeStatus();
    FixeStatusSink(nullptr);
  }
  void Diagnostic(const std::string& texte, bool erreur) override {
    if (erreur) erreurs.push_back(texte);
  }
  std::vector<std::string> erreurs;
};

using RecherchePortees = StaffTest;

TEST_F(RecherchePortees, FindsEveryStaffWithItsLinesSpaceAndCourse) {
  Page page(1000, 700);
  PorteeDessinee haut;
  PorteeDessinee bas;
  bas.yHaut = 400.0;
  haut.Dessine(page);
  bas.Dessine(page);

  ASSERT_TRUE(Recherche(page));
  ASSERT_EQ(pageScan.nbPortees, 2);
  EXPECT_NEAR(pageScan.interligneMoyenne, 16.0, 0.8);
  EXPECT_NEAR(pageScan.epaisseurMoyenneLigne, 2.0, 0.3);
  EXPECT_EQ(pageScan.nbSerieLigne, 0);
  EXPECT_EQ(pageScan.tabSerieLigne, nullptr);
  for (int16_t s = 0; s < 2; ++s) {
    const PorteeScan& p = PorteeScanIndex(s);
    const PorteeDessinee& dessin = s == 0 ? haut : bas;
    EXPECT_EQ(p.nbLignes, 5);
    EXPECT_NEAR(p.interligne, 16.0, 0.8);
    // The band lies around the staff's lines.
    EXPECT_NEAR(p.yPremiereLigne, dessin.yHaut, dessin.interligne);
    EXPECT_NEAR(p.yDerniereLigne, dessin.yHaut + 4 * dessin.interligne, 2 * dessin.interligne);
    EXPECT_EQ(p.largeurAire, static_cast<int>(5 * p.interligne));
    EXPECT_EQ(p.nbPointLigne, 1000 / p.largeurAire + 1);
    // The line box spans the drawn staff, its ends trimmed to the ink.
    EXPECT_NEAR(p.airePortee.left, dessin.x0, 3);
    EXPECT_NEAR(p.airePortee.right, dessin.x1 - 10, 4);
    // The first line's course, in the coordinates of the analysis area.
    for (int x : {150, 500, 850}) {
      EXPECT_NEAR(CalculePremiereLignePortee(s, static_cast<int16_t>(x)) + p.airePorteeAnalyse.top,
                  dessin.Centre(0, x), 1.0);
      EXPECT_NEAR(CalculeInterlignePortee(s, static_cast<int16_t>(x)), 16.0, 0.8);
    }
  }
  // Analysis areas: six staff spaces around each band, the lower one starting a space below the
  // upper band; the areas reach across the page.
  const PorteeScan& p0 = PorteeScanIndex(0);
  const PorteeScan& p1 = PorteeScanIndex(1);
  EXPECT_EQ(p0.airePorteeDansOffscreenGeneral.top, static_cast<int>(p0.yPremiereLigne - 6.0 * p0.interligne));
  EXPECT_EQ(p0.airePorteeDansOffscreenGeneral.bottom, static_cast<int>(p0.yDerniereLigne + 6.0 * p0.interligne));
  EXPECT_EQ(p1.airePorteeDansOffscreenGeneral.top, static_cast<int>(p1.yPremiereLigne - 6.0 * p1.interligne));
  EXPECT_EQ(p1.airePorteeDansOffscreenGeneral.right, 1000);
  EXPECT_EQ(pageScan.noteHorizontalitePortees, 1000);
  EXPECT_EQ(pageScan.noteProprete, 1000);
}

struct CasPortee {
  double interligne;
  int epaisseur;
  int nbLignes;
};

class StaffShapes : public StaffTest, public ::testing::WithParamInterface<CasPortee> {};

TEST_P(StaffShapes, GivesTheDrawnSpaceAndLineCount) {
  const CasPortee cas = GetParam();
  Page page(900, 400);
  PorteeDessinee portee;
  portee.interligne = cas.interligne;
  portee.epaisseur = cas.epaisseur;
  portee.nbLignes = cas.nbLignes;
  portee.Dessine(page);
  ASSERT_TRUE(Recherche(page));
  ASSERT_EQ(pageScan.nbPortees, 1);
  EXPECT_EQ(PorteeScanIndex(0).nbLignes, cas.nbLignes);
  EXPECT_NEAR(PorteeScanIndex(0).interligne, cas.interligne, 0.05 * cas.interligne);
  EXPECT_NEAR(pageScan.epaisseurMoyenneLigne, cas.epaisseur, 0.5);
}

INSTANTIATE_TEST_SUITE_P(Staves, StaffShapes,
                         ::testing::Values(CasPortee{12.0, 1, 5}, CasPortee{14.0, 2, 5}, CasPortee{20.0, 3, 5},
                                           CasPortee{24.0, 5, 5}, CasPortee{16.0, 2, 6}, CasPortee{16.0, 2, 4}));

TEST_F(RecherchePortees, SlantedStaffIsFollowedAndLowersTheStraightness) {
  Page page(1000, 400);
  PorteeDessinee portee;
  portee.x0 = 0;
  portee.x1 = 1000;
  portee.pente = 0.01;
  portee.Dessine(page);
  ASSERT_TRUE(Recherche(page));
  ASSERT_EQ(pageScan.nbPortees, 1);
  const PorteeScan& p = PorteeScanIndex(0);
  const double gauche = CalculePremiereLignePortee(0, 100) + p.airePorteeAnalyse.top;
  const double droite = CalculePremiereLignePortee(0, 900) + p.airePorteeAnalyse.top;
  EXPECT_NEAR(gauche, portee.Centre(0, 100), 1.5);
  EXPECT_NEAR(droite, portee.Centre(0, 900), 1.5);
  // Slope 10 per 1000 costs 30 points each.
  EXPECT_NEAR(pageScan.noteHorizontalitePortees, 1000 - 30 * 10, 35);
}

TEST_F(RecherchePortees, PagesWithoutLinesSayNoStaffAndNothingAboutTheirSpacing) {
  // A white page and a black one: no line series at all, so no staff space to judge.
  for (const uint8_t couleur : {idxCouleurBlanc, idxCouleurNoir}) {
    StatusErreurs status;
    Page page(600, 400);
    Remplit(page, 0, 0, 600, 400, couleur);
    EXPECT_FALSE(Recherche(page));
    EXPECT_EQ(pageScan.nbPortees, 0);
    EXPECT_EQ(pageScan.interligneMoyenne, 0.0f);
    EXPECT_EQ(pageScan.noteHorizontalitePortees, 0);
    EXPECT_EQ(status.erreurs, std::vector<std::string>{"No staff found on the page."}) << int{couleur};
  }
}

TEST_F(RecherchePortees, LinesOutsideTheStaffWindowsAreNotStaves) {
  struct Cas {
    double interligne;
    int epaisseur;
    int nbLignes;
  };
  // Lines 6 pixels thick, gaps of 4 or 22 pixels, two lines only.
  for (const Cas cas : {Cas{16.0, 6, 5}, Cas{6.0, 2, 5}, Cas{24.0, 2, 5}, Cas{16.0, 2, 2}}) {
    Page page(800, 400);
    PorteeDessinee portee;
    portee.interligne = cas.interligne;
    portee.epaisseur = cas.epaisseur;
    portee.nbLignes = cas.nbLignes;
    portee.Dessine(page);
    EXPECT_FALSE(Recherche(page)) << cas.interligne << " " << cas.epaisseur;
    EXPECT_EQ(pageScan.nbPortees, 0);
  }
}

TEST_F(RecherchePortees, MarkBesideTheStaffDoesNotWidenIt) {
  Page page(1000, 400);
  PorteeDessinee portee;
  portee.x0 = 300;
  portee.x1 = 950;
  portee.Dessine(page);
  // A short piece of staff far to the left, on the same rows.
  PorteeDessinee morceau = portee;
  morceau.x0 = 40;
  morceau.x1 = 80;
  morceau.Dessine(page);
  ASSERT_TRUE(Recherche(page));
  ASSERT_EQ(pageScan.nbPortees, 1);
  EXPECT_NEAR(PorteeScanIndex(0).airePortee.left, 300, 3);
}

TEST_F(RecherchePortees, NameTouchingTheStaffDoesNotMoveItsLeftEnd) {
  Page page(1000, 400);
  PorteeDessinee portee;
  portee.x0 = 300;
  portee.x1 = 950;
  portee.Dessine(page);
  // An instrument name left of the staff: letters of three horizontal strokes (each stroke long
  // enough to pass the horizontal-run filter, the three evenly spaced like lines), a few pixels
  // apart, the last one running into the first column of the staff.
  for (int x = 150; x < 300; x += 18) {
    const int fin = std::min(x + 14, 301);
    for (int k = 0; k < 3; ++k) {
      const int y = static_cast<int>(portee.yHaut) + 10 + 12 * k;
      Noircit(page, x, y, fin, y + 2);
    }
    Noircit(page, x, static_cast<int>(portee.yHaut) + 10, x + 2, static_cast<int>(portee.yHaut) + 36);
  }
  ASSERT_TRUE(Recherche(page));
  ASSERT_EQ(pageScan.nbPortees, 1);
  const PorteeScan& trouvee = PorteeScanIndex(0);
  EXPECT_NEAR(trouvee.airePortee.left, 300, 3);
  EXPECT_EQ(trouvee.nbLignes, 5);
  EXPECT_NEAR(CalculePremiereLignePortee(trouvee, 600) + trouvee.airePorteeAnalyse.top, portee.Centre(0, 600), 1.0);
}

/// Staves drawn from x 20 (top line row, right end) on a page 1000 wide.
struct CasPorteesCourtes {
  const char* nom;
  int hauteurPage;
  std::vector<std::pair<double, double>> portees;
};

TEST_F(RecherchePortees, ShortStavesAreFoundInPageOrder) {
  // A staff under half the page wide has long white runs across its rows in most columns, yet it
  // is a staff, at the foot of the page or in a system that ends early between full ones; the
  // staff table stays in page order.
  const CasPorteesCourtes cas[] = {
      {"short staff at the foot of the page", 700, {{80, 980}, {300, 980}, {560, 460}}},
      {"short system between full ones", 1000, {{80, 980}, {300, 420}, {480, 420}, {800, 980}}},
  };
  for (const CasPorteesCourtes& c : cas) {
    SCOPED_TRACE(c.nom);
    Page page(1000, c.hauteurPage);
    for (const auto& [yHaut, x1] : c.portees) {
      PorteeDessinee portee;
      portee.x0 = 20;
      portee.x1 = x1;
      portee.yHaut = yHaut;
      portee.Dessine(page);
    }
    ASSERT_TRUE(Recherche(page));
    ASSERT_EQ(pageScan.nbPortees, static_cast<int16_t>(c.portees.size()));
    for (int16_t s = 0; s < pageScan.nbPortees; ++s) {
      const auto& [yHaut, x1] = c.portees[static_cast<size_t>(s)];
      EXPECT_NEAR(PorteeScanIndex(s).yPremiereLigne, yHaut, 8) << s;
      EXPECT_EQ(PorteeScanIndex(s).nbLignes, 5) << s;
      EXPECT_NEAR(PorteeScanIndex(s).airePortee.right, x1, 16) << s;
    }
  }
}

TEST_F(RecherchePortees, BareStavesOfWideSpaceNeedInkAwayFromThem) {
  // The band threshold is 1.2 times the mean of the positive profile rows. On a page of three
  // identical staves and nothing else, those rows are the staves (all at one height) and the
  // staff space below each bottom line that the line series still cover (at half that height),
  // plus the few rows the smoothing spreads: their mean is about 0.83 of the staves' height at a
  // staff space of 18, which puts the threshold above every staff. A block of ink away from the
  // staves (a footer, a title) adds low positive rows and brings the threshold back under them.
  struct Cas {
    int interligne;
    bool pied;
    int16_t nbPortees;
  };
  for (const Cas cas : {Cas{12, false, 3}, Cas{14, false, 3}, Cas{18, false, 0}, Cas{22, false, 0},
                        Cas{12, true, 3}, Cas{18, true, 3}, Cas{22, true, 3}}) {
    const int i = cas.interligne;
    Page page(1200, static_cast<int16_t>(43 * i));
    for (int s = 0; s < 3; ++s) {
      PorteeDessinee portee;
      portee.x0 = i;
      portee.x1 = 1200 - i;
      portee.yHaut = 5 * i + 12 * i * s;
      portee.interligne = i;
      portee.epaisseur = std::max(1, i / 8);
      portee.Dessine(page);
    }
    if (cas.pied) Noircit(page, i, 40 * i, 5 * i, 42 * i);
    EXPECT_EQ(Recherche(page), cas.nbPortees > 0) << i << (cas.pied ? " with footer" : "");
    ASSERT_EQ(pageScan.nbPortees, cas.nbPortees) << i << (cas.pied ? " with footer" : "");
    for (int16_t s = 0; s < pageScan.nbPortees; ++s) {
      EXPECT_EQ(PorteeScanIndex(s).nbLignes, 5);
      EXPECT_NEAR(PorteeScanIndex(s).yPremiereLigne, 5 * i + 12 * i * s, i / 2) << i << " staff " << s;
    }
    // The footer lies below the last staff's analysis area.
    if (cas.pied) {
      EXPECT_LT(PorteeScanIndex(2).airePorteeDansOffscreenGeneral.bottom, 40 * i) << i;
    }
  }
}

TEST_F(RecherchePortees, UserBreakEndsTheSearchAsAFailure) {
  Page page(800, 400);
  PorteeDessinee().Dessine(page);
  SetModeBreak(1);
  EXPECT_FALSE(Recherche(page));
  EXPECT_EQ(pageScan.tabSerieLigne, nullptr);
}

TEST_F(RecherchePortees, ResolutionAdviceAimsAtFourteenPixels) {
  EXPECT_EQ(ConseilResolution(300, 18.0), 300 - static_cast<int>(4.0 * 13.60544217687075));
  EXPECT_EQ(ConseilResolution(200, 10.0), 200 + static_cast<int>(4.0 * 13.60544217687075));
  EXPECT_EQ(ConseilResolution(300, 16.0), 0);
  EXPECT_EQ(ConseilResolution(300, 12.0), 0);
  EXPECT_EQ(ConseilResolution(-1, 20.0), 0);
  EXPECT_EQ(TexteConseilResolution(1, 246), "Best resolution is 246.");
  EXPECT_EQ(TexteConseilResolution(3, 246), "La meilleure resolution est 246.");
  EXPECT_EQ(TexteConseilResolution(0, 246), "Die optimale Scanaufl\xC3\xB6sung betr\xC3\xA4gt 246.");

  AlertRecorder alertes;
  resolution = 300;
  Page page(900, 400);
  PorteeDessinee portee;
  portee.interligne = 20.0;
  portee.Dessine(page);
  EXPECT_TRUE(Recherche(page));
  resolution = -1;
  EXPECT_TRUE(alertes.Contains("Best resolution is"));
}

TEST(Proprete, CountsIsolatedPixelsAgainstThePageHeight) {
  InitCouleurs();
  Page page(200, 1000);
  EXPECT_EQ(EvalueProprete(page), 1000);
  for (int k = 0; k < 10; ++k) Noircit(page, 10 + 5 * k, 10, 11 + 5 * k, 11);
  EXPECT_EQ(EvalueProprete(page), 1000 - 10 * 4000 / 1000);
  // A pinhole in a black block counts five.
  Noircit(page, 100, 100, 110, 110);
  Remplit(page, 105, 105, 106, 106, idxCouleurBlanc);
  EXPECT_EQ(EvalueProprete(page), 1000 - 15 * 4000 / 1000);
  // Isolated pixels on the outermost rows and columns are not looked at.
  Noircit(page, 0, 500, 1, 501);
  EXPECT_EQ(EvalueProprete(page), 1000 - 15 * 4000 / 1000);
}

TEST(Proprete, VeryNoisyPageScoresZeroWithoutOverflow) {
  InitCouleurs();
  // A black pixel on every other row and column: each is isolated, far more than 2^31 / 4000 of them.
  Page page(2400, 2400);
  for (int y = 0; y < 2400; y += 2) {
    for (int x = 0; x < 2400; x += 2) page->pixels[static_cast<size_t>(y) * page->rowBytes + x] = idxCouleurNoir;
  }
  EXPECT_EQ(EvalueProprete(page), 0);
}

/// Staff records made by hand, for the geometry functions.
class GeometriePortees : public StaffTest {
 protected:
  PorteeScan& AjoutePortee(int16_t yP, int16_t yD, float interligne) {
    pageScan.tabPortees = pageScan.tabPortees ? pageScan.tabPortees : NewHandleClear(0);
    SetHandleSize(pageScan.tabPortees, sizeof(PorteeScan) * (pageScan.nbPortees + 1));
    PorteeScan nouvelle;
    nouvelle.yPremiereLigne = yP;
    nouvelle.yDerniereLigne = yD;
    nouvelle.interligne = interligne;
    nouvelle.nbLignes = 5;
    nouvelle.airePortee = Rect{yP, 0, yD, 800};
    TabPortees()[pageScan.nbPortees] = nouvelle;
    return TabPortees()[pageScan.nbPortees++];
  }
  void Echantillons(int16_t s, const std::vector<PointLigne>& points) {
    PorteeScan& p = PorteeScanIndex(s);
    LibereHandle(&p.tabPointLigne);
    p.tabPointLigne = NewHandleClear(sizeof(PointLigne) * points.size());
    p.nbPointLigne = static_cast<int16_t>(points.size());
    for (size_t k = 0; k < points.size(); ++k) TabPointLigne(p)[k] = points[k];
  }
};

TEST_F(GeometriePortees, InterpolatesAndExtrapolatesTheSamples) {
  pageScan.aireTotalePage = Rect{0, 0, 1000, 800};
  AjoutePortee(100, 170, 16.0f);
  Echantillons(0, {{1, 40.0f, 100.0f, 16.0f}, {1, 120.0f, 108.0f, 18.0f}, {1, 200.0f, 108.0f, 18.0f}});
  EXPECT_DOUBLE_EQ(CalculePremiereLignePortee(0, 80), 104.0);
  EXPECT_DOUBLE_EQ(CalculeInterlignePortee(0, 80), 17.0);
  EXPECT_DOUBLE_EQ(CalculePremiereLignePortee(0, 0), 96.0);    // extrapolated to the left
  EXPECT_DOUBLE_EQ(CalculePremiereLignePortee(0, 300), 108.0);  // level on the right
  // Relative to the analysis area.
  PorteeScanIndex(0).airePorteeAnalyse = Rect{50, 20, 300, 800};
  EXPECT_DOUBLE_EQ(CalculePremiereLignePortee(0, 60), 104.0 - 50.0);
  // A staff space below one pixel is given as one.
  Echantillons(0, {{1, 40.0f, 100.0f, 0.2f}, {1, 120.0f, 100.0f, 0.2f}});
  EXPECT_DOUBLE_EQ(CalculeInterlignePortee(0, 80), 1.0);
}

TEST_F(GeometriePortees, FewerThanTwoSamplesUseTheStaffValues) {
  pageScan.aireTotalePage = Rect{0, 0, 1000, 800};
  AjoutePortee(100, 170, 16.0f);
  EXPECT_DOUBLE_EQ(CalculeInterlignePortee(0, 10), 16.0);
  EXPECT_DOUBLE_EQ(CalculePremiereLignePortee(0, 10), 0.0);
  Echantillons(0, {{1, 40.0f, 103.0f, 15.0f}});
  EXPECT_DOUBLE_EQ(CalculePremiereLignePortee(0, 500), 103.0);
}

TEST_F(GeometriePortees, AnalysisAreasRespectTheirNeighbours) {
  pageScan.aireTotalePage = Rect{0, 0, 1000, 800};
  AjoutePortee(50, 120, 16.0f);   // near the top: clipped at 0
  AjoutePortee(200, 270, 16.0f);  // close below the first
  AjoutePortee(900, 970, 16.0f);  // near the bottom: clipped at the page
  DoCalculeAiresPortees();
  const Rect a0 = PorteeScanIndex(0).airePorteeDansOffscreenGeneral;
  const Rect a1 = PorteeScanIndex(1).airePorteeDansOffscreenGeneral;
  const Rect a2 = PorteeScanIndex(2).airePorteeDansOffscreenGeneral;
  EXPECT_EQ(a0.top, 0);
  EXPECT_EQ(a0.bottom, 200 - 16);  // the next staff's first row less one space
  EXPECT_EQ(a0.left, 0);
  EXPECT_EQ(a0.right, 800);
  EXPECT_EQ(a1.top, 120 + 16);     // one space below the previous band
  EXPECT_EQ(a1.bottom, 270 + 96);
  EXPECT_EQ(a2.top, 900 - 96);
  EXPECT_EQ(a2.bottom, 1000);
  // The page's current area is the last staff's line box in its area's coordinates.
  EXPECT_EQ(pageScan.airePorteeAnalyse.top, 900 - a2.top);
  EXPECT_EQ(pageScan.airePorteeAnalyse.bottom, 970 - a2.top);
}

TEST_F(GeometriePortees, AreaThatWouldEndAboveItsTopIsEmpty) {
  pageScan.aireTotalePage = Rect{0, 0, 1000, 800};
  // Overlapping bands: the second staff's area would start below its own bottom.
  AjoutePortee(100, 400, 16.0f);
  AjoutePortee(300, 330, 16.0f);
  AjoutePortee(340, 370, 16.0f);
  const Rect aire = DoCalculeAireOffscreenPortee(1);
  EXPECT_EQ(aire.bottom, aire.top);
}

TEST_F(GeometriePortees, AreaOfAStaffWithoutSeriesStaysOnThePage) {
  pageScan.aireTotalePage = Rect{0, 0, 1000, 800};
  AjoutePortee(100, 170, 0.0f).airePortee = Rect{32000, 32000, -32000, -32000};
  AjoutePortee(600, 670, 16.0f);
  const Rect aire = DoCalculeAireOffscreenPortee(0);
  EXPECT_EQ(aire.top, 100);
  EXPECT_EQ(aire.bottom, 1000);
}

TEST_F(GeometriePortees, CleaningKeepsTheMainCourseAndFillsTheRest) {
  pageScan.aireTotalePage = Rect{0, 0, 1000, 800};
  AjoutePortee(100, 170, 16.0f);
  // Samples every 80 columns: a straight course at row 100 with one wild sample (a beam) and two
  // without measure.
  std::vector<PointLigne> points;
  for (int k = 0; k < 10; ++k) points.push_back({0, 40.0f + 80.0f * k, 100.0f, 16.0f});
  points[4].y = 160.0f;
  points[0].y = -1.0f;
  points[0].interligne = 0.0f;
  points[7].y = -1.0f;
  points[7].interligne = 0.0f;
  Echantillons(0, points);
  NettoiePointsLignes(pageScan);
  const PointLigne* resultat = TabPointLigne(PorteeScanIndex(0));
  for (int k = 0; k < 10; ++k) {
    EXPECT_NE(resultat[k].groupe, 0) << k;
    EXPECT_NEAR(resultat[k].y, 100.0f, 0.01) << k;
    EXPECT_NEAR(resultat[k].interligne, 16.0f, 0.01) << k;
  }
}

TEST_F(GeometriePortees, CleaningGathersTheLoneSamplesOfTheTrueCourse) {
  pageScan.aireTotalePage = Rect{0, 0, 1000, 1800};
  AjoutePortee(300, 370, 15.0f);
  // Chords beamed along the top line: every other slice or two reads its series two spaces low.
  // The true course (row 308) holds more samples than the false one (339), but most of them
  // alone between false pairs.
  const float rangees[] = {308, 308, 308, 339, 339, 308, 339, 339, 308, -1, 308, 339, 308, 308, 339, 339, 308};
  std::vector<PointLigne> points;
  for (size_t k = 0; k < std::size(rangees); ++k) {
    const bool mesure = rangees[k] >= 0;
    points.push_back({0, 40.0f + 76.0f * k, rangees[k], mesure ? 15.0f : 0.0f});
  }
  Echantillons(0, points);
  NettoiePointsLignes(pageScan);
  const PointLigne* resultat = TabPointLigne(PorteeScanIndex(0));
  for (size_t k = 0; k < std::size(rangees); ++k) EXPECT_NEAR(resultat[k].y, 308.0f, 0.5) << k;
}

TEST_F(GeometriePortees, CleaningExtendsASlantedCourseToMissingEnds) {
  pageScan.aireTotalePage = Rect{0, 0, 1000, 800};
  AjoutePortee(100, 170, 16.0f);
  // A course falling 2 rows per sample whose first and last samples have no measure: both ends
  // continue the line through their two nearest measured samples.
  std::vector<PointLigne> points;
  for (int k = 0; k < 6; ++k) points.push_back({0, 40.0f + 80.0f * k, 100.0f + 2.0f * k, 16.0f});
  points[0].y = points[5].y = -1.0f;
  points[0].interligne = points[5].interligne = 0.0f;
  Echantillons(0, points);
  NettoiePointsLignes(pageScan);
  const PointLigne* resultat = TabPointLigne(PorteeScanIndex(0));
  for (int k = 0; k < 6; ++k) {
    EXPECT_FLOAT_EQ(resultat[k].y, 100.0f + 2.0f * k) << k;
    EXPECT_FLOAT_EQ(resultat[k].interligne, 16.0f) << k;
  }
}

TEST_F(GeometriePortees, CleaningWithoutAnyMeasureLeavesEverySampleInvalid) {
  pageScan.aireTotalePage = Rect{0, 0, 1000, 800};
  AjoutePortee(100, 170, 16.0f);
  Echantillons(0, {{0, 40.0f, -1.0f, 0.0f}, {0, 120.0f, -1.0f, 0.0f}, {0, 200.0f, -1.0f, 0.0f}});
  NettoiePointsLignes(pageScan);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(TabPointLigne(PorteeScanIndex(0))[k].y, -1.0f);
    EXPECT_EQ(TabPointLigne(PorteeScanIndex(0))[k].groupe, 0);
  }
}

TEST_F(GeometriePortees, ReleaseEmptiesTheStaffTable) {
  pageScan.aireTotalePage = Rect{0, 0, 1000, 800};
  AjoutePortee(100, 170, 16.0f);
  Echantillons(0, {{1, 40.0f, 100.0f, 16.0f}});
  PorteeScanIndex(0).tabNotes = NewHandleClear(64);
  PorteeScanIndex(0).nbNotes = 1;
  LiberePorteesScan();
  EXPECT_EQ(pageScan.nbPortees, 0);
  EXPECT_EQ(pageScan.tabPortees, nullptr);
}

}  // namespace
