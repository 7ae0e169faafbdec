/*
 * Checks how a page's quality is rated: a score for staff space and one for line thickness, both
 * worked from the measures in pageScan, an overall score, the words that name a score, and the
 * cached rating of a project's current page. Rating a bare bitmap consumes it and clears the staff
 * result in pageScan. Rating the current page must leave its bitmap, its result and pageScan as
 * they were, and it keeps the score in the page's entry until that score is reset.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "PagesDessinees.h"
#include "engine/storage/Memory.h"
#include "engine/staff/Qualite.h"
#include "engine/staff/RecherchePortees.h"
#include "engine/storage/File.h"
#include "support/TestSupport.h"

namespace {

using QualitePage = StaffTest;

// The expected values fit a space score of 1000 less 200 per pixel away from 14 (16 gives 600, 19
// gives 0) and a thickness score of 1000 less 600 per pixel away from 2 (3.5 gives 100, 4 gives
// -200); the overall score is the least of the four parts but not below 0, so 700 and 950 give
// 700.
TEST_F(QualitePage, PartialScoresAndTheirMinimum) {
  struct Cas {
    float interligne;
    float epaisseur;
    int16_t horizontalite;
    int16_t proprete;
    int16_t noteInterligne;
    int16_t noteEpaisseur;
    int16_t generale;
  };
  for (const Cas cas : {Cas{14.0f, 2.0f, 1000, 1000, 1000, 1000, 1000},
                        Cas{16.0f, 2.0f, 1000, 1000, 600, 1000, 600},
                        Cas{19.0f, 2.0f, 1000, 1000, 0, 1000, 0},
                        Cas{14.0f, 3.5f, 1000, 1000, 1000, 100, 100},
                        Cas{14.0f, 4.0f, 1000, 1000, 1000, -200, 0},
                        Cas{14.0f, 2.0f, 700, 950, 1000, 1000, 700}}) {
    pageScan.interligneMoyenne = cas.interligne;
    pageScan.epaisseurMoyenneLigne = cas.epaisseur;
    pageScan.noteHorizontalitePortees = cas.horizontalite;
    pageScan.noteProprete = cas.proprete;
    const NotesQualite notes = CalculeNotesQualitePage();
    EXPECT_EQ(notes.interligne, cas.noteInterligne) << cas.interligne;
    EXPECT_EQ(notes.epaisseur, cas.noteEpaisseur) << cas.epaisseur;
    EXPECT_EQ(notes.generale, cas.generale) << cas.interligne << " " << cas.epaisseur;
  }
}

TEST_F(QualitePage, BlankPageRatesZero) {
  OffscreenPtr page = PageBlanche(500, 300);
  const NotesQualite notes = EvalueQualitePageEtLibereOffscreen(&page);
  EXPECT_EQ(page, nullptr);
  // No staff leaves the measures at 0, so the same rules give 1000 - 14 * 200 = -1800 and 1000 - 2
  // * 600 = -200, and the overall score stops at 0.
  EXPECT_EQ(notes.interligne, 1000 - 14 * 200);
  EXPECT_EQ(notes.epaisseur, 1000 - 2 * 600);
  EXPECT_EQ(notes.generale, 0);
}

TEST_F(QualitePage, RatingReleasesThePreviousPageResult) {
  // What a staff step left behind: the staves and the strips of the last staff analysed.
  pageScan.tabPortees = NewHandleClear(sizeof(PorteeScan));
  pageScan.nbPortees = 1;
  TabPortees()[0] = PorteeScan{};
  pageScan.offscreenLignes = PageBlanche(100, 50);
  pageScan.offscreenPortee = PageBlanche(100, 50);
  OffscreenPtr page = PageBlanche(500, 300);
  // Without a record of its own, the rating works through pageScan and clears the staves and
  // strips left there.
  EvalueQualitePageEtLibereOffscreen(&page);
  EXPECT_EQ(pageScan.offscreenLignes, nullptr);
  EXPECT_EQ(pageScan.offscreenPortee, nullptr);
  EXPECT_EQ(pageScan.nbPortees, 0);
}

// Scores name words in bands of 100, so 0 to 99 share one word and 900 to 1000 read Excellent; a
// negative score reads as "...".
TEST(MotsQualite, TenWordsOverTheScale) {
  EXPECT_STREQ(LibelleQualite(1, -1), "...");
  EXPECT_STREQ(LibelleQualite(1, 0), LibelleQualite(1, 99));
  EXPECT_STRNE(LibelleQualite(1, 99), LibelleQualite(1, 100));
  EXPECT_STREQ(LibelleQualite(1, 1000), LibelleQualite(1, 999));
  EXPECT_STREQ(LibelleQualite(1, 1000), LibelleQualite(1, 900));
  EXPECT_STREQ(LibelleQualite(1, 1000), "Excellent");
  EXPECT_STRNE(LibelleQualite(0, 1000), LibelleQualite(3, 1000));
}

/// A project of one current page holding a drawn staff, with a recognised result of its own.
class QualitePageCourante : public StaffTest {
 protected:
  void SetUp() override {
    // The base set-up resets pageScan, so it has to run before the result below is written.
    StaffTest::SetUp();
    listeFichiers.tabFichiers = NewHandleClear(sizeof(FichierScan));
    EntreeFichierScan(0) = FichierScan{};
    listeFichiers.nbFichiers = 1;
    listeFichiers.numPage = 0;
    listeFichiers.offscreenGeneral = PageBlanche(900, 400);
    PorteeDessinee portee;
    portee.interligne = 14.0;
    portee.Dessine(listeFichiers.offscreenGeneral);
    // The page's result: one staff record and measures that must survive the rating.
    pageScan.tabPortees = NewHandleClear(sizeof(PorteeScan));
    pageScan.nbPortees = 1;
    TabPortees()[0] = PorteeScan{};
    TabPortees()[0].yPremiereLigne = 1234;
    pageScan.interligneMoyenne = 33.0f;
    pageScan.noteProprete = 7;
    std::strcpy(pageScan.nomFichierSource, "page.bmp");
  }
  void TearDown() override {
    if (listeFichiers.offscreenGeneral) DisposeOffscreen(&listeFichiers.offscreenGeneral);
    LibereHandle(&listeFichiers.tabFichiers);
    listeFichiers.nbFichiers = 0;
    listeFichiers.numPage = -1;
    // The base tear-down comes last because its count of live bitmaps must no longer include the
    // project page.
    StaffTest::TearDown();
  }
};

TEST_F(QualitePageCourante, RatingLeavesThePageAndItsResultAsTheyWere) {
  OffscreenPtr page = listeFichiers.offscreenGeneral;
  const std::vector<uint8_t> pixels(page->pixels, page->pixels + page->rowBytes * page->height);
  const Handle portees = pageScan.tabPortees;

  const int16_t qualite = GetQualitePageCourante();
  EXPECT_GT(qualite, 0);
  EXPECT_EQ(EntreeFichierScan(0).qualite.calculee, 1);
  EXPECT_EQ(EntreeFichierScan(0).qualite.noteGenerale, qualite);
  ASSERT_NE(listeFichiers.offscreenGeneral, nullptr);
  // The page is read again from the list, so the pixel check holds whether or not the rating kept
  // the same bitmap.
  page = listeFichiers.offscreenGeneral;
  EXPECT_EQ(std::vector<uint8_t>(page->pixels, page->pixels + page->rowBytes * page->height), pixels);
  EXPECT_EQ(pageScan.tabPortees, portees);
  EXPECT_EQ(pageScan.nbPortees, 1);
  EXPECT_EQ(PorteeScanIndex(0).yPremiereLigne, 1234);
  EXPECT_EQ(pageScan.interligneMoyenne, 33.0f);
  EXPECT_EQ(pageScan.noteProprete, 7);
  EXPECT_STREQ(pageScan.nomFichierSource, "page.bmp");
  // Cached: a second call does not rate again.
  EntreeFichierScan(0).qualite.noteGenerale = 123;
  EXPECT_EQ(GetQualitePageCourante(), 123);
  EXPECT_STREQ(GetLibQualitePageCourante(), LibelleQualite(1, 123));
  RazQualitePagePageCourante();
  EXPECT_EQ(EntreeFichierScan(0).qualite.calculee, 0);
}

TEST_F(QualitePageCourante, WithoutASwapFileThePageIsNotRated) {
  AlertRecorder alertes;
  const std::string dossier = DossierTemporaire();
  // Pointing the temporary folder into a folder that does not exist leaves the rating without its
  // temporary file.
  FixeDossierTemporaire(MakeTestFolder("qualite") + "/missing/folder");
  OffscreenPtr page = listeFichiers.offscreenGeneral;
  EXPECT_EQ(GetQualitePageCourante(), -1);
  EXPECT_STREQ(GetLibQualitePageCourante(), "...");
  FixeDossierTemporaire(dossier);
  // The failed rating keeps the same bitmap, stores no score and keeps the staff result.
  EXPECT_EQ(listeFichiers.offscreenGeneral, page);
  EXPECT_EQ(EntreeFichierScan(0).qualite.calculee, 0);
  EXPECT_EQ(pageScan.nbPortees, 1);
}

TEST_F(QualitePageCourante, NoCurrentPageHasNoRating) {
  listeFichiers.numPage = -1;
  EXPECT_EQ(GetQualitePageCourante(), -1);
  EXPECT_STREQ(GetLibQualitePageCourante(), "...");
}

}  // namespace
