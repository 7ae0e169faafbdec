// The music font: finding it, the message when it is missing, and the characters it draws and
// measures, checked against the proportions of the printed symbols in staff spaces.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/frame/PoliceMusique.h"
#include "engine/records/Sonata.h"
#include "engine/storage/Offscreen.h"
#include "support/PoliceEssai.h"
#include "support/TestSupport.h"
#include "toolbox/Surface.h"

namespace {

// At size 80 a staff space is 20 pixels.
constexpr int16_t kTaille = 80;
constexpr double kEspace = kTaille / 4.0;

// A white image released at the end of the test.
class Image {
 public:
  Image(int16_t largeur, int16_t hauteur) : image_(CreeOffscreen(largeur, hauteur, 8)) {
    if (image_ != nullptr) EraseSurface(*image_, idxCouleurBlanc);
  }
  ~Image() {
    if (image_ != nullptr) DisposeOffscreen(&image_);
  }
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  VueImage Vue() const { return VueOffscreen(image_); }

 private:
  OffscreenPtr image_;
};

TEST(PoliceMusique, PackagedFontIsFoundWithoutTheVariable) {
  VariablePoliceTemporaire sansVariable(std::nullopt);
  std::string message = "unchanged";
  ASSERT_TRUE(PoliceMusiqueDisponible(&message)) << message;
  EXPECT_EQ(message, "");
  const std::string chemin = CheminPoliceMusique();
  EXPECT_NE(chemin.find("/fonts/otf/emmentaler-20.otf"), std::string::npos) << chemin;
}

TEST(PoliceMusique, VariableNamingAFontFileIsUsed) {
  std::string installee;
  {
    VariablePoliceTemporaire sansVariable(std::nullopt);
    installee = CheminPoliceMusique();
  }
  ASSERT_FALSE(installee.empty());
  VariablePoliceTemporaire variable(installee);
  EXPECT_EQ(CheminPoliceMusique(), installee);
  EXPECT_TRUE(PoliceMusiqueDisponible(nullptr));
}

// A variable naming a file that is missing or no font: one message saying what to do, nothing
// drawn, nothing measured; clearing the variable brings the packaged font back.
TEST(PoliceMusique, VariableNamingNoFontGivesTheMessage) {
  const std::string dossier = MakeTestFolder("police");
  const std::string texte = dossier + "/notes.otf";
  ASSERT_TRUE(WriteWholeFile(texte, "not a font\n"));
  for (const std::string& chemin : {dossier + "/absente.otf", texte}) {
    SCOPED_TRACE(chemin);
    {
      VariablePoliceTemporaire variable(chemin);
      std::string message;
      EXPECT_FALSE(PoliceMusiqueDisponible(&message));
      EXPECT_EQ(message.rfind("Music font not found: ", 0), 0u) << message;
      EXPECT_NE(message.find("ORVELLA_FONT"), std::string::npos) << message;
      EXPECT_NE(message.find(chemin), std::string::npos) << message;
      EXPECT_NE(message.find("install lilypond-fonts"), std::string::npos) << message;

      Image image(64, 64);
      Rect boite{1, 2, 3, 4};
      EXPECT_FALSE(DessineCaractereMusique(image.Vue(), SONATA_CORPS_NOIRE, kTaille, 10, 30, &boite));
      EXPECT_EQ(MesureEncre(image.Vue()).nbNoirs, 0);
      EXPECT_EQ(boite.bottom - boite.top, 0);
      EXPECT_EQ(LargeurCaractereMusique(SONATA_CORPS_NOIRE, kTaille), 0);
    }
    EXPECT_TRUE(PoliceMusiqueDisponible(nullptr));
  }
}

// Size, placement and advance of characters, in staff spaces from the origin (y downwards). The
// sizes are those of the printed symbols: a black head 1.3 spaces wide and 1.1 high, a G clef
// 7.3 spaces high, a time-signature digit 2 spaces high sitting on its origin, and so on.
struct CasDessin {
  int16_t car;
  double largeur;  // black width
  double hauteur;  // black height
  double haut;     // first black row, from the origin
  double gauche;   // first black column, from the origin
};

TEST(PoliceMusique, CharactersHaveThePrintedProportions) {
  const CasDessin cas[] = {
      {SONATA_CORPS_NOIRE, 1.30, 1.09, -0.54, 0.0},
      {SONATA_CORPS_BLANCHE, 1.38, 1.09, -0.54, 0.0},
      {SONATA_RONDE, 1.96, 1.09, -0.54, 0.0},
      {SONATA_CLE_SOL, 2.57, 7.32, -3.78, 0.0},
      {SONATA_CLE_SOL_OCTAVA, 2.57, 8.72, -5.18, 0.0},
      {SONATA_CLE_SOL_OCTAVA_BASSA, 2.57, 8.72, -3.78, 0.0},
      {SONATA_CLE_FA, 2.69, 3.10, -2.05, -0.05},
      {SONATA_CLE_FA_OCTAVA_BASSA, 2.69, 4.65, -2.05, -0.05},
      {SONATA_CLE_UT, 2.72, 4.0, -2.0, 0.0},
      {SONATA_DIESE, 1.10, 3.0, -1.5, 0.0},
      {SONATA_BEMOL, 0.91, 2.51, -1.86, -0.11},
      {SONATA_BECARRE, 0.72, 3.06, -1.53, -0.03},
      {SONATA_PETIT_DIESE, 0.72, 1.95, -0.98, 0.0},
      {SONATA_POINTE, 0.45, 0.45, -0.22, 0.0},
      {SONATA_C, 1.73, 2.10, -1.05, 0.0},
      {SONATA_4, 1.61, 2.02, -2.02, 0.0},
      {SONATA_PETIT_4, 0.96, 1.21, -1.21, 0.0},
      {SONATA_SOUPIR, 1.06, 2.89, -1.58, -0.09},
      {SONATA_PAUSE, 1.5, 0.62, 0.0, 0.0},
      {SONATA_NOIRE_MONT_DROITE, 1.30, 4.04, -3.5, 0.0},
      {SONATA_BARLINE_SIMPLE, 0.16, 4.0, 0.0, 0.0},
      {SONATA_FIN_MUSIQUE, 0.96, 4.0, 0.0, 0.0},
  };
  const double tolerance = 3.0;  // pixels: rounding of the outline to whole pixels
  for (const CasDessin& c : cas) {
    SCOPED_TRACE(NomCaractere(c.car));
    Image image(400, 400);
    const int16_t h = 150;
    const int16_t v = 200;
    Rect boite;
    ASSERT_TRUE(DessineCaractereMusique(image.Vue(), c.car, kTaille, h, v, &boite));
    const EncreImage encre = MesureEncre(image.Vue());
    ASSERT_GT(encre.nbNoirs, 0);
    EXPECT_EQ(boite.top, encre.boite.top);
    EXPECT_EQ(boite.left, encre.boite.left);
    EXPECT_EQ(boite.bottom, encre.boite.bottom);
    EXPECT_EQ(boite.right, encre.boite.right);
    EXPECT_NEAR(boite.right - boite.left, c.largeur * kEspace, tolerance);
    EXPECT_NEAR(boite.bottom - boite.top, c.hauteur * kEspace, tolerance);
    EXPECT_NEAR(boite.top - v, c.haut * kEspace, tolerance);
    EXPECT_NEAR(boite.left - h, c.gauche * kEspace, tolerance);
  }
}

// Advances: a black head is 1.3 spaces, a word of letters the sum of its letters, an accidental
// in parentheses wider than the bare one; the advance grows with the size.
TEST(PoliceMusique, AdvanceWidths) {
  EXPECT_NEAR(LargeurCaractereMusique(SONATA_CORPS_NOIRE, kTaille), 1.304 * kEspace, 1.0);
  EXPECT_NEAR(LargeurCaractereMusique(SONATA_RONDE, kTaille), 1.96 * kEspace, 1.0);
  EXPECT_NEAR(LargeurCaractereMusique(SONATA_MF, kTaille),
              LargeurCaractereMusique(SONATA_M, kTaille) + LargeurCaractereMusique(SONATA_F, kTaille),
              2.0);
  EXPECT_GT(LargeurCaractereMusique(SONATA_DIESE_KLAMMER, kTaille),
            LargeurCaractereMusique(SONATA_DIESE, kTaille));
  EXPECT_GT(LargeurCaractereMusique(SONATA_CORPS_NOIRE, 2 * kTaille),
            LargeurCaractereMusique(SONATA_CORPS_NOIRE, kTaille) + 20);
  EXPECT_EQ(LargeurCaractereMusique(SONATA_CORPS_NOIRE, 0), 0);
}

// Codes the font has no drawing for: nothing drawn, an empty box, no width; the call still
// succeeds because the font is there.
TEST(PoliceMusique, CodesWithoutDrawingDrawNothing) {
  const int16_t codes[] = {SONATA_AUCUN,   SONATA_TEXTE, SONATA_8VA, SONATA_DIAGRAMME,
                           SONATA_REPETE_DERNIERE_MESURE, SONATA_PIQUE_HAUT, 4000};
  for (const int16_t car : codes) {
    SCOPED_TRACE(car);
    EXPECT_FALSE(CaractereMusiqueDessinable(car));
    Image image(64, 64);
    Rect boite{1, 2, 3, 4};
    EXPECT_TRUE(DessineCaractereMusique(image.Vue(), car, kTaille, 32, 32, &boite));
    EXPECT_EQ(MesureEncre(image.Vue()).nbNoirs, 0);
    EXPECT_EQ(boite.top, 0);
    EXPECT_EQ(boite.bottom, 0);
    EXPECT_EQ(LargeurCaractereMusique(car, kTaille), 0);
  }
}

// Every code of the search that the font can draw leaves ink, whatever its pieces.
TEST(PoliceMusique, EveryDrawableCodeLeavesInk) {
  int dessinables = 0;
  for (int car = 0; car < 4000; ++car) {
    if (!CaractereMusiqueDessinable(static_cast<int16_t>(car))) continue;
    ++dessinables;
    SCOPED_TRACE(car);
    Image image(300, 300);
    Rect boite;
    ASSERT_TRUE(DessineCaractereMusique(image.Vue(), static_cast<int16_t>(car), 40, 150, 150, &boite));
    EXPECT_GT(MesureEncre(image.Vue()).nbNoirs, 0);
    EXPECT_GT(LargeurCaractereMusique(static_cast<int16_t>(car), 40), 0);
  }
  EXPECT_GT(dessinables, 100);
}

// A character drawn across the image's edges is cut there; nothing is written outside.
TEST(PoliceMusique, DrawingIsClippedToTheImage) {
  Image image(40, 30);
  Rect boite;
  ASSERT_TRUE(DessineCaractereMusique(image.Vue(), SONATA_CLE_SOL, kTaille, -10, 5, &boite));
  EXPECT_EQ(boite.left, 0);
  EXPECT_EQ(boite.top, 0);
  EXPECT_LE(boite.right, 40);
  EXPECT_LE(boite.bottom, 30);
  EXPECT_GT(MesureEncre(image.Vue()).nbNoirs, 0);
}

}  // namespace

namespace {

// Glyphs by name: the G clef's own origin lies one staff space below the one of SONATA_CLE_SOL
// (second line instead of middle line); a name the font lacks draws nothing.
TEST(PoliceMusique, GlyphsByName) {
  Image parNom(300, 300);
  Image parCode(300, 300);
  Rect boiteNom;
  Rect boiteCode;
  ASSERT_TRUE(DessineGlypheMusique(parNom.Vue(), "clefs.G", kTaille, 100, 150, &boiteNom));
  ASSERT_TRUE(DessineCaractereMusique(parCode.Vue(), SONATA_CLE_SOL, kTaille, 100, 150, &boiteCode));
  EXPECT_EQ(boiteCode.top - boiteNom.top, static_cast<int>(kEspace));
  EXPECT_EQ(boiteCode.bottom - boiteNom.bottom, static_cast<int>(kEspace));
  EXPECT_EQ(boiteCode.left, boiteNom.left);
  EXPECT_EQ(MesureEncre(parNom.Vue()).nbNoirs, MesureEncre(parCode.Vue()).nbNoirs);

  Image variante(300, 300);
  Rect boite;
  ASSERT_TRUE(DessineGlypheMusique(variante.Vue(), "clefs.varC", kTaille, 100, 150, &boite));
  EXPECT_NEAR(boite.bottom - boite.top, 5.2 * kEspace, 3.0);

  Image rien(50, 50);
  ASSERT_TRUE(DessineGlypheMusique(rien.Vue(), "no.such.glyph", kTaille, 25, 25, &boite));
  EXPECT_EQ(MesureEncre(rien.Vue()).nbNoirs, 0);
  EXPECT_EQ(boite.bottom, 0);
}

}  // namespace
