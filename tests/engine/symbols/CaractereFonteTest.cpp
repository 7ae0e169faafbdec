// Glyph images of single characters, the font size matched to a staff space, and the width of a
// character on a staff.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/records/PorteeScan.h"
#include "engine/records/Sonata.h"
#include "engine/staff/RecherchePortees.h"
#include "engine/symbols/CaractereFonte.h"
#include "support/PoliceEssai.h"
#include "support/TestSupport.h"

namespace {

// Height of the G clef as the font-size search measures it: last black row - first black row.
int HauteurCleSol(int16_t taille) {
  Rect boite;
  OffscreenPtr image = GetOffscreenCar(SONATA_CLE_SOL, taille, &boite);
  if (image == nullptr) return -1;
  DisposeOffscreen(&image);
  return boite.bottom - 1 - boite.top;
}

// The glyph image is 256 x 256 with the origin at (128, 128); its box is exactly the box of its
// black pixels joined with the origin, for glyphs on either side of the origin and for a code the
// font does not draw (then only the origin).
TEST(GetOffscreenCar, BoxIsTheInkJoinedWithTheOrigin) {
  const int16_t codes[] = {SONATA_CLE_SOL, SONATA_CORPS_NOIRE, SONATA_4, SONATA_PAUSE,
                           SONATA_FIN_REPET, SONATA_TEXTE};
  for (const int16_t car : codes) {
    SCOPED_TRACE(NomCaractere(car));
    Rect boite;
    OffscreenPtr image = GetOffscreenCar(car, 60, &boite);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 256);
    EXPECT_EQ(image->height, 256);
    const EncreImage encre = MesureEncre(VueOffscreen(image));
    DisposeOffscreen(&image);

    EXPECT_LE(boite.top, 128);
    EXPECT_LE(boite.left, 128);
    EXPECT_GT(boite.bottom, 128);
    EXPECT_GT(boite.right, 128);
    Rect attendue{128, 128, 129, 129};
    if (encre.nbNoirs > 0) {
      attendue.top = std::min(attendue.top, encre.boite.top);
      attendue.left = std::min(attendue.left, encre.boite.left);
      attendue.bottom = std::max(attendue.bottom, encre.boite.bottom);
      attendue.right = std::max(attendue.right, encre.boite.right);
    }
    EXPECT_EQ(boite.top, attendue.top);
    EXPECT_EQ(boite.left, attendue.left);
    EXPECT_EQ(boite.bottom, attendue.bottom);
    EXPECT_EQ(boite.right, attendue.right);
    if (car == SONATA_TEXTE) {
      EXPECT_EQ(encre.nbNoirs, 0);
    } else {
      EXPECT_GT(encre.nbNoirs, 20);
    }
  }
}

// The search stops at the size whose G clef is within a pixel of 7 staff spaces, or at the first
// size past that height when it is stepping toward it.
TEST(DetermineHauteurFonte, GClefMatchesSevenStaffSpaces) {
  const float interlignes[] = {8.0f, 14.0f, 20.0f, 27.5f};
  int16_t precedente = 0;
  for (const float interligne : interlignes) {
    SCOPED_TRACE(interligne);
    const int16_t taille = DetermineHauteurFonte(interligne);
    ASSERT_GE(taille, 11);
    const double cible = 7.0 * interligne;
    const int hauteur = HauteurCleSol(taille);
    // Sizes above the target are approached from 149 downwards, others from below.
    const bool juste = std::fabs(hauteur - cible) < 1.0;
    const bool depassee = taille < 149 ? (hauteur < cible && HauteurCleSol(taille + 1) > cible)
                                       : (hauteur > cible && HauteurCleSol(taille - 1) < cible);
    EXPECT_TRUE(juste || depassee) << "size " << taille << " height " << hauteur;
    // A staff space is a quarter of the size; the G clef spans about 7.3 of the font's spaces.
    EXPECT_NEAR(taille, 4.0 * 7.0 * interligne / 7.32, 2.0);
    EXPECT_GT(taille, precedente);
    precedente = taille;
  }
}

TEST(DetermineHauteurFonte, StaffSpace14GivesAHeightOf98) {
  const int16_t taille = DetermineHauteurFonte(14.0f);
  const int hauteur = HauteurCleSol(taille);
  EXPECT_LE(std::abs(hauteur - 98), 1) << "size " << taille;
}

// Targets that no size between 11 and 599 reaches: too small for the smallest size, too large for
// the 256-pixel image.
TEST(DetermineHauteurFonte, OutOfRangeGivesZero) {
  const float interlignes[] = {1.0f, 2.0f, 60.0f, 200.0f};
  for (const float interligne : interlignes) {
    SCOPED_TRACE(interligne);
    EXPECT_EQ(DetermineHauteurFonte(interligne), 0);
  }
}

TEST(DetermineHauteurFonte, WithoutTheFontGivesZero) {
  VariablePoliceTemporaire variable(MakeTestFolder("sans-police") + "/absente.otf");
  EXPECT_EQ(DetermineHauteurFonte(14.0f), 0);
  Rect boite;
  EXPECT_EQ(GetOffscreenCar(SONATA_CLE_SOL, 60, &boite), nullptr);
  EXPECT_EQ(boite.top, 128);
  EXPECT_EQ(boite.left, 128);
  EXPECT_EQ(boite.bottom, 129);
  EXPECT_EQ(boite.right, 129);
}

// On a staff whose font size matches its staff space, a black head is 1.2 to 1.4 staff spaces
// wide and a whole note wider; a staff without a font size measures nothing.
TEST(CalculeLargeurCar, WidthAtTheStaffFontSize) {
  const float interlignes[] = {10.0f, 14.0f, 21.0f};
  for (const float interligne : interlignes) {
    SCOPED_TRACE(interligne);
    PorteeScan portee;
    portee.interligne = interligne;
    portee.hauteurFonte = DetermineHauteurFonte(interligne);
    const int noire = CalculeLargeurCar(portee, SONATA_CORPS_NOIRE);
    EXPECT_GE(noire, 1.2 * interligne);
    EXPECT_LE(noire, 1.4 * interligne);
    EXPECT_GT(CalculeLargeurCar(portee, SONATA_RONDE), noire);
    EXPECT_EQ(CalculeLargeurCar(portee, SONATA_TEXTE), 0);
  }
  PorteeScan sansTaille;
  sansTaille.interligne = 14.0f;
  EXPECT_EQ(CalculeLargeurCar(sansTaille, SONATA_CORPS_NOIRE), 0);
}

}  // namespace
