// The core of the staff search works on a view and a page record of its own.
#include <gtest/gtest.h>

#include "PagesDessinees.h"
#include "engine/staff/ElimineLignes.h"
#include "engine/staff/Qualite.h"
#include "engine/staff/RecherchePortees.h"

namespace {

using CoeurRecherche = StaffTest;

// Two staves with the default space of 16, drawn at rows 100 and 400, differ from the single staff
// of space 20 that stays in pageScan, so any write into pageScan by the core would show.
TEST_F(CoeurRecherche, FillsItsOwnPageRecordAndLeavesThePageBeingWorkedOn) {
  Page page(1000, 700);
  PorteeDessinee haut;
  PorteeDessinee bas;
  bas.yHaut = 400.0;
  haut.Dessine(page);
  bas.Dessine(page);

  // pageScan holds the result of another page: one staff.
  Page autre(1000, 300);
  PorteeDessinee seule;
  seule.interligne = 20.0;
  seule.Dessine(autre);
  ASSERT_TRUE(Recherche(autre));
  ASSERT_EQ(pageScan.nbPortees, 1);
  // The handle and the mean space are kept to prove later that the core neither replaces nor frees
  // the current result.
  const Handle staves = pageScan.tabPortees;
  const float interligne = pageScan.interligneMoyenne;

  // The filter rewrites its bitmap in place, so it runs on a copy and the unfiltered page is still
  // there for the checked entry below.
  OffscreenPtr filtree = DupliqueOffscreen(page);
  ASSERT_TRUE(DoElimineLignesVerticalesOffscreen(filtree, 10));
  PageScan essai;
  EXPECT_EQ(RecherchePortees(VueOffscreen(filtree), essai, listeFichiers.paramCalcul), RECHERCHE_FAITE);
  DisposeOffscreen(&filtree);

  ASSERT_EQ(essai.nbPortees, 2);
  EXPECT_NEAR(essai.interligneMoyenne, 16.0, 0.8);
  EXPECT_EQ(essai.tabSerieLigne, nullptr);
  EXPECT_EQ(TabPortees(essai)[1].nbLignes, 5);
  EXPECT_EQ(pageScan.nbPortees, 1);
  EXPECT_EQ(pageScan.tabPortees, staves);
  EXPECT_EQ(pageScan.interligneMoyenne, interligne);

  // The checked entry on the same page finds the same staves.
  PageScan parEntree;
  // The checked entry gets the page unfiltered and takes its copy. Its staves must match the
  // core's in first line and space.
  OffscreenPtr copie = DupliqueOffscreen(page);
  ASSERT_TRUE(RecherchePorteesEtLibereOffscreen(&copie, parEntree, listeFichiers.paramCalcul));
  ASSERT_EQ(parEntree.nbPortees, essai.nbPortees);
  for (int16_t s = 0; s < essai.nbPortees; ++s) {
    EXPECT_EQ(TabPortees(parEntree)[s].yPremiereLigne, TabPortees(essai)[s].yPremiereLigne) << s;
    EXPECT_EQ(TabPortees(parEntree)[s].interligne, TabPortees(essai)[s].interligne) << s;
  }
  LibereResultatPageScan(essai);
  LibereResultatPageScan(parEntree);
  // Releasing a record also empties its staff handle.
  EXPECT_EQ(essai.tabPortees, nullptr);
}

TEST_F(CoeurRecherche, ABlankViewHasNoStaffAndNoSeries) {
  Page page(200, 100);
  PageScan essai;
  EXPECT_EQ(RecherchePortees(VueOffscreen(page), essai, listeFichiers.paramCalcul), RECHERCHE_FAITE);
  EXPECT_EQ(essai.nbPortees, 0);
  EXPECT_EQ(essai.interligneMoyenne, 0.0f);
  EXPECT_EQ(essai.tabSerieLigne, nullptr);
  LibereResultatPageScan(essai);
}

// Rating into the caller's own record must find the staff of space 14 while pageScan keeps the
// handle from the earlier search.
TEST_F(CoeurRecherche, RatingAPageIntoItsOwnRecordKeepsTheCurrentResult) {
  Page autre(1000, 300);
  PorteeDessinee seule;
  seule.Dessine(autre);
  ASSERT_TRUE(Recherche(autre));
  const Handle staves = pageScan.tabPortees;

  Page page(1000, 300);
  PorteeDessinee dessin;
  dessin.interligne = 14.0;
  dessin.Dessine(page);
  OffscreenPtr copie = DupliqueOffscreen(page);
  PageScan essai;
  const NotesQualite notes = EvalueQualitePageEtLibereOffscreen(&copie, essai, listeFichiers.paramCalcul);
  EXPECT_EQ(copie, nullptr);
  EXPECT_EQ(essai.nbPortees, 1);
  EXPECT_GT(notes.interligne, 900);
  EXPECT_EQ(pageScan.tabPortees, staves);
  EXPECT_EQ(pageScan.nbPortees, 1);
  LibereResultatPageScan(essai);
}

}  // namespace
