// One staff in pageScan whose notes and candidates a test writes by hand: its first line on row
// 96 of a 400 x 256 strip, lines 16 rows apart. The page record and the configuration are restored
// afterwards.
#pragma once
#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "engine/frame/Status.h"
#include "engine/records/ListeFichiers.h"
#include "engine/records/PageScan.h"
#include "engine/symbols/DetermineCaractere.h"
#include "toolbox/Memory.h"

/// A candidate of the staff's table.
struct Candidat {
  int16_t car, prob, v, h;
};

class PorteeCandidats : public ::testing::Test {
 protected:
  static constexpr float kInterligne = 16.0f;
  static constexpr float kPremiereLigne = 96.0f;

  void SetUp() override {
    LiberePorteesScan();
    pageScan = PageScan{};
    SetModeBreak(0);
    configAvant_ = listeFichiers.configCalcul;
    pageScan.nbPortees = 1;
    pageScan.tabPortees = NewHandleClear(sizeof(PorteeScan));
    new (TabPortees()) PorteeScan{};
    PorteeScan& portee = PorteeScanIndex(0);
    portee.airePorteeAnalyse = Rect{0, 0, 256, 400};
    portee.nbLignes = 5;
    portee.interligne = kInterligne;
    portee.nbPointLigne = 2;
    portee.tabPointLigne = NewHandleClear(2 * sizeof(PointLigne));
    TabPointLigne(portee)[0] = PointLigne{1, 0.0f, kPremiereLigne, kInterligne};
    TabPointLigne(portee)[1] = PointLigne{1, 400.0f, kPremiereLigne, kInterligne};
  }
  void TearDown() override {
    LibereTableauPossibiliteCaracteres();
    LiberePorteesScan();
    pageScan = PageScan{};
    SetModeBreak(0);
    listeFichiers.configCalcul = configAvant_;
  }
  /// `nb` cleared note records for the staff, to be filled by the test.
  NoteScan* Notes(size_t nb) {
    PorteeScan& portee = PorteeScanIndex(0);
    portee.nbNotes = static_cast<int16_t>(nb);
    portee.tabNotes = NewHandleClear(nb * sizeof(NoteScan) + 1);
    for (size_t k = 0; k < nb; ++k) TabNotes(portee)[k] = NoteScan{};
    return TabNotes(portee);
  }
  /// Adds the candidates in order; candidate k comes from graph k.
  void AjouteCandidats(const std::vector<Candidat>& candidats) {
    for (size_t k = 0; k < candidats.size(); ++k) {
      ASSERT_GE(AjouteEltProbCaractere(static_cast<int16_t>(k), candidats[k].car, candidats[k].prob,
                                       Point{candidats[k].v, candidats[k].h}),
                0);
    }
  }
  const NoteScan& N(int k) const { return TabNotes(PorteeScanIndex(0))[k]; }

 private:
  ConfigCalcul configAvant_;
};
