// Shared fixture of the project tests: a fresh empty project in the test's own folders, small page
// images written on demand, and the alerts recorded.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "engine/project/AireCommande.h"
#include "engine/project/ListeScan.h"
#include "engine/storage/Offscreen.h"
#include "engine/storage/Path.h"
#include "support/TestSupport.h"
#include "toolbox/BmpWriter.h"
#include "toolbox/Folders.h"

class ProjetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCouleurs();
    ASSERT_TRUE(InitChemins());
    AnnulePreserveListeFichierScan();
    LibereListeFichierScan();
    FixeLargeurIcones(0);
  }
  void TearDown() override {
    AnnulePreserveListeFichierScan();
    LibereListeFichierScan();
    FixeLargeurIcones(0);
    FixeVueProjet(nullptr);
  }

  /// Writes a white page of `largeur` x `hauteur` named `nom` into `dossier`.
  static void EcritPage(const std::string& dossier, const std::string& nom, int16_t largeur = 64,
                        int16_t hauteur = 48) {
    OffscreenPtr page = CreeOffscreen(largeur, hauteur, 8);
    EraseSurface(*page, idxCouleurBlanc);
    ASSERT_TRUE(WriteBmp8(JoinPath(dossier, nom), *page));
    DisposeOffscreen(&page);
  }

  static bool Ajoute(const std::string& dossier, const std::string& nom) {
    return AjoutePageListeFichierScan(kVolumeRacine, IdentifiantDossier(dossier), dossier.c_str(), nom.c_str());
  }

  /// Loads project `nom` of `dossier`, reporting a missing file.
  static bool Charge(const std::string& dossier, const std::string& nom) {
    return ChargeListeFichierScan(kVolumeRacine, IdentifiantDossier(dossier), dossier.c_str(), nom.c_str(), true);
  }

  AlertRecorder alertes_;
};
