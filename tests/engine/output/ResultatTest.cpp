// Temporary result files of pages on staff records filled in code: the round trip, the exact size
// of the file, files cut short or holding foreign handles, and the page record around the staves.
#include "engine/output/Resultat.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/records/ListeFichiers.h"
#include "engine/records/PageScan.h"
#include "engine/storage/File.h"
#include "engine/storage/Memory.h"
#include "engine/storage/Path.h"
#include "support/TestSupport.h"
#include "toolbox/Memory.h"

namespace {

// Builds a cleared block of exactly elements.size() records and copies each element in.
// GetHandleSize of the result is the count times sizeof(T), which is the size the restore checks
// compare against.
template <typename T>
Handle Table(const std::vector<T>& elements) {
  Handle table = NewHandleClear(elements.size() * sizeof(T));
  for (size_t i = 0; i < elements.size(); ++i) reinterpret_cast<T*>(*table)[i] = elements[i];
  return table;
}

/// The bytes of a table block; empty for none.
std::string Octets(Handle table) { return table ? std::string(*table, GetHandleSize(table)) : std::string(); }

// Gives the raw bytes of any value, so records can be compared by content. Two values compare
// equal only if every byte matches, padding included.
std::string Octets(const void* donnees, size_t taille) {
  return std::string(static_cast<const char*>(donnees), taille);
}

// Every offset field is derived from base, so clefs built from different bases differ field by
// field. Base 100 gives car 103, numMesure 104, probPresence 105 and limiteDroite 106, so a clef
// restored from the wrong record fails ExpectCleEgale.
CleScan CleRemplie(int16_t base) {
  CleScan clef;
  clef.posCle = Point{static_cast<int16_t>(base + 1), static_cast<int16_t>(base + 2)};
  clef.car = static_cast<int16_t>(base + 3);
  clef.numMesure = static_cast<int16_t>(base + 4);
  clef.typeCle = TYPE_CLE_FA;
  clef.probPresence = static_cast<int16_t>(base + 5);
  clef.notationAbregee = 1;
  clef.numerateur = 3;
  clef.diviseur = 8;
  clef.nbDieses = 0;
  clef.nbBemols = 2;
  clef.nbBecarres = 1;
  clef.limiteDroite = static_cast<int16_t>(base + 6);
  clef.tabAltCle[0] = AltCle{ALTERATION_BEMOL, 710, 4};
  clef.tabAltCle[1] = AltCle{ALTERATION_BEMOL, 720, 1};
  return clef;
}

// Fields come from remainders of id, so neighbouring ids give different bytes. For id 10000001,
// probPresence is 1 and posInterligne is 2; for 10000002 they are 2 and 3.
NoteScan NoteRemplie(int32_t id) {
  NoteScan note;
  note.idNote = id;
  note.probPresence = static_cast<int16_t>(id % 1000);
  note.ptPos = Point{static_cast<int16_t>(id % 97), static_cast<int16_t>(id % 89)};
  note.posInterligne = static_cast<int16_t>(id % 9);
  note.typeCorps = TYPE_CORPS_NOIRE;
  note.alteration = ALTERATION_DIESE;
  note.posQueue = QUEUE_BAS_GAUCHE;
  note.hauteurQueue = 33;
  note.nbDivDuree = 2;
  note.tabCroche[1] = CrocheNote{Point{3, 4}, 55};
  note.accroche = 1;
  note.idAccroche = 9;
  note.liaisonDebut = LiaisonNote{2, Point{7, 8}, 1};
  note.effet = TRILLE;
  note.volume = PIANO;
  return note;
}

// The clef is built from x, so the measures at 40 and 400 carry different clefs; typeRupture[1]
// keeps its default value.
MesureScan MesureRemplie(int16_t x) {
  MesureScan mesure;
  mesure.x = x;
  mesure.clef = CleRemplie(x);
  mesure.repetePrecedente = 1;
  mesure.typeRupture[0] = CODA_DEBUT_REPETITION;
  mesure.typeRupture[2] = CODA_DBL_BARRE;
  return mesure;
}

/// Gives pageScan two staves: the first owns every kind of table, the second only notes.
void RemplitPage() {
  // Writes the global pageScan directly; TearDown releases it through LibereResultatPageScan.
  pageScan.tabPortees = NewHandleClear(2 * sizeof(PorteeScan));
  pageScan.nbPortees = 2;
  PorteeScan& a = TabPortees()[0];
  // Assigning a value-initialized record resets every field, the handles included, before only the
  // chosen ones are set.
  a = PorteeScan{};
  a.numGroupe = 1;
  a.indexDansGroupe = 0;
  a.accolade = 1;
  a.numMesureJouee = 6;
  a.airePorteeDansOffscreenGeneral = Rect{10, 20, 110, 820};
  a.airePortee = Rect{30, 40, 90, 800};
  a.airePorteeAnalyse = Rect{5, 6, 7, 8};
  a.yPremiereLigne = 30;
  a.yDerniereLigne = 91;
  a.nbLignes = 5;
  a.interligne = 11.5f;
  a.largeurAire = 8;
  a.hauteurFonte = 24;
  a.clef = CleRemplie(100);
  // Each count set below matches the number of records in its block, so the file written from this
  // page holds each table in full.
  a.tabPointLigne = Table(std::vector<PointLigne>{{1, 24.0f, 30.5f, 11.25f}, {2, 32.0f, 31.0f, 11.5f}, {0, 40.0f, -1.0f, 0.0f}});
  a.nbPointLigne = 3;
  // There are three notes here and one on the second staff, which are the four notes counted in
  // the file size test.
  a.tabNotes = Table(std::vector<NoteScan>{NoteRemplie(10000001), NoteRemplie(10000002), NoteRemplie(10000003)});
  a.nbNotes = 3;
  a.mesures = Table(std::vector<MesureScan>{MesureRemplie(40), MesureRemplie(400)});
  a.nbMesures = 2;
  a.liaisons = Table(std::vector<LiaisonScan>{LiaisonScan{1, Point{2, 3}, Point{4, 5}}});
  a.nbLiaisons = 1;
  a.tabLignesVert = Table(std::vector<LigneVertScan>{LigneVertScan{LIGNE_MESURE, Point{1, 40}, 60, 3, 0, 0, 1},
                                                     LigneVertScan{QUEUE_HAUT_DROITE, Point{5, 77}, 35, 1, 2, 9, 14}});
  a.nbLignesVerticales = 2;
  a.haveTablature = 1;

  // The second staff has notes only and its other handles stay null, so only its record and one
  // note are saved for it.
  PorteeScan& b = TabPortees()[1];
  b = PorteeScan{};
  b.numGroupe = 2;
  b.indexDansGroupe = 1;
  b.interligne = 9.75f;
  b.tabNotes = Table(std::vector<NoteScan>{NoteRemplie(10010001)});
  b.nbNotes = 1;
  b.isTablature = 1;
}

/// What a staff record holds, handles aside, and the bytes of its tables.
struct Instantane {
  // A copy of the record taken before saving; its handle values are never compared after loading,
  // only its other fields.
  PorteeScan portee;
  // The table bytes are kept as strings, so the comparison does not depend on the blocks that
  // loading replaces.
  std::string points, notes, mesures, liaisons, lignes;
};

Instantane Prend(const PorteeScan& portee) {
  return {portee,
          Octets(portee.tabPointLigne),
          Octets(portee.tabNotes),
          Octets(portee.mesures),
          Octets(portee.liaisons),
          Octets(portee.tabLignesVert)};
}

void ExpectRectEgal(const Rect& a, const Rect& b) {
  // Compares the rectangles as raw bytes, so all their coordinates are checked in one expectation.
  EXPECT_EQ(Octets(&a, sizeof a), Octets(&b, sizeof b));
}

void ExpectCleEgale(const CleScan& a, const CleScan& b) {
  EXPECT_EQ(a.posCle.v, b.posCle.v);
  EXPECT_EQ(a.posCle.h, b.posCle.h);
  EXPECT_EQ(a.car, b.car);
  EXPECT_EQ(a.numMesure, b.numMesure);
  EXPECT_EQ(a.typeCle, b.typeCle);
  EXPECT_EQ(a.probPresence, b.probPresence);
  EXPECT_EQ(a.notationAbregee, b.notationAbregee);
  EXPECT_EQ(a.numerateur, b.numerateur);
  EXPECT_EQ(a.diviseur, b.diviseur);
  EXPECT_EQ(a.nbDieses, b.nbDieses);
  EXPECT_EQ(a.nbBemols, b.nbBemols);
  EXPECT_EQ(a.nbBecarres, b.nbBecarres);
  EXPECT_EQ(a.limiteDroite, b.limiteDroite);
  // The accidental table is compared as bytes, which covers every entry, unused ones included.
  EXPECT_EQ(Octets(a.tabAltCle, sizeof a.tabAltCle), Octets(b.tabAltCle, sizeof b.tabAltCle));
}

/// `lue` (just loaded) holds what `attendue` held, and its tables are blocks of exactly their count.
void ExpectPorteeRestauree(const PorteeScan& lue, const Instantane& attendue) {
  // Handles are skipped because the loaded record points at new blocks; only counts and block
  // bytes are compared.
  const PorteeScan& a = attendue.portee;
  EXPECT_EQ(lue.numGroupe, a.numGroupe);
  EXPECT_EQ(lue.indexDansGroupe, a.indexDansGroupe);
  EXPECT_EQ(lue.accolade, a.accolade);
  EXPECT_EQ(lue.numMesureJouee, a.numMesureJouee);
  ExpectRectEgal(lue.airePorteeDansOffscreenGeneral, a.airePorteeDansOffscreenGeneral);
  ExpectRectEgal(lue.airePortee, a.airePortee);
  ExpectRectEgal(lue.airePorteeAnalyse, a.airePorteeAnalyse);
  EXPECT_EQ(lue.yPremiereLigne, a.yPremiereLigne);
  EXPECT_EQ(lue.yDerniereLigne, a.yDerniereLigne);
  EXPECT_EQ(lue.nbLignes, a.nbLignes);
  EXPECT_EQ(lue.interligne, a.interligne);
  EXPECT_EQ(lue.largeurAire, a.largeurAire);
  EXPECT_EQ(lue.hauteurFonte, a.hauteurFonte);
  ExpectCleEgale(lue.clef, a.clef);
  EXPECT_EQ(lue.isTablature, a.isTablature);
  EXPECT_EQ(lue.haveTablature, a.haveTablature);

  EXPECT_EQ(lue.nbPointLigne, a.nbPointLigne);
  EXPECT_EQ(lue.nbNotes, a.nbNotes);
  EXPECT_EQ(lue.nbMesures, a.nbMesures);
  EXPECT_EQ(lue.nbLiaisons, a.nbLiaisons);
  EXPECT_EQ(lue.nbLignesVerticales, a.nbLignesVerticales);
  // Octets of a null handle is the empty string, so a table that was empty before saving matches
  // an absent block after loading.
  EXPECT_EQ(Octets(lue.tabPointLigne), attendue.points);
  EXPECT_EQ(Octets(lue.tabNotes), attendue.notes);
  EXPECT_EQ(Octets(lue.mesures), attendue.mesures);
  EXPECT_EQ(Octets(lue.liaisons), attendue.liaisons);
  EXPECT_EQ(Octets(lue.tabLignesVert), attendue.lignes);
  // An empty table comes back without a block.
  EXPECT_EQ(lue.liaisons == nullptr, a.nbLiaisons == 0);
  EXPECT_EQ(lue.tabLignesVert == nullptr, a.nbLignesVerticales == 0);
}

class ResultatTest : public ::testing::Test {
 protected:
  // The previous temporary folder is kept and restored in TearDown. Pointing the folder at a fresh
  // test folder lets NbFichiersTemporaires count only this test's files.
  void SetUp() override {
    dossierPrecedent_ = DossierTemporaire();
    FixeDossierTemporaire(MakeTestFolder("resultats"));
    // Makes two cleared page entries, so pages 0 and 1 exist with no result file, while 2, 5 and
    // -1 lie outside the list.
    listeFichiers.tabFichiers = NewHandleClear(2 * sizeof(FichierScan));
    for (int i = 0; i < 2; ++i) EntreeFichierScan(i) = FichierScan{};
    listeFichiers.nbFichiers = 2;
  }

  void TearDown() override {
    // Each entry is released before the block holding the entries is freed, since the entries live
    // inside that block.
    for (int i = 0; i < listeFichiers.nbFichiers; ++i) LibereFichierScan(EntreeFichierScan(i));
    LibereHandle(&listeFichiers.tabFichiers);
    listeFichiers.nbFichiers = 0;
    // The page record is released and then reset, so the next test starts from an empty pageScan.
    LibereResultatPageScan(pageScan);
    pageScan = PageScan{};
    FixeDossierTemporaire(dossierPrecedent_);
  }

  /// Makes `octets` the temporary result file of page `index`.
  static void InstalleFichier(int16_t index, const std::string& octets) {
    FichierScan& entree = EntreeFichierScan(index);
    // Any earlier file of the entry is passed to EffaceFichierTemporaire before a new one is
    // created, so a test can install several contents in turn for one page.
    EffaceFichierTemporaire(entree.fresultat);
    entree.fresultat = CreeFichierTemporaire();
    ASSERT_NE(entree.fresultat, nullptr);
    ASSERT_EQ(std::fwrite(octets.data(), 1, octets.size(), entree.fresultat), octets.size());
    // Flushing moves the bytes out of the stdio buffer before the load reads the file.
    ASSERT_EQ(std::fflush(entree.fresultat), 0);
  }

  static std::string OctetsDuFichier(int16_t index) {
    // Reads the file back by its name, not through the open stream, so the stream's position is
    // left as it was.
    return ReadWholeFile(NomFichierTemporaire(EntreeFichierScan(index).fresultat));
  }

  static size_t NbFichiersTemporaires() {
    size_t nb = 0;
    // Counts every entry of the temporary folder; the entry itself is not needed.
    for (const auto& element : std::filesystem::directory_iterator(DossierTemporaire())) {
      (void)element;
      ++nb;
    }
    return nb;
  }

 private:
  std::string dossierPrecedent_;
};

TEST_F(ResultatTest, RoundTripRestoresEveryStaffRecordAndTable) {
  RemplitPage();
  const Instantane a = Prend(TabPortees()[0]);
  const Instantane b = Prend(TabPortees()[1]);
  // Only page 1 is saved, so page 0 must still have no file.
  SauveFichierTemporaireResultat(1);
  ASSERT_NE(EntreeFichierScan(1).fresultat, nullptr);
  EXPECT_EQ(EntreeFichierScan(0).fresultat, nullptr);

  // The rest of the page record does not come back: it is cleared, and what it owned released.
  CopieChamp(pageScan.nomFichierSource, sizeof pageScan.nomFichierSource, "page.bmp");
  pageScan.nbPorteesReelles = 2;
  pageScan.retraitPremierGroupe = 1.5f;
  pageScan.interligneMoyenne = 11.0f;
  pageScan.tabProbCar = NewHandleClear(64);
  pageScan.nbProbCar = 1;

  // Loaded twice: the file is read from its start each time.
  for (int fois = 0; fois < 2; ++fois) {
    SCOPED_TRACE(fois);
    // The second pass loads onto a page that already holds the staves of the first pass.
    ChargeFichierTemporaireResultat(1);
    ASSERT_EQ(pageScan.nbPortees, 2);
    ASSERT_NE(TabPortees(), nullptr);
    ExpectPorteeRestauree(TabPortees()[0], a);
    ExpectPorteeRestauree(TabPortees()[1], b);
    EXPECT_STREQ(pageScan.nomFichierSource, "");
    EXPECT_EQ(pageScan.nbPorteesReelles, 0);
    EXPECT_EQ(pageScan.retraitPremierGroupe, 0.0f);
    EXPECT_EQ(pageScan.interligneMoyenne, 0.0f);
    EXPECT_EQ(pageScan.tabProbCar, nullptr);
    EXPECT_EQ(pageScan.nbProbCar, 0);
  }
}

TEST_F(ResultatTest, FileHoldsTheCountAndExactlyEachTableAfterItsRecord) {
  RemplitPage();
  SauveFichierTemporaireResultat(0);
  // Expected size: 2 bytes of staff count, the two records, then each table in full (3 line
  // samples, 4 notes counted as 3 + 1, 2 measures, 1 slur, 2 vertical lines), with nothing in
  // between.
  const size_t attendu = sizeof(int16_t) + 2 * sizeof(PorteeScan) + 3 * sizeof(PointLigne) +
                         4 * sizeof(NoteScan) + 2 * sizeof(MesureScan) + sizeof(LiaisonScan) +
                         2 * sizeof(LigneVertScan);
  const std::string octets = OctetsDuFichier(0);
  ASSERT_EQ(octets.size(), attendu);
  int16_t nbPortees = 0;
  // The count is read from the first two bytes of the file in the machine's byte order.
  std::memcpy(&nbPortees, octets.data(), sizeof nbPortees);
  EXPECT_EQ(nbPortees, 2);
  // The notes of the first staff follow its record and its line samples.
  const size_t debutNotes = sizeof(int16_t) + sizeof(PorteeScan) + 3 * sizeof(PointLigne);
  // The line samples precede the notes, so the notes start right after the first record and its
  // three samples.
  EXPECT_EQ(octets.substr(debutNotes, 3 * sizeof(NoteScan)), Octets(TabPortees()[0].tabNotes));
}

TEST_F(ResultatTest, CountsAreWrittenAsTheirBlocksHoldThem) {
  // Five notes announced in a block of three, slurs announced without a block.
  pageScan.tabPortees = NewHandleClear(sizeof(PorteeScan));
  pageScan.nbPortees = 1;
  PorteeScan& portee = TabPortees()[0];
  portee = PorteeScan{};
  portee.tabNotes = Table(std::vector<NoteScan>{NoteRemplie(1), NoteRemplie(2), NoteRemplie(3)});
  portee.nbNotes = 5;
  portee.nbLiaisons = 2;
  const std::string notes = Octets(portee.tabNotes);
  SauveFichierTemporaireResultat(0);
  // The file holds the count, the record and three notes: the five announced notes are cut to the
  // block's three, and the announced slurs add nothing.
  EXPECT_EQ(OctetsDuFichier(0).size(), sizeof(int16_t) + sizeof(PorteeScan) + 3 * sizeof(NoteScan));
  // The record in memory is left as it was.
  EXPECT_EQ(TabPortees()[0].nbNotes, 5);
  TabPortees()[0].nbLiaisons = 0;

  ChargeFichierTemporaireResultat(0);
  ASSERT_EQ(pageScan.nbPortees, 1);
  // The loaded count is the number of notes the file held, not the 5 that were in memory when
  // saving.
  EXPECT_EQ(TabPortees()[0].nbNotes, 3);
  EXPECT_EQ(Octets(TabPortees()[0].tabNotes), notes);
  EXPECT_EQ(TabPortees()[0].nbLiaisons, 0);
  EXPECT_EQ(TabPortees()[0].liaisons, nullptr);
}

TEST_F(ResultatTest, HandlesFoundInTheFileAreNeverUsed) {
  // A record whose handle fields hold foreign values: those of empty tables stay empty, the others
  // point at new blocks holding the bytes that follow the record.
  PorteeScan portee;
  portee.interligne = 10.0f;
  portee.tabPointLigne = reinterpret_cast<Handle>(0x10);
  portee.tabNotes = reinterpret_cast<Handle>(0x20);
  portee.nbNotes = 1;
  portee.mesures = reinterpret_cast<Handle>(0x30);
  portee.liaisons = reinterpret_cast<Handle>(0x40);
  portee.tabLignesVert = reinterpret_cast<Handle>(0x50);
  const NoteScan note = NoteRemplie(42);
  const int16_t nbPortees = 1;
  // The file is a count of 1, then the record with its foreign handle values, then one note.
  InstalleFichier(0, Octets(&nbPortees, sizeof nbPortees) + Octets(&portee, sizeof portee) + Octets(&note, sizeof note));

  ChargeFichierTemporaireResultat(0);
  ASSERT_EQ(pageScan.nbPortees, 1);
  const PorteeScan& lue = TabPortees()[0];
  EXPECT_EQ(lue.interligne, 10.0f);
  EXPECT_EQ(lue.tabPointLigne, nullptr);
  EXPECT_EQ(lue.mesures, nullptr);
  EXPECT_EQ(lue.liaisons, nullptr);
  EXPECT_EQ(lue.tabLignesVert, nullptr);
  ASSERT_NE(lue.tabNotes, nullptr);
  // The notes block is new and holds the note from the file, not the handle value read from it.
  EXPECT_NE(lue.tabNotes, reinterpret_cast<Handle>(0x20));
  ASSERT_EQ(GetHandleSize(lue.tabNotes), sizeof(NoteScan));
  EXPECT_EQ(TabNotes(lue)[0].idNote, 42);
  EXPECT_EQ(Octets(lue.tabNotes), Octets(&note, sizeof note));
}

TEST_F(ResultatTest, AFileCutShortOrCorruptLoadsNoStaves) {
  RemplitPage();
  SauveFichierTemporaireResultat(0);
  const std::string complet = OctetsDuFichier(0);
  // The first byte after the count and the first record, where the line samples of the first staff
  // begin.
  const size_t finPremierRecord = sizeof(int16_t) + sizeof(PorteeScan);

  PorteeScan negatif;
  // A record with a negative measure count, placed after a staff count of 1.
  negatif.nbMesures = -3;
  const int16_t un = 1;
  const int16_t moinsUn = -1;
  const struct {
    const char* cas;
    std::string octets;
  } cas[] = {
      {"empty file", ""},
      {"half a count", complet.substr(0, 1)},
      {"the count alone", complet.substr(0, sizeof(int16_t))},
      {"inside the first record", complet.substr(0, finPremierRecord - 1)},
      {"the first record without its tables", complet.substr(0, finPremierRecord)},
      {"inside the first table", complet.substr(0, finPremierRecord + 5)},
      {"the first staff without the second", complet.substr(0, complet.size() - sizeof(PorteeScan) - sizeof(NoteScan))},
      {"all but the last byte", complet.substr(0, complet.size() - 1)},
      {"a negative staff count", Octets(&moinsUn, sizeof moinsUn)},
      {"a negative table count", Octets(&un, sizeof un) + Octets(&negatif, sizeof negatif)},
  };
  // Each case replaces the previous file and must leave the page with no staves at all, rather
  // than the staves read before the cut.
  for (const auto& c : cas) {
    SCOPED_TRACE(c.cas);
    InstalleFichier(0, c.octets);
    ChargeFichierTemporaireResultat(0);
    EXPECT_EQ(pageScan.nbPortees, 0);
    EXPECT_EQ(pageScan.tabPortees, nullptr);
  }
  // The whole file still loads.
  InstalleFichier(0, complet);
  ChargeFichierTemporaireResultat(0);
  EXPECT_EQ(pageScan.nbPortees, 2);
}

TEST_F(ResultatTest, SavingReplacesThePagesFileAndAPageWithoutStavesLoadsNone) {
  RemplitPage();
  SauveFichierTemporaireResultat(0);
  // Saving twice must leave one file in the folder, so a save for a page replaces its earlier
  // file.
  SauveFichierTemporaireResultat(0);
  EXPECT_EQ(NbFichiersTemporaires(), 1u);

  // With no staves the page saves only its two-byte count of zero.
  LibereResultatPageScan(pageScan);
  SauveFichierTemporaireResultat(0);
  EXPECT_EQ(NbFichiersTemporaires(), 1u);
  EXPECT_EQ(OctetsDuFichier(0).size(), sizeof(int16_t));
  // The page is filled again before loading, so the empty file is seen to clear staves already in
  // memory.
  RemplitPage();
  ChargeFichierTemporaireResultat(0);
  EXPECT_EQ(pageScan.nbPortees, 0);
  EXPECT_EQ(pageScan.tabPortees, nullptr);
}

TEST_F(ResultatTest, APageWithoutFileLoadsAClearPage) {
  RemplitPage();
  // Set so that the load is seen to clear this field as well.
  pageScan.nbPorteesReelles = 2;
  // Page 1 was never saved, so its entry has no file.
  ChargeFichierTemporaireResultat(1);
  EXPECT_EQ(pageScan.nbPortees, 0);
  EXPECT_EQ(pageScan.tabPortees, nullptr);
  EXPECT_EQ(pageScan.nbPorteesReelles, 0);
  // A page the list does not have loads nothing either.
  RemplitPage();
  // Index 5 is beyond the two entries of the list.
  ChargeFichierTemporaireResultat(5);
  EXPECT_EQ(pageScan.nbPortees, 0);
}

TEST_F(ResultatTest, SavingForAPageTheListDoesNotHaveIsAnError) {
  AlertRecorder alertes;
  RemplitPage();
  // Indexes 2 and -1 lie outside the two entries; each save raises one alert and no file is
  // created.
  SauveFichierTemporaireResultat(2);
  SauveFichierTemporaireResultat(-1);
  EXPECT_EQ(alertes.messages().size(), 2u);
  EXPECT_EQ(NbFichiersTemporaires(), 0u);
}

}  // namespace
