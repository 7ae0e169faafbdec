// One staff set up by hand for the note assembly tests: five flat lines from row 60 of an 800 x 200
// strip, staff space 16 (staff position p lies at row 60 + 8 p), with candidates placed by hand.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/frame/Status.h"
#include "engine/music/AnalyseNotes.h"
#include "engine/records/ListeFichiers.h"
#include "engine/records/PageScan.h"
#include "engine/storage/Memory.h"
#include "engine/symbols/DetermineCaractere.h"
#include "tests/engine/staff/PagesDessinees.h"

class NotesTest : public ::testing::Test {
 protected:
  static constexpr int16_t kLargeur = 800;
  static constexpr int16_t kHauteur = 200;
  static constexpr int16_t kPremiereLigne = 60;
  static constexpr float kInterligne = 16.0f;

  void SetUp() override {
    InitCouleurs();
    LibereResultatPageScan();
    pageScan = PageScan{};
    SetModeBreak(0);
    listeFichiers.configCalcul = ConfigCalcul{};
    listeFichiers.paramCalcul = ParamCalcul{};
    listeFichiers.numPage = 0;
    RazIdNote();

    pageScan.tabPortees = NewHandleClear(sizeof(PorteeScan));
    pageScan.nbPortees = 1;
    pageScan.indexPortee = 0;
    PorteeScan portee;
    portee.nbLignes = 5;
    portee.interligne = kInterligne;
    portee.airePorteeDansOffscreenGeneral = Rect{0, 0, kHauteur, kLargeur};
    portee.airePorteeAnalyse = portee.airePorteeDansOffscreenGeneral;
    portee.yPremiereLigne = kPremiereLigne;
    portee.yDerniereLigne = static_cast<int16_t>(kPremiereLigne + 4 * kInterligne);
    portee.airePortee = Rect{portee.yPremiereLigne, 0, portee.yDerniereLigne, kLargeur};
    portee.tabPointLigne = NewHandleClear(2 * sizeof(PointLigne));
    portee.nbPointLigne = 2;
    TabPortees()[0] = portee;
    PointLigne* points = TabPointLigne(PorteeScanIndex(0));
    points[0] = PointLigne{1, 0.0f, kPremiereLigne, kInterligne};
    points[1] = PointLigne{1, kLargeur, kPremiereLigne, kInterligne};
    pageScan.offscreenPortee = PageBlanche(kLargeur, kHauteur);
    pageScan.offscreenLignes = PageBlanche(kLargeur, kHauteur);
    for (int k = 0; k < 5; ++k) {
      const int y = kPremiereLigne + static_cast<int>(k * kInterligne);
      Noircit(pageScan.offscreenLignes, 0, y, kLargeur, y + 1);
    }
  }
  void TearDown() override {
    LibereResultatPageScan();
    pageScan = PageScan{};
    SetModeBreak(0);
    listeFichiers.configCalcul = ConfigCalcul{};
    listeFichiers.paramCalcul = ParamCalcul{};
    listeFichiers.numPage = -1;
  }

  static PorteeScan& Portee() { return PorteeScanIndex(0); }
  /// Row of staff position p.
  static int16_t Y(int p) { return static_cast<int16_t>(kPremiereLigne + p * 8); }

  /// Adds candidate `car` at (x, y) on graph `graphe`. \return its index.
  static int16_t Candidat(int16_t car, int16_t prob, int16_t x, int16_t y, int16_t graphe = 0) {
    return AjouteEltProbCaractere(graphe, car, prob, Point{y, x});
  }
  static const ProbCar& CandidatIndex(int16_t index) { return TabProbCar(pageScan)[index]; }

  /// Appends a note made by hand (for the passes that run on the note table).
  static NoteScan& Note(int16_t car, int16_t x, int16_t y, int16_t posQueue = PAS_DE_QUEUE) {
    const size_t taille = static_cast<size_t>(Portee().nbNotes + 1) * sizeof(NoteScan);
    if (Portee().tabNotes == nullptr) {
      Portee().tabNotes = NewHandleClear(taille);
    } else {
      RetailleHandle(Portee().tabNotes, taille);
    }
    NoteScan& note = TabNotes(Portee())[Portee().nbNotes++];
    note = NoteScan{};
    note.typeCorps = car;
    note.ptPos = Point{y, x};
    note.posQueue = posQueue;
    note.isSilence = car == TYPE_CORPS_SOUPIR || car == TYPE_CORPS_PAUSE || car == TYPE_CORPS_DEMI_SOUPIR;
    return note;
  }
  static NoteScan& NoteIndex(int16_t n) { return TabNotes(Portee())[n]; }

  /// A copy of the staff's notes.
  static std::vector<NoteScan> Notes() {
    const NoteScan* notes = TabNotes(Portee());
    return notes ? std::vector<NoteScan>(notes, notes + Portee().nbNotes) : std::vector<NoteScan>{};
  }
};
