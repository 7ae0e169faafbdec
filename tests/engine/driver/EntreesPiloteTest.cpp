// The driver's entry points for a program without the engine's window: a page run stopped at each
// stage with what the observer sees, the break, the staves under a point keeping the rest of the
// page's result, and a page's result read back in image pixels. The staff search is replaced by one
// that gives staves at known rows (a drawn page cannot give real ones cheaply).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/driver/Compute.h"
#include "engine/driver/EntreesPilote.h"
#include "engine/frame/Status.h"
#include "engine/output/Resultat.h"
#include "engine/project/ListeScan.h"
#include "engine/records/PageScan.h"
#include "engine/staff/RecherchePortees.h"
#include "engine/storage/Memory.h"
#include "engine/storage/Offscreen.h"
#include "engine/storage/Path.h"
#include "engine/storage/Preferences.h"
#include "PorteesFactices.h"
#include "support/TestSupport.h"
#include "toolbox/BmpWriter.h"
#include "toolbox/Folders.h"
#include "toolbox/Memory.h"

namespace {

std::vector<PorteeFactice> porteesDonnees;
int appelsRecherche = 0;

/// Staves of 40 rows every 60 rows from row 20, interline 10. Areas: staff 0 rows 0-69, staff 1
/// rows 70-129, staff 2 (when there is one) rows 130-239.
bool RechercheDonnee(OffscreenPtr* offscreen) {
  ++appelsRecherche;
  DisposeOffscreen(offscreen);
  DonnePortees(porteesDonnees);
  return true;
}

class StatusCompteur : public StatusSink {
 public:
  void Pourcent(int16_t pourcent) override { pourcents.push_back(pourcent); }
  bool Idle() override { return demandeBreak; }
  std::vector<int> pourcents;
  bool demandeBreak = false;
};

/// A white page with a black square over rows and columns 10 to 29.
OffscreenPtr PageDessinee() {
  OffscreenPtr page = CreeOffscreen(200, 300, 8);
  EraseSurface(*page, idxCouleurBlanc);
  uint8_t* pixels = InitEnvironnement(page);
  for (int16_t y = 10; y < 30; ++y) {
    for (int16_t x = 10; x < 30; ++x) PutPix(pixels, x, y, idxCouleurNoir);
  }
  return page;
}

/// Adds `nb` notes to staff `portee` of pageScan, head k at strip point (v 25, h 40 + 20 k).
void AjouteNotes(int16_t portee, int16_t nb) {
  PorteeScan& p = PorteeScanIndex(portee);
  p.tabNotes = NewHandleClear(nb * sizeof(NoteScan));
  p.nbNotes = nb;
  for (int16_t k = 0; k < nb; ++k) {
    NoteScan& n = TabNotes(p)[k];
    n = NoteScan{};
    n.typeCorps = TYPE_CORPS_NOIRE;
    n.ptPos = Point{25, static_cast<int16_t>(40 + 20 * k)};
    n.posInterligne = 4;
  }
}

class EntreesPiloteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCouleurs();
    ASSERT_TRUE(InitChemins());
    LibereListeFichierScan();
    InitDefautPreferences(VeskPref);
    porteesDonnees.clear();
    appelsRecherche = 0;
    SetModeBreak(0);
    FixeStatusSink(&status_);
    FixeRecherchePortees(RechercheDonnee);
    // Two drawn pages in a project.
    const std::string dossier = MakeTestFolder("entrees");
    for (int i = 0; i < 2; ++i) {
      OffscreenPtr page = PageDessinee();
      const std::string nom = "p" + std::to_string(i + 1) + ".bmp";
      ASSERT_TRUE(WriteBmp8(JoinPath(dossier, nom), *page));
      DisposeOffscreen(&page);
      ASSERT_TRUE(AjoutePageListeFichierScan(kVolumeRacine, IdentifiantDossier(dossier), dossier.c_str(), nom.c_str()));
    }
  }

  void TearDown() override {
    FermeStatus();
    LibereResultatPageScan();
    LibereListeFichierScan();
    FixeStatusSink(nullptr);
    FixeRecherchePortees(nullptr);
    SetModeBreak(0);
  }

  StatusCompteur status_;
  AlertRecorder alertes_;
};

// ---- A page run up to a stage ----

TEST_F(EntreesPiloteTest, EachStageStopsWhereItSaysAndShowsTheStaffAtThatStage) {
  const struct {
    EtapePage etape;
    int recherches;
    bool bandes;       // the observer sees the strips
    bool systemes;     // systems and measures ran (80 %)
  } cas[] = {{ETAPE_PAGE_PREPAREE, 0, false, false},
             {ETAPE_PORTEES, 1, true, false},
             {ETAPE_SYMBOLES, 1, true, false},
             {ETAPE_PAGE_COMPLETE, 1, true, true}};
  for (const auto& c : cas) {
    SCOPED_TRACE(NomEtapePage(c.etape));
    porteesDonnees = {PorteeFactice{}, PorteeFactice{6, 30.0f}, PorteeFactice{}};
    appelsRecherche = 0;
    status_.pourcents.clear();
    std::vector<int16_t> vues;
    std::vector<bool> tablatures;
    bool bandesVues = true;
    BilanPage bilan;
    const bool ok = DoCalculePageJusqua(
        0, c.etape,
        [&](const EtatPortee& etat) {
          vues.push_back(etat.portee);
          tablatures.push_back(etat.tablature);
          if (!etat.tablature) bandesVues = bandesVues && etat.bande != nullptr && etat.bandeAvecLignes != nullptr;
        },
        &bilan);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(bilan.ok);
    EXPECT_EQ(bilan.echec, ECHEC_PAGE_AUCUN);
    EXPECT_EQ(appelsRecherche, c.recherches);
    EXPECT_TRUE(PageCourantePreparee());
    EXPECT_EQ(listeFichiers.numPage, 0);
    if (c.etape == ETAPE_PAGE_PREPAREE) {
      EXPECT_TRUE(vues.empty());
    } else {
      EXPECT_EQ(vues, (std::vector<int16_t>{0, 1, 2}));
      EXPECT_EQ(tablatures, (std::vector<bool>{false, true, false}));
      EXPECT_TRUE(bandesVues);
    }
    const bool apresPortees = !status_.pourcents.empty() && status_.pourcents.back() >= 80;
    EXPECT_EQ(apresPortees, c.systemes);
    // Only the whole page is kept as the page's result.
    EXPECT_EQ(EntreeFichierScan(0).fresultat != nullptr, c.etape == ETAPE_PAGE_COMPLETE);
  }
}

TEST_F(EntreesPiloteTest, AFailingStaffIsNamedWithTheReason) {
  porteesDonnees = {PorteeFactice{}, PorteeFactice{5, -1.0f}};
  BilanPage bilan;
  EXPECT_FALSE(DoCalculePageJusqua(1, ETAPE_SYMBOLES, {}, &bilan));
  EXPECT_EQ(bilan.echec, ECHEC_PAGE_PORTEE);
  EXPECT_EQ(bilan.portee, 1);
  EXPECT_EQ(bilan.echecPortee, ECHEC_PORTEE_TRACE);
  // A page outside the project is refused before anything runs.
  EXPECT_FALSE(DoCalculePageJusqua(2, ETAPE_PAGE_COMPLETE, {}, &bilan));
  EXPECT_EQ(bilan.echec, ECHEC_PAGE_ABSENTE);
  EXPECT_FALSE(DoCalculePageJusqua(-1, ETAPE_PAGE_COMPLETE, {}, &bilan));
  EXPECT_EQ(appelsRecherche, 1);
}

TEST_F(EntreesPiloteTest, ABreakEndsTheRunAndTheNextRunStartsWithoutIt) {
  porteesDonnees.assign(2, PorteeFactice{});
  status_.demandeBreak = true;
  BilanPage bilan;
  EXPECT_FALSE(DoCalculePageJusqua(0, ETAPE_PAGE_COMPLETE, {}, &bilan));
  EXPECT_EQ(bilan.echec, ECHEC_PAGE_INTERROMPUE);
  EXPECT_EQ(appelsRecherche, 0);
  EXPECT_EQ(EntreeFichierScan(0).fresultat, nullptr);
  // A break asked outside a run (SetModeBreak) is cleared by the next entry point.
  status_.demandeBreak = false;
  SetModeBreak(1);
  EXPECT_TRUE(DoCalculePageJusqua(0, ETAPE_PAGE_COMPLETE, {}, &bilan));
}

TEST_F(EntreesPiloteTest, APageOutsideAProjectBecomesTheCurrentBitmap) {
  porteesDonnees.assign(1, PorteeFactice{});
  OffscreenPtr page = PageDessinee();
  int vues = 0;
  ASSERT_TRUE(DoCalculeImageJusqua(&page, "loose.bmp", false, ETAPE_PORTEES, [&](const EtatPortee&) { ++vues; }));
  EXPECT_EQ(page, nullptr);
  EXPECT_NE(listeFichiers.offscreenGeneral, nullptr);
  EXPECT_EQ(vues, 1);
  OffscreenPtr bande = DoBandePorteeSansLignes(0);
  ASSERT_NE(bande, nullptr);
  EXPECT_EQ(bande->height, 120);  // the one staff's area, rows 0 to 119
  DisposeOffscreen(&bande);
  EXPECT_EQ(DoBandePorteeSansLignes(1), nullptr);
  OffscreenPtr absente = nullptr;
  EXPECT_FALSE(DoCalculeImageJusqua(&absente, "none.bmp", false, ETAPE_PAGE_COMPLETE));
}

// ---- Staves under a point ----

TEST_F(EntreesPiloteTest, StavesUnderAPointKeepTheOtherStavesMusic) {
  porteesDonnees.assign(3, PorteeFactice{});
  ASSERT_TRUE(DoCalculePageJusqua(0, ETAPE_PAGE_COMPLETE));
  // The page's kept result has notes on every staff (the drawn page has none of its own).
  for (int16_t s = 0; s < 3; ++s) AjouteNotes(s, static_cast<int16_t>(s + 1));
  PorteeScanIndex(2).numGroupe = 4;
  SauveFichierTemporaireResultat(0);

  const struct {
    Point point;  // image pixels
    std::vector<int16_t> analysees;
    std::vector<int16_t> notes;
  } cas[] = {{Point{100, 50}, {1}, {1, 0, 3}}, {Point{200, 50}, {2}, {1, 2, 0}}, {Point{100, 250}, {}, {1, 2, 3}}};
  for (const auto& c : cas) {
    SCOPED_TRACE(c.point.v);
    std::vector<int16_t> analysees;
    // Each case starts again from the result with notes everywhere.
    ASSERT_TRUE(DoCalculePorteesSousPoint(0, c.point, &analysees));
    EXPECT_EQ(analysees, c.analysees);
    ResultatPage resultat;
    ASSERT_TRUE(LitResultatPage(0, resultat));
    ASSERT_EQ(resultat.portees.size(), 3u);
    std::vector<int16_t> notes;
    for (const PorteeResultat& p : resultat.portees) notes.push_back(static_cast<int16_t>(p.notes.size()));
    EXPECT_EQ(notes, c.notes);
    // A staff analysed again keeps its place in the systems.
    EXPECT_EQ(resultat.portees[2].systeme, 4);
    for (int16_t s = 0; s < 3; ++s) {
      if (PorteeScanIndex(s).nbNotes == 0) AjouteNotes(s, static_cast<int16_t>(s + 1));
    }
    SauveFichierTemporaireResultat(0);
  }
}

TEST_F(EntreesPiloteTest, AFailedRunUnderAPointLeavesThePageResultAsItWas) {
  porteesDonnees.assign(2, PorteeFactice{});
  ASSERT_TRUE(DoCalculePageJusqua(0, ETAPE_PAGE_COMPLETE));
  AjouteNotes(1, 2);
  SauveFichierTemporaireResultat(0);
  porteesDonnees[1].premierY = -1.0f;  // the staff under the point now fails
  EXPECT_FALSE(DoCalculePorteesSousPoint(0, Point{100, 50}));
  ResultatPage resultat;
  ASSERT_TRUE(LitResultatPage(0, resultat));
  ASSERT_EQ(resultat.portees.size(), 2u);
  EXPECT_EQ(resultat.portees[1].notes.size(), 2u);
  EXPECT_FALSE(DoCalculePorteesSousPoint(5, Point{100, 50}));
}

// ---- A page's result in image pixels ----

TEST_F(EntreesPiloteTest, ResultIsGivenInImagePixelsWithTheNotesValues) {
  LibereResultatPageScan();
  pageScan.echelleImage = 2.0f;
  pageScan.tabPortees = NewHandleClear(sizeof(PorteeScan));
  pageScan.nbPortees = 1;
  PorteeScan& p = PorteeScanIndex(0);
  p.airePorteeDansOffscreenGeneral = Rect{100, 10, 200, 500};
  p.yPremiereLigne = 130;
  p.interligne = 12.0f;
  p.nbLignes = 5;
  p.clef.typeCle = TYPE_CLE_SOL;
  p.mesures = NewHandleClear(2 * sizeof(MesureScan));
  p.nbMesures = 2;
  TabMesures(p)[1].x = 200;
  TabMesures(p)[1].clef.typeCle = TYPE_CLE_FA;  // a clef change at measure 1
  AjouteNotes(0, 3);
  NoteScan* notes = TabNotes(p);
  notes[0].nbDivDuree = 1;
  notes[0].typePointe = TYPE_POINTE_SIMPLE;  // dotted eighth
  notes[1].numMesure = 1;                    // under the bass clef
  notes[2].typeCorps = TYPE_CORPS_DEMI_SOUPIR;
  notes[2].isSilence = 1;
  notes[2].valide = kNoteRejetee;
  // Saved and read back through the page's kept result: the factor goes with it.
  SauveFichierTemporaireResultat(1);
  LibereResultatPageScan();
  ResultatPage r;
  ASSERT_TRUE(LitResultatPage(1, r));
  EXPECT_FLOAT_EQ(r.echelle, 2.0f);
  ASSERT_EQ(r.portees.size(), 1u);
  const PorteeResultat& portee = r.portees[0];
  EXPECT_FLOAT_EQ(portee.yPremiereLigne, 260.0f);
  EXPECT_FLOAT_EQ(portee.interligne, 24.0f);
  EXPECT_EQ(portee.barres, (std::vector<float>{20.0f, 420.0f}));
  ASSERT_EQ(portee.notes.size(), 3u);
  EXPECT_FLOAT_EQ(portee.notes[0].x, 100.0f);  // (40 + 10) x 2
  EXPECT_FLOAT_EQ(portee.notes[0].y, 250.0f);  // (25 + 100) x 2
  EXPECT_EQ(portee.notes[0].duree, 30240);
  EXPECT_EQ(portee.notes[0].hauteur, 41);
  EXPECT_EQ(portee.notes[1].hauteur, 29);
  EXPECT_EQ(portee.notes[1].duree, 40320);
  EXPECT_TRUE(portee.notes[2].silence);
  EXPECT_FALSE(portee.notes[2].valide);
  EXPECT_EQ(portee.notes[2].duree, 20160);
  EXPECT_EQ(portee.notes[2].hauteur, 0);
  // A page without a kept result has nothing to read.
  EXPECT_FALSE(LitResultatPage(0, r));
  EXPECT_TRUE(r.portees.empty());
}

}  // namespace
