// The scan command on SANE's test device: the page added with the thresholding its image calls
// for, the proposed names, the questions of the preferences, and every failure leaving the project
// as it was with no "Scan.tmp" behind.
#include "engine/project/ScanPage.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "AppareilEssai.h"
#include "engine/project/ProjetTestSupport.h"
#include "engine/frame/Twain.h"
#include "engine/records/ListeFichiers.h"
#include "engine/storage/LastFichiers.h"
#include "engine/storage/Preferences.h"
#include "support/TestSupport.h"
#include "toolbox/Folders.h"

namespace {

/// A scan view that records the questions and answers from lists (the last answer repeats).
class VueEssai : public VueScan {
 public:
  // Records each colour question and answers with the single accepteCouleur flag, so a test can
  // both refuse and read back the exact message.
  bool ConfirmeScanCouleur(const std::string& message) override {
    messagesCouleur.push_back(message);
    return accepteCouleur;
  }
  int ConfirmeQualite(const NotesQualite& /*notes*/) override {
    // Presence is recorded before avantQualite runs, so it shows what the scan command left on
    // disk at each question, not what the hook writes.
    scanPresent.push_back(FileExists(CheminFichierScanTemporaire()));
    if (avantQualite) avantQualite();
    // Answers are taken in order and the last repeats: with {RESCANNE, GARDE}, calls 0, 1 and 2
    // use indexes 0, 1 and min(2, 1) = 1.
    const size_t i = std::min(nbQualite++, reponsesQualite.size() - 1);
    return reponsesQualite[i];
  }
  // Both arguments are in and out: the proposals are kept for checks, then replaced only by a
  // non-empty chosen folder or name.
  bool DialogueSauveImage(std::string& dossier, std::string& nom) override {
    dossierPropose = dossier;
    nomPropose = nom;
    if (!dossierChoisi.empty()) dossier = dossierChoisi;
    if (!nomChoisi.empty()) nom = nomChoisi;
    return accepteDialogue;
  }
  void CurseurFleche() override { ++curseurs; }

  // The defaults accept colour, keep the scan and accept the dialog, so a test changes only the
  // answer it is about.
  bool accepteCouleur = true;
  std::vector<int> reponsesQualite = {QUALITE_SCAN_GARDE};
  std::function<void()> avantQualite;
  bool accepteDialogue = true;
  std::string dossierChoisi, nomChoisi;

  std::vector<std::string> messagesCouleur;
  std::vector<bool> scanPresent;
  size_t nbQualite = 0;
  std::string dossierPropose, nomPropose;
  int curseurs = 0;
};

class ScanPageTest : public ProjetTest {
 protected:
  // The view and the scanned-page folder are global settings, installed here and undone in
  // TearDown; resolution = -1 makes GetScannedPageResolution read -1 until a scan succeeds.
  void SetUp() override {
    DossierConfigSane();
    ProjetTest::SetUp();
    InitDefautPreferences(VeskPref);
    dossier_ = MakeTestFolder("scan-projet");
    FixeDossierPagesScannees(dossier_);
    FixeVueScan(&vue_);
    resolution = -1;
  }
  void TearDown() override {
    // Returns to the starting folder, since one test moves the current folder, and unregisters
    // vue_ before the fixture destroys it.
    SetCurrentFolder(dossierDepart_);
    FixeVueScan(nullptr);
    FixeDossierPagesScannees("");
    // Settings, device choice and preferences are reset so TwainAssist, AfficheQualiteNllePage or
    // a chosen device do not carry into the next test.
    FixeReglagesTwain({});
    DoSelectSourceTwain("");
    InitDefautPreferences(VeskPref);
    ProjetTest::TearDown();
  }

  /// A project "P.fsf" in the test folder with `nbPages` white pages, not modified.
  void Projet(int nbPages) {
    ASSERT_TRUE(FixeEmplacementProjet(dossier_, "P.fsf"));
    for (int i = 0; i < nbPages; ++i) {
      const std::string nom = "page" + std::to_string(i) + ".bmp";
      EcritPage(dossier_, nom);
      ASSERT_TRUE(Ajoute(dossier_, nom));
    }
    // Cleared so that any change to modifie seen by a test comes from the scan.
    listeFichiers.modifie = 0;
  }

  /// Scans from the test device with the quick settings.
  bool Scanne(ModeTwain mode, std::vector<std::pair<std::string, std::string>> options = {}) {
    FixeReglagesTwain(ReglagesEssai(mode, "Solid black", std::move(options)));
    // EXPECT rather than ASSERT because the helper returns a value; the scan is still attempted if
    // selection fails.
    EXPECT_TRUE(DoSelectSourceTwain(kAppareilEssai));
    return DoScannePage();
  }

  /// The project is as Projet(nbPages) left it and nothing of the scan stayed on disk.
  void ProjetInchange(int nbPages) {
    EXPECT_EQ(listeFichiers.nbFichiers, nbPages);
    EXPECT_FALSE(listeFichiers.modifie);
    EXPECT_FALSE(FileExists(CheminFichierScanTemporaire()));
    // A scan would have added a page named after the project and the next page number, P-2.bmp for
    // one page, so its absence shows no copy was made.
    EXPECT_FALSE(FileExists(JoinPath(dossier_, "P-" + std::to_string(nbPages + 1) + ".bmp")));
    // dossierCourant_ is the folder a test expects to be current; one test sets it to dossier_
    // after moving there.
    EXPECT_EQ(GetCurrentFolder(), dossierCourant_);
  }

  VueEssai vue_;
  std::string dossier_;
  // Captured at construction, before SetUp, so TearDown can return to it.
  const std::string dossierDepart_ = GetCurrentFolder();
  std::string dossierCourant_ = dossierDepart_;
};

TEST_F(ScanPageTest, ProposedNamesFollowTheProjectAndItsPageCount) {
  // With no project location the proposal uses the base "Seite" and page 1.
  EXPECT_EQ(NomPageScanneeProposee(), "Seite-1.bmp");
  ASSERT_TRUE(FixeEmplacementProjet(dossier_, "my.song.fsf"));
  // Only the final ".fsf" is dropped, so the inner dot of "my.song" stays.
  EXPECT_EQ(NomPageScanneeProposee(), "my.song-1.bmp");
  ASSERT_TRUE(FixeEmplacementProjet(dossier_, "Song.fsf"));
  for (const char* nom : {"a.bmp", "b.bmp", "c.bmp"}) {
    EcritPage(dossier_, nom);
    ASSERT_TRUE(Ajoute(dossier_, nom));
  }
  EXPECT_EQ(NomPageScanneeProposee(), "Song-4.bmp");
}

TEST_F(ScanPageTest, AScannedPageIsAddedWithTheThresholdingItsBitsCallFor) {
  SAUTE_SANS_APPAREIL_ESSAI();
  const struct {
    ModeTwain mode;
    uint8_t seuillage;
    size_t questionsCouleur;  // TwainAssist asks about every scan that is not black and white
  } cas[] = {{MODE_TWAIN_TRAIT, 0, 0}, {MODE_TWAIN_GRIS, 1, 1}, {MODE_TWAIN_COULEUR, 1, 1}};
  for (const auto& c : cas) {
    SCOPED_TRACE(c.mode);
    // Emptied so each case starts from exactly one page.
    LibereListeFichierScan();
    Projet(1);
    EntreeFichierScan(0).isSeuillage = c.seuillage ? 0 : 1;  // the new page must not copy it
    vue_.messagesCouleur.clear();
    ASSERT_TRUE(Scanne(c.mode)) << ::testing::PrintToString(alertes_.messages());
    ASSERT_EQ(listeFichiers.nbFichiers, 2);
    // numPage 1 is the second entry: the added page becomes the current one.
    EXPECT_EQ(listeFichiers.numPage, 1);
    const FichierScan& page = EntreeFichierScan(1);
    EXPECT_STREQ(page.nom, "P-2.bmp");
    EXPECT_EQ(std::string(page.libPath), dossier_);
    EXPECT_EQ(page.isSeuillage, c.seuillage);
    // The scanned image's own size, unlike the 64-pixel-wide white page 0.
    EXPECT_EQ(page.tx, 39);
    EXPECT_EQ(page.ty, 59);
    EXPECT_NE(listeFichiers.offscreenGeneral, nullptr);
    EXPECT_TRUE(listeFichiers.modifie);
    EXPECT_EQ(GetScannedPageResolution(), 50);
    EXPECT_EQ(vue_.messagesCouleur.size(), c.questionsCouleur);
    EXPECT_EQ(vue_.dossierPropose, dossier_);
    EXPECT_EQ(vue_.nomPropose, "P-2.bmp");
    ASSERT_GT(NbFichiersMenu(), 0);
    EXPECT_EQ(FichierMenu(0)->type, FICHIER_RECENT_IMAGE);
    EXPECT_STREQ(FichierMenu(0)->nom, "P-2.bmp");
    EXPECT_FALSE(FileExists(CheminFichierScanTemporaire()));
    EXPECT_EQ(GetCurrentFolder(), dossierCourant_);
    // Deleted so the next case, which proposes P-2.bmp again, starts without this file.
    DeleteFile(JoinPath(dossier_, "P-2.bmp"));
  }
  // One call per scan across the three cases.
  EXPECT_EQ(vue_.curseurs, 3);
}

TEST_F(ScanPageTest, TheColourQuestionNamesTheBitsAndARefusalAddsNothing) {
  SAUTE_SANS_APPAREIL_ESSAI();
  Projet(1);
  vue_.accepteCouleur = false;
  EXPECT_FALSE(Scanne(MODE_TWAIN_GRIS));
  ASSERT_EQ(vue_.messagesCouleur.size(), 1u);
  EXPECT_EQ(vue_.messagesCouleur[0],
            "The scanned page is not black and white (8 bits per pixel); recognition works best on black-and-white "
            "scans.\rUse this page anyway?");
  ProjetInchange(1);
  // Without TwainAssist nothing is asked.
  VeskPref.TwainAssist = 0;
  vue_.messagesCouleur.clear();
  EXPECT_TRUE(Scanne(MODE_TWAIN_GRIS));
  EXPECT_TRUE(vue_.messagesCouleur.empty());
}

TEST_F(ScanPageTest, QualityAnswersRefuseKeepOrScanAgainIntoAFreshScanTmp) {
  SAUTE_SANS_APPAREIL_ESSAI();
  // Turns on the quality question, answered from each case's list.
  VeskPref.AfficheQualiteNllePage = 1;
  const struct {
    std::vector<int> reponses;
    size_t scans;
    bool ajoute;
  } cas[] = {
      {{QUALITE_SCAN_REFUSE}, 1, false},
      {{QUALITE_SCAN_GARDE}, 1, true},
      {{QUALITE_SCAN_RESCANNE, QUALITE_SCAN_GARDE}, 2, true},
      {{QUALITE_SCAN_RESCANNE, QUALITE_SCAN_RESCANNE, QUALITE_SCAN_REFUSE}, 3, false},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.reponses.size());
    LibereListeFichierScan();
    Projet(1);
    // Assigning a fresh view clears answers, hook and recordings while vue_ stays at the address
    // registered in SetUp.
    vue_ = VueEssai();
    vue_.reponsesQualite = c.reponses;
    // A scan asked again must come from a new acquisition, not from the file of the first one.
    vue_.avantQualite = [] { WriteWholeFile(CheminFichierScanTemporaire(), "not an image"); };
    EXPECT_EQ(Scanne(MODE_TWAIN_TRAIT), c.ajoute);
    // Each RESCANNE leads to one more acquisition and question, so the question count equals the
    // number of scans.
    EXPECT_EQ(vue_.nbQualite, c.scans);
    // Scan.tmp existed at every question, even after the hook overwrote it at the previous one.
    EXPECT_EQ(vue_.scanPresent, std::vector<bool>(c.scans, true));
    if (c.ajoute) {
      ASSERT_EQ(listeFichiers.nbFichiers, 2);
      DeleteFile(JoinPath(dossier_, "P-2.bmp"));
    } else {
      ProjetInchange(1);
    }
  }
}

TEST_F(ScanPageTest, AFailedScanLeavesTheProjectAndNoScanTmp) {
  SAUTE_SANS_APPAREIL_ESSAI();
  Projet(1);
  // The test backend's read-return-value option makes sane_read fail, and the alert names that
  // step in brackets.
  EXPECT_FALSE(Scanne(MODE_TWAIN_GRIS, {{"read-return-value", "SANE_STATUS_IO_ERROR"}}));
  EXPECT_TRUE(alertes_.Contains("[sane_read]"));
  ProjetInchange(1);

  // An unknown device.
  alertes_.Clear();
  // With no chosen device the scan opens SANE_DEFAULT_DEVICE, here a test device number that does
  // not open.
  DoSelectSourceTwain("");
  setenv("SANE_DEFAULT_DEVICE", "test:99", 1);
  FixeReglagesTwain(ReglagesEssai(MODE_TWAIN_GRIS));
  EXPECT_FALSE(DoScannePage());
  unsetenv("SANE_DEFAULT_DEVICE");
  EXPECT_TRUE(alertes_.Contains("Twain error :No Data Source\r[sane_open]"));
  ProjetInchange(1);
  // Neither failure set a resolution, so SetUp's -1 remains.
  EXPECT_EQ(GetScannedPageResolution(), -1);

  // A cancelled scan.
  ReglagesTwain reglages = ReglagesEssai(MODE_TWAIN_GRIS);
  // A hook answering true at once cancels the scan, which must also add nothing.
  reglages.interrompt = [] { return true; };
  FixeReglagesTwain(reglages);
  EXPECT_FALSE(DoScannePage());
  ProjetInchange(1);
}

TEST_F(ScanPageTest, ACancelledSaveDialogAddsNoPage) {
  SAUTE_SANS_APPAREIL_ESSAI();
  Projet(1);
  vue_.accepteDialogue = false;
  EXPECT_FALSE(Scanne(MODE_TWAIN_TRAIT));
  ProjetInchange(1);
}

TEST_F(ScanPageTest, ACopyThatFailsAddsNoPageAndSaysWhy) {
  SAUTE_SANS_APPAREIL_ESSAI();
  Projet(1);
  const int recents = NbFichiersMenu();
  // A folder that does not exist makes the copy of Scan.tmp fail.
  vue_.dossierChoisi = JoinPath(dossier_, "missing-folder");
  EXPECT_FALSE(Scanne(MODE_TWAIN_TRAIT));
  EXPECT_TRUE(alertes_.Contains("Can't copy file '" + CheminFichierScanTemporaire() + "' to '" +
                                JoinPath(vue_.dossierChoisi, "P-2.bmp") + "'"))
      << ::testing::PrintToString(alertes_.messages());
  ProjetInchange(1);
  EXPECT_EQ(NbFichiersMenu(), recents);
  // The menu may be empty; otherwise its first entry must not point at the failed folder.
  if (NbFichiersMenu() > 0) {
    EXPECT_NE(std::string(FichierMenu(0)->chemin), vue_.dossierChoisi);
  }
}

TEST_F(ScanPageTest, ScanningOverThePageOfAFileReplacesItsImage) {
  SAUTE_SANS_APPAREIL_ESSAI();
  Projet(1);
  ASSERT_EQ(EntreeFichierScan(0).tx, 64);
  // Saving under the existing page's name replaces that file instead of adding a page.
  vue_.nomChoisi = "page0.bmp";
  EXPECT_TRUE(Scanne(MODE_TWAIN_GRIS));
  ASSERT_EQ(listeFichiers.nbFichiers, 1);
  EXPECT_EQ(EntreeFichierScan(0).tx, 39);  // prepared again from the scanned image
  EXPECT_EQ(EntreeFichierScan(0).isSeuillage, 1);
  EXPECT_TRUE(listeFichiers.modifie);
}

TEST_F(ScanPageTest, TheFirstScanOfTheRunTakesTheCurrentFolderForScannedPages) {
  SAUTE_SANS_APPAREIL_ESSAI();
  // With no folder for scanned pages, the first scan takes the current folder.
  FixeDossierPagesScannees("");
  ASSERT_TRUE(SetCurrentFolder(dossier_));
  // TearDown still returns to the starting folder.
  dossierCourant_ = dossier_;
  EXPECT_TRUE(Scanne(MODE_TWAIN_TRAIT));
  EXPECT_EQ(DossierPagesScannees(), dossier_);
  EXPECT_EQ(vue_.dossierPropose, dossier_);
  EXPECT_TRUE(FileExists(JoinPath(dossier_, "Seite-1.bmp")));
}

TEST_F(ScanPageTest, CopyingKeepsTheBytesOrSaysWhichFileFailed) {
  const std::string source = JoinPath(dossier_, "source.bin");
  std::string octets;
  // i * 7 modulo 256 runs through all 256 byte values, zero included, because 7 and 256 share no
  // factor.
  for (int i = 0; i < 200000; ++i) octets.push_back(static_cast<char>(i * 7));
  ASSERT_TRUE(WriteWholeFile(source, octets));
  const std::string cible = JoinPath(dossier_, "cible.bin");
  EXPECT_TRUE(CopieFichierScan(source, cible));
  EXPECT_EQ(ReadWholeFile(cible), octets);

  // A missing source fails with a reading alert and leaves the earlier copy at the target
  // untouched.
  EXPECT_FALSE(CopieFichierScan(JoinPath(dossier_, "none.bin"), cible));
  EXPECT_TRUE(alertes_.Contains("Can't open '" + JoinPath(dossier_, "none.bin") + "' for reading"));
  EXPECT_EQ(ReadWholeFile(cible), octets);

  // A folder in the way of the target is left alone.
  const std::string dossierCible = MakeTestFolder("scan-cible-dossier");
  alertes_.Clear();
  EXPECT_FALSE(CopieFichierScan(source, dossierCible));
  EXPECT_TRUE(alertes_.Contains("Can't copy file '" + source + "' to '" + dossierCible + "'"));
  EXPECT_TRUE(FolderExists(dossierCible));
}

}  // namespace
