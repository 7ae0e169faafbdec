// The recognition driver on pages drawn in code: progress and passes, the staff step's skip and
// failure rules, timing, the swap-back rule, swap files, command areas, the break, the entry points
// and the hand-over list. The staff search is replaced where a test needs staves a drawn page
// cannot give (a staff without line trace, exactly four staves).
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "engine/driver/Compute.h"
#include "engine/storage/Memory.h"
#include "engine/storage/Offscreen.h"
#include "engine/records/PageScan.h"
#include "engine/frame/Status.h"
#include "engine/staff/RecherchePortees.h"
#include "engine/storage/File.h"
#include "engine/project/ListeScan.h"
#include "engine/storage/Path.h"
#include "engine/storage/Preferences.h"
#include "PorteesFactices.h"
#include "support/TestSupport.h"
#include "toolbox/BmpWriter.h"
#include "toolbox/Folders.h"
#include "toolbox/Memory.h"

namespace {

namespace fs = std::filesystem;

// ---- Replaced staff search ----

std::vector<PorteeFactice> porteesTrouvees;
// Value the replaced search returns; SetUp sets it back to true before each test.
bool resultatRecherche = true;
// Counts calls to the replaced search, so a test can show the driver stopped before the search (a
// count of 0).
int appelsRecherche = 0;
/// Colour of the page pixel at (20, 20) when the search saw the page.
uint8_t pixelVuParRecherche = 0;
/// When set, the search cuts every temporary file short, as a full disk or a lost file would.
bool tronqueFichiersTemporaires = false;

/// Gives the staves of porteesTrouvees, one band of 60 rows each from row 20, and releases the page
/// like the real search.
bool RechercheFactice(OffscreenPtr* offscreen) {
  // Counted before anything else, so even a search that then fails shows it was reached.
  ++appelsRecherche;
  uint8_t* pixels = InitEnvironnement(*offscreen);
  // The drawn square makes (20, 20) black, so reading white here shows the search got a page with
  // an erase command area applied.
  pixelVuParRecherche = GetPix(pixels, 20, 20);
  // After this the driver no longer holds the page and must read it back from its swap file, which
  // the tests on swap files depend on.
  DisposeOffscreen(offscreen);
  // Cuts every file in the temporary folder to 4 bytes, so the page cannot be read back from its
  // swap file afterwards.
  if (tronqueFichiersTemporaires) {
    for (const auto& fichier : fs::directory_iterator(DossierTemporaire())) fs::resize_file(fichier.path(), 4);
  }
  DonnePortees(porteesTrouvees);
  return resultatRecherche;
}

// ---- Clock, status and view that record ----

uint32_t ticksEcoules = 0;
int appelsHorloge = 0;
// The first reading gives 5000 and every later one 5000 + ticksEcoules, so the run measures
// exactly ticksEcoules; tests zero appelsHorloge just before a run so that run's first reading is
// the start.
uint32_t HorlogeFactice() { return appelsHorloge++ == 0 ? 5000u : 5000u + ticksEcoules; }

// Keeps every call from the driver's status window, in order, so tests compare the percentages,
// passes, pages and titles it was shown.
class StatusEnregistreur : public StatusSink {
 public:
  // Counts every opening, even one without a title; only non-null titles are kept.
  void Ouvre(int16_t, const char* titre) override {
    ++ouvertures;
    if (titre != nullptr) titres.emplace_back(titre);
  }
  void Passe(int16_t numero) override { passes.push_back(numero); }
  void Page(int16_t numero, int16_t) override { pages.push_back(numero); }
  void Pourcent(int16_t pourcent) override { pourcents.push_back(pourcent); }
  // Returning true asks for a break; the tests show a pending break fails a page run, and a
  // document run after its first page.
  bool Idle() override { return demandeBreak; }

  int ouvertures = 0;
  std::vector<std::string> titres;
  std::vector<int> passes;
  std::vector<int> pages;
  std::vector<int> pourcents;
  bool demandeBreak = false;
};

class VueEnregistreuse : public VueCalcul {
 public:
  void SetCurPortee(int16_t portee) override {
    selectionnees.push_back(portee);
    // Records whether the page was in memory as each staff was selected, so the test on the
    // swap-back rule can see it.
    pageEnMemoire.push_back(listeFichiers.offscreenGeneral != nullptr);
  }
  void DessinePortee(int16_t portee) override { dessinees.push_back(portee); }

  std::vector<int> selectionnees;
  std::vector<int> dessinees;
  std::vector<bool> pageEnMemoire;
};

/// A white page with a black square over rows and columns 10 to 29.
OffscreenPtr PageDessinee(int16_t largeur = 200, int16_t hauteur = 300) {
  // An 8-bit page, so its size in bytes is width × height (60000 for 200 × 300), the figure the
  // memory test uses.
  OffscreenPtr page = CreeOffscreen(largeur, hauteur, 8);
  EraseSurface(*page, idxCouleurBlanc);
  uint8_t* pixels = InitEnvironnement(page);
  for (int16_t y = 10; y < 30; ++y) {
    for (int16_t x = 10; x < 30; ++x) PutPix(pixels, x, y, idxCouleurNoir);
  }
  return page;
}

int FichiersTemporaires() {
  std::error_code erreur;
  int nombre = 0;
  // The error_code form keeps a missing or unreadable temporary folder from throwing and counts 0
  // files instead.
  for (fs::directory_iterator it(DossierTemporaire(), erreur), fin; !erreur && it != fin; it.increment(erreur)) ++nombre;
  return nombre;
}

class ComputeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCouleurs();
    ASSERT_TRUE(InitChemins());
    // Every test starts without scores or a hand-over list left by another.
    std::error_code erreur;
    // Errors are ignored so an empty or absent output folder does not fail SetUp.
    for (const auto& fichier : fs::directory_iterator(CheminDossier(PathOutput), erreur)) fs::remove_all(fichier, erreur);
    EffaceListeFichiersTraites();
    LibereListeFichierScan();
    InitDefautPreferences(VeskPref);
    porteesTrouvees.clear();
    resultatRecherche = true;
    appelsRecherche = 0;
    tronqueFichiersTemporaires = false;
    ticksEcoules = 0;
    appelsHorloge = 0;
    // Clears any break left pending by a previous test.
    SetModeBreak(0);
    FixeStatusSink(&status_);
    FixeVueCalcul(&vue_);
    // From here the driver calls RechercheFactice and HorlogeFactice instead of the engine's own
    // search and clock.
    FixeRecherchePortees(RechercheFactice);
    FixeHorlogeCalcul(HorlogeFactice);
  }

  void TearDown() override {
    FermeStatus();
    LibereResultatPageScan();
    LibereListeFichierScan();
    // Each replacement is removed with nullptr so no later test runs with this fixture's status
    // window, view, search or clock.
    FixeStatusSink(nullptr);
    FixeVueCalcul(nullptr);
    FixeRecherchePortees(nullptr);
    FixeHorlogeCalcul(nullptr);
    SetAvailableMemoryOverride(-1);
    SetModeBreak(0);
  }

  /// Runs the page pipeline on a drawn page with the status window open.
  bool AnalysePage() {
    // A page is drawn only when none is present, so a test can install its own page first and see
    // that same page come back.
    if (listeFichiers.offscreenGeneral == nullptr) listeFichiers.offscreenGeneral = PageDessinee();
    OuvreStatus(1, "page");
    // Zeroed so the run's first clock reading is the start time.
    appelsHorloge = 0;
    return DoAnalysePageScan("page.bmp");
  }

  /// Adds `nbPages` drawn pages as BMP files of a test folder to the project "doc.fsf".
  void ProjetDePages(int nbPages) {
    const std::string dossier = MakeTestFolder("pages");
    for (int i = 0; i < nbPages; ++i) {
      OffscreenPtr page = PageDessinee();
      const std::string nom = "p" + std::to_string(i + 1) + ".bmp";
      ASSERT_TRUE(WriteBmp8(JoinPath(dossier, nom), *page));
      DisposeOffscreen(&page);
      ASSERT_TRUE(AjoutePageListeFichierScan(kVolumeRacine, IdentifiantDossier(dossier), dossier.c_str(), nom.c_str()));
    }
    // The project is named doc.fsf, while the document run's status title is doc.sxf.
    CopieChamp(listeFichiers.nom, sizeof listeFichiers.nom, "doc.fsf");
  }

  StatusEnregistreur status_;
  VueEnregistreuse vue_;
  AlertRecorder alertes_;
};

// ---- Page pipeline ----

TEST_F(ComputeTest, ProgressOfFourStavesAndThePasses) {
  porteesTrouvees.assign(4, PorteeFactice{});
  ASSERT_TRUE(AnalysePage());
  // Four staves give 15, 30, 45, 60 for the staff loop, steps of 15; the failing three-staff test
  // below gives 15 then 35, steps of 20.
  EXPECT_EQ(status_.pourcents, (std::vector<int>{0, 5, 15, 30, 45, 60, 80, 90, 100}));
  EXPECT_EQ(status_.passes, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(vue_.dessinees, (std::vector<int>{0, 1, 2, 3}));
  // The page area comes from the drawn page: bottom is its height 300 and right its width 200.
  EXPECT_STREQ(pageScan.nomFichierSource, "page.bmp");
  EXPECT_EQ(pageScan.aireTotalePage.bottom, 300);
  EXPECT_EQ(pageScan.aireTotalePage.right, 200);
}

TEST_F(ComputeTest, PageWithoutStavesStillRunsSystemsAndMeasures) {
  ASSERT_TRUE(AnalysePage());
  // With no staves the run jumps from 5 % straight to systems and measures at 80 %.
  EXPECT_EQ(status_.pourcents, (std::vector<int>{0, 5, 80, 90, 100}));
  EXPECT_TRUE(vue_.selectionnees.empty());
}

TEST_F(ComputeTest, StaffWithoutLineTraceFailsThePage) {
  // The middle staff has five lines and premierY -1, which the second file's tests report as a
  // staff that fails on its line trace.
  porteesTrouvees = {PorteeFactice{}, PorteeFactice{5, -1.0f}, PorteeFactice{}};
  EXPECT_FALSE(AnalysePage());
  // Progress stops at the failing staff's 35 % and never reaches 80.
  EXPECT_EQ(status_.pourcents, (std::vector<int>{0, 5, 15, 35}));
  EXPECT_EQ(vue_.dessinees, (std::vector<int>{0}));
  // A failed page still leaves the page in memory.
  EXPECT_NE(listeFichiers.offscreenGeneral, nullptr);
}

TEST_F(ComputeTest, SixLinesAreSkippedAndMarkThemselvesAndThePreviousStaff) {
  // The six-line staff is selected but not drawn; it is marked as tablature and the staff before
  // it as having one.
  porteesTrouvees = {PorteeFactice{}, PorteeFactice{6, 30.0f}, PorteeFactice{}};
  ASSERT_TRUE(AnalysePage());
  EXPECT_EQ(vue_.selectionnees, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(vue_.dessinees, (std::vector<int>{0, 2}));
  EXPECT_EQ(PorteeScanIndex(0).haveTablature, 1);
  EXPECT_EQ(PorteeScanIndex(1).isTablature, 1);
  EXPECT_EQ(PorteeScanIndex(1).haveTablature, 0);
  EXPECT_EQ(PorteeScanIndex(2).isTablature, 0);
}

TEST_F(ComputeTest, RecognitionTimeIsTruncatedToWholeSeconds) {
  const struct {
    uint32_t ticks;
    int16_t secondes;
  } cas[] = {{0, 0}, {59, 0}, {119, 1}, {120, 2}, {3661, 61}};
  for (const auto& c : cas) {
    SCOPED_TRACE(c.ticks);
    ticksEcoules = c.ticks;
    // Totals are zeroed for each case so they count only this run.
    listeFichiers.nbPagesTraitesTotal = 0;
    listeFichiers.dureeTraitementTotal = 0;
    ASSERT_TRUE(AnalysePage());
    EXPECT_EQ(pageScan.tempsTraitement, c.secondes);
    EXPECT_EQ(listeFichiers.nbPagesTraitesTotal, 1);
    // The running total keeps raw ticks, not the truncated seconds.
    EXPECT_EQ(listeFichiers.dureeTraitementTotal, static_cast<int32_t>(c.ticks));
  }
  EXPECT_EQ(TicksEnSecondes(119), 1);
  EXPECT_EQ(TicksEnSecondes(120), 2);
}

TEST_F(ComputeTest, StatisticsTotalsOfAProjectFileStopAtTheirLargestValue) {
  const int32_t kPlusGrand = std::numeric_limits<int32_t>::max();
  const struct {
    int32_t pages, ticks;
    int32_t pagesApres, ticksApres;
  } cas[] = {{kPlusGrand, 10, kPlusGrand, 10 + 120}, {5, kPlusGrand, 6, kPlusGrand}, {kPlusGrand, kPlusGrand, kPlusGrand, kPlusGrand}};
  for (const auto& c : cas) {
    SCOPED_TRACE(std::to_string(c.pages) + " pages, " + std::to_string(c.ticks) + " ticks");
    ticksEcoules = 120;
    listeFichiers.nbPagesTraitesTotal = c.pages;
    listeFichiers.dureeTraitementTotal = c.ticks;
    ASSERT_TRUE(AnalysePage());
    EXPECT_EQ(listeFichiers.nbPagesTraitesTotal, c.pagesApres);
    EXPECT_EQ(listeFichiers.dureeTraitementTotal, c.ticksApres);
  }
}

TEST_F(ComputeTest, PageComesBackBeforeTheStaffLoopOnlyWhenMemoryIsPlentiful) {
  const int64_t taillePage = 200 * 300;
  const struct {
    int64_t memoireLibre;
    bool enMemoire;
  } cas[] = {{taillePage + 0x100000, true}, {taillePage + 0x100000 - 1, false}};
  for (const auto& c : cas) {
    SCOPED_TRACE(c.memoireLibre);
    porteesTrouvees.assign(2, PorteeFactice{});
    vue_.pageEnMemoire.clear();
    SetAvailableMemoryOverride(c.memoireLibre);
    ASSERT_TRUE(AnalysePage());
    // Both staves see the same state, because the page is brought back once, before the loop, or
    // not at all.
    EXPECT_EQ(vue_.pageEnMemoire, (std::vector<bool>{c.enMemoire, c.enMemoire}));
    // Whatever the memory, the page is back and the swap file gone at the end.
    ASSERT_NE(listeFichiers.offscreenGeneral, nullptr);
    EXPECT_EQ(FichiersTemporaires(), 0);
  }
}

TEST_F(ComputeTest, SwapFileThatCannotBeMadeLeavesThePageInMemory) {
  const std::string dossierTemporaire = DossierTemporaire();
  // No swap file can be made in a folder that does not exist, so the run fails before any search.
  FixeDossierTemporaire("/nonexistent/orvella");
  OffscreenPtr page = PageDessinee();
  listeFichiers.offscreenGeneral = page;
  EXPECT_FALSE(AnalysePage());
  FixeDossierTemporaire(dossierTemporaire);
  // The same pointer: the page was never released to the swap file.
  EXPECT_EQ(listeFichiers.offscreenGeneral, page);
  EXPECT_EQ(appelsRecherche, 0);
  EXPECT_TRUE(alertes_.Contains("Can't open temporary file"));
}

TEST_F(ComputeTest, BreakPendingAtTheStartFailsThePage) {
  status_.demandeBreak = true;
  EXPECT_FALSE(AnalysePage());
  EXPECT_EQ(appelsRecherche, 0);
  // A break at the start leaves the page totals uncounted.
  EXPECT_EQ(listeFichiers.nbPagesTraitesTotal, 0);
}

TEST_F(ComputeTest, CommandAreasAreSeenByTheSearchAndThePageIsPutBackUnaltered) {
  // A failed search still deletes the swap files and puts the unaltered page back.
  for (const bool reussite : {true, false}) {
    SCOPED_TRACE(reussite);
    LibereListeFichierScan();
    // One hand-built project entry, so the page has a command area without a project on disk.
    listeFichiers.tabFichiers = NewHandleClear(sizeof(FichierScan));
    listeFichiers.nbFichiers = 1;
    listeFichiers.numPage = 0;
    FichierScan& entree = EntreeFichierScan(0);
    entree.aireCommandes = NewHandleClear(sizeof(AireCommande));
    *reinterpret_cast<AireCommande*>(*entree.aireCommandes) = AireCommande{Rect{5, 5, 25, 25}, CMD_ERASE, 0};
    resultatRecherche = reussite;

    EXPECT_EQ(AnalysePage(), reussite);
    // The search saw the erased pixel, yet the page put back below still has it black: the erase
    // was applied only to the page given to the search.
    EXPECT_EQ(pixelVuParRecherche, idxCouleurBlanc);
    ASSERT_NE(listeFichiers.offscreenGeneral, nullptr);
    EXPECT_EQ(GetPix(InitEnvironnement(listeFichiers.offscreenGeneral), 20, 20), idxCouleurNoir);
    EXPECT_EQ(OffscreenVisualise(), listeFichiers.offscreenGeneral);
    EXPECT_EQ(FichiersTemporaires(), 0);
  }
}

TEST_F(ComputeTest, RealStaffSearchOnABlankPageFailsAndGivesThePageBack) {
  // Removes the replaced search, so the engine's own search runs on a blank page and finds
  // nothing.
  FixeRecherchePortees(nullptr);
  listeFichiers.offscreenGeneral = CreeOffscreen(120, 80, 8);
  EraseSurface(*listeFichiers.offscreenGeneral, idxCouleurBlanc);
  EXPECT_FALSE(AnalysePage());
  ASSERT_NE(listeFichiers.offscreenGeneral, nullptr);
  // Given back at its own 120 × 80 size, not the drawn default.
  EXPECT_EQ(listeFichiers.offscreenGeneral->width, 120);
  EXPECT_EQ(listeFichiers.offscreenGeneral->height, 80);
  EXPECT_EQ(FichiersTemporaires(), 0);
}

TEST_F(ComputeTest, PageThatCannotBeReadBackFailsThePipeline) {
  tronqueFichiersTemporaires = true;
  EXPECT_FALSE(AnalysePage());
  // A page that cannot be read back is lost, and the pipeline fails.
  EXPECT_EQ(listeFichiers.offscreenGeneral, nullptr);
  EXPECT_TRUE(alertes_.Contains("ReadEnteteOffscreenFromFile:Bad temporay file"));
  EXPECT_EQ(FichiersTemporaires(), 0);
}

TEST_F(ComputeTest, PipelineWithoutAPageFailsWithoutCrashing) {
  OuvreStatus(1, "page");
  // No page is installed here, so the pipeline has nothing to analyse and reports it with an
  // alert.
  EXPECT_FALSE(DoAnalysePageScan("absent.bmp"));
  EXPECT_TRUE(alertes_.Contains("no page"));
}

// ---- Staves under a point ----

TEST_F(ComputeTest, PointAnalysesOnlyTheStavesWhoseAreaContainsIt) {
  // Areas of the three staves: rows 0-69, 70-129 and 130-259.
  const struct {
    Point point;
    std::vector<int> analysees;
  } cas[] = {{Point{100, 50}, {1}}, {Point{10, 50}, {0}}, {Point{280, 50}, {}}, {Point{100, 250}, {}}};
  for (const auto& c : cas) {
    SCOPED_TRACE(c.point.v);
    porteesTrouvees.assign(3, PorteeFactice{});
    vue_.dessinees.clear();
    // The page stays between cases; it is drawn only once.
    if (listeFichiers.offscreenGeneral == nullptr) listeFichiers.offscreenGeneral = PageDessinee();
    appelsHorloge = 0;
    // 130 ticks truncate to 2 seconds, checked below.
    ticksEcoules = 130;
    EXPECT_TRUE(DoComputePortee(c.point));
    EXPECT_EQ(vue_.dessinees, c.analysees);
    EXPECT_EQ(pageScan.tempsTraitement, 2);
    EXPECT_NE(listeFichiers.offscreenGeneral, nullptr);
    EXPECT_EQ(FichiersTemporaires(), 0);
  }
  // A run under a point reports no percentages.
  EXPECT_TRUE(status_.pourcents.empty());
}

TEST_F(ComputeTest, PointRunFailsWhenTheStaffSearchFailsAndGivesThePageBack) {
  porteesTrouvees.assign(1, PorteeFactice{});
  resultatRecherche = false;
  listeFichiers.offscreenGeneral = PageDessinee();
  vue_.dessinees.clear();
  EXPECT_FALSE(DoComputePortee(Point{40, 50}));
  // A failed search analyses no staff, yet the page comes back and no swap file stays.
  EXPECT_TRUE(vue_.dessinees.empty());
  ASSERT_NE(listeFichiers.offscreenGeneral, nullptr);
  EXPECT_EQ(FichiersTemporaires(), 0);
}

// ---- Document and page runs ----

TEST_F(ComputeTest, DocumentRunComputesEveryPage) {
  ProjetDePages(2);
  ASSERT_TRUE(DoComputeDocument());
  EXPECT_EQ(listeFichiers.bOutputFilesUpToDate, 1);
  EXPECT_EQ(status_.pages, (std::vector<int>{1, 2}));
  EXPECT_EQ(status_.titres.front(), "doc.sxf");
  EXPECT_EQ(listeFichiers.nbPagesTraitesTotal, 2);
  // A successful run leaves no doc.sxb in the output folder.
  EXPECT_FALSE(FileExists(JoinPath(CheminDossier(PathOutput), "doc.sxb")));
  // The run leaves the last page, index 1, as the current page.
  EXPECT_EQ(listeFichiers.numPage, 1);
}

TEST_F(ComputeTest, BreakEndsTheDocumentRunAsFailure) {
  ProjetDePages(2);
  status_.demandeBreak = true;
  EXPECT_FALSE(DoComputeDocument());
  EXPECT_EQ(listeFichiers.bOutputFilesUpToDate, 0);
  // The break is seen during page 1, so page 2 is never started.
  EXPECT_EQ(status_.pages, (std::vector<int>{1}));
  EXPECT_FALSE(FileExists(JoinPath(CheminDossier(PathOutput), "doc.sxb")));
}

TEST_F(ComputeTest, PageThatCannotBeMadeCurrentEndsTheDocumentRun) {
  ProjetDePages(2);
  const FichierScan& seconde = EntreeFichierScan(1);
  // Deleting p2.bmp keeps the second page from being made current; the alert names that file.
  ASSERT_TRUE(DeleteFile(JoinPath(seconde.libPath, seconde.nom)));
  EXPECT_FALSE(DoComputeDocument());
  EXPECT_EQ(listeFichiers.bOutputFilesUpToDate, 0);
  EXPECT_TRUE(alertes_.Contains("p2.bmp"));
}

TEST_F(ComputeTest, ResultFileThatCannotBeOpenedEndsTheRunAtOnce) {
  ProjetDePages(1);
  // A folder named doc.sxb keeps the result file from opening, so the run stops before any status
  // window opens.
  fs::create_directories(JoinPath(CheminDossier(PathOutput), "doc.sxb"));
  EXPECT_FALSE(DoComputeDocument());
  EXPECT_EQ(status_.ouvertures, 0);
  EXPECT_TRUE(alertes_.Contains("Can't open file '"));
  // Removed so the blocking folder cannot reach another test.
  fs::remove(JoinPath(CheminDossier(PathOutput), "doc.sxb"));
}

TEST_F(ComputeTest, UpdateRecomputesOnlyWhenTheScoreFileIsMissingOrOutOfDate) {
  ProjetDePages(1);
  listeFichiers.bOutputFilesUpToDate = 1;
  // The score file was deleted by hand: the flag is not trusted.
  EXPECT_TRUE(UpdateDocumentProcessing());
  // One opening for the document run and one for its page's pipeline.
  EXPECT_EQ(status_.ouvertures, 2);  // the document run and its page pipeline

  // With the score file present and the flag set, the update runs nothing.
  ASSERT_TRUE(WriteWholeFile(GetSxfFilepath(), "score"));
  status_.ouvertures = 0;
  listeFichiers.bOutputFilesUpToDate = 1;
  EXPECT_TRUE(UpdateDocumentProcessing());
  EXPECT_EQ(status_.ouvertures, 0);

  // Marking the list modified makes the update recompute although the score file exists.
  FixeListeModifie();
  EXPECT_TRUE(UpdateDocumentProcessing());
  EXPECT_GT(status_.ouvertures, 0);
}

TEST_F(ComputeTest, PageRunIsNamedAfterThePageAndLeavesTheDocumentFlag) {
  ProjetDePages(2);
  listeFichiers.bOutputFilesUpToDate = 0;
  // After two pages are added the current page is the second, hence the title p2.sxf.
  ASSERT_TRUE(DoComputePage(listeFichiers.numPage));
  EXPECT_EQ(status_.titres.front(), "p2.sxf");
  EXPECT_EQ(listeFichiers.bOutputFilesUpToDate, 0);
  EXPECT_FALSE(DoComputePage(0));  // not the current page
}

// ---- Hand-over list ----

TEST_F(ComputeTest, HandOverListHoldsEachScoreOnce) {
  ASSERT_TRUE(AjouteListeFichiersTraites("Doc.sxf"));
  // Names differing only in case count as one score; the first spelling is kept.
  ASSERT_TRUE(AjouteListeFichiersTraites("DOC.SXF"));
  ASSERT_TRUE(AjouteListeFichiersTraites("other.sxf"));
  const std::string sortie = CheminDossier(PathOutput);
  // Each score takes four lines: its name, 0, the output folder's path and the number of
  // PathOutput.
  const std::string attendu = "Doc.sxf\n0\n" + sortie + "\n" + std::to_string(PathOutput) + "\nother.sxf\n0\n" +
                              sortie + "\n" + std::to_string(PathOutput) + "\n";
  EXPECT_EQ(ReadWholeFile(CheminListeFichiersTraites()), attendu);
  EffaceListeFichiersTraites();
  EXPECT_FALSE(FileExists(CheminListeFichiersTraites()));
}

TEST_F(ComputeTest, HandOverListThatCannotBeOpenedIsReported) {
  // A folder at the list's path keeps the list file from opening.
  fs::create_directories(CheminListeFichiersTraites());
  EXPECT_FALSE(AjouteListeFichiersTraites("doc.sxf"));
  EXPECT_TRUE(alertes_.Contains("Can't open result file '" + CheminListeFichiersTraites() + "'"));
  fs::remove(CheminListeFichiersTraites());
}

TEST_F(ComputeTest, DocumentRunHandsTheScoreOverWhenThePreferencesAsk) {
  const struct {
    uint8_t mode;
    bool liste;
  } cas[] = {{MODE_CHARGE_AUTO_AUCUN, false}, {MODE_CHARGE_AUTO_PAGE, true}, {MODE_CHARGE_AUTO_DOCUMENT, true}};
  ProjetDePages(1);
  for (const auto& c : cas) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    EffaceListeFichiersTraites();
    VeskPref.modeCharge = c.mode;
    ASSERT_TRUE(DoComputeDocument());
    // The rfind with position 0 checks that the list starts with the doc.sxf entry;
    // MODE_CHARGE_AUTO_AUCUN leaves no such entry.
    EXPECT_EQ(ReadWholeFile(CheminListeFichiersTraites()).rfind("doc.sxf\n", 0) == 0, c.liste);
  }
}

}  // namespace
