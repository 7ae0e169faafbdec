#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "engine/frame/Status.h"
#include "engine/music/GereMesures.h"
#include "engine/records/ListeFichiers.h"
#include "engine/records/Sonata.h"
#include "engine/staff/ElimineLignes.h"
#include "engine/staff/PagesDessinees.h"
#include "engine/staff/RechercheLignesVert.h"
#include "engine/storage/Memory.h"

namespace {

std::vector<int16_t> Bornes(const PorteeScan& portee) {
  std::vector<int16_t> xs;
  for (int16_t m = 0; m < portee.nbMesures; ++m) xs.push_back(TabMesures(portee)[m].x);
  return xs;
}

/// A staff record with an interline of 10 and boundaries at `xs`, in table order.
struct PorteeMesures {
  PorteeScan portee;
  explicit PorteeMesures(std::vector<int16_t> xs) {
    portee.interligne = 10.0f;
    for (int16_t x : xs) {
      const int16_t index = AjouteMesureElt(portee);
      TabMesures(portee)[index].x = x;
    }
  }
  ~PorteeMesures() { LiberePorteeScan(portee); }
};

struct CasAjout {
  std::string nom;
  int16_t x;
  int16_t index;  // -1: refused
};

class AjoutMesure : public ::testing::TestWithParam<CasAjout> {};

TEST_P(AjoutMesure, RefusesABoundaryCloserThanTwoInterlines) {
  const CasAjout& cas = GetParam();
  PorteeMesures p({100, 300});
  EXPECT_EQ(AjouteMesurePortee(p.portee, cas.x), cas.index);
  std::vector<int16_t> attendues{100, 300};
  if (cas.index >= 0) attendues.push_back(cas.x);
  EXPECT_EQ(Bornes(p.portee), attendues);
}

INSTANTIATE_TEST_SUITE_P(Distances, AjoutMesure,
                         ::testing::Values(CasAjout{"JustInsideRight", 119, -1}, CasAjout{"AtTwoInterlines", 120, 2},
                                           CasAjout{"JustInsideLeft", 81, -1}, CasAjout{"LeftAtTwoInterlines", 80, 2},
                                           CasAjout{"OnABoundary", 300, -1}, CasAjout{"Between", 200, 2}),
                         [](const auto& info) { return info.param.nom; });

TEST(TableMesures, AddedRecordsAreClearedAndNeverTestedForDistance) {
  PorteeMesures p({100});
  TabMesures(p.portee)[0].repetePrecedente = 1;
  TabMesures(p.portee)[0].typeRupture[0] = CODA_FIN_MUSIQUE;
  const int16_t index = AjouteMesureElt(p.portee);
  ASSERT_EQ(index, 1);
  const MesureScan& ajout = TabMesures(p.portee)[1];
  EXPECT_EQ(ajout.x, 0);
  EXPECT_EQ(ajout.repetePrecedente, 0);
  EXPECT_EQ(ajout.typeRupture[0], AUCUN_CODA);
  EXPECT_EQ(ajout.clef.limiteDroite, 0);
  TabMesures(p.portee)[1].x = 100;  // a second boundary at the same column is allowed here
  EXPECT_EQ(Bornes(p.portee), (std::vector<int16_t>{100, 100}));
}

TEST(TableMesures, RemovalClosesTheGapAndIgnoresIndexesOutsideTheTable) {
  PorteeMesures p({100, 200, 300, 400});
  TabMesures(p.portee)[2].repetePrecedente = 1;
  SupprimeMesureElt(p.portee, 1);
  EXPECT_EQ(Bornes(p.portee), (std::vector<int16_t>{100, 300, 400}));
  EXPECT_EQ(TabMesures(p.portee)[1].repetePrecedente, 1);
  SupprimeMesureElt(p.portee, -1);
  SupprimeMesureElt(p.portee, 3);
  EXPECT_EQ(Bornes(p.portee), (std::vector<int16_t>{100, 300, 400}));
  SupprimeMesureElt(p.portee, 2);
  SupprimeMesureElt(p.portee, 0);
  SupprimeMesureElt(p.portee, 0);
  EXPECT_EQ(p.portee.nbMesures, 0);
  EXPECT_EQ(p.portee.mesures, nullptr);
}

TEST(TableMesures, SortsByColumnAndReleases) {
  PorteeMesures p({900, 150, 600, 300});
  TabMesures(p.portee)[2].typeRupture[0] = CODA_FIN_REPETITION;
  TrieLesMesures(p.portee);
  EXPECT_EQ(Bornes(p.portee), (std::vector<int16_t>{150, 300, 600, 900}));
  EXPECT_EQ(TabMesures(p.portee)[2].typeRupture[0], CODA_FIN_REPETITION);
  LibereTabMesurePortee(p.portee);
  EXPECT_EQ(p.portee.nbMesures, 0);
  EXPECT_EQ(p.portee.mesures, nullptr);
  LibereTabMesurePortee(p.portee);
  TrieLesMesures(p.portee);
  EXPECT_EQ(p.portee.nbMesures, 0);
}

struct CasNote {
  std::string nom;
  std::vector<int16_t> bornes;
  int16_t x;
  int16_t numMesure;
  int16_t posMesure;
};

class PlacementNote : public ::testing::TestWithParam<CasNote> {};

TEST_P(PlacementNote, GivesMeasureAndThousandths) {
  const CasNote& cas = GetParam();
  std::vector<MesureScan> mesures(cas.bornes.size());
  for (size_t m = 0; m < cas.bornes.size(); ++m) mesures[m].x = cas.bornes[m];
  int16_t num = -7;
  int16_t pos = -7;
  CalculeMesureNote(mesures.empty() ? nullptr : mesures.data(), static_cast<int16_t>(mesures.size()), cas.x, &num, &pos);
  EXPECT_EQ(num, cas.numMesure);
  EXPECT_EQ(pos, cas.posMesure);
}

INSTANTIATE_TEST_SUITE_P(
    Cas, PlacementNote,
    ::testing::Values(CasNote{"MiddleOfFirst", {100, 200, 400}, 150, 0, 500},
                      CasNote{"OnABoundaryBelongsLeft", {100, 200, 400}, 200, 0, 1000},
                      CasNote{"JustRightOfABoundary", {100, 200, 400}, 201, 1, 5},
                      CasNote{"TruncatesThousandths", {100, 400}, 101, 0, 3},
                      CasNote{"LeftOfFirstIsStartOfFirst", {100, 200, 400}, 50, 0, 0},
                      CasNote{"OnFirstBoundary", {100, 200, 400}, 100, 0, 0},
                      CasNote{"RightOfLastIsEndOfLast", {100, 200, 400}, 500, 1, 1000},
                      CasNote{"NoBoundary", {}, 300, 0, 0},
                      CasNote{"OneBoundaryLeftOfIt", {100}, 50, 0, 0},
                      CasNote{"OneBoundaryRightOfIt", {100}, 150, 0, 1000},
                      CasNote{"EqualBoundariesOnThem", {100, 100, 200}, 100, 0, 0},
                      CasNote{"EqualBoundariesAfterThem", {100, 100, 200}, 150, 1, 500},
                      CasNote{"EqualLastBoundaries", {100, 200, 200}, 250, 1, 1000}),
    [](const auto& info) { return info.param.nom; });

/// A page with one drawn staff (lines from column 100 to 899, top line at row 100, interline
/// 16) found by the staff search, made the current staff with its analysis area computed.
class BarresMesures : public StaffTest {
 protected:
  void SetUp() override {
    StaffTest::SetUp();
    listeFichiers.configCalcul = ConfigCalcul{};
    Page page(1000, 400);
    PorteeDessinee dessin;
    dessin.Dessine(page);
    ASSERT_TRUE(Recherche(page));
    ASSERT_EQ(pageScan.nbPortees, 1);
    CalculeAireOffscreenPortee(pageScan, 0);
    pageScan.indexPortee = 0;
  }
  void TearDown() override {
    LibereHandle(&pageScan.tabProbCar);
    pageScan.nbProbCar = 0;
    StaffTest::TearDown();
  }
  PorteeScan& Portee() { return PorteeScanIndex(0); }
  int Interligne() { return static_cast<int>(Portee().interligne); }
  /// Row of the top line at x, strip coordinates.
  int Haut(int16_t x) { return static_cast<int>(CalculePremiereLignePortee(Portee(), x)); }
  int Hauteur() { return static_cast<int>((Portee().nbLignes - 1) * Portee().interligne); }
  /// Adds a vertical line from `dessus` rows below the top line to `dessous` rows below the bottom line.
  void AjouteLigne(int16_t x, int dessus, int dessous, int16_t type = PAS_DE_QUEUE) {
    PorteeScan& p = Portee();
    const size_t taille = sizeof(LigneVertScan) * static_cast<size_t>(p.nbLignesVerticales + 1);
    if (p.tabLignesVert == nullptr) {
      p.tabLignesVert = NewHandleClear(taille);
    } else {
      ASSERT_TRUE(RetailleHandle(p.tabLignesVert, taille));
    }
    LigneVertScan& ligne = TabLignesVert(p)[p.nbLignesVerticales++];
    ligne = LigneVertScan{};
    ligne.type = type;
    ligne.pos.h = x;
    ligne.pos.v = static_cast<int16_t>(Haut(x) + dessus);
    ligne.hauteur = static_cast<int16_t>(Hauteur() + dessous - dessus);
  }
  /// Adds a candidate at column x, `dessous` rows below the top line (two staff spaces unless told).
  void AjouteCandidat(int16_t car, int16_t x, int16_t prob, int dessous = 32) {
    const size_t taille = sizeof(ProbCar) * static_cast<size_t>(pageScan.nbProbCar + 1);
    if (pageScan.tabProbCar == nullptr) {
      pageScan.tabProbCar = NewHandleClear(taille);
    } else {
      ASSERT_TRUE(RetailleHandle(pageScan.tabProbCar, taille));
    }
    ProbCar& c = TabProbCar(pageScan)[pageScan.nbProbCar++];
    c = ProbCar{};
    c.car = car;
    c.pos = Point{static_cast<int16_t>(Haut(x) + dessous), x};
    c.prob = prob;
    c.idGraphe = pageScan.nbProbCar;
  }
  bool Transforme() {
    return TransformeLignesVerticalesEnBarreMesures(0, nullptr, listeFichiers.paramCalcul, listeFichiers.configCalcul);
  }
};

struct CasBarre {
  std::string nom;
  int dessus;   // rows of the top end below the top staff line
  int dessous;  // rows of the bottom end below the bottom staff line
  bool barre;
};

class BarreSelonEtendue : public BarresMesures, public ::testing::WithParamInterface<CasBarre> {};

TEST_P(BarreSelonEtendue, ALineReachingBothOuterStaffLinesIsABarLine) {
  const CasBarre& cas = GetParam();
  ASSERT_EQ(Interligne(), 16);  // tolerance 3.2 rows at either end
  AjouteLigne(400, cas.dessus, cas.dessous);
  EXPECT_TRUE(Transforme());
  EXPECT_EQ(TabLignesVert(Portee())[0].type, cas.barre ? LIGNE_MESURE : PAS_DE_QUEUE);
  std::vector<int16_t> attendues;
  if (cas.barre) attendues.push_back(400);
  attendues.push_back(Portee().airePortee.right);
  EXPECT_EQ(Bornes(Portee()), attendues);
}

INSTANTIATE_TEST_SUITE_P(Etendues, BarreSelonEtendue,
                         ::testing::Values(CasBarre{"Exact", 0, 0, true}, CasBarre{"Overshoots", -5, 5, true},
                                           CasBarre{"ShortAtTopWithinTolerance", 3, 0, true},
                                           CasBarre{"ShortAtTopBeyondTolerance", 4, 0, false},
                                           CasBarre{"ShortAtBottomWithinTolerance", 0, -3, true},
                                           CasBarre{"ShortAtBottomBeyondTolerance", 0, -4, false},
                                           CasBarre{"HalfStaff", 0, -32, false},
                                           CasBarre{"OvershootsByASpaceAtMost", -16, 16, true},
                                           CasBarre{"StemEndingInTheOpenAbove", -17, 0, false},
                                           CasBarre{"StemEndingInTheOpenBelow", 0, 17, false}),
                         [](const auto& info) { return info.param.nom; });

TEST_F(BarresMesures, ASystemLineRunningOnToTheStripEdgesIsABarLine) {
  const int hauteurBande = Portee().airePorteeAnalyse.bottom - Portee().airePorteeAnalyse.top;
  AjouteLigne(300, -Haut(300), 0);                                  // on to the staff above
  AjouteLigne(500, 0, hauteurBande - Haut(500) - Hauteur());        // on to the staff below
  AjouteLigne(700, -Haut(700) + 20, 0);                             // ends in the open above
  EXPECT_TRUE(Transforme());
  EXPECT_EQ(Bornes(Portee()), (std::vector<int16_t>{300, 500, Portee().airePortee.right}));
}

TEST_F(BarresMesures, TheStemOfAGClefInsideTheStaffIsNoBarLine) {
  ASSERT_EQ(Interligne(), 16);
  AjouteCandidat(SONATA_CLE_SOL, 400, 900);  // a clef change drawn inside a measure
  AjouteLigne(360, 0, 0);                    // the bar line before the clef
  AjouteLigne(405, -10, 10);                 // the clef's stem, from above the staff to below it
  AjouteLigne(440, 0, 0);                    // a bar line right after the clef
  AjouteCandidat(SONATA_CLE_SOL, 600, 400);  // too weak a clef reading
  AjouteLigne(605, 0, 0);
  EXPECT_TRUE(Transforme());
  EXPECT_EQ(Bornes(Portee()), (std::vector<int16_t>{360, 440, 605, Portee().airePortee.right}));
  EXPECT_EQ(TabLignesVert(Portee())[1].type, PAS_DE_QUEUE);
}

TEST_F(BarresMesures, TheStrokesOfATimeSignatureAfterABarLineAreNoBarLines) {
  // A bar line at 400 and a 9/8 right of it, the digits' middles 2 spaces on: the right stroke of
  // the stacked digits, traced from the top line to the bottom one, is no bar line, whether it was
  // traced after the bar line or before it; without the digits the same stroke is one.
  struct Cas {
    const char* nom;
    bool chiffres;
    bool traitAvantBarre;
    bool barre;
  };
  const Cas cas[] = {
      {"the digits' stroke traced after the bar line", true, false, false},
      {"the digits' stroke traced before the bar line", true, true, false},
      {"no time signature: a bar line", false, false, true},
  };
  ASSERT_EQ(Interligne(), 16);
  listeFichiers.configCalcul.rechercheChangementClef = MODE_RECHERCHE_CLE_MESURE;
  const int16_t chiffres = 432;
  // The stroke a pixel past the edge the font gives the digit: the printed digit may be wider.
  const auto trait = static_cast<int16_t>(chiffres + CalculeLargeurCar(Portee(), SONATA_9) / 2 + 1);
  ASSERT_GE(trait - 400, 2 * Interligne()) << "the stroke lies as far from the bar line as a measure may";
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    LibereTabMesurePortee(Portee());
    LibereTabLigneVertPortee(0);
    LibereHandle(&pageScan.tabProbCar);
    pageScan.nbProbCar = 0;
    Portee().clef.limiteDroite = 150;  // the opening clef area
    if (c.chiffres) {
      AjouteCandidat(SONATA_9, chiffres, 900, 8);   // upper digit, between the top line and the third
      AjouteCandidat(SONATA_8, chiffres, 900, 48);  // lower digit
    }
    if (c.traitAvantBarre) AjouteLigne(trait, 0, 0);
    AjouteLigne(400, 0, 0);
    if (!c.traitAvantBarre) AjouteLigne(trait, 0, 0);
    EXPECT_TRUE(Transforme());
    std::vector<int16_t> attendues{150, 400};
    if (c.barre) attendues.push_back(trait);
    attendues.push_back(Portee().airePortee.right);
    EXPECT_EQ(Bornes(Portee()), attendues);
    for (int16_t l = 0; l < Portee().nbLignesVerticales; ++l) {
      const LigneVertScan& ligne = TabLignesVert(Portee())[l];
      EXPECT_EQ(ligne.type, ligne.pos.h == 400 || c.barre ? LIGNE_MESURE : PAS_DE_QUEUE) << ligne.pos.h;
    }
    if (c.chiffres) {
      const MesureScan& barre = TabMesures(Portee())[1];
      EXPECT_EQ(barre.clef.numerateur, 9);
      EXPECT_EQ(barre.clef.diviseur, 8);
    }
  }
  LibereTabLigneVertPortee(0);
}

TEST_F(BarresMesures, BuildsTheSortedTableFromClefAreaBarLinesBreaksAndStaffEnd) {
  Portee().clef.limiteDroite = 150;
  AjouteLigne(600, 0, 0);
  AjouteLigne(300, 0, 0);
  AjouteLigne(310, 0, 0);                     // a second stroke of the same bar line
  AjouteLigne(400, -20, 0, QUEUE_BAS_DROITE);  // a stem
  AjouteLigne(140, 0, 0);                     // inside the clef area
  AjouteCandidat(SONATA_DEBUT_REPET, 305, 500);
  AjouteCandidat(SONATA_FIN_MUSIQUE, 800, 500);
  AjouteCandidat(SONATA_REPETE_DERNIERE_MESURE, 450, 500);
  EXPECT_TRUE(Transforme());

  const int16_t fin = Portee().airePortee.right;
  ASSERT_EQ(Bornes(Portee()), (std::vector<int16_t>{150, 300, 600, 800, fin}));
  const LigneVertScan* lignes = TabLignesVert(Portee());
  EXPECT_EQ(lignes[0].type, LIGNE_MESURE);
  EXPECT_EQ(lignes[1].type, LIGNE_MESURE);
  EXPECT_EQ(lignes[2].type, LIGNE_MESURE);
  EXPECT_EQ(lignes[3].type, QUEUE_BAS_DROITE);
  EXPECT_EQ(lignes[4].type, PAS_DE_QUEUE);
  const MesureScan* mesures = TabMesures(Portee());
  EXPECT_EQ(mesures[1].typeRupture[0], CODA_DEBUT_REPETITION);
  EXPECT_EQ(mesures[3].typeRupture[0], CODA_FIN_MUSIQUE);
  EXPECT_EQ(mesures[1].repetePrecedente, 1);
  for (int16_t m : {0, 2, 3, 4}) EXPECT_EQ(mesures[m].repetePrecedente, 0) << m;
}

TEST_F(BarresMesures, AClefAfterABarLineChangesTheMeasureUnlessANoteClaimedItsGraph) {
  for (const bool surNote : {false, true}) {
    SCOPED_TRACE(surNote ? "on a note's graph" : "a clef of its own");
    LibereTabMesurePortee(0);
    LibereHandle(&pageScan.tabProbCar);
    pageScan.nbProbCar = 0;
    Portee().clef.limiteDroite = 150;
    if (Portee().nbLignesVerticales == 0) AjouteLigne(300, 0, 0);
    TabLignesVert(Portee())[0].type = PAS_DE_QUEUE;
    AjouteCandidat(SONATA_CLE_FA, 320, 700);
    TabProbCar(pageScan)[0].utiliseParNote = surNote ? 1 : 0;
    EXPECT_TRUE(Transforme());
    ASSERT_EQ(Bornes(Portee()), (std::vector<int16_t>{150, 300, Portee().airePortee.right}));
    EXPECT_EQ(TabMesures(Portee())[1].clef.typeCle, surNote ? TYPE_CLE_INCONNU : TYPE_CLE_FA);
  }
}

TEST_F(BarresMesures, WithoutBarLinesTheStaffIsOneMeasureOrTwoBesideAClefArea) {
  EXPECT_TRUE(Transforme());
  EXPECT_EQ(Bornes(Portee()), (std::vector<int16_t>{Portee().airePortee.right}));
  LibereTabMesurePortee(0);
  Portee().clef.limiteDroite = 160;
  EXPECT_TRUE(Transforme());
  EXPECT_EQ(Bornes(Portee()), (std::vector<int16_t>{160, Portee().airePortee.right}));
}

TEST_F(BarresMesures, ABreakStopsTheBarLinesButStillCompletesTheTable) {
  Portee().clef.limiteDroite = 150;
  AjouteLigne(300, 0, 0);
  AjouteCandidat(SONATA_FIN_MUSIQUE, 700, 500);
  SetModeBreak(1);
  EXPECT_FALSE(Transforme());
  EXPECT_EQ(TabLignesVert(Portee())[0].type, PAS_DE_QUEUE);
  EXPECT_EQ(Bornes(Portee()), (std::vector<int16_t>{150, 700, Portee().airePortee.right}));
}

TEST_F(BarresMesures, NotesOfEveryStaffArePlacedAfterTheSystemCheck) {
  pageScan.nbGroupesPortees = 1;
  Portee().clef.limiteDroite = 150;
  AjouteLigne(500, 0, 0);
  ASSERT_TRUE(Transforme());
  const int16_t fin = Portee().airePortee.right;
  ASSERT_EQ(Bornes(Portee()), (std::vector<int16_t>{150, 500, fin}));
  PorteeScan& p = Portee();
  p.tabNotes = NewHandleClear(3 * sizeof(NoteScan));
  p.nbNotes = 3;
  NoteScan* notes = TabNotes(p);
  for (int n = 0; n < 3; ++n) new (&notes[n]) NoteScan{};
  notes[0].ptPos.h = 325;
  notes[1].ptPos.h = 500;
  notes[2].ptPos.h = 120;
  EXPECT_TRUE(DistribueNotesSurMesures());
  notes = TabNotes(Portee());
  EXPECT_EQ(notes[0].numMesure, 0);
  EXPECT_EQ(notes[0].posMesure, 500);
  EXPECT_EQ(notes[1].numMesure, 0);
  EXPECT_EQ(notes[1].posMesure, 1000);
  EXPECT_EQ(notes[2].numMesure, 0);
  EXPECT_EQ(notes[2].posMesure, 0);
}

/// A drawn staff page, its staff found, its strip copied out of the page, its lines removed and its
/// vertical lines traced, as the page pipeline leaves them for the bar-line pass.
class BarresDessinees : public StaffTest {
 protected:
  void Analyse(Page& page) {
    ASSERT_TRUE(Recherche(page));
    ASSERT_EQ(pageScan.nbPortees, 1);
    const Rect aire = CalculeAireOffscreenPortee(pageScan, 0);
    pageScan.indexPortee = 0;
    pageScan.offscreenPortee = CreeOffscreen(page->width, static_cast<int16_t>(aire.bottom - aire.top), 8);
    ASSERT_NE(pageScan.offscreenPortee, nullptr);
    for (int y = aire.top; y < aire.bottom; ++y) {
      std::copy(page->pixels + static_cast<size_t>(y) * page->rowBytes,
                page->pixels + static_cast<size_t>(y) * page->rowBytes + page->width,
                pageScan.offscreenPortee->pixels + static_cast<size_t>(y - aire.top) * pageScan.offscreenPortee->rowBytes);
    }
    ASSERT_TRUE(DoElimineLignesPortees(0, pageScan.offscreenPortee, 0));
    ASSERT_TRUE(DoRechercheLignesVerticales());
  }
};

TEST_F(BarresDessinees, TracedBarLinesOfADrawnStaffBecomeBoundaries) {
  listeFichiers.configCalcul = ConfigCalcul{};
  Page page(1000, 400);
  PorteeDessinee dessin;
  dessin.Dessine(page);
  const auto barre = [&](int x, int largeur, int premiere, int derniere) {
    Noircit(page, x, dessin.Ligne(premiere, x), x + largeur, dessin.Ligne(derniere, x) + dessin.epaisseur);
  };
  barre(300, 2, 0, 4);  // bar line
  barre(600, 3, 0, 4);  // bar line
  barre(450, 2, 1, 3);  // a stroke between the inner lines only
  barre(700, 2, 0, 3);  // stops a whole interline short of the bottom line
  Analyse(page);
  ASSERT_GE(PorteeScanIndex(0).nbLignesVerticales, 4);

  EXPECT_TRUE(TransformeLignesVerticalesEnBarreMesures());
  const PorteeScan& portee = PorteeScanIndex(0);
  EXPECT_EQ(Bornes(portee), (std::vector<int16_t>{300, 600, portee.airePortee.right}));
  int barres = 0;
  for (int16_t l = 0; l < portee.nbLignesVerticales; ++l) barres += TabLignesVert(portee)[l].type == LIGNE_MESURE;
  EXPECT_EQ(barres, 2);
  LibereTabLigneVertPortee(0);
}

TEST_F(BarresDessinees, AStrokeSlantingAcrossTheStaffIsNoBarLine) {
  listeFichiers.configCalcul = ConfigCalcul{};
  Page page(1000, 400);
  PorteeDessinee dessin;
  dessin.Dessine(page);
  const int haut = dessin.Ligne(0, 300);
  const int bas = dessin.Ligne(4, 300) + dessin.epaisseur;
  Noircit(page, 300, haut, 302, bas);  // an upright bar line
  // The steep end of a slur: as tall as the bar line and as thick, one column further right every
  // four rows, a whole staff space of drift from the top line to the bottom line.
  for (int y = haut; y < bas; ++y) Noircit(page, 500 + (y - haut) / 4, y, 503 + (y - haut) / 4, y + 1);
  Analyse(page);
  const PorteeScan& traces = PorteeScanIndex(0);
  bool penchee = false;
  for (int16_t l = 0; l < traces.nbLignesVerticales; ++l) {
    const LigneVertScan& ligne = TabLignesVert(traces)[l];
    if (ligne.pos.h >= 495 && ligne.pos.h <= 505 && ligne.hauteur >= bas - haut - 4) penchee = true;
  }
  ASSERT_TRUE(penchee);  // traced as one line as tall as the staff

  EXPECT_TRUE(TransformeLignesVerticalesEnBarreMesures());
  const PorteeScan& portee = PorteeScanIndex(0);
  EXPECT_EQ(Bornes(portee), (std::vector<int16_t>{300, portee.airePortee.right}));
  LibereTabLigneVertPortee(0);
}

}  // namespace

// ---- Clef changes inside the measures ----

namespace {

/// A staff of interline 10 whose top line lies on row 30 of its strip (800 x 100, white), with
/// measures 100..300, 300..500 and 500..700 (boundary 700 closes the staff), its opening G clef
/// area ending at 100, and notes at the columns `xs`.
struct PorteeChangements : PorteeMesures {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(800 * 100, idxCouleurBlanc);
  VueImage bande{pixels.data(), 800, 100, 800};

  explicit PorteeChangements(const std::vector<int16_t>& xs) : PorteeMesures({100, 300, 500, 700}) {
    portee.clef.limiteDroite = 100;
    portee.clef.typeCle = TYPE_CLE_SOL;
    portee.tabPointLigne = NewHandleClear(sizeof(PointLigne));
    portee.nbPointLigne = 1;
    TabPointLigne(portee)[0].y = 30.0f;
    portee.tabNotes = NewHandleClear(xs.size() * sizeof(NoteScan));
    portee.nbNotes = static_cast<int16_t>(xs.size());
    NoteScan* notes = TabNotes(portee);
    for (size_t n = 0; n < xs.size(); ++n) {
      new (&notes[n]) NoteScan{};
      notes[n].ptPos.h = xs[n];
    }
  }
  void Noircit(int x1, int x2, int y1, int y2) {
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x) pixels[static_cast<size_t>(y) * 800 + static_cast<size_t>(x)] = idxCouleurNoir;
    }
  }
  /// The dots of an F clef whose graph starts at x: in the spaces above and below the second line.
  void PointsCleFa(int x) {
    Noircit(x + 16, x + 19, 33, 37);
    Noircit(x + 16, x + 19, 43, 47);
  }
  std::vector<int16_t> Cles() const {
    std::vector<int16_t> types;
    for (int16_t n = 0; n < portee.nbNotes; ++n) types.push_back(TabNotes(portee)[n].typeCle);
    return types;
  }
  int Traite(std::vector<ProbCar>& cars) {
    return TraiteChangementsClefDansMesures(portee, cars.data(), static_cast<int16_t>(cars.size()), bande);
  }
};

ProbCar Candidat(int16_t car, int16_t x, int16_t prob, int16_t graphe) {
  ProbCar c;
  c.car = car;
  c.pos = Point{70, x};
  c.prob = prob;
  c.idGraphe = graphe;
  return c;
}

}  // namespace

TEST(ChangementsClef, AClefInsideAMeasureChangesTheNotesRightOfItAndTheFollowingMeasures) {
  PorteeChangements p({150, 250, 280, 350});
  p.PointsCleFa(200);
  // An F clef at 200 in the first measure; its octava readings score as much on the same graph.
  std::vector<ProbCar> cars{Candidat(SONATA_CLE_FA_OCTAVA, 200, 725, 4), Candidat(SONATA_CLE_FA, 200, 725, 4),
                            Candidat(SONATA_CLE_FA_OCTAVA_BASSA, 200, 725, 4)};
  EXPECT_EQ(p.Traite(cars), 1);
  EXPECT_EQ(p.Cles(), (std::vector<int16_t>{0, TYPE_CLE_FA, TYPE_CLE_FA, 0}));
  EXPECT_EQ(TabMesures(p.portee)[1].clef.typeCle, TYPE_CLE_FA);
  EXPECT_EQ(TabMesures(p.portee)[1].clef.car, SONATA_CLE_FA);
  EXPECT_EQ(TabMesures(p.portee)[2].clef.typeCle, TYPE_CLE_INCONNU);  // kept in force, not repeated
  for (const ProbCar& c : cars) EXPECT_EQ(c.actif, 0);                // the clef is spent
}

TEST(ChangementsClef, AClefJustBeforeABarLineChangesOnlyTheFollowingMeasures) {
  PorteeChangements p({150, 250, 350});
  std::vector<ProbCar> cars{Candidat(SONATA_CLE_SOL, 280, 900, 7)};
  p.portee.clef.typeCle = TYPE_CLE_FA;
  EXPECT_EQ(p.Traite(cars), 1);
  EXPECT_EQ(p.Cles(), (std::vector<int16_t>{0, 0, 0}));
  EXPECT_EQ(TabMesures(p.portee)[1].clef.typeCle, TYPE_CLE_SOL);
}

TEST(ChangementsClef, AnFClefWithoutItsTwoDotsIsNoChange) {
  PorteeChangements p({150, 250, 350, 450});
  // A head with its stem: ink in both spaces, but on the line between them and beyond them too.
  p.Noircit(218, 219, 5, 60);
  // A flag's tail crossing the line, cut only where the line was taken away.
  p.Noircit(140, 141, 33, 38);
  p.Noircit(140, 141, 41, 47);
  // A thin curved stroke meeting both spaces, with white around the line: too narrow for dots.
  p.Noircit(150, 151, 33, 37);
  p.Noircit(150, 151, 43, 47);
  p.PointsCleFa(400);
  p.Noircit(416, 419, 53, 57);  // a shape under the third line, in the dots' columns
  std::vector<ProbCar> cars{Candidat(SONATA_CLE_FA, 120, 900, 1), Candidat(SONATA_CLE_FA, 200, 900, 2),
                            Candidat(SONATA_CLE_FA, 400, 900, 3)};
  EXPECT_EQ(p.Traite(cars), 0);
  EXPECT_EQ(p.Cles(), (std::vector<int16_t>{0, 0, 0, 0}));
  for (const ProbCar& c : cars) EXPECT_EQ(c.actif, 1);
}

TEST(ChangementsClef, WeakClaimedSpentOrOpeningCandidatesAndClefsOfTheNextBarLineStay) {
  PorteeChangements p({150, 250, 350, 450});
  for (int x : {90, 200, 210, 220, 400}) p.PointsCleFa(x);
  TabMesures(p.portee)[2].clef.typeCle = TYPE_CLE_UT;  // read right of bar line 500 already
  std::vector<ProbCar> cars{
      Candidat(SONATA_CLE_FA, 200, kProbChangementClefMin - 1, 1),  // too weak
      Candidat(SONATA_CLE_FA, 210, 900, 2),                         // claimed by a note
      Candidat(SONATA_CLE_FA, 220, 900, 3),                         // spent
      Candidat(SONATA_CLE_FA, 90, 900, 5),                          // in the opening clef area
      Candidat(SONATA_CLE_FA, 400, 900, 6),                         // next boundary has its own clef
      Candidat(SONATA_CLE_SOL, 750, 900, 8),                        // right of the staff's end
  };
  cars[1].utiliseParNote = 1;
  cars[2].actif = 0;
  EXPECT_EQ(p.Traite(cars), 1);
  EXPECT_EQ(p.Cles(), (std::vector<int16_t>{0, 0, 0, TYPE_CLE_FA}));
  EXPECT_EQ(TabMesures(p.portee)[1].clef.typeCle, TYPE_CLE_INCONNU);
  EXPECT_EQ(TabMesures(p.portee)[2].clef.typeCle, TYPE_CLE_UT);
  EXPECT_EQ(cars[0].actif, 1);
  EXPECT_EQ(cars[3].actif, 1);
}

TEST(ChangementsClef, TheLastChangeOfAMeasureIsTheClefOfTheNextOne) {
  PorteeChangements p({250, 290, 350});
  p.PointsCleFa(200);
  std::vector<ProbCar> cars{Candidat(SONATA_CLE_SOL, 280, 900, 2), Candidat(SONATA_CLE_FA, 200, 725, 1)};
  EXPECT_EQ(p.Traite(cars), 2);
  EXPECT_EQ(p.Cles(), (std::vector<int16_t>{TYPE_CLE_FA, TYPE_CLE_SOL, 0}));
  EXPECT_EQ(TabMesures(p.portee)[1].clef.typeCle, TYPE_CLE_SOL);
}
