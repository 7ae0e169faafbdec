// The project file: its exact bytes, the round trip, what the reader makes of odd values, files from
// elsewhere, cut short or with absurd numbers, and saves that fail.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "ProjetTestSupport.h"
#include "engine/frame/ConfigCalcul.h"
#include "engine/storage/TagFile.h"

namespace {

// Each test starts from the base fixture and then gets its own folder. RemplitProjet builds the
// same two-page project for the tests that save or reload one.
class ProjetFichierTest : public ProjetTest {
 protected:
  void SetUp() override {
    ProjetTest::SetUp();
    dossier_ = MakeTestFolder("projet");
  }

  /// Two pages, the second with an erase area and a character area, and the document's figures.
  void RemplitProjet() {
    EcritPage(dossier_, "a.bmp");
    EcritPage(dossier_, "b.bmp", 40, 80);
    ASSERT_TRUE(Ajoute(dossier_, "a.bmp"));
    ASSERT_TRUE(Ajoute(dossier_, "b.bmp"));
    FichierScan& b = EntreeFichierScan(1);
    b.nbRotations = 2;
    b.isSeuillage = 1;
    b.seuil = 150000;
    b.depoussiere = 1;
    b.forceEchellePdf = 1.25f;
    // The erase area is written back as "Aire 20 10 40 30" with Commande 1, and the character area
    // as Commande 2 with param 38. So Rect{10,20,30,40} comes out with its first two and last two
    // members swapped.
    ASSERT_TRUE(AjouteAireCommande(b, AireCommande{Rect{10, 20, 30, 40}, CMD_ERASE, 0}));
    ASSERT_TRUE(AjouteAireCommande(b, AireCommande{Rect{1, 2, 9, 12}, CMD_CARACTERE, 38}));
    listeFichiers.nbPagesTraitesTotal = 7;
    listeFichiers.dureeTraitementTotal = 420;
    listeFichiers.tonalite = 3;
    listeFichiers.NbNoteRefParMesure = 4;
    listeFichiers.NbNoteRefParRonde = 8;
    listeFichiers.configCalcul.autoriserTuplets = 1;
    // Giving the project a folder and name lets the save run without the save dialog. The modified
    // mark is set so the tests can check that a good save clears it.
    ASSERT_TRUE(FixeEmplacementProjet(dossier_, "Song.fsf"));
    FixeListeModifie();
  }

  std::string Chemin(const std::string& nom) const { return JoinPath(dossier_, nom); }

  std::string dossier_;
};

/// The bytes of a page block at level 2 for `dossier`.
std::string BlocPage(const std::string& dossier, const std::string& nom, const std::string& reglages,
                     const std::string& aires = "") {
  // Every tag is written as a line feed, one tab per level, the word and a trailing space.
  // Contents of the page sit at level 3. Each block carries VolRefNum 0 and the folder's
  // identifier. It ends with the same two stem figures, 2.000 and 0.500, before any areas.
  return "\n\t \t DebutPage \n\t \t \t VolRefNum 0 \n\t \t \t VRefNum " + std::to_string(IdentifiantDossier(dossier)) +
         " \n\t \t \t LibPath \"" + dossier + "\" \n\t \t \t NomFichier \"" + nom + "\" " + reglages +
         "\n\t \t \t EpaisseurAccroche 2.000 \n\t \t \t PenteAccroche 0.500 " + aires + "\n\t \t FinPage ";
}

TEST_F(ProjetFichierTest, TheFileHoldsTheBannerTheDocumentTheConfigurationAndEveryPageInOrder) {
  RemplitProjet();
  // A good save clears the modified mark.
  ASSERT_TRUE(SauveListeFichierScan(false));
  EXPECT_EQ(listeFichiers.modifie, 0);

  std::string config;
  {
    // The configuration block as its own writer lays it out at level 1.
    char* tampon = nullptr;
    size_t taille = 0;
    std::FILE* flux = open_memstream(&tampon, &taille);
    // The tag writer is pointed at an in-memory stream so the configuration writer's output can be
    // captured. TagIncTab raises the level to 1, where that block sits in the project file.
    std::FILE* precedent = TagSetFile(flux);
    TagIncTab("");
    ASSERT_TRUE(SauveConfigCalculDocument(listeFichiers.configCalcul));
    // The previous stream is restored before closing, so later tag writes don't go to a closed
    // stream.
    TagSetFile(precedent);
    std::fclose(flux);
    // Closing the stream flushes it and fixes tampon and taille. The buffer belongs to the caller,
    // hence the free.
    config.assign(tampon, taille);
    std::free(tampon);
    config.erase(0, 1);  // the empty tag's line feed
  }
  // Floats are written with three decimals, e.g. ForceEchellePdf 1.25 as "1.250". The document's
  // NumPage 1 is the index of b.bmp, the page added last and so current. Pages and areas appear in
  // the order they were added.
  const std::string attendu =
      "Orvella Scan File\n Made by Brannholt Didoro\n Brannholt Didoro, music software\n "
      "Contact: through the program's documentation\n "
      "(The format of this document is reserved and can change, so please don't use it.)\n "
      "\nDebutDocument \n\t Version 1.0 \n\t NbPages 2 \n\t NumPage 1 \n\t NbPagesTraites 7 "
      "\n\t DureeTraitementTotal 420 \n\t TonaliteForcee 3 \n\t NbNoteRefParMesure 4 \n\t NbNoteRefParRonde 8 " +
      config + "\n\t DebutListe " +
      BlocPage(dossier_, "a.bmp",
               "\n\t \t \t VideoInverse 0 \n\t \t \t NumPage 1 \n\t \t \t ForceEchellePdf 0.000 "
               "\n\t \t \t NbRotations 0 \n\t \t \t Seuillage 0 \n\t \t \t Seuil 182000 \n\t \t \t MangeMarge 1 "
               "\n\t \t \t Depoussiere 0 \n\t \t \t NiveauDepoussiere 3 ") +
      BlocPage(dossier_, "b.bmp",
               "\n\t \t \t VideoInverse 0 \n\t \t \t NumPage 1 \n\t \t \t ForceEchellePdf 1.250 "
               "\n\t \t \t NbRotations 2 \n\t \t \t Seuillage 1 \n\t \t \t Seuil 150000 \n\t \t \t MangeMarge 1 "
               "\n\t \t \t Depoussiere 1 \n\t \t \t NiveauDepoussiere 3 ",
               "\n\t \t \t DebutAireCommande \n\t \t \t \t Aire 20 10 40 30 \n\t \t \t \t Commande 1 "
               "\n\t \t \t \t CommandeParam 0 \n\t \t \t FinAireCommande "
               "\n\t \t \t DebutAireCommande \n\t \t \t \t Aire 2 1 12 9 \n\t \t \t \t Commande 2 "
               "\n\t \t \t \t CommandeParam 38 \n\t \t \t FinAireCommande ") +
      "\n\t FinListe \nFinDocument ";
  EXPECT_EQ(ReadWholeFile(Chemin("Song.fsf")), attendu);
  // The tuplet switch set in RemplitProjet shows up in the captured block, so the comparison
  // covers a configuration that isn't all defaults.
  EXPECT_TRUE(config.find("AutoriserTuplets 1") != std::string::npos);
}

TEST_F(ProjetFichierTest, LoadingAndSavingAgainGivesTheSameBytes) {
  RemplitProjet();
  ASSERT_TRUE(SauveListeFichierScan(false));
  const std::string avant = ReadWholeFile(Chemin("Song.fsf"));
  // The project is emptied before loading, so every checked value must come from the file.
  LibereListeFichierScan();

  ASSERT_TRUE(Charge(dossier_, "Song.fsf"));
  EXPECT_TRUE(ProblemesLectureProjet().empty());
  EXPECT_EQ(listeFichiers.modifie, 0);
  ASSERT_EQ(listeFichiers.nbFichiers, 2);
  EXPECT_EQ(listeFichiers.numPage, 1);
  // Loading restores the current page and reads its bitmap.
  EXPECT_NE(listeFichiers.offscreenGeneral, nullptr);
  EXPECT_EQ(listeFichiers.tonalite, 3);
  EXPECT_EQ(listeFichiers.configCalcul.autoriserTuplets, 1);
  const FichierScan& b = EntreeFichierScan(1);
  EXPECT_STREQ(b.nom, "b.bmp");
  EXPECT_EQ(b.seuil, 150000);
  EXPECT_EQ(b.nbRotations, 2);
  EXPECT_FLOAT_EQ(b.forceEchellePdf, 1.25f);
  ASSERT_EQ(NombreAiresCommande(b), 2);
  EXPECT_EQ(int32_t{TabAiresCommande(b)[1].param}, 38);
  // A page without areas keeps a null area table, not an empty one.
  EXPECT_EQ(NombreAiresCommande(EntreeFichierScan(0)), 0);
  EXPECT_EQ(EntreeFichierScan(0).aireCommandes, nullptr);

  ASSERT_TRUE(SauveListeFichierScan(false));
  // Saving what was loaded must give the earlier bytes exactly.
  EXPECT_EQ(ReadWholeFile(Chemin("Song.fsf")), avant);
}

// With no pages, the list block is empty and the document's NumPage is -1. Loading that file gives
// an empty project without alerts.
TEST_F(ProjetFichierTest, AProjectWithNoPagesHoldsAnEmptyListAndLoadsEmpty) {
  ASSERT_TRUE(FixeEmplacementProjet(dossier_, "Empty.fsf"));
  ASSERT_TRUE(SauveListeFichierScan(false));
  const std::string texte = ReadWholeFile(Chemin("Empty.fsf"));
  EXPECT_NE(texte.find("\n\t DebutListe \n\t FinListe \nFinDocument "), std::string::npos);
  EXPECT_NE(texte.find("NumPage -1 "), std::string::npos);
  ASSERT_TRUE(Charge(dossier_, "Empty.fsf"));
  EXPECT_EQ(listeFichiers.nbFichiers, 0);
  EXPECT_EQ(listeFichiers.numPage, -1);
  EXPECT_TRUE(alertes_.messages().empty());
}

/// A project file around `pages` (page blocks) and `document` (document tags).
std::string Projet(const std::string& pages, const std::string& document = "\n\t NumPage 0 ") {
  // The wrapper has no banner lines. Every load in this file that uses it succeeds, so the reader
  // doesn't require them.
  return "\nDebutDocument " + document + "\n\t DebutListe " + pages + "\n\t FinListe \nFinDocument ";
}

// Parameters are written only when they differ from their defaults. The block sits after FinConfig
// and before DebutListe, one value per line at level 2 with three decimals. Values not in the
// block keep their defaults, such as TigeToleranceY 2.0.
TEST_F(ProjetFichierTest, ChangedParametersAreKeptByNameAndDefaultsWriteNoBlock) {
  RemplitProjet();
  ASSERT_TRUE(SauveListeFichierScan(false));
  EXPECT_EQ(ReadWholeFile(Chemin("Song.fsf")).find("DebutParametres"), std::string::npos);

  listeFichiers.paramCalcul.TigeToleranceX = 0.85f;
  listeFichiers.paramCalcul.SeuilReconnaissanceNote = 450.0f;
  ASSERT_TRUE(SauveListeFichierScan(false));
  const std::string texte = ReadWholeFile(Chemin("Song.fsf"));
  const size_t bloc = texte.find("\n\t DebutParametres \n\t \t TigeToleranceX 0.850 \n\t \t SeuilReconnaissanceNote "
                                 "450.000 \n\t FinParametres \n\t DebutListe ");
  EXPECT_NE(bloc, std::string::npos) << texte;
  EXPECT_LT(texte.find("FinConfig"), bloc);

  LibereListeFichierScan();
  // Emptying the project has already put the parameters back to their defaults, so the values
  // checked after loading come from the file.
  EXPECT_FLOAT_EQ(listeFichiers.paramCalcul.TigeToleranceX, 0.7f);
  ASSERT_TRUE(Charge(dossier_, "Song.fsf"));
  EXPECT_FLOAT_EQ(listeFichiers.paramCalcul.TigeToleranceX, 0.85f);
  EXPECT_FLOAT_EQ(listeFichiers.paramCalcul.SeuilReconnaissanceNote, 450.0f);
  EXPECT_FLOAT_EQ(listeFichiers.paramCalcul.TigeToleranceY, 2.0f);
  ASSERT_TRUE(SauveListeFichierScan(false));
  EXPECT_EQ(ReadWholeFile(Chemin("Song.fsf")), texte);

  // Names are exact; an unknown word skips its line; the pages' stem figures still come last.
  const std::string parametres =
      "\n\t DebutParametres \n\t TigeToleranceY 3.5 \n\t tigetolerancex 9 \n\t Inconnu 1 2 \n\t "
      "AccrochePenteLimite 0.9 \n\t FinParametres \n\t NumPage 0 ";
  // In the block, AccrochePenteLimite is 0.9, but the page's PenteAccroche 0.250 is read later and
  // wins, giving 0.25. "tigetolerancex" doesn't match in case, so X stays 0.7. NumPage after the
  // block is still read.
  ASSERT_TRUE(WriteWholeFile(Chemin("p.fsf"), Projet("\nDebutPage NomFichier \"q.bmp\" PenteAccroche 0.250 FinPage ",
                                                      parametres)));
  ASSERT_TRUE(Charge(dossier_, "p.fsf"));
  EXPECT_FLOAT_EQ(listeFichiers.paramCalcul.TigeToleranceY, 3.5f);
  EXPECT_FLOAT_EQ(listeFichiers.paramCalcul.TigeToleranceX, 0.7f);
  EXPECT_FLOAT_EQ(listeFichiers.paramCalcul.AccrochePenteLimite, 0.25f);
  EXPECT_EQ(listeFichiers.numPage, 0);
}

TEST_F(ProjetFichierTest, AChangeBelowTheWrittenPrecisionWritesNoBlockAndSavesAgainTheSame) {
  RemplitProjet();
  // Written as "0.500", the default: read back it is the default, so the block would go.
  listeFichiers.paramCalcul.AccrochePenteLimite = 0.5001f;
  ASSERT_TRUE(SauveListeFichierScan(false));
  const std::string premier = ReadWholeFile(Chemin("Song.fsf"));
  // The loose value writes no block, and reloading then saving gives the same bytes, so a
  // rounding-level difference never shows up between saves.
  EXPECT_EQ(premier.find("DebutParametres"), std::string::npos);
  LibereListeFichierScan();
  ASSERT_TRUE(Charge(dossier_, "Song.fsf"));
  ASSERT_TRUE(SauveListeFichierScan(false));
  EXPECT_EQ(ReadWholeFile(Chemin("Song.fsf")), premier);
}

TEST_F(ProjetFichierTest, ValuesAreReadAsTheirFieldsAskAndTheLastPageDecidesTheStemFigures) {
  // The pages' images do not exist: the automatic inversion stays undecided and must stay so.
  const struct {
    const char* valeur;
    int16_t attendu;
  } inversions[] = {{"-1", -1}, {"0", 0}, {"1", 1}, {"5", 1}};
  std::string pages;
  for (const auto& c : inversions) {
    // Each of the first four blocks sets Seuillage 7, which is read as 1, MangeMarge 0 and
    // EpaisseurAccroche 3.000.
    pages += std::string("\nDebutPage NomFichier \"p.bmp\" VideoInverse ") + c.valeur +
             " Seuillage 7 MangeMarge 0 EpaisseurAccroche 3.000 FinPage ";
  }
  // The last block has a stem width of 2.750 and an unknown tag with three numbers. Its FinPage is
  // on a new line and still ends the block.
  pages += "\nDebutPage NomFichier \"q.bmp\" EpaisseurAccroche 2.750 PenteAccroche 0.250 Inconnu 1 2 3 \nFinPage ";
  ASSERT_TRUE(WriteWholeFile(Chemin("v.fsf"), Projet(pages)));
  ASSERT_TRUE(Charge(dossier_, "v.fsf"));
  ASSERT_EQ(listeFichiers.nbFichiers, 5);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(EntreeFichierScan(i).inverseVideo, inversions[i].attendu) << inversions[i].valeur;
    EXPECT_EQ(EntreeFichierScan(i).isSeuillage, 1);
    EXPECT_EQ(EntreeFichierScan(i).mangeMarge, 0);
  }
  // The stem width comes from the last page: 2.75 replaces the 3.000 of the pages before it.
  EXPECT_FLOAT_EQ(listeFichiers.paramCalcul.AccrocheLargeurMinimaleBarre, 2.75f);
  EXPECT_FLOAT_EQ(listeFichiers.paramCalcul.AccrochePenteLimite, 0.25f);
  // A page block without a setting copies it from the page before, as a new page does.
  EXPECT_EQ(EntreeFichierScan(4).mangeMarge, 0);
  EXPECT_STREQ(EntreeFichierScan(4).nom, "q.bmp");
}

TEST_F(ProjetFichierTest, FilesThatAreNotProjectsOrAreMissingLeaveTheProjectAsItWas) {
  EcritPage(dossier_, "a.bmp");
  ASSERT_TRUE(Ajoute(dossier_, "a.bmp"));
  // This file holds no DebutDocument and is refused with an alert naming it.
  ASSERT_TRUE(WriteWholeFile(Chemin("autre.fsf"), "DebutConfig \n FinConfig \n"));
  alertes_.Clear();
  EXPECT_FALSE(Charge(dossier_, "autre.fsf"));
  EXPECT_TRUE(alertes_.Contains("'autre.fsf' is not an Orvella Scan project file"));
  EXPECT_FALSE(Charge(dossier_, "absent.fsf"));
  EXPECT_TRUE(alertes_.Contains("File 'absent.fsf', not found"));
  alertes_.Clear();
  // Called directly with false as its last argument, the missing file raises no alert. The page
  // added earlier survives all three failed loads.
  EXPECT_FALSE(ChargeListeFichierScan(kVolumeRacine, 0, dossier_.c_str(), "absent.fsf", false));
  EXPECT_TRUE(alertes_.messages().empty());
  EXPECT_EQ(listeFichiers.nbFichiers, 1);
}

TEST_F(ProjetFichierTest, DamagedFilesLoadWhatCanBeLoadedWithOneAlert) {
  EcritPage(dossier_, "a.bmp");
  const std::string page = "\nDebutPage LibPath \"" + dossier_ + "\" NomFichier \"a.bmp\" FinPage ";
  const std::string longChemin(100000, 'x');
  const std::string longNom(300, 'n');
  // Each case lists the pages expected, the areas on the first page, and the text of its single
  // alert, or null where no alert may appear.
  const struct Cas {
    const char* nom;
    std::string texte;
    int16_t nbPages;
    int16_t nbAires;  // areas of the first page
    const char* probleme;
  } cas[] = {
      {"cut inside a page", "\nDebutDocument \n\t DebutListe " + page + "\nDebutPage NomFichier \"b.b", 2, 0,
       "ends before the end"},
      {"cut inside an area",
       "\nDebutDocument DebutListe \nDebutPage NomFichier \"a.bmp\" DebutAireCommande Aire 1 2 3 4 Commande 1 ", 1, 1,
       "ends before the end"},
      {"a negative page count", Projet(page, "NbPages -5 NumPage 0"), 1, 0, nullptr},
      {"an area far outside the page",
       Projet("\nDebutPage NomFichier \"a.bmp\" DebutAireCommande Aire -30000 -30000 32767 99999 Commande 1 "
              "FinAireCommande FinPage "),
       1, 1, nullptr},
      {"an unknown command",
       Projet("\nDebutPage NomFichier \"a.bmp\" DebutAireCommande Aire 1 1 5 5 Commande 7 CommandeParam 3 "
              "FinAireCommande DebutAireCommande Commande 2 CommandeParam 99999 FinAireCommande "
              "DebutAireCommande Commande 1 FinAireCommande FinPage "),
       1, 1, "unknown command 7"},
      {"a path of 100000 bytes",
       Projet("\nDebutPage LibPath \"" + longChemin + "\" NomFichier \"a.bmp\" FinPage " + page), 1, 0,
       "page 1 was left out: its folder path is longer than the 511 bytes"},
      {"a name of 300 bytes", Projet(page + "\nDebutPage NomFichier \"" + longNom + "\" FinPage "), 1, 0,
       "page 2 was left out: its file name is longer than the 254 bytes"},
      {"a current page outside the list", Projet(page, "NumPage 999"), 1, 0,
       "the current page 1000 is not in the list"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    ASSERT_TRUE(WriteWholeFile(Chemin("d.fsf"), c.texte));
    alertes_.Clear();
    ASSERT_TRUE(Charge(dossier_, "d.fsf"));
    EXPECT_EQ(listeFichiers.nbFichiers, c.nbPages);
    // Every case must leave at least one page, or EntreeFichierScan(0) below would have no entry
    // to read.
    ASSERT_GT(listeFichiers.nbFichiers, 0);
    EXPECT_EQ(NombreAiresCommande(EntreeFichierScan(0)), c.nbAires);
    EXPECT_EQ(listeFichiers.numPage, 0);
    EXPECT_EQ(listeFichiers.modifie, 0);
    if (c.probleme == nullptr) {
      EXPECT_TRUE(ProblemesLectureProjet().empty());
      EXPECT_TRUE(alertes_.messages().empty());
    } else {
      // Exactly one alert is allowed, even when a file has more than one problem.
      EXPECT_EQ(alertes_.messages().size(), 1u);
      EXPECT_TRUE(alertes_.Contains(c.probleme)) << (alertes_.messages().empty() ? "" : alertes_.messages()[0]);
    }
  }
}

TEST_F(ProjetFichierTest, AnAreaFarOutsideThePageIsKeptAndPaintsOnlyThePage) {
  EcritPage(dossier_, "a.bmp");
  ASSERT_TRUE(WriteWholeFile(Chemin("loin.fsf"),
                             Projet("\nDebutPage LibPath \"" + dossier_ +
                                    "\" NomFichier \"a.bmp\" DebutAireCommande Aire -30000 -30000 32767 99999 "
                                    "Commande 2 CommandeParam 38 FinAireCommande FinPage ")));
  ASSERT_TRUE(Charge(dossier_, "loin.fsf"));
  // The area is kept as read, out-of-range coordinates included.
  const AireCommande aire = TabAiresCommande(EntreeFichierScan(0))[0];
  EXPECT_EQ(aire.aire.left, -30000);
  EXPECT_EQ(aire.aire.bottom, 32767);  // the 16-bit field keeps the nearest value
  // The area is painted onto the page. Both corner pixels end black, so painting stops at the
  // page's edges instead of refusing the area.
  AppliqueAireCommandes();
  const OffscreenPtr page = listeFichiers.offscreenGeneral;
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->pixels[0], idxCouleurNoir);
  // The last pixel sits at (height - 1) * rowBytes + width - 1. The cast makes that product in
  // long.
  EXPECT_EQ(page->pixels[static_cast<long>(page->height - 1) * page->rowBytes + page->width - 1], idxCouleurNoir);
}

TEST_F(ProjetFichierTest, PagesPastTheSixteenBitCountAreLeftOut) {
  std::string pages;
  // Each "\nDebutPage FinPage " is 19 bytes, and 40000 of them cover the 32769 blocks with one
  // allocation.
  pages.reserve(40000 * 20);
  for (int i = 0; i < kNbMaxPages + 2; ++i) pages += "\nDebutPage FinPage ";
  ASSERT_TRUE(WriteWholeFile(Chemin("long.fsf"), Projet(pages)));
  ASSERT_TRUE(Charge(dossier_, "long.fsf"));
  EXPECT_EQ(listeFichiers.nbFichiers, kNbMaxPages);
  // Loading keeps the first 32767 pages and one alert counts the 2 left out.
  EXPECT_TRUE(alertes_.Contains("2 pages past the 32767 a project holds were left out"));
}

TEST_F(ProjetFichierTest, AFailedSaveKeepsTheOldFileAndTheModifiedMark) {
  RemplitProjet();
  ASSERT_TRUE(SauveListeFichierScan(false));
  const std::string ancien = ReadWholeFile(Chemin("Song.fsf"));
  FixeListeModifie();
  EntreeFichierScan(0).seuil = 1;

  // A file size limit makes the write fail part way, as a full disk would.
  const pid_t enfant = fork();
  ASSERT_GE(enfant, 0);
  if (enfant == 0) {
    // With SIGXFSZ ignored, writing past 512 bytes fails with an error instead of killing the
    // child. The project file is larger, so the save must fail part way.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limite{512, 512};
    if (setrlimit(RLIMIT_FSIZE, &limite) != 0) _exit(10);
    if (SauveListeFichierScan(false)) _exit(11);
    _exit(listeFichiers.modifie == 1 ? 0 : 12);
  }
  int statut = 0;
  ASSERT_EQ(waitpid(enfant, &statut, 0), enfant);
  ASSERT_TRUE(WIFEXITED(statut));
  EXPECT_EQ(WEXITSTATUS(statut), 0) << "10: no limit, 11: the save succeeded, 12: the project was marked saved";
  // After the failed save, the file on disk is still the previous one.
  EXPECT_EQ(ReadWholeFile(Chemin("Song.fsf")), ancien);

  // A folder that does not exist.
  ASSERT_TRUE(FixeEmplacementProjet(JoinPath(dossier_, "absent"), "Song.fsf"));
  alertes_.Clear();
  EXPECT_FALSE(SauveListeFichierScan(false));
  EXPECT_TRUE(alertes_.Contains("Can't open 'Song.fsf' for writing"));
  EXPECT_EQ(listeFichiers.modifie, 1);
}

TEST_F(ProjetFichierTest, WithoutANameTheSaveDialogChoosesOneAndProposesTheFirstPage) {
  // The stub records the folder and name the save proposes. It refuses while annule is true, and
  // otherwise answers with cible and "Choisi".
  class Dialogue : public VueProjet {
   public:
    bool DialogueSauve(std::string& dossier, std::string& nom) override {
      propose = nom;
      dossierPropose = dossier;
      if (annule) return false;
      dossier = cible;
      nom = "Choisi";
      return true;
    }
    bool annule = true;
    std::string propose, dossierPropose, cible;
  } dialogue;
  dialogue.cible = dossier_;
  FixeVueProjet(&dialogue);
  EcritPage(dossier_, "Page one.bmp");
  ASSERT_TRUE(Ajoute(dossier_, "Page one.bmp"));
  EXPECT_FALSE(SauveListeFichierScan(false));
  // The proposal is the first page's name with ".fsf" in place of ".bmp", in the documents folder.
  // Cancelling makes the save fail.
  EXPECT_EQ(dialogue.propose, "Page one.fsf");
  EXPECT_EQ(dialogue.dossierPropose, CheminDossier(PathDocuments));
  dialogue.annule = false;
  ASSERT_TRUE(SauveListeFichierScan(false));
  // The chosen name gets ".fsf" added, and the file is written in the chosen folder.
  EXPECT_STREQ(listeFichiers.nom, "Choisi.fsf");
  EXPECT_TRUE(FileExists(Chemin("Choisi.fsf")));
}

TEST_F(ProjetFichierTest, NamesTooLongForTheirFieldsAreRefusedNotCut) {
  // A 259-byte name and a 600-byte folder are refused, and the name field stays empty. A 254-byte
  // name is accepted.
  EXPECT_FALSE(FixeEmplacementProjet(dossier_, std::string(255, 'p') + ".fsf"));
  EXPECT_FALSE(FixeEmplacementProjet(std::string(600, 'd'), "p.fsf"));
  EXPECT_STREQ(listeFichiers.nom, "");
  EXPECT_TRUE(FixeEmplacementProjet(dossier_, std::string(250, 'p') + ".fsf"));
  alertes_.Clear();
  // Ajoute refuses a 264-byte name, a name holding a double quote and an empty name. The direct
  // call refuses a null name. That gives four alerts, one per call, and no page is added.
  EXPECT_FALSE(Ajoute(dossier_, std::string(260, 'i') + ".bmp"));
  EXPECT_FALSE(Ajoute(dossier_, "say \"hi\".bmp"));
  EXPECT_FALSE(Ajoute(dossier_, ""));
  EXPECT_FALSE(AjoutePageListeFichierScan(kVolumeRacine, 0, dossier_.c_str(), nullptr));
  EXPECT_EQ(alertes_.messages().size(), 4u);
  EXPECT_EQ(listeFichiers.nbFichiers, 0);
}

}  // namespace
