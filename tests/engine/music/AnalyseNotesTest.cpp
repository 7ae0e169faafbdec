// Notes of a staff: heads and rests taken from the candidate table, identifiers, stem sharing in
// chords, black heads inside open heads, grace notes and the black heads read on flags.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/music/AnalyseNotes.h"
#include "engine/music/AnalyseSymboles.h"
#include "engine/records/Sonata.h"
#include "tests/engine/music/PorteeNotes.h"

namespace {

// ---- Identifiers ----

TEST(IdNote, PageStaffAndCounterMakeTheIdentifierAndLongDocumentsWrap) {
  struct Cas {
    int32_t page, portee, compteur;
    int32_t id;
  };
  for (const Cas cas : {Cas{0, 0, 1, 1}, Cas{1, 2, 3, 10020003}, Cas{214, 9, 9999, 2140099999},
                        // 215 pages pass 2^31: the identifier wraps modulo 2^32 instead of overflowing.
                        Cas{215, 0, 1, static_cast<int32_t>(2150000001u)}, Cas{430, 3, 7, static_cast<int32_t>(4300030007u)},
                        Cas{0, 0, INT32_MAX, INT32_MAX}, Cas{0, 1, INT32_MAX, static_cast<int32_t>(2147493647u)}}) {
    EXPECT_EQ(CalculeIdNote(cas.page, cas.portee, cas.compteur), cas.id)
        << cas.page << " " << cas.portee << " " << cas.compteur;
  }
}

// ---- The note pass on candidates ----

TEST_F(NotesTest, TheCounterRunsOverTheStavesOfAPageUntilItIsReset) {
  listeFichiers.configCalcul.tigesObligatoires = 0;
  Candidat(SONATA_CORPS_NOIRE, 800, 300, Y(4));
  ASSERT_TRUE(TraiteNotesPortee());
  Candidat(SONATA_CORPS_NOIRE, 800, 400, Y(4));
  ASSERT_TRUE(TraiteNotesPortee());
  RazIdNote();
  Candidat(SONATA_CORPS_NOIRE, 800, 500, Y(4));
  ASSERT_TRUE(TraiteNotesPortee());
  const std::vector<NoteScan> notes = Notes();
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0].idNote, 10000001);
  EXPECT_EQ(notes[1].idNote, 10000002);
  EXPECT_EQ(notes[2].idNote, 10000001);
}


TEST_F(NotesTest, AStaffOfRestsGivesRestsWithoutStemsOnPositionOne) {
  listeFichiers.numPage = 3;
  Candidat(SONATA_PAUSE, 900, 300, Y(3), 1);
  Candidat(SONATA_SOUPIR, 800, 100, Y(4), 2);
  Candidat(SONATA_DEMI_SOUPIR, 700, 200, Y(5), 3);
  const int16_t pointeSurSoupir = Candidat(SONATA_POINTE, 900, 110, Y(4), 2);
  ASSERT_TRUE(TraiteNotesPortee());
  const std::vector<NoteScan> notes = Notes();
  ASSERT_EQ(notes.size(), 3u);
  const int16_t codes[] = {SONATA_SOUPIR, SONATA_DEMI_SOUPIR, SONATA_PAUSE};
  for (size_t n = 0; n < 3; ++n) {
    EXPECT_EQ(notes[n].typeCorps, codes[n]);
    EXPECT_EQ(notes[n].isSilence, 1);
    EXPECT_EQ(notes[n].posInterligne, 1);
    EXPECT_EQ(notes[n].posQueue, PAS_DE_QUEUE);
    EXPECT_EQ(notes[n].valide, kNoteValide) << "stems are required of heads only";
    EXPECT_EQ(notes[n].alteration, PAS_D_ALTERATION);
    EXPECT_EQ(notes[n].idGrapheAlteration, -1);
  }
  // Identifiers follow the order of discovery (best first): the fourth page of the list, staff 0.
  EXPECT_EQ(notes[2].idNote, 40000001);
  EXPECT_EQ(notes[0].idNote, 40000002);
  EXPECT_EQ(notes[1].idNote, 40000003);
  EXPECT_EQ(notes[0].idGraphe, 2);
  EXPECT_EQ(notes[0].probPresence, 800);
  EXPECT_EQ(notes[0].ptPos.h, 100);
  // A rest spends its whole graph.
  EXPECT_EQ(CandidatIndex(pointeSurSoupir).actif, 0);
}

// A rest has no pitch: one standing three spaces under the staff, where no ledger line gives a
// head a position, is kept (a head there is not). Two readings of one rest (its knob and its stem
// cut apart, each read as the whole rest) give one rest; a rest a space further on is another.
TEST_F(NotesTest, RestsClearOfTheLedgerLinesAreKeptAndOneSignGivesOneRest) {
  listeFichiers.configCalcul.tigesObligatoires = 0;
  const int16_t sousLaPortee = Y(8 + 6);
  Candidat(SONATA_DEMI_SOUPIR, 800, 100, sousLaPortee, 1);
  Candidat(SONATA_CORPS_NOIRE, 800, 600, sousLaPortee, 2);
  Candidat(SONATA_DEMI_SOUPIR, 800, 300, Y(4), 3);
  Candidat(SONATA_DEMI_SOUPIR, 790, 302, Y(4) + 3, 4);
  Candidat(SONATA_DEMI_SOUPIR, 780, 300 + static_cast<int16_t>(kInterligne), Y(4), 5);
  ASSERT_TRUE(TraiteNotesPortee());
  const std::vector<NoteScan> notes = Notes();
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0].ptPos.h, 100);
  EXPECT_EQ(notes[0].ptPos.v, sousLaPortee);
  EXPECT_EQ(notes[1].ptPos.h, 300);
  EXPECT_EQ(notes[1].idGraphe, 3);
  EXPECT_EQ(notes[2].idGraphe, 5);
  for (const NoteScan& note : notes) {
    EXPECT_EQ(note.isSilence, 1);
    EXPECT_EQ(note.posInterligne, 1);
  }
}

TEST_F(NotesTest, HeadsTakeTheirStaffPositionAndOnlyCandidatesAboveTheThresholdAndRightOfTheClef) {
  listeFichiers.configCalcul.tigesObligatoires = 0;
  Portee().clef.limiteDroite = 150;
  Candidat(SONATA_CORPS_NOIRE, 600, 300, Y(4), 1);
  Candidat(SONATA_CORPS_BLANCHE, 500, 400, Y(-1), 2);
  Candidat(SONATA_RONDE, 401, 500, Y(9), 3);
  Candidat(SONATA_CORPS_NOIRE, 400, 600, Y(2), 4);  // not above the threshold
  Candidat(SONATA_CORPS_NOIRE, 900, 100, Y(2), 5);  // left of the clef, key and metre
  Candidat(SONATA_DIESE, 900, 700, Y(2), 6);       // not a head
  ASSERT_TRUE(TraiteNotesPortee());
  const std::vector<NoteScan> notes = Notes();
  ASSERT_EQ(notes.size(), 3u);
  const int16_t positions[] = {4, -1, 9};
  for (size_t n = 0; n < 3; ++n) {
    EXPECT_EQ(notes[n].posInterligne, positions[n]) << n;
    EXPECT_EQ(notes[n].isSilence, 0);
    EXPECT_EQ(notes[n].valide, kNoteValide);
  }
  EXPECT_EQ(notes[2].typeCorps, SONATA_RONDE);
}

TEST_F(NotesTest, AHeadSpendsTheWholeGraphItIsCutFromOnceTheStaffIsDone) {
  listeFichiers.configCalcul.tigesObligatoires = 0;
  Candidat(SONATA_CORPS_NOIRE, 800, 300, Y(4), 7);
  const int16_t autre = Candidat(SONATA_CLE_SOL, 300, 310, Y(4), 7);
  const int16_t ailleurs = Candidat(SONATA_CLE_SOL, 300, 500, Y(4), 8);
  ASSERT_TRUE(TraiteNotesPortee());
  EXPECT_EQ(CandidatIndex(autre).actif, 0);
  EXPECT_EQ(CandidatIndex(ailleurs).actif, 1);
}

TEST_F(NotesTest, HeadsWithoutStemAreRejectedOnlyWhenStemsAreRequired) {
  for (const uint8_t obligatoires : {0, 1}) {
    LibereTableauPossibiliteCaracteres();
    LibereTable(&Portee().tabNotes, &Portee().nbNotes);
    listeFichiers.configCalcul.tigesObligatoires = obligatoires;
    Candidat(SONATA_CORPS_NOIRE, 800, 300, Y(4));
    Candidat(SONATA_RONDE, 800, 400, Y(4));
    ASSERT_TRUE(TraiteNotesPortee());
    const std::vector<NoteScan> notes = Notes();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].valide, obligatoires ? kNoteRejetee : kNoteValide);
    EXPECT_EQ(notes[1].valide, kNoteValide) << "a whole note has no stem";
  }
}

TEST_F(NotesTest, AWholeNoteLeavesTheVerticalLineBesideItToTheBarOrNeighbourItBelongsTo) {
  // A whole note just above the staff (an ornament's curl read as one) whose left side stands on a
  // bar line spanning the staff (where a stem would hang from a head), and a half note whose stem
  // rises from its right side: only the half note takes the line beside it, the bar line is left
  // to the measures.
  listeFichiers.configCalcul.tigesObligatoires = 0;
  Portee().tabLignesVert = NewHandleClear(2 * sizeof(LigneVertScan));
  Portee().nbLignesVerticales = 2;
  LigneVertScan* lignes = TabLignesVert(Portee());
  lignes[0].pos = Point{Y(0), 601};
  lignes[0].hauteur = static_cast<int16_t>(Y(8) - Y(0));
  lignes[1].pos = Point{static_cast<int16_t>(Y(4) - 56), 514};
  lignes[1].hauteur = 56;
  Candidat(SONATA_RONDE, 600, 600, Y(-1), 1);
  Candidat(SONATA_CORPS_BLANCHE, 600, 500, Y(4), 2);
  ASSERT_TRUE(TraiteNotesPortee());
  const std::vector<NoteScan> notes = Notes();
  ASSERT_EQ(notes.size(), 2u);
  for (const NoteScan& note : notes) {
    if (note.typeCorps == SONATA_RONDE) {
      EXPECT_EQ(note.posQueue, PAS_DE_QUEUE);
      EXPECT_EQ(note.hauteurQueue, 0);
    } else {
      EXPECT_EQ(note.posQueue, QUEUE_HAUT_DROITE);
    }
  }
  EXPECT_EQ(TabLignesVert(Portee())[0].type, LIGNE_MESURE);
  EXPECT_EQ(TabLignesVert(Portee())[1].type, QUEUE_HAUT_DROITE);
}

TEST_F(NotesTest, ABlackHeadTakesTheAccidentalJustLeftOfItAndSpendsItsGraph) {
  listeFichiers.configCalcul.tigesObligatoires = 0;
  Candidat(SONATA_CORPS_NOIRE, 800, 300, Y(4), 1);
  const int16_t diese = Candidat(SONATA_DIESE, 700, 280, Y(4) + 2, 3);
  const int16_t memeGraphe = Candidat(SONATA_BECARRE, 500, 282, Y(4), 3);
  Candidat(SONATA_CORPS_NOIRE, 800, 500, Y(6), 2);
  Candidat(SONATA_BEMOL, 700, 470, Y(6), 4);  // 30 columns left: within two interlines
  Candidat(SONATA_CORPS_NOIRE, 800, 600, Y(2), 5);
  ASSERT_TRUE(TraiteNotesPortee());
  const std::vector<NoteScan> notes = Notes();
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0].alteration, ALTERATION_DIESE);
  EXPECT_EQ(notes[0].probPresenceAlteration, 700);
  EXPECT_EQ(notes[0].idGrapheAlteration, 3);
  EXPECT_EQ(CandidatIndex(diese).actif, 0);
  EXPECT_EQ(CandidatIndex(memeGraphe).actif, 0);
  EXPECT_EQ(notes[1].alteration, ALTERATION_BEMOL);
  EXPECT_EQ(notes[2].alteration, PAS_D_ALTERATION);
  EXPECT_EQ(notes[2].idGrapheAlteration, -1);
}

TEST_F(NotesTest, DoubleSharpsAndDoubleFlatsAreAccidentalsOfTheirHeads) {
  listeFichiers.configCalcul.tigesObligatoires = 0;
  struct Cas {
    int16_t car;
    int16_t alteration;
  };
  for (const Cas cas : {Cas{SONATA_DBL_DIESE, ALTERATION_DOUBLE_DIESE}, Cas{SONATA_DBL_BEMOL, ALTERATION_DOUBLE_BEMOL}}) {
    LibereTableauPossibiliteCaracteres();
    LibereTable(&Portee().tabNotes, &Portee().nbNotes);
    Candidat(SONATA_CORPS_NOIRE, 800, 300, Y(4), 1);
    const int16_t signe = Candidat(cas.car, 700, 280, Y(4), 2);
    // Left over for the second pass: 2.5 interlines left of the next head.
    Candidat(SONATA_CORPS_NOIRE, 800, 500, Y(6), 3);
    Candidat(cas.car, 650, 460, Y(6), 4);
    ASSERT_TRUE(TraiteNotesPortee());
    const std::vector<NoteScan> notes = Notes();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].alteration, cas.alteration) << cas.car;
    EXPECT_EQ(notes[0].probPresenceAlteration, 700);
    EXPECT_EQ(CandidatIndex(signe).actif, 0);
    EXPECT_EQ(notes[1].alteration, cas.alteration) << cas.car;
    EXPECT_EQ(notes[1].probPresenceAlteration, 650);
  }
}

TEST_F(NotesTest, AnAccidentalOnAnotherRowIsNotTheHeadsAccidental) {
  listeFichiers.configCalcul.tigesObligatoires = 0;
  Candidat(SONATA_CORPS_NOIRE, 800, 300, Y(4), 1);
  const int16_t diese = Candidat(SONATA_DIESE, 700, 280, Y(3), 3);  // 8 rows up: outside the zone
  ASSERT_TRUE(TraiteNotesPortee());
  EXPECT_EQ(Notes()[0].alteration, PAS_D_ALTERATION);
  // Nor does the second pass give it: the head is not on its row.
  EXPECT_EQ(CandidatIndex(diese).actif, 0) << "spent by the second pass";
  EXPECT_EQ(Notes()[0].alteration, PAS_D_ALTERATION);
}

TEST_F(NotesTest, TheSecondPassGivesAnAccidentalToAHeadLessThanThreeInterlinesToItsRight) {
  listeFichiers.configCalcul.tigesObligatoires = 0;
  struct Cas {
    int16_t ecart;
    bool attachee;
  };
  for (const Cas cas : {Cas{40, true},    // 2.5 interlines: beyond the first pass, given by the second
                        Cas{47, true}, Cas{48, false}, Cas{56, false}}) {
    LibereTableauPossibiliteCaracteres();
    LibereTable(&Portee().tabNotes, &Portee().nbNotes);
    Candidat(SONATA_CORPS_NOIRE, 800, 300, Y(4), 1);
    Candidat(SONATA_BECARRE, 650, static_cast<int16_t>(300 - cas.ecart), Y(4) + 3, 2);
    ASSERT_TRUE(TraiteNotesPortee());
    const NoteScan note = Notes()[0];
    EXPECT_EQ(note.alteration, cas.attachee ? int16_t{ALTERATION_BECARRE} : int16_t{PAS_D_ALTERATION}) << cas.ecart;
    EXPECT_EQ(note.probPresenceAlteration, cas.attachee ? 650 : 0) << cas.ecart;
  }
}

TEST_F(NotesTest, TheSecondPassPicksTheNearestHeadOnTheRightAndSkipsRestsAndHeadsWithAnAccidental) {
  listeFichiers.configCalcul.tigesObligatoires = 0;
  Candidat(SONATA_CORPS_NOIRE, 800, 300, Y(4), 1);
  Candidat(SONATA_CORPS_NOIRE, 800, 330, Y(4), 2);
  Candidat(SONATA_DIESE, 700, 310, Y(4), 3);  // the first head's own (first pass of the second head)
  Candidat(SONATA_BEMOL, 650, 250, Y(4), 4);  // 50 left of the first head: second pass
  ASSERT_TRUE(TraiteNotesPortee());
  const std::vector<NoteScan> notes = Notes();
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[1].alteration, ALTERATION_DIESE);
  EXPECT_EQ(notes[0].alteration, PAS_D_ALTERATION) << "50 columns is more than three interlines";

  // Now the flat lies 40 left of the first head: it goes to it, not to the farther one.
  LibereTableauPossibiliteCaracteres();
  LibereTable(&Portee().tabNotes, &Portee().nbNotes);
  Candidat(SONATA_SOUPIR, 800, 270, Y(4), 5);
  Candidat(SONATA_CORPS_NOIRE, 800, 300, Y(4), 1);
  Candidat(SONATA_CORPS_NOIRE, 800, 320, Y(4), 2);
  Candidat(SONATA_BEMOL, 650, 260, Y(4), 4);
  ASSERT_TRUE(TraiteNotesPortee());
  const std::vector<NoteScan> suite = Notes();
  ASSERT_EQ(suite.size(), 3u);
  EXPECT_EQ(suite[0].alteration, PAS_D_ALTERATION) << "a rest takes no accidental";
  EXPECT_EQ(suite[1].alteration, ALTERATION_BEMOL);
  EXPECT_EQ(suite[2].alteration, PAS_D_ALTERATION);
}

TEST_F(NotesTest, GraceNotesAreCreatedOnlyWhenAllowed) {
  for (const uint8_t permises : {0, 1}) {
    LibereTableauPossibiliteCaracteres();
    LibereTable(&Portee().tabNotes, &Portee().nbNotes);
    listeFichiers.configCalcul.autoriserAppogiatures = permises;
    listeFichiers.configCalcul.tigesObligatoires = 0;
    Candidat(SONATA_PETITE_CROCHE_MONT, 990, 300, Y(4), 1);  // the best candidate of the staff
    Candidat(SONATA_CORPS_NOIRE, 600, 330, Y(4), 2);
    ASSERT_TRUE(TraiteNotesPortee());
    const std::vector<NoteScan> notes = Notes();
    ASSERT_EQ(notes.size(), permises ? 2u : 1u);
    EXPECT_EQ(notes[0].typeCorps, permises ? TYPE_CORPS_APPOGIATURE : TYPE_CORPS_NOIRE);
    if (permises) {
      EXPECT_EQ(notes[0].valide, kNoteValide) << "a grace note needs no stem";
      EXPECT_EQ(notes[0].posQueue, PAS_DE_QUEUE);
    }
  }
}

TEST_F(NotesTest, AGraceNoteTakesASmallAccidentalOnItsOwnStaffPosition) {
  listeFichiers.configCalcul.autoriserAppogiatures = 1;
  listeFichiers.configCalcul.tigesObligatoires = 0;
  struct Cas {
    int16_t x, y;
    int16_t alteration;
  };
  for (const Cas cas : {Cas{290, Y(4), ALTERATION_DIESE},
                        Cas{290, static_cast<int16_t>(Y(4) - 5), PAS_D_ALTERATION},  // on position 3
                        Cas{280, Y(4), PAS_D_ALTERATION}}) {                          // a whole interline left
    LibereTableauPossibiliteCaracteres();
    LibereTable(&Portee().tabNotes, &Portee().nbNotes);
    Candidat(SONATA_PETITE_CROCHE_MONT, 900, 300, Y(4), 1);
    Candidat(SONATA_PETIT_DIESE, 700, cas.x, cas.y, 2);
    Candidat(SONATA_CORPS_NOIRE, 600, 330, Y(4), 3);
    ASSERT_TRUE(TraiteNotesPortee());
    EXPECT_EQ(Notes()[0].alteration, cas.alteration) << cas.x << " " << cas.y;
  }
}

TEST_F(NotesTest, ABreakEndsThePassWithFalse) {
  Candidat(SONATA_CORPS_NOIRE, 800, 300, Y(4), 1);
  SetModeBreak(1);
  EXPECT_FALSE(TraiteNotesPortee());
  EXPECT_FALSE(TraiteSymbolesPortee());
}

// ---- Chords on one stem ----

TEST_F(NotesTest, AStemlessHeadOfAChordTakesTheStemOfItsNeighbour) {
  struct Cas {
    int16_t posQueue;
    int16_t x;              // the stemless head's column (the stemmed one is at 200, row 100)
    int16_t car;
    bool partage;
    int16_t hauteurQueue;   // of the stemless head once shared
    int16_t nbDivDuree;
  };
  for (const Cas cas : {Cas{QUEUE_HAUT_DROITE, 205, TYPE_CORPS_NOIRE, true, 72, 2},   // stem end at 100 - 56
                        Cas{QUEUE_HAUT_GAUCHE, 190, TYPE_CORPS_NOIRE, true, 72, 2},
                        Cas{QUEUE_BAS_DROITE, 205, TYPE_CORPS_NOIRE, true, 40, 2},    // stem end at 100 + 56
                        Cas{QUEUE_BAS_GAUCHE, 223, TYPE_CORPS_BLANCHE, true, 40, 0},  // a half head has no beams
                        Cas{QUEUE_HAUT_DROITE, 224, TYPE_CORPS_NOIRE, false, 0, 0},   // 1.5 interlines away
                        Cas{QUEUE_HAUT_DROITE, 176, TYPE_CORPS_NOIRE, false, 0, 0}}) {
    for (const uint8_t obligatoires : {0, 1}) {
      LibereTable(&Portee().tabNotes, &Portee().nbNotes);
      Note(TYPE_CORPS_NOIRE, 200, 100, cas.posQueue);
      Note(cas.car, cas.x, 116);
      NoteScan& tige = NoteIndex(0);
      tige.hauteurQueue = 56;
      tige.nbDivDuree = 2;
      tige.accroche = 1;
      tige.idAccroche = 5;
      ConfigCalcul config;
      config.tigesObligatoires = obligatoires;
      ASSERT_TRUE(PartageTigesAccords(Portee(), config));
      const NoteScan tete = NoteIndex(1);
      if (cas.partage) {
        EXPECT_EQ(tete.posQueue, cas.posQueue) << cas.x;
        EXPECT_EQ(tete.ptPos.h, 200);
        EXPECT_EQ(tete.ptPos.v, 116);
        EXPECT_EQ(tete.hauteurQueue, cas.hauteurQueue) << cas.x;
        EXPECT_EQ(tete.nbDivDuree, cas.nbDivDuree);
        EXPECT_EQ(tete.accroche, 1);
        EXPECT_EQ(tete.idAccroche, 5);
        EXPECT_EQ(tete.valide, kNoteValide);
      } else {
        EXPECT_EQ(tete.posQueue, PAS_DE_QUEUE);
        EXPECT_EQ(tete.ptPos.h, cas.x);
        EXPECT_EQ(tete.valide, obligatoires ? kNoteRejetee : kNoteValide) << cas.x;
      }
    }
  }
}

TEST_F(NotesTest, AChordHeadTakesTheNearestStemAndTheFirstOnATie) {
  Note(TYPE_CORPS_NOIRE, 190, 100, QUEUE_HAUT_DROITE).idAccroche = 1;
  Note(TYPE_CORPS_NOIRE, 210, 100, QUEUE_BAS_GAUCHE).idAccroche = 2;
  Note(TYPE_CORPS_NOIRE, 200, 84);
  Note(TYPE_CORPS_NOIRE, 207, 116);
  ASSERT_TRUE(PartageTigesAccords(Portee(), ConfigCalcul{}));
  EXPECT_EQ(NoteIndex(2).idAccroche, 1) << "tie: the first stemmed note";
  EXPECT_EQ(NoteIndex(2).ptPos.h, 190);
  EXPECT_EQ(NoteIndex(3).idAccroche, 2);
}

TEST_F(NotesTest, RestsAndWholeNotesNeverShareAStem) {
  Note(TYPE_CORPS_NOIRE, 200, 100, QUEUE_HAUT_DROITE);
  Note(TYPE_CORPS_SOUPIR, 202, 80);
  Note(TYPE_CORPS_RONDE, 204, 116);
  ASSERT_TRUE(PartageTigesAccords(Portee(), ConfigCalcul{}));
  for (const int16_t n : {1, 2}) {
    EXPECT_EQ(NoteIndex(n).posQueue, PAS_DE_QUEUE);
    EXPECT_EQ(NoteIndex(n).valide, kNoteValide);
  }
}

// ---- Black heads inside open heads ----

TEST_F(NotesTest, ABlackHeadInsideAHalfOrWholeNoteIsRejected) {
  struct Cas {
    int16_t car;
    int16_t dx, dy;
    int16_t valideOuverte;
    bool rejetee;
  };
  for (const Cas cas : {Cas{TYPE_CORPS_BLANCHE, 15, 11, kNoteValide, true}, Cas{TYPE_CORPS_RONDE, -15, -11, kNoteValide, true},
                        Cas{TYPE_CORPS_BLANCHE, 16, 0, kNoteValide, false},  // one interline across
                        Cas{TYPE_CORPS_BLANCHE, 0, 12, kNoteValide, false},  // three quarters of one down
                        Cas{TYPE_CORPS_BLANCHE, 0, 0, kNoteRejetee, false},  // a rejected half note vouches for nothing
                        Cas{TYPE_CORPS_NOIRE, 0, 0, kNoteValide, false}}) {
    LibereTable(&Portee().tabNotes, &Portee().nbNotes);
    Note(cas.car, 300, 100).valide = cas.valideOuverte;
    Note(TYPE_CORPS_NOIRE, static_cast<int16_t>(300 + cas.dx), static_cast<int16_t>(100 + cas.dy));
    ASSERT_TRUE(ElimineNoiresDansBlanches(Portee()));
    EXPECT_EQ(NoteIndex(1).valide, cas.rejetee ? kNoteRejetee : kNoteValide) << cas.dx << " " << cas.dy;
    EXPECT_EQ(NoteIndex(0).valide, cas.valideOuverte);
  }
}

// ---- Grace notes ----

TEST_F(NotesTest, AGraceNoteIsKeptOnlyBeforeAMainNoteAndNotOnANormalNote) {
  struct Cas {
    const char* nom;
    int16_t xNote, yNote;
    bool gardee;
  };
  for (const Cas cas : {Cas{"main note 2 interlines right", 132, 100, true},
                        Cas{"main note just past half an interline", 109, 100, true},
                        Cas{"normal note on the grace note", 108, 100, false},
                        Cas{"normal note 3 interlines right", 148, 100, false},
                        // A grace note may leap more than an octave to its main note.
                        Cas{"main note 5 interlines down", 132, 180, true},
                        Cas{"main note 8 interlines down", 132, 228, false},
                        Cas{"normal note on the left only", 60, 100, false}}) {
    LibereTable(&Portee().tabNotes, &Portee().nbNotes);
    Note(TYPE_CORPS_APPOGIATURE, 100, 100).idGraphe = 1;
    Note(TYPE_CORPS_NOIRE, cas.xNote, cas.yNote).idGraphe = 2;
    ASSERT_TRUE(VerifieAppogiatures(Portee()));
    EXPECT_EQ(NoteIndex(0).valide, cas.gardee ? kNoteValide : kNoteRejetee) << cas.nom;
    EXPECT_EQ(NoteIndex(1).valide, kNoteValide) << cas.nom;
  }
}

TEST_F(NotesTest, AGraceNoteRunIsMeasuredFromItsLastMember) {
  Note(TYPE_CORPS_APPOGIATURE, 100, 100).idGraphe = 1;
  Note(TYPE_CORPS_APPOGIATURE, 120, 92).idGraphe = 2;
  Note(TYPE_CORPS_NOIRE, 160, 100).idGraphe = 3;  // 60 from the first, 40 from the second
  ASSERT_TRUE(VerifieAppogiatures(Portee()));
  EXPECT_EQ(NoteIndex(0).valide, kNoteValide);
  EXPECT_EQ(NoteIndex(1).valide, kNoteValide);
}

TEST_F(NotesTest, TheMembersOfAGraceNoteRunMayStandAnAccidentalApart) {
  // Interline 16: the second grace note is 2.5 interlines after the first (a small sharp between),
  // the main note 2 after the second and 4.5 after the first.
  Note(TYPE_CORPS_APPOGIATURE, 100, 100).idGraphe = 1;
  Note(TYPE_CORPS_APPOGIATURE, 140, 92).idGraphe = 2;
  Note(TYPE_CORPS_NOIRE, 172, 100).idGraphe = 3;
  ASSERT_TRUE(VerifieAppogiatures(Portee()));
  EXPECT_EQ(NoteIndex(0).valide, kNoteValide);
  EXPECT_EQ(NoteIndex(1).valide, kNoteValide);
  EXPECT_EQ(NoteIndex(2).valide, kNoteValide);
}

TEST_F(NotesTest, ARestInsideARunOfGraceNotesIsRejected) {
  Note(TYPE_CORPS_APPOGIATURE, 100, 100).idGraphe = 1;
  Note(TYPE_CORPS_SOUPIR, 120, 92);  // between two members: a piece of the run
  Note(TYPE_CORPS_APPOGIATURE, 140, 92).idGraphe = 2;
  Note(TYPE_CORPS_NOIRE, 170, 100).idGraphe = 3;
  Note(TYPE_CORPS_SOUPIR, 230, 92);  // after the main note: a rest
  ASSERT_TRUE(VerifieAppogiatures(Portee()));
  EXPECT_EQ(NoteIndex(0).valide, kNoteValide);
  EXPECT_EQ(NoteIndex(1).valide, kNoteRejetee);
  EXPECT_EQ(NoteIndex(2).valide, kNoteValide);
  EXPECT_EQ(NoteIndex(3).valide, kNoteValide);
  EXPECT_EQ(NoteIndex(4).valide, kNoteValide);
}

TEST_F(NotesTest, ABallReadAsAGraceHeadIsNotReadAgainAsABlackHead) {
  listeFichiers.configCalcul.autoriserAppogiatures = 1;
  listeFichiers.configCalcul.tigesObligatoires = 0;
  Candidat(SONATA_CORPS_NOIRE, 600, 340, Y(4), 2);         // the main note
  Candidat(SONATA_PETITE_CROCHE_MONT, 500, 300, Y(4), 1);  // a small head...
  Candidat(SONATA_CORPS_NOIRE, 450, 302, Y(4), 1);         // ...read as a black head too
  ASSERT_TRUE(TraiteNotesPortee());
  const std::vector<NoteScan> notes = Notes();
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].typeCorps, TYPE_CORPS_APPOGIATURE);
  EXPECT_EQ(notes[0].valide, kNoteValide);
  EXPECT_EQ(notes[1].ptPos.h, 340);
  EXPECT_EQ(notes[1].valide, kNoteValide);
}

TEST_F(NotesTest, AnAccidentalLeftOfAGraceNoteIsTheGraceNotes) {
  listeFichiers.configCalcul.autoriserAppogiatures = 1;
  listeFichiers.configCalcul.tigesObligatoires = 0;
  struct Cas {
    const char* nom;
    int16_t yPrincipale;
  };
  // The sharp is read at the normal size. On the grace note's height with the main note on it too,
  // the main note takes it first; a step above, nobody did.
  for (const Cas cas : {Cas{"main note on the same position", Y(4)}, Cas{"main note a step above", Y(3)}}) {
    SCOPED_TRACE(cas.nom);
    LibereTableauPossibiliteCaracteres();
    LibereTable(&Portee().tabNotes, &Portee().nbNotes);
    Candidat(SONATA_CORPS_NOIRE, 600, 330, cas.yPrincipale, 3);
    Candidat(SONATA_PETITE_CROCHE_MONT, 500, 310, Y(4), 1);
    Candidat(SONATA_DIESE, 700, 300, Y(4), 2);
    ASSERT_TRUE(TraiteNotesPortee());
    const std::vector<NoteScan> notes = Notes();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].typeCorps, TYPE_CORPS_APPOGIATURE);
    EXPECT_EQ(notes[0].alteration, ALTERATION_DIESE);
    EXPECT_EQ(notes[1].alteration, PAS_D_ALTERATION);
  }
}

TEST_F(NotesTest, AGraceNoteReadAsAnAccidentalOrSharingItsGraphWithHeads) {
  // A normal note uses the grace note's graph as its accidental: the grace note goes.
  Note(TYPE_CORPS_APPOGIATURE, 100, 100).idGraphe = 1;
  Note(TYPE_CORPS_NOIRE, 130, 100).idGrapheAlteration = 1;
  ASSERT_TRUE(VerifieAppogiatures(Portee()));
  EXPECT_EQ(NoteIndex(0).valide, kNoteRejetee);

  // A kept grace note takes its graph back from every other head cut from it, not from its main note.
  LibereTable(&Portee().tabNotes, &Portee().nbNotes);
  Note(TYPE_CORPS_APPOGIATURE, 100, 100).idGraphe = 4;
  Note(TYPE_CORPS_NOIRE, 125, 100).idGraphe = 4;
  Note(TYPE_CORPS_NOIRE, 180, 60).idGraphe = 4;
  Note(TYPE_CORPS_NOIRE, 190, 60).idGraphe = 5;
  ASSERT_TRUE(VerifieAppogiatures(Portee()));
  EXPECT_EQ(NoteIndex(0).valide, kNoteValide);
  EXPECT_EQ(NoteIndex(1).valide, kNoteValide);
  EXPECT_EQ(NoteIndex(2).valide, kNoteRejetee);
  EXPECT_EQ(NoteIndex(3).valide, kNoteValide);
}

TEST_F(NotesTest, RestsNeitherCarryNorBlockAGraceNote) {
  Note(TYPE_CORPS_APPOGIATURE, 100, 100).idGraphe = 1;
  Note(TYPE_CORPS_SOUPIR, 104, 92);
  Note(TYPE_CORPS_SOUPIR, 120, 92);
  Note(TYPE_CORPS_NOIRE, 130, 100).idGraphe = 2;
  ASSERT_TRUE(VerifieAppogiatures(Portee()));
  EXPECT_EQ(NoteIndex(0).valide, kNoteValide);
}

// ---- Sorting ----

TEST_F(NotesTest, NotesAreSortedLeftToRight) {
  for (const int16_t x : {300, 100, 250, 50}) Note(TYPE_CORPS_NOIRE, x, 100);
  TrieNotesSelonX(Portee());
  int16_t precedent = -1;
  for (const NoteScan& note : Notes()) {
    EXPECT_GT(note.ptPos.h, precedent);
    precedent = note.ptPos.h;
  }
}

// ---- Black heads on flags ----

TEST_F(NotesTest, ABlackHeadCandidateOnAStrongerFlagIsSpent) {
  struct Cas {
    int16_t car;
    int16_t probCroche, probNoire;
    int16_t dx, dy;
    bool eliminee;
  };
  for (const Cas cas : {Cas{SONATA_HAMPE_MONT_CROCHE, 800, 600, 10, -12, true},
                        Cas{SONATA_HAMPE_MONT_QUADRUPLE_CROCHE, 800, 600, -16, 16, true},
                        Cas{SONATA_HAMPE_MONT_DOUBLE_CROCHE, 800, 600, 17, 0, false},   // beyond one interline
                        Cas{SONATA_HAMPE_MONT_DOUBLE_CROCHE, 800, 600, 0, 40, false},   // the head at the stem's foot
                        Cas{SONATA_HAMPE_MONT_CROCHE, 700, 600, 0, 0, false},           // flag not above its threshold
                        Cas{SONATA_HAMPE_MONT_CROCHE, 800, 800, 0, 0, false},           // head as good as the flag
                        Cas{SONATA_DIESE, 800, 600, 0, 0, false}}) {
    LibereTableauPossibiliteCaracteres();
    Candidat(cas.car, cas.probCroche, 200, 60, 1);
    const int16_t noire =
        Candidat(SONATA_CORPS_NOIRE, cas.probNoire, static_cast<int16_t>(200 + cas.dx), static_cast<int16_t>(60 + cas.dy), 1);
    ElimineNoireSurCroches(kInterligne);
    EXPECT_EQ(CandidatIndex(noire).actif, cas.eliminee ? 0 : 1) << cas.car << " " << cas.dx << " " << cas.dy;
    EXPECT_EQ(CandidatIndex(0).actif, 1);
  }
}

// The flag reading of a chord stem may put its flag on a head between the stem's ends. Interline
// 16; the flag at (200, 60) and the head under test at (200, 60) (left edge, centre row), its
// partner heads scoring above the flag. A head whose stem runs on past it by two and a quarter
// spaces or more to an end where no head stands is a chord member or the note's own head and
// stays; a flag's curl stands near the stem's free end, with the note's head at the other end,
// and is spent.
TEST_F(NotesTest, AHeadOnAFlagReadingStaysWhenItsStemRunsOnToAFreeEnd) {
  struct Cas {
    const char* nom;
    int16_t type, xTige, haut, bas;  // the vertical line
    std::vector<Point> partenaires;  // other heads (row, left edge)
    bool eliminee;
  };
  const std::vector<Cas> cas = {
      {"down stem of a chord, a fifth above it", PAS_DE_QUEUE, 200, 28, 116, {Point{32, 200}}, false},
      {"up stem of a chord, a third below it", PAS_DE_QUEUE, 219, 6, 76, {Point{76, 200}}, false},
      {"flag's curl at the foot of a down stem", PAS_DE_QUEUE, 200, 10, 76, {Point{12, 201}}, true},
      {"flag's curl at the top of an up stem", PAS_DE_QUEUE, 219, 50, 120, {Point{118, 200}}, true},
      {"a note's head at the foot of its up stem (a sharp read as a flag beside it)", PAS_DE_QUEUE, 219, 2, 56, {}, false},
      {"a stem ending three quarters of a space short of the head", PAS_DE_QUEUE, 219, 2, 48, {}, true},
      {"stem running on too short a way", PAS_DE_QUEUE, 200, 28, 90, {Point{32, 200}}, true},
      {"stem beside the head's column", PAS_DE_QUEUE, 240, 28, 116, {Point{32, 240}}, true},
      {"a bar line, no stem", LIGNE_MESURE, 200, 28, 116, {Point{32, 200}}, true},
      {"no vertical line", PAS_DE_QUEUE, 0, 0, 0, {Point{32, 200}}, true},
  };
  for (const Cas& c : cas) {
    LibereTableauPossibiliteCaracteres();
    LibereTable(&Portee().tabLignesVert, &Portee().nbLignesVerticales);
    if (c.bas > c.haut) {
      Portee().tabLignesVert = NewHandleClear(sizeof(LigneVertScan));
      Portee().nbLignesVerticales = 1;
      LigneVertScan& ligne = TabLignesVert(Portee())[0];
      ligne.type = c.type;
      ligne.pos = Point{c.haut, c.xTige};
      ligne.hauteur = static_cast<int16_t>(c.bas - c.haut);
    }
    Candidat(SONATA_HAMPE_MONT_CROCHE, 800, 200, 60, 1);
    const int16_t noire = Candidat(SONATA_CORPS_NOIRE, 500, 200, 60, 1);
    for (const Point p : c.partenaires) Candidat(SONATA_CORPS_NOIRE, 900, p.h, p.v, 1);
    ElimineNoireSurCroches(kInterligne);
    EXPECT_EQ(CandidatIndex(noire).actif, c.eliminee ? 0 : 1) << c.nom;
  }
}

// ---- Rests on sharps ----

TEST_F(NotesTest, ARestCandidateOnAStrongerSharpOfItsShapeIsSpent) {
  struct Cas {
    int16_t silence;
    int16_t autre;
    int16_t probSilence, probAutre;
    int16_t grapheAutre;
    bool eliminee;
  };
  for (const Cas cas : {Cas{SONATA_SOUPIR, SONATA_DIESE, 540, 1000, 3, true},
                        Cas{SONATA_DEMI_SOUPIR, SONATA_DIESE, 600, 900, 3, true},
                        Cas{SONATA_SOUPIR, SONATA_DIESE, 540, 1000, 4, false},    // the sharp of another shape
                        Cas{SONATA_SOUPIR, SONATA_DIESE, 800, 800, 3, false},     // sharp no better than the rest
                        Cas{SONATA_SOUPIR, SONATA_BECARRE, 760, 840, 3, false}}) {  // naturals are not asked
    LibereTableauPossibiliteCaracteres();
    const int16_t autre = Candidat(cas.autre, cas.probAutre, 200, 60, cas.grapheAutre);
    const int16_t silence = Candidat(cas.silence, cas.probSilence, 200, 60, 3);
    ElimineSilencesSurAlterations();
    EXPECT_EQ(CandidatIndex(silence).actif, cas.eliminee ? 0 : 1) << cas.silence << " " << cas.autre;
    EXPECT_EQ(CandidatIndex(autre).actif, 1);
  }
}

}  // namespace
