// Flags of unbeamed black heads and augmentation dots, alone and in the passes over a staff.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/music/AnalyseCroches.h"
#include "engine/music/AnalyseSymboles.h"
#include "engine/music/PointeNotes.h"
#include "engine/records/Sonata.h"
#include "engine/staff/RecherchePortees.h"
#include "tests/engine/music/PorteeNotes.h"

namespace {

bool MemeRect(const Rect& a, const Rect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

// ---- Flags ----

TEST(ZoneCroche, TheFlagZoneFollowsTheStem) {
  struct Cas {
    int16_t posQueue;
    Rect zone;
  };
  // Head at (x 200, y 100), stem 50 long, interline 10, head width 12.
  for (const Cas cas : {Cas{QUEUE_HAUT_DROITE, Rect{20, 205, 100, 220}},
                        Cas{QUEUE_HAUT_GAUCHE, Rect{40, 195, 100, 205}},
                        Cas{QUEUE_BAS_GAUCHE, Rect{100, 195, 140, 210}},
                        Cas{QUEUE_BAS_DROITE, Rect{100, 207, 160, 217}},
                        Cas{PAS_DE_QUEUE, Rect{100, 207, 160, 217}}}) {
    NoteScan note;
    note.ptPos = Point{100, 200};
    note.hauteurQueue = 50;
    note.posQueue = cas.posQueue;
    const Rect zone = ZoneCrocheNote(note, 10.0, 12);
    EXPECT_TRUE(MemeRect(zone, cas.zone))
        << cas.posQueue << ": " << zone.top << " " << zone.left << " " << zone.bottom << " " << zone.right;
  }
  // Fractions are cut toward zero.
  NoteScan note;
  note.ptPos = Point{100, 200};
  note.posQueue = QUEUE_HAUT_DROITE;
  EXPECT_TRUE(MemeRect(ZoneCrocheNote(note, 15.0, 0), Rect{55, 207, 100, 230}));
}

TEST_F(NotesTest, AnUnbeamedBlackHeadTakesTheFlagAboveItsStem) {
  struct Cas {
    int16_t car;
    int16_t prob;
    int16_t nbDivDuree;
  };
  for (const Cas cas : {Cas{SONATA_HAMPE_MONT_CROCHE, 800, 1}, Cas{SONATA_HAMPE_MONT_DOUBLE_CROCHE, 701, 2},
                        Cas{SONATA_HAMPE_MONT_TRIPLE_CROCHE, 900, 3}, Cas{SONATA_HAMPE_MONT_QUADRUPLE_CROCHE, 900, 4},
                        Cas{SONATA_HAMPE_MONT_CROCHE, 700, 0},  // not above the flag threshold
                        Cas{SONATA_DIESE, 900, 0}}) {
    LibereTableauPossibiliteCaracteres();
    LibereTable(&Portee().tabNotes, &Portee().nbNotes);
    Note(TYPE_CORPS_NOIRE, 200, 120, QUEUE_HAUT_DROITE).hauteurQueue = 56;
    const int16_t croche = Candidat(cas.car, cas.prob, 215, 70);
    ASSERT_TRUE(TraiteCrochesPortee());
    const NoteScan note = NoteIndex(0);
    EXPECT_EQ(note.nbDivDuree, cas.nbDivDuree) << cas.car << " " << cas.prob;
    if (cas.nbDivDuree != 0) {
      EXPECT_EQ(note.tabCroche[0].pos.h, 215);
      EXPECT_EQ(note.tabCroche[0].pos.v, 70);
      EXPECT_EQ(note.tabCroche[0].probPresence, cas.prob);
      EXPECT_EQ(CandidatIndex(croche).actif, 0);
    } else {
      EXPECT_EQ(note.tabCroche[0].probPresence, 0);
    }
  }
}

TEST_F(NotesTest, BeamedHeadsOpenHeadsAndFarFlagsTakeNoFlagButRejectedBlackHeadsDo) {
  Note(TYPE_CORPS_NOIRE, 100, 120, QUEUE_HAUT_DROITE).nbDivDuree = 1;  // beamed
  Note(TYPE_CORPS_BLANCHE, 200, 120, QUEUE_HAUT_DROITE);
  Note(TYPE_CORPS_NOIRE, 300, 120, QUEUE_HAUT_DROITE).valide = kNoteRejetee;
  Note(TYPE_CORPS_NOIRE, 400, 120, QUEUE_HAUT_DROITE);
  for (int16_t n = 0; n < 4; ++n) NoteIndex(n).hauteurQueue = 56;
  for (const int16_t x : {110, 210, 310}) Candidat(SONATA_HAMPE_MONT_DOUBLE_CROCHE, 900, x, 80);
  Candidat(SONATA_HAMPE_MONT_CROCHE, 900, 440, 80);  // 2.5 interlines right of the head
  ASSERT_TRUE(TraiteCrochesPortee());
  EXPECT_EQ(NoteIndex(0).nbDivDuree, 1);
  EXPECT_EQ(NoteIndex(1).nbDivDuree, 0);
  EXPECT_EQ(NoteIndex(2).nbDivDuree, 2);
  EXPECT_EQ(NoteIndex(3).nbDivDuree, 0);
}

// ---- Flags read on the strip at the stem's end ----

/// A note drawn on the strip of the staff (interline 16): a black head around (x, y) `largeur`
/// wide, a stem two columns wide from the head's centre row to its end longueurTige_ rows away
/// (right of the head going up, left of it going down) and, when asked, a flag drawn at the stem's end as the
/// common engravings draw it: a wedge touching the stem, 12 rows long and growing to 10 columns,
/// then a thin tail two columns wide running on toward the head to row 40 from the end, cut for
/// two rows where a staff line was removed. `decalage` moves the flag right of the stem, `racine`
/// moves it back from the stem's end toward the head (the stem running on bare past the flag).
/// With `nbCroches` flags, each further wedge starts a space (16 rows) after the one before and the
/// tail hangs from the last.
class CrocheDessinee : public NotesTest {
 protected:

  NoteScan& NoteDessinee(int16_t x, int16_t y, bool monte, bool avecCroche, int largeur, int decalage = 0,
                         int racine = 0, int nbCroches = 1) {
    NoteScan& note = Note(TYPE_CORPS_NOIRE, x, y, monte ? QUEUE_HAUT_DROITE : QUEUE_BAS_GAUCHE);
    note.hauteurQueue = static_cast<int16_t>(longueurTige_);
    OffscreenPtr bande = pageScan.offscreenPortee;
    Noircit(bande, x, y - 7, x + largeur, y + 8);
    const int tige = monte ? x + largeur : x - 2;  // the stem's left column
    const int versTete = monte ? 1 : -1;
    const int finTige = monte ? y - longueurTige_ : y + longueurTige_;
    Noircit(bande, tige, std::min<int>(y, finTige), tige + 2, std::max<int>(y, finTige) + 1);
    const int bout = finTige + versTete * racine;  // where the flag starts
    xTige_ = tige + 1;
    bout_ = finTige;
    if (!avecCroche) return note;
    const int x0 = tige + 2 + decalage;  // first column right of the stem
    for (int n = 0; n < nbCroches; ++n) {
      for (int k = 1; k <= 12; ++k) {
        const int r = bout + versTete * (16 * n + k);
        Noircit(bande, x0, r, x0 + 1 + std::min(k, 9), r + 1);
      }
    }
    for (int k = 13; k <= 40; ++k) {
      if (k == 28 || k == 29) continue;  // the removed staff line
      const int r = bout + versTete * (16 * (nbCroches - 1) + k);
      const int c = k < 28 ? x0 + 8 : x0 + 7;
      Noircit(bande, c, r, c + 2, r + 1);
    }
    return note;
  }
  /// The strip's view.
  static VueImage Bande() { return VueOffscreen(pageScan.offscreenPortee); }

  int longueurTige_ = 56;  // head centre to stem end, rows
  int xTige_ = 0;          // the stem's right column
  int bout_ = 0;   // the stem's end row
};

TEST_F(CrocheDessinee, AFlagAtTheEndOfAStemUpOrDownIsRead) {
  // The stem may run on bare past the flag's root for a few rows (a slanted stem, an engraving
  // whose stem outruns the flag): the flag is still read.
  for (const int racine : {0, 6}) {
    for (const bool monte : {true, false}) {
      SCOPED_TRACE(monte);
      SCOPED_TRACE(racine);
      EraseSurface(*pageScan.offscreenPortee, idxCouleurBlanc);
      LibereTable(&Portee().tabNotes, &Portee().nbNotes);
      const NoteScan note = NoteDessinee(300, monte ? 130 : 70, monte, true, 18, 0, racine);
      Point pos{-1, -1};
      EXPECT_EQ(CrocheAuBoutDeTige(Bande(), note, kInterligne, 18, &pos), 1);
      if (racine == 0) {
        // Halfway along the 41 rows of ink (row 20 from the end), halfway across its 10 columns.
        EXPECT_EQ(pos.v, bout_ + (monte ? 20 : -20));
        EXPECT_EQ(pos.h, xTige_ + 5);
      }
    }
  }
}

TEST_F(CrocheDessinee, LoneSpecksBesideTheFlagDoNotHideIt) {
  // On a specked page: one pixel in the band a flag never reaches (23 columns right of the stem,
  // beside the flag's rows) and one just off the stem before the flag's root.
  const NoteScan note = NoteDessinee(300, 130, true, true, 18);
  Noircit(pageScan.offscreenPortee, xTige_ + 23, bout_ + 20, xTige_ + 24, bout_ + 21);
  Noircit(pageScan.offscreenPortee, xTige_ + 5, bout_, xTige_ + 6, bout_ + 1);
  EXPECT_EQ(CrocheAuBoutDeTige(Bande(), note, kInterligne, 18, nullptr), 1);
  // Two pixels there, one above the other, are the edge of something wider than a flag.
  Noircit(pageScan.offscreenPortee, xTige_ + 23, bout_ + 21, xTige_ + 24, bout_ + 22);
  EXPECT_EQ(CrocheAuBoutDeTige(Bande(), note, kInterligne, 18, nullptr), 0);
}

TEST_F(CrocheDessinee, TheFlagsAreCountedByTheirRootsAlongTheStem) {
  // Two wedges a space apart on a stem of four and a half spaces: a sixteenth's flags, up or down.
  longueurTige_ = 72;
  for (const bool monte : {true, false}) {
    SCOPED_TRACE(monte);
    EraseSurface(*pageScan.offscreenPortee, idxCouleurBlanc);
    LibereTable(&Portee().tabNotes, &Portee().nbNotes);
    const NoteScan note = NoteDessinee(300, monte ? 130 : 70, monte, true, 18, 0, 0, 2);
    EXPECT_EQ(CrocheAuBoutDeTige(Bande(), note, kInterligne, 18, nullptr), 2);
  }
}

TEST_F(CrocheDessinee, OneFlagCandidateOnAStemWithTwoRootsMakesASixteenth) {
  // The candidates give each head one flag; the strip shows two on the first stem, one on the
  // second.
  longueurTige_ = 72;
  const int largeur = CalculeLargeurCar(Portee(), SONATA_CORPS_NOIRE);
  NoteDessinee(200, 130, true, true, largeur, 0, 0, 2);
  NoteDessinee(400, 130, true, true, largeur, 0, 0, 1);
  Candidat(SONATA_HAMPE_MONT_CROCHE, 800, 220, 80);  // in each head's flag zone
  Candidat(SONATA_HAMPE_MONT_CROCHE, 800, 420, 80);
  ASSERT_TRUE(TraiteCrochesPortee());
  EXPECT_EQ(NoteIndex(0).nbDivDuree, 2);
  EXPECT_EQ(NoteIndex(0).tabCroche[0].probPresence, 800);
  EXPECT_EQ(NoteIndex(1).nbDivDuree, 1);
  EXPECT_EQ(NoteIndex(1).tabCroche[0].probPresence, 800);
}

TEST_F(CrocheDessinee, TwoFlagCandidatesOnAStemWithOneRootMakeAnEighth) {
  // A single flag whose curved tail the candidate read twice: the strip shows one root. A stem
  // whose end the strip does not read as a flag keeps the candidate's count.
  const int largeur = CalculeLargeurCar(Portee(), SONATA_CORPS_NOIRE);
  NoteDessinee(200, 130, true, true, largeur);
  Note(TYPE_CORPS_NOIRE, 400, 130, QUEUE_HAUT_DROITE).hauteurQueue = 56;  // no stem on the strip
  Candidat(SONATA_HAMPE_MONT_DOUBLE_CROCHE, 900, 215, 90);
  Candidat(SONATA_HAMPE_MONT_DOUBLE_CROCHE, 900, 415, 90);
  ASSERT_TRUE(TraiteCrochesPortee());
  EXPECT_EQ(NoteIndex(0).nbDivDuree, 1);
  EXPECT_EQ(NoteIndex(0).tabCroche[0].probPresence, 900);
  EXPECT_EQ(NoteIndex(1).nbDivDuree, 2);
}

TEST_F(CrocheDessinee, AFlagCandidateIsDroppedWhenTheStemsEndShowsNoFlag) {
  // The candidates hold one flag in the head's flag zone; what the strip shows at the end of a stem
  // five and a half spaces long decides whether it stands.
  struct Cas {
    const char* nom;
    void (*dessine)(OffscreenPtr bande, int xTige, int bout);
    int16_t nbDivDuree;
  };
  const Cas cas[] = {
      // A pedal mark the stem runs into: ink on both sides of the end, joined to the stem.
      {"PedalMarkAcrossTheEnd",
       [](OffscreenPtr b, int x, int bout) { Noircit(b, x - 12, bout - 4, x + 12, bout + 8); }, 0},
      // A head of the chord a space below the end, right of the stem: the end itself is bare.
      {"HeadBelowTheEnd", [](OffscreenPtr b, int x, int bout) { Noircit(b, x + 1, bout + 16, x + 19, bout + 30); },
       0},
      // A dynamic a space above the bare stem's end, with a staff line's remnant beside the end.
      {"DynamicAboveTheEnd",
       [](OffscreenPtr b, int x, int bout) {
         Noircit(b, x - 8, bout - 36, x + 14, bout - 18);
         Noircit(b, x + 1, bout + 4, x + 4, bout + 6);
       },
       0},
      // A flag with a rest of another voice left of the stem's end, standing apart from it.
      {"FlagWithARestBeside",
       [](OffscreenPtr b, int x, int bout) { Noircit(b, x - 12, bout - 2, x - 3, bout + 12); }, 1},
  };
  const int largeur = CalculeLargeurCar(Portee(), SONATA_CORPS_NOIRE);
  longueurTige_ = 88;
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    EraseSurface(*pageScan.offscreenPortee, idxCouleurBlanc);
    LibereTable(&Portee().tabNotes, &Portee().nbNotes);
    LibereTableauPossibiliteCaracteres();
    NoteDessinee(200, 130, true, c.nbDivDuree != 0, largeur);
    c.dessine(pageScan.offscreenPortee, xTige_, bout_);
    // The candidate's row: the dynamic's middle, or along the stem for what touches its end.
    const int rangee = std::string(c.nom) == "DynamicAboveTheEnd" ? bout_ - 27 : bout_ + 20;
    Candidat(SONATA_HAMPE_MONT_CROCHE, 1248, 215, static_cast<int16_t>(rangee));
    ASSERT_TRUE(TraiteCrochesPortee());
    EXPECT_EQ(NoteIndex(0).nbDivDuree, c.nbDivDuree);
    EXPECT_EQ(NoteIndex(0).tabCroche[0].probPresence, c.nbDivDuree != 0 ? 1248 : 0);
  }
}

TEST_F(CrocheDessinee, AHeadOfTheChordAcrossTheStemsMiddleDoesNotHideTheBareEnd) {
  // A stem going down through a chord: a head of the chord lies across the stem's middle row, the
  // stem's end is bare. The stem is read further down; the flag candidate is dropped.
  const int largeur = CalculeLargeurCar(Portee(), SONATA_CORPS_NOIRE);
  NoteDessinee(200, 70, false, false, largeur);
  Noircit(pageScan.offscreenPortee, xTige_ - 1, 90, xTige_ + 19, 106);
  Candidat(SONATA_HAMPE_MONT_CROCHE, 1248, 205, 110);
  TigeSurBande tige;
  ASSERT_TRUE(TrouveTigeSurBande(Bande(), NoteIndex(0), kInterligne, largeur, &tige));
  EXPECT_EQ(tige.bout, bout_);
  ASSERT_TRUE(TraiteCrochesPortee());
  EXPECT_EQ(NoteIndex(0).nbDivDuree, 0);
}

TEST_F(CrocheDessinee, TheStemIsTheLongRunAcrossItsMiddleNotTheFlagsTail) {
  // With a head taken wider than drawn, the stem is looked for nine columns right of its place,
  // where the flag's thin tail crosses the stem's middle row: the stem runs long up and down, the
  // tail does not.
  longueurTige_ = 50;
  const NoteScan note = NoteDessinee(300, 130, true, true, 18);
  TigeSurBande tige;
  ASSERT_TRUE(TrouveTigeSurBande(Bande(), note, kInterligne, 27, &tige));
  EXPECT_EQ(tige.droite, xTige_);
  EXPECT_EQ(tige.bout, bout_);
  EXPECT_EQ(tige.sens, -1);
}

TEST_F(CrocheDessinee, WhatIsNoFlagAtTheStemsEndIsNotRead) {
  struct Cas {
    const char* nom;
    void (*dessine)(OffscreenPtr bande, int xTige, int bout);
  };
  const Cas cas[] = {
      {"BareStem", [](OffscreenPtr, int, int) {}},
      // Three rows of a line remnant, a space wide: too short along the stem.
      {"LineRemnant", [](OffscreenPtr b, int x, int bout) { Noircit(b, x + 1, bout, x + 17, bout + 3); }},
      // A slur leaving the stem's end downward to the right, one row every two columns for 60
      // columns: long enough along the stem, but it reaches far right of a flag.
      {"SlurFromTheEnd",
       [](OffscreenPtr b, int x, int bout) {
         for (int c = 0; c < 60; ++c) Noircit(b, x + 1 + c, bout + c / 2, x + 2 + c, bout + c / 2 + 2);
       }},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    EraseSurface(*pageScan.offscreenPortee, idxCouleurBlanc);
    LibereTable(&Portee().tabNotes, &Portee().nbNotes);
    const NoteScan note = NoteDessinee(300, 130, true, false, 18);
    c.dessine(pageScan.offscreenPortee, xTige_, bout_);
    Point pos{-1, -1};
    EXPECT_EQ(CrocheAuBoutDeTige(Bande(), note, kInterligne, 18, &pos), 0);
    EXPECT_EQ(pos.v, -1);
  }
  // A flag's shape three columns off the stem touches nothing: no flag.
  EraseSurface(*pageScan.offscreenPortee, idxCouleurBlanc);
  LibereTable(&Portee().tabNotes, &Portee().nbNotes);
  const NoteScan loin = NoteDessinee(300, 130, true, true, 18, 3);
  EXPECT_EQ(CrocheAuBoutDeTige(Bande(), loin, kInterligne, 18, nullptr), 0);
  // Without a stem position, or with a stem under a space and a half, nothing is read.
  NoteScan sansTige = loin;
  sansTige.posQueue = PAS_DE_QUEUE;
  EXPECT_EQ(CrocheAuBoutDeTige(Bande(), sansTige, kInterligne, 18, nullptr), 0);
  NoteScan courte = NoteDessinee(500, 130, true, true, 18);
  courte.hauteurQueue = 23;
  EXPECT_EQ(CrocheAuBoutDeTige(Bande(), courte, kInterligne, 18, nullptr), 0);
}

TEST_F(CrocheDessinee, AnUnbeamedHeadWithoutAFlagCandidateTakesTheFlagDrawnOnTheStrip) {
  // No flag candidate at all: the flag is read on the strip, at the threshold plus one.
  const int largeur = CalculeLargeurCar(Portee(), SONATA_CORPS_NOIRE);
  NoteDessinee(200, 130, true, true, largeur);
  NoteDessinee(400, 130, true, false, largeur);
  ASSERT_TRUE(TraiteCrochesPortee());
  EXPECT_EQ(NoteIndex(0).nbDivDuree, 1);
  EXPECT_EQ(NoteIndex(0).tabCroche[0].probPresence,
            static_cast<int16_t>(listeFichiers.paramCalcul.SeuilReconnaissanceCroche) + 1);
  EXPECT_EQ(NoteIndex(1).nbDivDuree, 0);
}

// ---- Dots ----

TEST(ZonePointe, DotsAreLookedForRightOfTheHeadOrMidStaffRightOfAQuarterRest) {
  NoteScan note;
  note.ptPos = Point{100, 200};
  note.typeCorps = TYPE_CORPS_BLANCHE;
  EXPECT_TRUE(MemeRect(ZonePointeNote(note, 10.0, 12, 60.0), Rect{92, 212, 106, 232}));
  note.typeCorps = TYPE_CORPS_SOUPIR;
  // Middle row trunc(60 + 15) = 75; the rest's own row does not matter.
  EXPECT_TRUE(MemeRect(ZonePointeNote(note, 10.0, 12, 60.0), Rect{72, 207, 77, 217}));
  // Fractions are cut toward zero, left of column 0 too: middle row trunc(60.5 + 22.5) = 83.
  note.ptPos.h = 0;
  EXPECT_TRUE(MemeRect(ZonePointeNote(note, 15.0, 0, 60.5), Rect{79, -7, 86, 7}));
}

TEST_F(NotesTest, DotsAreCountedOneOrTwoWhenTheSecondIsCloseEnough) {
  struct Cas {
    int16_t ecart;  // columns between the two dots; 0: a single dot
    int16_t typePointe;
    int16_t prob;
  };
  for (const Cas cas : {Cas{0, TYPE_POINTE_SIMPLE, 800}, Cas{8, TYPE_POINTE_DOUBLE, 600},
                        Cas{10, TYPE_POINTE_SIMPLE, 800}}) {  // 0.6 interline: one dot only
    LibereTableauPossibiliteCaracteres();
    LibereTable(&Portee().tabNotes, &Portee().nbNotes);
    Note(TYPE_CORPS_BLANCHE, 200, Y(5));
    const int16_t premier = Candidat(SONATA_POINTE, 800, 210, Y(4));
    int16_t second = -1;
    if (cas.ecart != 0) second = Candidat(SONATA_POINTE, 600, static_cast<int16_t>(210 + cas.ecart), Y(4));
    ASSERT_TRUE(TraitePointeNotes());
    EXPECT_EQ(NoteIndex(0).typePointe, cas.typePointe) << cas.ecart;
    EXPECT_EQ(NoteIndex(0).probPresencePointe, cas.prob) << cas.ecart;
    EXPECT_EQ(CandidatIndex(premier).actif, 0);
    if (second >= 0) {
      EXPECT_EQ(CandidatIndex(second).actif, cas.typePointe == TYPE_POINTE_DOUBLE ? 0 : 1);
    }
  }
}

TEST_F(NotesTest, NoMoreThanTwoDotsAndNoneBelowTheThresholdOrOutsideTheZone) {
  Note(TYPE_CORPS_NOIRE, 200, Y(4));
  Note(TYPE_CORPS_NOIRE, 400, Y(4));
  for (const int16_t x : {204, 208, 212}) Candidat(SONATA_POINTE, 900, x, Y(4));
  Candidat(SONATA_POINTE, 400, 410, Y(4));                        // not above the threshold
  Candidat(SONATA_POINTE, 900, 440, Y(4));                        // two interlines right: outside
  Candidat(SONATA_POINTE, 900, 410, static_cast<int16_t>(Y(4) + 10));  // 0.6 interline below: outside
  ASSERT_TRUE(TraitePointeNotes());
  EXPECT_EQ(NoteIndex(0).typePointe, TYPE_POINTE_DOUBLE);
  EXPECT_EQ(NoteIndex(1).typePointe, TYPE_POINTE_NON);
  EXPECT_EQ(NoteIndex(1).probPresencePointe, 0);
}

TEST_F(NotesTest, RejectedNotesAndGraceNotesLeaveTheirDotsToTheNoteThatIsWritten) {
  // A black head rejected inside a half note stands at the same place: the dot is the half note's.
  Note(TYPE_CORPS_NOIRE, 200, Y(4)).valide = kNoteRejetee;
  Note(TYPE_CORPS_APPOGIATURE, 201, Y(4));
  Note(TYPE_CORPS_BLANCHE, 202, Y(4));
  const int16_t pointe = Candidat(SONATA_POINTE, 900, 215, Y(4));
  ASSERT_TRUE(TraitePointeNotes());
  EXPECT_EQ(NoteIndex(0).typePointe, TYPE_POINTE_NON);
  EXPECT_EQ(NoteIndex(1).typePointe, TYPE_POINTE_NON);
  EXPECT_EQ(NoteIndex(2).typePointe, TYPE_POINTE_SIMPLE);
  EXPECT_EQ(CandidatIndex(pointe).actif, 0);
}

TEST_F(NotesTest, ADottedQuarterRestFindsItsDotMidStaff) {
  Note(TYPE_CORPS_SOUPIR, 300, Y(3));
  Candidat(SONATA_POINTE, 900, 303, static_cast<int16_t>(kPremiereLigne + 24));
  ASSERT_TRUE(TraitePointeNotes());
  EXPECT_EQ(NoteIndex(0).typePointe, TYPE_POINTE_SIMPLE);
}

// ---- The passes over a staff ----

TEST_F(NotesTest, TheStaffPassesBuildADottedHalfAndAnEighthWithItsFlag) {
  listeFichiers.configCalcul.tigesObligatoires = 0;
  Candidat(SONATA_CORPS_BLANCHE, 800, 200, Y(5), 1);
  Candidat(SONATA_POINTE, 700, 212, Y(4) + 2, 2);
  Candidat(SONATA_CORPS_NOIRE, 800, 400, Y(7), 3);
  // A head without a stem looks for its flag below it, as on a down stem.
  Candidat(SONATA_HAMPE_MONT_CROCHE, 900, 403, Y(7) + 10, 4);
  ASSERT_TRUE(TraiteSymbolesPortee());
  const std::vector<NoteScan> notes = Notes();
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].typeCorps, TYPE_CORPS_BLANCHE);
  EXPECT_EQ(notes[0].posInterligne, 5);
  EXPECT_EQ(notes[0].typePointe, TYPE_POINTE_SIMPLE);
  EXPECT_EQ(notes[0].probPresencePointe, 700);
  EXPECT_EQ(notes[1].typeCorps, TYPE_CORPS_NOIRE);
  EXPECT_EQ(notes[1].nbDivDuree, 1);
  EXPECT_EQ(notes[1].typePointe, TYPE_POINTE_NON);
}

TEST_F(NotesTest, APassOverAStaffStopsAtABreak) {
  Note(TYPE_CORPS_NOIRE, 200, 120, QUEUE_HAUT_DROITE);
  Candidat(SONATA_POINTE, 900, 210, 120);
  SetModeBreak(1);
  EXPECT_FALSE(TraiteCrochesPortee());
  EXPECT_FALSE(TraitePointeNotes());
  EXPECT_EQ(NoteIndex(0).typePointe, TYPE_POINTE_SIMPLE) << "the note in hand is finished first";
}

}  // namespace
