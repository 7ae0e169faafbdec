#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/music/RechercheAccroches.h"
#include "engine/staff/ElimineLignes.h"
#include "engine/staff/PagesDessinees.h"
#include "support/TestSupport.h"
#include "toolbox/Memory.h"

namespace {

/// Staff space of every drawn strip: a beam must be 20 columns long, the block filter keeps runs
/// of 5 across and 3 down, lines meet a stroke within 10 columns and 8 rows.
constexpr float kInterligne = 10.0f;

/// Ink drawn into a strip: columns x0..x1-1, rows y0..y1-1.
struct Trait {
  int x0, y0, x1, y1;
};

/// A vertical line of the staff's table.
struct Ligne {
  int16_t x, haut, hauteur;
};

/// A stem and its head for a group whose beam lies above: stem from the beam's bottom row to the
/// head, head on the stem's left.
void AjouteTigeMontante(std::vector<Trait>& traits, std::vector<Ligne>& lignes, int x, int haut) {
  traits.push_back({x, haut, x + 2, 65});
  traits.push_back({x - 10, 60, x + 2, 68});
  lignes.push_back({static_cast<int16_t>(x), static_cast<int16_t>(haut), static_cast<int16_t>(65 - haut)});
}

/// A stroke of one row step every `pas` columns from (x0, y0) to column x1, `epaisseur` rows thick.
void AjouteTraitIncline(std::vector<Trait>& traits, int x0, int y0, int x1, int epaisseur, int pente, int pas) {
  for (int x = x0; x < x1; ++x) {
    const int y = y0 - pente * ((x - x0) / pas);
    traits.push_back({x, y, x + 1, y + epaisseur});
  }
}

struct CasAccroche {
  std::string nom;
  int largeur = 200;
  int hauteur = 200;
  std::vector<Trait> traits;
  std::vector<Ligne> lignes;
  std::vector<int16_t> nbCroche;    // per line after the search
  std::vector<int16_t> idAccroche;  // per line after the search
  Point sonde;                      // a pixel of the stroke
  bool efface = true;               // whether the stroke is gone from the strip
};

void PrintTo(const CasAccroche& cas, std::ostream* os) { *os << cas.nom; }

CasAccroche Croches(const std::string& nom, int nbBarres) {
  CasAccroche cas;
  cas.nom = nom;
  for (int b = 0; b < nbBarres; ++b) cas.traits.push_back({20, 20 + 8 * b, 97, 25 + 8 * b});
  for (int x : {20, 45, 70, 95}) AjouteTigeMontante(cas.traits, cas.lignes, x, 25 + 8 * (nbBarres - 1));
  cas.nbCroche.assign(4, static_cast<int16_t>(nbBarres));
  cas.idAccroche.assign(4, 1);
  cas.sonde = Point{22, 60};
  return cas;
}

CasAccroche BarreSecondaire() {
  CasAccroche cas;
  cas.nom = "SecondaryBeamOverHalfTheGroup";
  cas.traits = {{20, 20, 97, 25}, {20, 28, 59, 33}};
  for (int x : {20, 45}) AjouteTigeMontante(cas.traits, cas.lignes, x, 33);
  for (int x : {70, 95}) AjouteTigeMontante(cas.traits, cas.lignes, x, 25);
  cas.nbCroche = {2, 2, 1, 1};
  cas.idAccroche = {1, 1, 1, 1};
  cas.sonde = Point{30, 40};
  return cas;
}

CasAccroche CrochetsVoisins() {
  // Sixteenth, eighth, sixteenth on stems 1.8 spaces apart: the hook of the right stem ends a
  // space from the middle stem, short of halfway; the middle stem's own beam is single.
  CasAccroche cas;
  cas.nom = "HooksOfTheNeighboursAreNotTheMiddleStemsBeam";
  cas.traits = {{20, 20, 58, 25}, {20, 28, 29, 33}, {48, 28, 58, 33}};
  for (int x : {20, 56}) AjouteTigeMontante(cas.traits, cas.lignes, x, 33);
  AjouteTigeMontante(cas.traits, cas.lignes, 38, 25);
  cas.nbCroche = {2, 2, 1};
  cas.idAccroche = {1, 1, 1};
  cas.sonde = Point{30, 30};
  return cas;
}

CasAccroche TigesDescendantes() {
  CasAccroche cas;
  cas.nom = "StemsHangingDownToTheBeam";
  cas.traits = {{20, 70, 97, 75}};
  for (int x : {20, 45, 70, 95}) {
    cas.traits.push_back({x, 30, x + 2, 70});
    cas.traits.push_back({x, 25, x + 12, 33});
    cas.lignes.push_back({static_cast<int16_t>(x), 30, 40});
  }
  cas.nbCroche = {1, 1, 1, 1};
  cas.idAccroche = {1, 1, 1, 1};
  cas.sonde = Point{72, 60};
  return cas;
}

CasAccroche DeuxGroupes() {
  CasAccroche cas;
  cas.nom = "TwoGroupsGetTwoIds";
  cas.largeur = 240;
  cas.traits = {{20, 20, 97, 25}, {130, 20, 207, 25}, {130, 28, 207, 33}};
  for (int x : {20, 45, 70, 95}) AjouteTigeMontante(cas.traits, cas.lignes, x, 25);
  for (int x : {130, 155, 180, 205}) AjouteTigeMontante(cas.traits, cas.lignes, x, 33);
  cas.nbCroche = {1, 1, 1, 1, 2, 2, 2, 2};
  cas.idAccroche = {1, 1, 1, 1, 2, 2, 2, 2};
  cas.sonde = Point{22, 160};
  return cas;
}

CasAccroche BarreInclinee() {
  CasAccroche cas;
  cas.nom = "GentlySlopedBeam";
  AjouteTraitIncline(cas.traits, 20, 40, 97, 6, 1, 4);
  for (int x : {20, 45, 70, 95}) AjouteTigeMontante(cas.traits, cas.lignes, x, 40 - (x - 20) / 4 + 6);
  cas.nbCroche = {1, 1, 1, 1};
  cas.idAccroche = {1, 1, 1, 1};
  cas.sonde = Point{35, 60};
  return cas;
}

CasAccroche BarreJusquAuBord() {
  // Longer than the strip is high, and cut by its right edge.
  CasAccroche cas;
  cas.nom = "LongBeamRunningOffTheRightEdge";
  cas.largeur = 300;
  cas.hauteur = 80;
  cas.traits = {{20, 20, 300, 25}};
  for (int x = 20; x < 300; x += 40) AjouteTigeMontante(cas.traits, cas.lignes, x, 25);
  AjouteTigeMontante(cas.traits, cas.lignes, 298, 25);
  cas.nbCroche.assign(cas.lignes.size(), 1);
  cas.idAccroche.assign(cas.lignes.size(), 1);
  cas.sonde = Point{22, 297};
  return cas;
}

/// A case whose strokes are no beam: no line gets a level and the stroke stays in the strip.
CasAccroche SansAccroche(const std::string& nom, std::vector<Trait> traits, std::vector<Ligne> lignes, Point sonde) {
  CasAccroche cas;
  cas.nom = nom;
  cas.traits = std::move(traits);
  cas.lignes = std::move(lignes);
  cas.nbCroche.assign(cas.lignes.size(), 0);
  cas.idAccroche.assign(cas.lignes.size(), 0);
  cas.sonde = sonde;
  cas.efface = false;
  return cas;
}

CasAccroche Drapeau() {
  return SansAccroche("FlagOnASingleStemIsNoBeam", {{40, 25, 70, 30}, {40, 30, 42, 65}, {150, 25, 152, 65}},
                      {{40, 30, 35}, {150, 25, 40}}, Point{27, 55});
}

/// A stroke from column 30 to x1 - 1, rows 20 to 20 + epaisseur - 1, over stems rising to it at the
/// given columns.
CasAccroche BarreCourte(const std::string& nom, int x1, int epaisseur, std::vector<int> tiges, bool beam) {
  CasAccroche cas;
  cas.nom = nom;
  cas.traits = {{30, 20, x1, 20 + epaisseur}};
  for (int x : tiges) AjouteTigeMontante(cas.traits, cas.lignes, x, 20 + epaisseur);
  cas.nbCroche.assign(tiges.size(), beam ? 1 : 0);
  cas.idAccroche.assign(tiges.size(), beam ? 1 : 0);
  cas.sonde = Point{22, 38};
  cas.efface = beam;
  return cas;
}

CasAccroche Diese() {
  // Two strokes crossed by a short thick bar halfway up: the bar does not end either stroke.
  return SansAccroche("BarOfASharpIsNoBeam", {{30, 40, 47, 45}, {30, 20, 32, 70}, {45, 20, 47, 70}},
                      {{30, 20, 50}, {45, 20, 50}}, Point{42, 38});
}

CasAccroche BoucleDeCle() {
  // A short bar over a stroke a space long and a stem: the top of a clef's loop, not a beam.
  std::vector<Trait> traits = {{30, 20, 47, 25}, {30, 25, 32, 35}};
  std::vector<Ligne> lignes = {{30, 25, 10}};
  AjouteTigeMontante(traits, lignes, 45, 25);
  return SansAccroche("ShortBarOverAStrokeOfOneSpaceIsNoBeam", traits, lignes, Point{22, 38});
}

CasAccroche TraitRaide() {
  std::vector<Trait> traits;
  AjouteTraitIncline(traits, 40, 150, 70, 30, 5, 1);
  return SansAccroche("SteepStrokeIsNoBeam", traits, {{45, 160, 30}, {60, 85, 30}}, Point{140, 42});
}

class Accroches : public StaffTest {
 protected:
  /// One staff of staff space kInterligne with `lignes` as its vertical lines and a strip holding
  /// `traits`.
  void Prepare(int largeur, const std::vector<Trait>& traits, const std::vector<Ligne>& lignes, int hauteur = 200) {
    pageScan.tabPortees = NewHandleClear(sizeof(PorteeScan));
    pageScan.nbPortees = 1;
    pageScan.indexPortee = 0;
    PorteeScan& portee = PorteeScanIndex(0);
    portee.interligne = kInterligne;
    portee.tabLignesVert = NewHandleClear(lignes.size() * sizeof(LigneVertScan));
    portee.nbLignesVerticales = static_cast<int16_t>(lignes.size());
    for (size_t k = 0; k < lignes.size(); ++k) {
      LigneVertScan& l = TabLignesVert(portee)[k];
      l.pos = Point{lignes[k].haut, lignes[k].x};
      l.hauteur = lignes[k].hauteur;
      l.epaisseur = 2;
    }
    pageScan.offscreenPortee = PageBlanche(static_cast<int16_t>(largeur), static_cast<int16_t>(hauteur));
    for (const Trait& t : traits) Noircit(pageScan.offscreenPortee, t.x0, t.y0, t.x1, t.y1);
  }
  const LigneVertScan& LigneTable(int k) { return TabLignesVert(PorteeScanIndex(0))[k]; }
};

class CasAccroches : public Accroches, public ::testing::WithParamInterface<CasAccroche> {};

TEST_P(CasAccroches, MarksTheLinesTheStrokeReachesAndErasesIt) {
  const CasAccroche& cas = GetParam();
  Prepare(cas.largeur, cas.traits, cas.lignes, cas.hauteur);
  const Ligne& premiere = cas.lignes.front();
  const Point milieu{static_cast<int16_t>(premiere.haut + premiere.hauteur / 2 + 4), premiere.x};
  const bool tige = Noir(pageScan.offscreenPortee, milieu.h, milieu.v);
  ASSERT_TRUE(DoRechercheAccroches());
  for (size_t k = 0; k < cas.lignes.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(LigneTable(static_cast<int>(k)).nbCroche, cas.nbCroche[k]);
    EXPECT_EQ(LigneTable(static_cast<int>(k)).idAccroche, cas.idAccroche[k]);
  }
  EXPECT_EQ(Noir(pageScan.offscreenPortee, cas.sonde.h, cas.sonde.v), !cas.efface);
  // The stems themselves stay: the notes still need them.
  EXPECT_EQ(Noir(pageScan.offscreenPortee, milieu.h, milieu.v), tige);
}

INSTANTIATE_TEST_SUITE_P(Groupes, CasAccroches,
                         ::testing::Values(Croches("FourEighths", 1), Croches("FourSixteenths", 2),
                                           Croches("FourThirtySeconds", 3), BarreSecondaire(), CrochetsVoisins(), TigesDescendantes(),
                                           DeuxGroupes(), BarreInclinee(), BarreJusquAuBord(), Drapeau(),
                                           // Two eighths a little over a space apart: the beam is
                                           // shorter than two spaces but runs from stem to stem.
                                           BarreCourte("ShortBeamJoiningTwoCloseStems", 47, 5, {30, 45}, true),
                                           BarreCourte("StrokeShorterThanAStaffSpace", 39, 5, {30, 37}, false),
                                           BarreCourte("ShortStrokeAsThickAsAHead", 47, 10, {30, 45}, false),
                                           BarreCourte("ShortStrokeWithAStemPastItsEnd", 47, 5, {30, 56}, false),
                                           Diese(), BoucleDeCle(),
                                           TraitRaide()),
                         [](const ::testing::TestParamInfo<CasAccroche>& info) { return info.param.nom; });

TEST_F(Accroches, FailsOnlyWithoutAStripOrStaff) {
  EXPECT_FALSE(DoRechercheAccroches());  // no staff, no strip
  Prepare(100, {}, {});
  EXPECT_TRUE(DoRechercheAccroches());
  pageScan.indexPortee = 1;
  EXPECT_FALSE(DoRechercheAccroches());
}

TEST_F(Accroches, ScansFromTheLeftOfTheStaffLines) {
  CasAccroche cas = Croches("", 1);
  Prepare(cas.largeur, cas.traits, cas.lignes);
  PorteeScan& portee = PorteeScanIndex(0);
  portee.airePorteeDansOffscreenGeneral = Rect{0, 100, 200, 300};
  portee.airePortee = Rect{10, 200, 190, 300};  // staff lines begin at strip column 100
  ASSERT_TRUE(DoRechercheAccroches());
  for (int k = 0; k < 4; ++k) EXPECT_EQ(LigneTable(k).nbCroche, 0) << k;
  portee.airePortee.left = 110;
  ASSERT_TRUE(DoRechercheAccroches());
  for (int k = 0; k < 4; ++k) EXPECT_EQ(LigneTable(k).nbCroche, 1) << k;
}

// A short bar between two stems three spaces from where the staff's lines begin is the loop of
// the clef over its spine; the same bar further on is a beam.
TEST_F(Accroches, AShortStrokeWhereTheClefStandsIsNoBeam) {
  const CasAccroche cas = BarreCourte("", 47, 5, {30, 45}, true);
  const struct {
    int16_t debutLignes;  // strip column where the staff's lines begin
    int16_t nbCroche;
  } lignes[] = {{0, 0}, {-40, 1}};
  for (const auto& l : lignes) {
    SCOPED_TRACE(l.debutLignes);
    Prepare(cas.largeur, cas.traits, cas.lignes, cas.hauteur);
    PorteeScan& portee = PorteeScanIndex(0);
    portee.airePorteeDansOffscreenGeneral = Rect{0, 100, 200, 300};
    portee.airePortee = Rect{10, static_cast<int16_t>(100 + l.debutLignes), 190, 300};
    ASSERT_TRUE(DoRechercheAccroches());
    EXPECT_EQ(LigneTable(0).nbCroche, l.nbCroche);
    EXPECT_EQ(LigneTable(1).nbCroche, l.nbCroche);
    EXPECT_EQ(Noir(pageScan.offscreenPortee, cas.sonde.h, cas.sonde.v), l.nbCroche == 0);
    TearDown();
    SetUp();
  }
}

TEST_F(Accroches, KeepsTheLargerCountALineAlreadyHas) {
  CasAccroche cas = Croches("", 1);
  Prepare(cas.largeur, cas.traits, cas.lignes);
  TabLignesVert(PorteeScanIndex(0))[1].nbCroche = 3;
  TabLignesVert(PorteeScanIndex(0))[1].idAccroche = 7;
  ASSERT_TRUE(DoRechercheAccroches());
  EXPECT_EQ(LigneTable(0).nbCroche, 1);
  EXPECT_EQ(LigneTable(1).nbCroche, 3);
  EXPECT_EQ(LigneTable(1).idAccroche, 7);
}

TEST_F(Accroches, NoteHeadsJustBesideTheBeamStayForTheHeadSearch) {
  // Heads a space and a half thick (two heads of a chord) less than a space off the beam, on the
  // side of the stems or under a beam over rising stems, and heads side by side (seconds) in a
  // band as long as the beam where the stems end: the beam goes, the heads stay.
  struct Cas {
    const char* nom;
    CasAccroche groupe;
    Trait tete;
  };
  const Cas cas[] = {
      {"above a beam under hanging stems", TigesDescendantes(), {72, 52, 84, 67}},
      {"below a beam over rising stems", Croches("", 1), {50, 30, 62, 45}},
      {"side by side where the stems end", Croches("", 1), {10, 56, 97, 70}},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    std::vector<Trait> traits = c.groupe.traits;
    traits.push_back(c.tete);
    Prepare(c.groupe.largeur, traits, c.groupe.lignes, c.groupe.hauteur);
    ASSERT_TRUE(DoRechercheAccroches());
    for (size_t k = 0; k < c.groupe.lignes.size(); ++k) EXPECT_EQ(LigneTable(static_cast<int>(k)).nbCroche, 1) << k;
    EXPECT_FALSE(Noir(pageScan.offscreenPortee, c.groupe.sonde.h, c.groupe.sonde.v));
    for (int y = c.tete.y0; y < c.tete.y1; ++y) {
      for (int x = c.tete.x0; x < c.tete.x1; ++x) ASSERT_TRUE(Noir(pageScan.offscreenPortee, x, y)) << x << "," << y;
    }
    LiberePorteesScan();
    DisposeOffscreen(&pageScan.offscreenPortee);
    pageScan = PageScan{};
  }
}

// ---- One stroke, step by step, on bitmaps held in buffers of exactly their size ----

/// A white bitmap in a buffer of exactly its size (row bytes = width): a write past its right
/// edge lands in the next row, past its last row outside the buffer.
class Bande {
 public:
  Bande(int largeur, int hauteur)
      : largeur_(largeur), hauteur_(hauteur), pixels_(static_cast<size_t>(largeur) * hauteur) {
    InitCouleurs();
    std::fill(pixels_.begin(), pixels_.end(), idxCouleurBlanc);
  }
  void Remplit(int x0, int y0, int x1, int y1, uint8_t couleur) {
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) pixels_[static_cast<size_t>(y) * largeur_ + x] = couleur;
    }
  }
  void Noircit(int x0, int y0, int x1, int y1) { Remplit(x0, y0, x1, y1, idxCouleurNoir); }
  bool Noir(int x, int y) const { return pixels_[static_cast<size_t>(y) * largeur_ + x] == idxCouleurNoir; }
  VueImage Vue() {
    return VueImage{pixels_.data(), static_cast<int16_t>(largeur_), static_cast<int16_t>(hauteur_), largeur_};
  }

 private:
  int largeur_;
  int hauteur_;
  std::vector<uint8_t> pixels_;
};

/// A table of `nb` columns from x0, every one with the same values.
TableAccroche TableUniforme(int16_t x0, int nb, ColonneAccroche c, int largeur = 300) {
  TableAccroche table;
  table.colonnes.assign(static_cast<size_t>(largeur), ColonneAccroche{});
  table.x0 = x0;
  table.nbColonnes = static_cast<int16_t>(nb);
  for (int i = 0; i < nb; ++i) table.colonnes[static_cast<size_t>(i)] = c;
  return table;
}

TEST(ParcourtColonnesAccroche, MeasuresRunsGapsAndClimbsAlongTheStroke) {
  Bande bande(80, 60);
  bande.Noircit(10, 20, 30, 23);  // upper beam, rows 20..22
  bande.Noircit(10, 26, 20, 29);  // lower beam under its first half, gap of 3 rows
  bande.Noircit(30, 14, 40, 17);  // the stroke steps up 6 rows and goes on
  bande.Noircit(40, 40, 50, 43);  // then drops 23 rows: out of reach, the walk ends at column 40
  TableAccroche table;
  ASSERT_EQ(ParcourtColonnesAccroche(bande.Vue(), 10, 20, kInterligne, table), 30);
  EXPECT_EQ(table.x0, 10);
  const ColonneAccroche& double_ = table.colonnes[0];
  EXPECT_EQ(double_.debut, 20);
  EXPECT_EQ(double_.longueur, 9);
  EXPECT_EQ(double_.nb, 2);
  EXPECT_EQ(double_.ecart, 3);
  const ColonneAccroche& simple = table.colonnes[15];
  EXPECT_EQ(simple.debut, 20);
  EXPECT_EQ(simple.longueur, 3);
  EXPECT_EQ(simple.nb, 1);
  EXPECT_EQ(simple.ecart, 9999);
  EXPECT_EQ(table.colonnes[20].debut, 14);
  EXPECT_EQ(table.colonnes[29].debut, 14);
}

TEST(ParcourtColonnesAccroche, HoldsOneEntryPerColumnUpToTheStripsRightEdge) {
  // A stroke longer than the strip is high, running off the right edge.
  Bande bande(300, 40);
  bande.Noircit(10, 20, 300, 24);
  TableAccroche table;
  ASSERT_EQ(ParcourtColonnesAccroche(bande.Vue(), 10, 20, kInterligne, table), 290);
  EXPECT_GE(table.colonnes.size(), 300u);
  EXPECT_EQ(table.colonnes[289].debut, 20);
  EXPECT_EQ(table.colonnes[289].longueur, 4);
}

TEST(LisseNbSegments, ShortRunsTakeTheirNeighbourExceptTheLast) {
  struct Cas {
    std::vector<uint16_t> avant, apres;
  };
  const std::vector<Cas> cas = {
      {{2, 2, 2, 1, 1, 2, 2, 2, 2}, {2, 2, 2, 2, 2, 2, 2, 2, 2}},  // short run inside
      {{1, 2, 2, 2, 2, 2, 2}, {2, 2, 2, 2, 2, 2, 2}},              // short run at the start
      {{2, 2, 2, 2, 2, 1, 1}, {2, 2, 2, 2, 2, 1, 1}},              // the final run stays
      {{1, 1, 1, 2, 2, 2, 1, 1, 1}, {1, 1, 1, 2, 2, 2, 1, 1, 1}},  // long enough
  };
  for (const Cas& c : cas) {
    TableAccroche table = TableUniforme(0, static_cast<int>(c.avant.size()), ColonneAccroche{});
    for (size_t i = 0; i < c.avant.size(); ++i) {
      table.colonnes[i].nb = c.avant[i];
      table.colonnes[i].longueur = static_cast<uint16_t>(10 * c.avant[i] + i);
    }
    LisseNbSegments(table, 2.5);
    for (size_t i = 0; i < c.apres.size(); ++i) {
      EXPECT_EQ(table.colonnes[i].nb, c.apres[i]) << i;
      // All values come from the same column.
      if (c.avant[i] != c.apres[i]) {
        EXPECT_EQ(table.colonnes[i].longueur / 10, c.apres[i]) << i;
      }
    }
  }
}

TEST(PenteAccrocheAcceptable, MeanOfTheShortStepsMustStayBelowTheLimit) {
  struct Cas {
    std::vector<uint16_t> debuts;
    bool acceptee;
  };
  const std::vector<Cas> cas = {
      {{20, 20, 20, 20}, true},
      {{20, 21, 22, 23, 24}, true},
      {{20, 25, 30, 35}, false},     // 5 rows a column: the limit itself
      {{20, 24, 28, 60, 64}, true},  // the jump of 32 rows is no step of the stroke
      {{20, 40, 60, 80}, false},     // no short step at all
      {{20}, false},
  };
  for (size_t k = 0; k < cas.size(); ++k) {
    TableAccroche table = TableUniforme(0, static_cast<int>(cas[k].debuts.size()), ColonneAccroche{});
    for (size_t i = 0; i < cas[k].debuts.size(); ++i) table.colonnes[i].debut = cas[k].debuts[i];
    EXPECT_EQ(PenteAccrocheAcceptable(table, kInterligne, 5.0), cas[k].acceptee) << k;
  }
}

TEST(LigneVertCoupeAccroche, TellsWhichEndOfTheLineMeetsTheStroke) {
  // Stroke from column 100 to 130 (n = 28), rows 40..45.
  const TableAccroche table = TableUniforme(100, 30, ColonneAccroche{40, 5, 1, 9999});
  struct Cas {
    Ligne ligne;
    int16_t contact;
  };
  const std::vector<Cas> cas = {
      {{110, 47, 40}, -1},  // hangs from the stroke
      {{110, 52, 40}, -1},  // 7 rows below: within 8
      {{110, 54, 40}, 0},   // 9 rows below
      {{110, 0, 38}, 1},    // rises to the stroke
      {{110, 0, 100}, 1},   // crosses it
      {{110, 41, 3}, 0},    // covered by the stroke
      {{91, 47, 40}, -1},   // left of the stroke, within the margin
      {{89, 47, 40}, 0},    // beyond the margin
      {{138, 47, 40}, -1},
      {{139, 47, 40}, 0},
  };
  for (size_t k = 0; k < cas.size(); ++k) {
    LigneVertScan ligne;
    ligne.pos = Point{cas[k].ligne.haut, cas[k].ligne.x};
    ligne.hauteur = cas[k].ligne.hauteur;
    EXPECT_EQ(LigneVertCoupeAccroche(table, ligne, 10.0, 8.0), cas[k].contact) << k;
  }
}

TEST(ClasseColonnesAccroche, GivesEachColumnTheLevelOfItsThickness) {
  struct Cas {
    std::string nom;
    std::vector<std::pair<uint16_t, uint16_t>> colonnes;  // count and length, 10 columns each
    std::vector<uint16_t> niveaux;                        // per group of 10 columns
  };
  const std::vector<Cas> cas = {
      {"TwoRunsEverywhere", {{2, 11}, {2, 11}, {2, 11}}, {2, 2, 2}},
      {"SecondaryHalf", {{2, 11}, {2, 11}, {1, 3}, {1, 3}}, {2, 2, 1, 1}},
      {"MergedBeamsCountByThickness", {{1, 3}, {1, 11}, {1, 3}}, {1, 1, 1}},
      {"ThreeRuns", {{3, 19}, {2, 11}, {1, 3}}, {3, 2, 1}},
      {"CloseMeansMerge", {{2, 8}, {1, 7}}, {2, 2}},
  };
  ParamCalcul param;
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    TableAccroche table = TableUniforme(0, static_cast<int>(10 * c.colonnes.size()), ColonneAccroche{20, 0, 0, 9999});
    for (size_t g = 0; g < c.colonnes.size(); ++g) {
      for (size_t i = 10 * g; i < 10 * g + 10; ++i) {
        table.colonnes[i].nb = c.colonnes[g].first;
        table.colonnes[i].longueur = c.colonnes[g].second;
      }
    }
    ClasseColonnesAccroche(table, false, kInterligne, param);
    for (size_t g = 0; g < c.niveaux.size(); ++g) {
      for (size_t i = 10 * g; i < 10 * g + 10; ++i) EXPECT_EQ(table.colonnes[i].nb, c.niveaux[g]) << i;
    }
  }
}

TEST(ClasseColonnesAccroche, ClearedColumnsTakeTheirNeighboursLevel) {
  ParamCalcul param;
  // Columns 0..9 two runs, 10..11 a short piece of one run, 12..29 two runs, then a last column
  // that jumps: the short piece and the last column are cleared and filled from the left.
  TableAccroche table = TableUniforme(0, 31, ColonneAccroche{20, 11, 2, 3});
  table.colonnes[10] = table.colonnes[11] = ColonneAccroche{20, 3, 1, 9999};
  table.colonnes[30] = ColonneAccroche{30, 3, 1, 9999};
  ClasseColonnesAccroche(table, false, kInterligne, param);
  for (int i = 0; i < 31; ++i) EXPECT_EQ(table.colonnes[static_cast<size_t>(i)].nb, 2) << i;

  // A short piece at the very start takes the first level to its right.
  TableAccroche debut = TableUniforme(0, 20, ColonneAccroche{20, 3, 1, 9999});
  debut.colonnes[0] = debut.colonnes[1] = ColonneAccroche{20, 11, 2, 3};
  ClasseColonnesAccroche(debut, false, kInterligne, param);
  EXPECT_EQ(debut.colonnes[0].nb, 1);
  EXPECT_EQ(debut.colonnes[1].nb, 1);
}

TEST(ClasseColonnesAccroche, LevelsWithoutColumnsAndColumnsWithoutLevelsStayFinite) {
  ParamCalcul param;
  // Two runs thinner than half a staff space: no level has a mean, every column falls back to 1.
  TableAccroche table = TableUniforme(0, 20, ColonneAccroche{20, 4, 2, 1});
  ClasseColonnesAccroche(table, true, kInterligne, param);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(table.colonnes[static_cast<size_t>(i)].nb, 1) << i;
}

TEST(NbCrocheAutourX, TakesTheLargestLevelNearTheLineWithinTableAndStrip) {
  // Levels 1 on columns 0..9, 2 on 10..19, 3 on 20..29 of a stroke at the strip's left edge.
  TableAccroche gauche = TableUniforme(0, 30, ColonneAccroche{20, 3, 1, 9999}, 30);
  for (int i = 10; i < 30; ++i) gauche.colonnes[static_cast<size_t>(i)].nb = static_cast<uint16_t>(1 + i / 10);
  struct Cas {
    int16_t x;
    int16_t niveau;
  };
  const std::vector<Cas> cas = {{0, 1}, {3, 1}, {6, 2}, {15, 3}, {29, 3}, {45, 0}, {-20, 0}};
  for (const Cas& c : cas) EXPECT_EQ(NbCrocheAutourX(gauche, c.x, 5.0, 30), c.niveau) << c.x;

  // A stroke ending at the strip's right edge: columns past it are never read.
  TableAccroche droite = TableUniforme(20, 10, ColonneAccroche{20, 3, 2, 3}, 10);
  EXPECT_EQ(NbCrocheAutourX(droite, 29, 10.0, 30), 2);
  EXPECT_EQ(NbCrocheAutourX(droite, 25, 10.0, 24), 2);
  EXPECT_EQ(NbCrocheAutourX(droite, 10, 3.0, 30), 0);
}

TEST(EffaceAccroche, PaintsTheStrokesAreaWhiteClippedToTheBitmap) {
  struct Cas {
    std::string nom;
    int16_t x0;
    ColonneAccroche colonne;
    Trait efface;  // expected white area
  };
  // Strip 60 x 40, all black; a table of 22 columns (n = 20), margins 10 and 8, t1 = 5, 4 rows.
  const std::vector<Cas> cas = {
      {"Inside", 20, {10, 3, 1, 9999}, {10, 8, 54, 18}},
      {"LeftEdge", 3, {10, 3, 1, 9999}, {0, 8, 37, 18}},
      {"RightAndBottomEdges", 40, {34, 3, 1, 9999}, {30, 32, 60, 40}},
      {"TopEdge", 20, {1, 3, 1, 9999}, {10, 0, 54, 9}},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    Bande bande(60, 40);
    bande.Noircit(0, 0, 60, 40);
    const TableAccroche table = TableUniforme(c.x0, 22, c.colonne);
    EffaceAccroche(bande.Vue(), table, 10.0, 8.0, 5, 4);
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 60; ++x) {
        const bool dedans = x >= c.efface.x0 && x < c.efface.x1 && y >= c.efface.y0 && y < c.efface.y1;
        ASSERT_EQ(bande.Noir(x, y), !dedans) << x << "," << y;
      }
    }
  }
}

TEST(EffaceAccroche, EachColumnTakesTheRowsOfTheNearestInnerColumn) {
  Bande bande(60, 40);
  bande.Noircit(0, 0, 60, 40);
  TableAccroche table = TableUniforme(20, 22, ColonneAccroche{10, 3, 1, 9999});
  table.colonnes[0].debut = table.colonnes[1].debut = 25;  // outer columns are not used
  table.colonnes[21].debut = 25;
  table.colonnes[5].debut = 20;
  EffaceAccroche(bande.Vue(), table, 10.0, 8.0, 5, 4);
  EXPECT_FALSE(bande.Noir(12, 8));   // left margin: rows of column 2
  EXPECT_TRUE(bande.Noir(12, 25));
  EXPECT_FALSE(bande.Noir(25, 18));  // column 5: its own rows
  EXPECT_FALSE(bande.Noir(25, 27));
  EXPECT_TRUE(bande.Noir(25, 28));
  EXPECT_TRUE(bande.Noir(25, 10));
  EXPECT_FALSE(bande.Noir(50, 8));   // right margin: rows of column n - 1
}

}  // namespace
