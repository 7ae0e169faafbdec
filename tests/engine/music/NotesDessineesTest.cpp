// The note pass on shapes drawn in code: the recognisers fill the candidate table from the strip,
// then the notes are assembled from it.
#include <gtest/gtest.h>

#include "engine/music/AnalyseNotes.h"
#include "engine/music/AnalyseSymboles.h"
#include "engine/records/Sonata.h"
#include "tests/engine/music/PorteeNotes.h"

namespace {

class NotesDessineesTest : public NotesTest {
 protected:
  /// Inks the ellipse that fills the box of `largeur` x `hauteur` centred on (cx, cy).
  static void Ellipse(int cx, int cy, int largeur, int hauteur) {
    for (int y = cy - hauteur / 2; y <= cy + hauteur / 2; ++y) {
      for (int x = cx - largeur / 2; x <= cx + largeur / 2; ++x) {
        const double dx = (x - cx) / (largeur / 2.0);
        const double dy = (y - cy) / (hauteur / 2.0);
        if (dx * dx + dy * dy <= 1.0) Noircit(pageScan.offscreenPortee, x, y, x + 1, y + 1);
      }
    }
  }
  /// A sharp 16 wide and 48 high centred on row cy, its left edge at column x0.
  static void Diese(int x0, int cy) {
    const int y0 = cy - 24;
    Noircit(pageScan.offscreenPortee, x0 + 3, y0, x0 + 6, y0 + 48);
    Noircit(pageScan.offscreenPortee, x0 + 13, y0, x0 + 16, y0 + 48);
    Noircit(pageScan.offscreenPortee, x0, y0 + 14, x0 + 16, y0 + 19);
    Noircit(pageScan.offscreenPortee, x0, y0 + 29, x0 + 16, y0 + 34);
  }
  /// A hollow head: the ellipse with its inner part left white.
  static void Blanche(int cx, int cy, int largeur, int hauteur) {
    Ellipse(cx, cy, largeur, hauteur);
    for (int y = cy - hauteur / 2 + 3; y <= cy + hauteur / 2 - 3; ++y) {
      for (int x = cx - largeur / 2 + 3; x <= cx + largeur / 2 - 3; ++x) {
        const double dx = (x - cx) / (largeur / 2.0 - 3);
        const double dy = (y - cy) / (hauteur / 2.0 - 3);
        if (dx * dx + dy * dy <= 1.0) Remplit(pageScan.offscreenPortee, x, y, x + 1, y + 1, idxCouleurBlanc);
      }
    }
  }
};

TEST_F(NotesDessineesTest, DrawnBlackHeadWithASharpBecomesOneNoteWithItsAccidental) {
  listeFichiers.configCalcul.tigesObligatoires = 0;
  Ellipse(300, Y(4), 21, 15);
  Diese(266, Y(4));
  ASSERT_TRUE(ConstruitTableauPossibiliteCaracteres(kInterligne));
  ASSERT_TRUE(TraiteNotesPortee());
  const std::vector<NoteScan> notes = Notes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].typeCorps, TYPE_CORPS_NOIRE);
  EXPECT_EQ(notes[0].posInterligne, 4);
  EXPECT_EQ(notes[0].alteration, ALTERATION_DIESE);
  EXPECT_GT(notes[0].probPresenceAlteration, 400);
  int16_t grapheDiese = -1;
  for (int16_t c = 0; c < pageScan.nbProbCar; ++c) {
    if (CandidatIndex(c).car == SONATA_DIESE) grapheDiese = CandidatIndex(c).idGraphe;
  }
  EXPECT_NE(grapheDiese, -1);
  EXPECT_EQ(notes[0].idGrapheAlteration, grapheDiese);
  // Whatever else was read on the head's graph or the sharp's graph is spent with them.
  for (int16_t c = 0; c < pageScan.nbProbCar; ++c) {
    EXPECT_EQ(CandidatIndex(c).actif, 0) << CandidatIndex(c).car;
  }
}

TEST_F(NotesDessineesTest, DrawnDottedHalfNoteKeepsItsDot) {
  listeFichiers.configCalcul.tigesObligatoires = 0;
  Blanche(300, Y(5), 21, 15);
  Noircit(pageScan.offscreenPortee, 308, Y(5) - 56, 311, Y(5));  // stem up on the right
  Ellipse(322, Y(4), 5, 5);                                       // the dot in the space above
  ASSERT_TRUE(ConstruitTableauPossibiliteCaracteres(kInterligne));
  ASSERT_TRUE(TraiteSymbolesPortee());
  const std::vector<NoteScan> notes = Notes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].typeCorps, TYPE_CORPS_BLANCHE);
  EXPECT_EQ(notes[0].posInterligne, 5);
  EXPECT_EQ(notes[0].typePointe, TYPE_POINTE_SIMPLE);
}

}  // namespace
