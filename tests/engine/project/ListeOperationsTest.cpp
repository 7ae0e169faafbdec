// Operations on the page list: removing the current page, the undo copy, thumbnails, changed image
// files, the question before a modified project is lost, the last-project memory, MusicXML and the
// playback tool.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "ProjetTestSupport.h"
#include "engine/storage/File.h"
#include "engine/storage/LastFichiers.h"
#include "engine/storage/Preferences.h"

namespace {

namespace fs = std::filesystem;

// Each test works in a fresh folder of pages written by EcritPage.
class ListeOperationsTest : public ProjetTest {
 protected:
  void SetUp() override {
    ProjetTest::SetUp();
    dossier_ = MakeTestFolder("operations");
  }
  void TearDown() override {
    // The converter hook and the preferences are shared state that several tests change, so both
    // are put back here.
    FixeConvertisseurSxf(nullptr);
    InitDefautPreferences(VeskPref);
    ProjetTest::TearDown();
  }

  /// Adds pages named after `noms`, each a 64 x 48 page.
  void AjoutePages(std::initializer_list<const char*> noms) {
    for (const char* nom : noms) {
      EcritPage(dossier_, nom);
      ASSERT_TRUE(Ajoute(dossier_, nom));
    }
  }

  std::string dossier_;
};

TEST_F(ListeOperationsTest, RemovingThePreviousPageBecomesCurrentAndTheLastLeavesAnEmptyList) {
  AjoutePages({"a.bmp", "b.bmp", "c.bmp"});
  // Page 1 ("b.bmp") is current when the removals begin.
  ASSERT_TRUE(ChangeScanCourantListe(1, false));
  ASSERT_TRUE(AjouteAireCommande(EntreeFichierScan(1), AireCommande{Rect{0, 0, 4, 4}, CMD_ERASE, 0}));
  const int bitmaps = NombreOffscreensEnregistres();
  listeFichiers.modifie = 0;
  listeFichiers.bOutputFilesUpToDate = 1;

  ASSERT_TRUE(SupprimePageEdite());
  EXPECT_EQ(listeFichiers.nbFichiers, 2);
  // Removing "b.bmp" moves "c.bmp" from index 2 down to 1, and the page before the removed one,
  // index 0, becomes current.
  EXPECT_STREQ(EntreeFichierScan(1).nom, "c.bmp");
  EXPECT_EQ(listeFichiers.numPage, 0);
  EXPECT_EQ(listeFichiers.modifie, 1);
  EXPECT_EQ(listeFichiers.bOutputFilesUpToDate, 0);
  // Removing a page leaves the count of registered bitmaps unchanged.
  EXPECT_EQ(NombreOffscreensEnregistres(), bitmaps);

  ASSERT_TRUE(SupprimePageEdite());  // the first page: the new first becomes current
  EXPECT_EQ(listeFichiers.numPage, 0);
  EXPECT_STREQ(EntreeFichierScan(0).nom, "c.bmp");
  // Removing the last page clears the current index to -1 and releases both the page bitmap and
  // the page table.
  ASSERT_TRUE(SupprimePageEdite());
  EXPECT_EQ(listeFichiers.nbFichiers, 0);
  EXPECT_EQ(listeFichiers.numPage, -1);
  EXPECT_EQ(listeFichiers.offscreenGeneral, nullptr);
  EXPECT_EQ(listeFichiers.tabFichiers, nullptr);
}

TEST_F(ListeOperationsTest, RemovingWithoutACurrentPageDoesNothing) {
  AjoutePages({"a.bmp", "b.bmp"});
  // -1 selects no page; the call reports false, and without a current page the removal below is
  // refused and leaves the flag alone.
  EXPECT_FALSE(ChangeScanCourantListe(-1, false));
  listeFichiers.modifie = 0;
  EXPECT_FALSE(SupprimePageEdite());
  EXPECT_EQ(listeFichiers.nbFichiers, 2);
  EXPECT_EQ(listeFichiers.modifie, 0);
}

TEST_F(ListeOperationsTest, UndoPutsThePagesAndAreasBackAndNeverOwnsThePageBitmap) {
  AjoutePages({"a.bmp", "b.bmp"});
  FixeLargeurIcones(32);
  RecalculeIcone();
  ASSERT_NE(EntreeFichierScan(1).icon, nullptr);
  ASSERT_TRUE(AjouteAireCommande(EntreeFichierScan(1), AireCommande{Rect{0, 0, 4, 4}, CMD_ERASE, 0}));
  // The copy is taken after the thumbnail and the area exist, so restoring should bring both back.
  PreserveListeFichierScan(0);
  EXPECT_TRUE(IsPreserveListeFichierScan());
  const int bitmaps = NombreOffscreensEnregistres();

  EntreeFichierScan(1).seuil = 1;
  DeleteAiresCommande(EntreeFichierScan(1));
  ASSERT_TRUE(SupprimePageEdite());
  EXPECT_EQ(listeFichiers.nbFichiers, 1);

  alertes_.Clear();
  ASSERT_TRUE(RestaureListeFichierScan());
  EXPECT_TRUE(alertes_.messages().empty()) << alertes_.messages()[0];
  EXPECT_FALSE(IsPreserveListeFichierScan());
  ASSERT_EQ(listeFichiers.nbFichiers, 2);
  EXPECT_EQ(listeFichiers.numPage, 1);
  EXPECT_NE(listeFichiers.offscreenGeneral, nullptr);
  // The restored entry has the threshold it held when the copy was taken, not the 1 set
  // afterwards.
  EXPECT_EQ(EntreeFichierScan(1).seuil, 182000);
  EXPECT_EQ(NombreAiresCommande(EntreeFichierScan(1)), 1);
  // Thumbnails are not restored; the height is recomputed from the 64 x 48 page at a width of 32.
  EXPECT_EQ(EntreeFichierScan(1).icon, nullptr);
  EXPECT_EQ(EntreeFichierScan(1).hauteurIcone, 24);  // 48 x 32 / 64
  // Restoring does not add registered bitmaps, since the copy never holds the page bitmap.
  EXPECT_LE(NombreOffscreensEnregistres(), bitmaps);
  // Nothing is left to restore; a copy of the kind that is not restored stays unused.
  EXPECT_FALSE(RestaureListeFichierScan());
  PreserveListeFichierScan(kPreserveNonRestaurable);
  // This kind of copy is refused by the restore but stays in place until AnnuleListe cancels it
  // below.
  EXPECT_FALSE(RestaureListeFichierScan());
  EXPECT_TRUE(IsPreserveListeFichierScan());
  AnnulePreserveListeFichierScan();
  EXPECT_FALSE(IsPreserveListeFichierScan());
}

TEST_F(ListeOperationsTest, ANewPageNeverSharesTheThumbnailOrAreasOfThePageBefore) {
  FixeLargeurIcones(32);
  AjoutePages({"a.bmp"});
  ASSERT_NE(EntreeFichierScan(0).icon, nullptr);
  ASSERT_TRUE(AjouteAireCommande(EntreeFichierScan(0), AireCommande{Rect{0, 0, 4, 4}, CMD_ERASE, 0}));
  // The blank entry has null thumbnail, area and temporary-file pointers, not ones shared with the
  // page already in the list.
  const FichierScan nouvelle = RazFichierListeScan();
  EXPECT_EQ(nouvelle.icon, nullptr);
  EXPECT_EQ(nouvelle.aireCommandes, nullptr);
  EXPECT_EQ(nouvelle.ftemp, nullptr);
  AjoutePages({"b.bmp"});
  EXPECT_NE(EntreeFichierScan(1).icon, EntreeFichierScan(0).icon);
}

TEST_F(ListeOperationsTest, ThumbnailHeightsFollowThePageProportionsWithAFloor) {
  FixeLargeurIcones(64);
  const struct {
    int16_t largeur, hauteur, attendu;
  } cas[] = {{2000, 100, 16}, {100, 200, 128}, {64, 48, 48}, {0, 100, 32}, {100, 0, 32}};
  for (const auto& c : cas) EXPECT_EQ(HauteurIcone(c.largeur, c.hauteur), c.attendu) << c.largeur << "x" << c.hauteur;
}

TEST_F(ListeOperationsTest, IdleTimeMakesOneThumbnailPerCallAndRescalingNeedsOne) {
  AjoutePages({"a.bmp"});
  EcritPage(dossier_, "haute.bmp", 20, 100);
  ASSERT_TRUE(Ajoute(dossier_, "haute.bmp"));
  FixeLargeurIcones(40);
  FixeIconesNonCalculees();
  EXPECT_EQ(EntreeFichierScan(0).hauteurIcone, 16);  // no thumbnail yet: the height stays
  // Each idle call makes at most one thumbnail: page 0 gets 48 x 40 / 64 = 30 while page 1 is
  // still waiting.
  ASSERT_TRUE(IdleCalculeIcones());
  EXPECT_NE(EntreeFichierScan(0).icon, nullptr);
  EXPECT_EQ(EntreeFichierScan(1).icon, nullptr);
  EXPECT_EQ(EntreeFichierScan(0).hauteurIcone, 30);
  ASSERT_TRUE(IdleCalculeIcones());
  // The tall page: 100 x 40 / 20 = 200.
  EXPECT_EQ(EntreeFichierScan(1).hauteurIcone, 200);
  // False once every page has its thumbnail.
  EXPECT_FALSE(IdleCalculeIcones());

  // A narrower list view rescales the thumbnails it has.
  FixeLargeurIcones(20);
  FixeIconesNonCalculees();
  EXPECT_EQ(EntreeFichierScan(0).hauteurIcone, 16);   // 30 x 20 / 40, raised
  EXPECT_EQ(EntreeFichierScan(1).hauteurIcone, 100);  // 200 x 20 / 40
  // Rescaling scales the heights by 20 / 40 and marks the thumbnails to be made again.
  EXPECT_EQ(EntreeFichierScan(0).iconeCalculee, 0);

  // A page whose image is gone is marked and passed over.
  fs::remove(JoinPath(dossier_, "a.bmp"));
  alertes_.Clear();
  // The call still reports work done and marks the missing page as handled, so it is not tried
  // again.
  EXPECT_TRUE(IdleCalculeIcones());
  EXPECT_EQ(EntreeFichierScan(0).iconeCalculee, 1);
}

TEST_F(ListeOperationsTest, AnImageChangedOnDiskIsReloadedAndItsResultDropped) {
  AjoutePages({"a.bmp", "b.bmp"});
  ASSERT_NE(EntreeFichierScan(0).ftemp, nullptr);
  EXPECT_EQ(CheckDateListeFichier(), 0);
  // The image grows and is touched a little later.
  EcritPage(dossier_, "a.bmp", 80, 60);
  // The date is moved 5 seconds ahead so the check sees a later date even with coarse file
  // timestamps.
  fs::last_write_time(JoinPath(dossier_, "a.bmp"), fs::file_time_type::clock::now() + std::chrono::seconds(5));
  EXPECT_EQ(CheckDateListeFichier(), 1);
  EXPECT_EQ(listeFichiers.numPage, 0);
  // The page is reloaded at its new width, its result file is dropped and its temporary file kept.
  EXPECT_EQ(EntreeFichierScan(0).tx, 80);
  EXPECT_EQ(EntreeFichierScan(0).fresultat, nullptr);
  EXPECT_NE(EntreeFichierScan(0).ftemp, nullptr);
  // The new date is now recorded, so a second check finds nothing.
  EXPECT_EQ(CheckDateListeFichier(), 0);
}

TEST_F(ListeOperationsTest, TheQuestionBeforeLosingAProjectSavesCancelsOrDiscards) {
  class Question : public VueProjet {
   public:
    // Counts the questions and records the name asked about; the answer is whatever the test set.
    int QuestionPerte(const char* nom) override {
      ++questions;
      demande = nom;
      return reponse;
    }
    int reponse = 0;
    int questions = 0;
    std::string demande;
  } question;
  FixeVueProjet(&question);
  // Nothing is asked while the list is unmodified.
  EXPECT_TRUE(ConfirmePerteListe());
  EXPECT_EQ(question.questions, 0);  // not modified: nothing asked

  AjoutePages({"a.bmp"});
  ASSERT_TRUE(FixeEmplacementProjet(dossier_, "q.fsf"));
  FixeListeModifie();
  // An answer of 0 lets the caller go on.
  EXPECT_TRUE(ConfirmePerteListe());
  EXPECT_EQ(question.demande, "q.fsf");
  question.reponse = kReponsePerteAnnule;
  EXPECT_FALSE(ConfirmePerteListe());
  question.reponse = kReponsePerteSauve;
  EXPECT_TRUE(ConfirmePerteListe());
  // Saving writes the project file and clears the modified flag.
  EXPECT_TRUE(FileExists(JoinPath(dossier_, "q.fsf")));
  EXPECT_EQ(listeFichiers.modifie, 0);
}

TEST_F(ListeOperationsTest, TheLastProjectIsRememberedAndReadOnlyWhenWhole) {
  AjoutePages({"a.bmp"});
  ASSERT_TRUE(FixeEmplacementProjet(dossier_, "last.fsf"));
  ASSERT_TRUE(SauveListeFichierScan(false));  // a save writes the memory
  const std::string chemin = CheminFichierPref(kNomFichierDernierProjet);
  const std::string octets = ReadWholeFile(chemin);
  ASSERT_EQ(octets.size(), kTailleFichierDernierProjet);
  // The name field starts with the project name and its terminating zero.
  EXPECT_EQ(octets.substr(0, 9), std::string("last.fsf\0", 9));
  // The folder path starts kTailleNom + 6 bytes into the file.
  EXPECT_EQ(octets.substr(kTailleNom + 6, dossier_.size()), dossier_);

  LibereListeFichierScan();
  ASSERT_TRUE(ChargePrefDernierFichier());
  EXPECT_STREQ(listeFichiers.nom, "last.fsf");
  EXPECT_EQ(listeFichiers.nbFichiers, 1);

  const struct {
    const char* nom;
    std::string octets;
  } abimes[] = {
      {"cut short", octets.substr(0, 300)},
      {"a name with no terminating zero", std::string(kTailleNom, 'n') + octets.substr(kTailleNom)},
      {"a path with no terminating zero", octets.substr(0, kTailleNom + 6) + std::string(kTailleChemin, 'p')},
  };
  // Each damaged file is refused both by the plain read and by the load.
  for (const auto& c : abimes) {
    SCOPED_TRACE(c.nom);
    ASSERT_TRUE(WriteWholeFile(chemin, c.octets));
    DernierProjet dernier;
    EXPECT_FALSE(LitPrefDernierFichier(dernier));
    EXPECT_FALSE(ChargePrefDernierFichier());
  }
  // An empty name loads nothing; a name too long for the field is not written.
  ASSERT_TRUE(SauvePrefDernierFichier(0, 0, "", ""));
  EXPECT_FALSE(ChargePrefDernierFichier());
  // A 255-character string does not fit the field, so nothing is written and the earlier file
  // keeps its full size.
  EXPECT_FALSE(SauvePrefDernierFichier(0, 0, "", std::string(255, 'x').c_str()));
  EXPECT_EQ(ReadWholeFile(chemin).size(), kTailleFichierDernierProjet);
}

TEST_F(ListeOperationsTest, TheScoreFileHasOneExtensionAndMusicXmlComesFromTheConverter) {
  ASSERT_TRUE(FixeEmplacementProjet(dossier_, "Song.fsf"));
  // The score file is the project name with its extension replaced, in the output folder:
  // "Song.fsf" gives "Song.sxf".
  EXPECT_EQ(GetSxfFilepath(), JoinPath(CheminDossier(PathOutput), "Song.sxf"));
  EXPECT_EQ(SaveMusicXml("/tmp/x.musicxml"), 0);  // no converter
  // A static, so that the lambda needs no capture.
  static std::string recu;
  FixeConvertisseurSxf([](const char* sxf, const char* xml) {
    recu = std::string(sxf) + "|" + xml;
    return 1;
  });
  EXPECT_EQ(SaveMusicXml("out.musicxml"), 1);
  // The converter gets the score path and the target path unchanged, and its 1 is returned.
  EXPECT_EQ(recu, GetSxfFilepath() + "|out.musicxml");
}

TEST_F(ListeOperationsTest, ThePlayCommandRunsTheToolOrSaysWhyNot) {
  ASSERT_TRUE(FixeEmplacementProjet(dossier_, "Song.fsf"));
  // Without the jar there is no playback tool.
  CopieChamp(VeskPref.jarLecture, sizeof VeskPref.jarLecture, JoinPath(dossier_, "absent.jar").c_str());
  alertes_.Clear();
  EXPECT_FALSE(DoJoueScore());
  // The configured jar does not exist, so nothing is launched.
  EXPECT_TRUE(alertes_.Contains("No playback tool is configured"));

  // A launcher that records its arguments and ends with the status the test asks for.
  const std::string jar = JoinPath(dossier_, "Player.jar");
  ASSERT_TRUE(WriteWholeFile(jar, "jar"));
  const std::string trace = JoinPath(dossier_, "args.txt");
  const std::string lanceur = JoinPath(dossier_, "launcher.sh");
  // The script writes each argument in brackets to the trace file and exits with the number stored
  // in the status file.
  ASSERT_TRUE(WriteWholeFile(lanceur, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > '" + trace +
                                          "'\nexit $(cat '" + JoinPath(dossier_, "status") + "')\n"));
  ASSERT_EQ(chmod(lanceur.c_str(), 0755), 0);
  ASSERT_TRUE(WriteWholeFile(JoinPath(dossier_, "status"), "0"));
  CopieChamp(VeskPref.jarLecture, sizeof VeskPref.jarLecture, jar.c_str());
  CopieChamp(VeskPref.lanceurJava, sizeof VeskPref.lanceurJava, lanceur.c_str());

  // A static the captureless converter reads, so each failure case below can pick the conversion
  // result.
  static int resultatConversion = 1;
  FixeConvertisseurSxf([](const char*, const char* xml) {
    WriteWholeFile(xml, "<score-partwise/>");
    return resultatConversion;
  });
  alertes_.Clear();
  bool misAJour = false;
  // The update callback records that it ran and returns true so the command goes on.
  ASSERT_TRUE(DoJoueScore([&] { return misAJour = true; }));
  EXPECT_TRUE(misAJour);
  EXPECT_TRUE(alertes_.messages().empty());
  const std::string args = ReadWholeFile(trace);
  const std::string debut = "[-jar][" + jar + "][OSCAN][PLAY][";
  ASSERT_EQ(args.substr(0, debut.size()), debut);
  // The last argument is empty, which leaves "][]" at the end of the trace.
  EXPECT_EQ(args.substr(args.size() - 3), "][]");
  const std::string xml = args.substr(debut.size(), args.size() - debut.size() - 3);
  // The converter wrote into a temporary file whose name begins "gz_"; the test removes it
  // afterwards.
  EXPECT_EQ(fs::path(xml).filename().string().substr(0, 3), "gz_");
  EXPECT_EQ(ReadWholeFile(xml), "<score-partwise/>");
  fs::remove(xml);

  // An update that fails stops the command quietly.
  EXPECT_FALSE(DoJoueScore([] { return false; }));
  EXPECT_TRUE(alertes_.messages().empty());

  const struct {
    const char* nom;
    int conversion;
    const char* statut;
    const char* lanceur;
    const char* code;
  } echecs[] = {
      {"the conversion fails", -3, "0", nullptr, "(Error code: -3F)"},
      {"the tool ends with a status", 1, "4", nullptr, "(Error code: 4R)"},
      {"the launcher does not exist", 1, "0", "/nonexistent/launcher", "(Error code: 2E)"},
  };
  for (const auto& c : echecs) {
    SCOPED_TRACE(c.nom);
    resultatConversion = c.conversion;
    ASSERT_TRUE(WriteWholeFile(JoinPath(dossier_, "status"), c.statut));
    CopieChamp(VeskPref.lanceurJava, sizeof VeskPref.lanceurJava, c.lanceur ? c.lanceur : lanceur.c_str());
    alertes_.Clear();
    EXPECT_FALSE(DoJoueScore());
    ASSERT_EQ(alertes_.messages().size(), 1u);
    EXPECT_EQ(alertes_.messages()[0], std::string("This command could not be executed. ") + c.code);
  }
  EXPECT_EQ(TexteErreurCommande("1E"), "This command could not be executed. (Error code: 1E)");
}

}  // namespace

namespace {

// Opening a project drops the undo copy, loads its page, records it as the last project and puts
// it first in the recent files.
TEST_F(ListeOperationsTest, ChoicesOfTheOpenDialogsReachTheProjectAndTheRecentFiles) {
  class Vue : public VueProjet {
   public:
    void AfficheQualite() override { ++qualites; }
    int qualites = 0;
  } vue;
  FixeVueProjet(&vue);
  OublieFichiersMenu();
  AjoutePages({"a.bmp"});
  ASSERT_TRUE(FixeEmplacementProjet(dossier_, "open.fsf"));
  ASSERT_TRUE(SauveListeFichierScan(false));
  LibereListeFichierScan();
  // Emptying the last-project file shows that opening the project writes it again.
  WriteWholeFile(CheminFichierPref(kNomFichierDernierProjet), "");
  PreserveListeFichierScan(0);

  ASSERT_TRUE(SaisitNouveauFichierListe(dossier_, "open.fsf"));
  EXPECT_FALSE(IsPreserveListeFichierScan());
  EXPECT_EQ(listeFichiers.nbFichiers, 1);
  DernierProjet dernier;
  ASSERT_TRUE(LitPrefDernierFichier(dernier));
  EXPECT_STREQ(dernier.nom, "open.fsf");
  ASSERT_GE(NbFichiersMenu(), 1);
  EXPECT_STREQ(FichierMenu(0)->nom, "open.fsf");
  EXPECT_EQ(FichierMenu(0)->type, FICHIER_RECENT_PROJET);

  EcritPage(dossier_, "b.bmp");
  VeskPref.AfficheQualiteNllePage = 1;
  // With AfficheQualiteNllePage set, adding an image marks the list modified, shows the quality
  // once and puts the image first in the recent files.
  ASSERT_TRUE(SaisitNouveauFichierScan(dossier_, "b.bmp"));
  EXPECT_EQ(listeFichiers.nbFichiers, 2);
  EXPECT_EQ(listeFichiers.modifie, 1);
  EXPECT_EQ(vue.qualites, 1);
  EXPECT_STREQ(FichierMenu(0)->nom, "b.bmp");
  EXPECT_EQ(FichierMenu(0)->type, FICHIER_RECENT_IMAGE);
  // A missing image is added without a bitmap and shows no quality.
  EXPECT_FALSE(SaisitNouveauFichierScan(dossier_, "absent.bmp"));
  EXPECT_EQ(listeFichiers.nbFichiers, 3);
  EXPECT_EQ(vue.qualites, 1);
  EXPECT_FALSE(SaisitNouveauFichierListe(dossier_, "absent.fsf"));
  EXPECT_TRUE(alertes_.Contains("File 'absent.fsf', not found"));
}

TEST_F(ListeOperationsTest, ThePlaybackToolIsAPreferenceWrittenOnlyWhenSet) {
  ASSERT_TRUE(SauvePreferences());
  const std::string chemin = CheminFichierPref(kNomFichierPreferences);
  // The launcher entry is left out of the preferences file while it is unset.
  EXPECT_EQ(ReadWholeFile(chemin).find("LanceurJava"), std::string::npos);
  CopieChamp(VeskPref.lanceurJava, sizeof VeskPref.lanceurJava, "/opt/jre/bin/java");
  CopieChamp(VeskPref.jarLecture, sizeof VeskPref.jarLecture, "/opt/player/Player.jar");
  ASSERT_TRUE(SauvePreferences());
  EXPECT_NE(ReadWholeFile(chemin).find(
                "\n\t LanceurJava \"/opt/jre/bin/java\" \n\t JarLecture \"/opt/player/Player.jar\" \nFinConfig "),
            std::string::npos);
  InitDefautPreferences(VeskPref);
  ChargePreferences();
  EXPECT_STREQ(VeskPref.lanceurJava, "/opt/jre/bin/java");
  EXPECT_STREQ(VeskPref.jarLecture, "/opt/player/Player.jar");
  // ArgumentsLecture puts the launcher first and the jar third.
  EXPECT_EQ(ArgumentsLecture("x.xml")[0], "/opt/jre/bin/java");
  EXPECT_EQ(ArgumentsLecture("x.xml")[2], "/opt/player/Player.jar");
}

}  // namespace
