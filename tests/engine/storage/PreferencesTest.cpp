/*
 * Checks that the preferences and the palette settings survive a trip through their files in a
 * fresh test home. SetUp prepares the folders and resets the global VeskPref to its defaults. Each
 * test then sets globals and calls the save or load functions. It compares either the exact bytes
 * of VeskPref.cfg or OrvellaPalettes.cfg with a literal, or the globals before and after a reload.
 */
#include "engine/storage/Preferences.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "engine/storage/Path.h"
#include "support/TestHome.h"
#include "support/TestSupport.h"
#include "toolbox/Folders.h"

namespace {

/// Each test gets its own home with its folders set up.
class PreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Paths must exist before CheminFichierPref can name a file in this home; the defaults keep
    // one test's values out of the next.
    ASSERT_TRUE(InitChemins());
    InitDefautPreferences(VeskPref);
  }

  static std::string Fichier(const char* nom) { return CheminFichierPref(nom); }

  TestHome home_{"pref"};
};

bool MemesPreferences(const PreferencesVesk& a, const PreferencesVesk& b) {
  // memcmp compares all sizeof bytes of both structs, padding included.
  return std::memcmp(&a, &b, sizeof(PreferencesVesk)) == 0;
}

bool MemeRect(const Rect& a, const Rect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

TEST_F(PreferencesTest, FileIsWrittenInTheFixedTagOrder) {
  VeskPref.modeCharge = MODE_CHARGE_AUTO_DOCUMENT;
  VeskPref.PremierPlan = 0;
  VeskPref.JoueAussitot = 1;
  VeskPref.AutoriserSons = 0;
  VeskPref.ZoomWindow = 1;
  VeskPref.SplashScreen = 0;
  VeskPref.AfficheQualiteTitre = 1;
  VeskPref.ChargerDernierDocument = 1;
  VeskPref.AfficheQualiteNllePage = 1;
  VeskPref.TwainFileTransfert = 1;
  VeskPref.TwainDebug = 0;
  VeskPref.TwainAssist = 0;
  std::strcpy(VeskPref.nomPlugInPhotoshop, "Scan Plug");
  VeskPref.couleurNoteOk = 10;
  VeskPref.couleurNoteModifiee = -2;
  VeskPref.couleurNoteSupprimee = 300;
  VeskPref.couleurAire = 0;
  ASSERT_TRUE(SauvePreferences());
  // Tags come out in one fixed order at level one between DebutConfig and FinConfig. Numbers are
  // written as stored: -2 and 300 stay unchanged, and the load mode is written as its number, 2.
  EXPECT_EQ(ReadWholeFile(Fichier("VeskPref.cfg")),
            "\nDebutConfig \n\t ChargeAuto 2 \n\t QuivelPremierPlan 0 \n\t JoueAussitot 1 \n\t AutoriseSons 0 "
            "\n\t ZoomWindows 1 \n\t SplashScreen 0 \n\t AccicheQualiteTitre 1 \n\t ChargerDernierDocument 1 "
            "\n\t AccicheQualiteNllePage 1 \n\t TwainFileTransfert 1 \n\t TwainDebug 0 \n\t TwainAssist 0 "
            "\n\t NomPlugIn \"Scan Plug\" \n\t CouleurNoteOk 10 \n\t CouleurNoteModifiee -2 "
            "\n\t CouleurNoteSupprimee 300 \n\t CouleurAires 0 \nFinConfig ");

  const PreferencesVesk ecrites = VeskPref;
  // Loading over the defaults shows the written values came back from the file, not from memory.
  InitDefautPreferences(VeskPref);
  ChargePreferences();
  EXPECT_TRUE(MemesPreferences(VeskPref, ecrites));
}

TEST_F(PreferencesTest, MissingFileGivesTheDefaults) {
  VeskPref.modeCharge = MODE_CHARGE_AUTO_PAGE;
  ChargePreferences();
  PreferencesVesk defaut;
  InitDefautPreferences(defaut);
  EXPECT_TRUE(MemesPreferences(VeskPref, defaut));
  // The four colours are distinct entries of the palette.
  EXPECT_NE(defaut.couleurNoteOk, defaut.couleurNoteModifiee);
  EXPECT_NE(defaut.couleurNoteModifiee, defaut.couleurNoteSupprimee);
  EXPECT_NE(defaut.couleurNoteSupprimee, defaut.couleurAire);
}

TEST_F(PreferencesTest, UnknownTagsAreSkippedAndTheNameStaysInItsField) {
  const std::string longNom(400, 'n');
  // The unknown tag is skipped with both its values. Names are case-sensitive, so chargeauto 2 is
  // ignored and the mode keeps the 1 of ChargeAuto. The 400-byte name is cut to kTailleNomPlugIn -
  // 1 bytes plus its terminator, and JoueAussitot after FinConfig is never read.
  ASSERT_TRUE(WriteWholeFile(Fichier("VeskPref.cfg"),
                             "\nDebutConfig \n\t Inconnu 5 \"x\" \n\t ChargeAuto 1 \n\t NomPlugIn \"" + longNom +
                                 "\" \n\t chargeauto 2 \n\t CouleurAires 77 \nFinConfig \n\t JoueAussitot 1 "));
  ChargePreferences();
  EXPECT_EQ(VeskPref.modeCharge, MODE_CHARGE_AUTO_PAGE);
  EXPECT_EQ(std::string(VeskPref.nomPlugInPhotoshop), longNom.substr(0, kTailleNomPlugIn - 1));
  EXPECT_EQ(VeskPref.couleurAire, 77);
  EXPECT_EQ(VeskPref.JoueAussitot, 0);  // after "FinConfig"
}

TEST_F(PreferencesTest, WindowConfirmedOrCancelledAlwaysWritesTheFile) {
  // The callback edits a copy; a false return leaves VeskPref as it was, yet the file is still
  // written.
  EXPECT_FALSE(DoPreferences([](PreferencesVesk& copie) {
    copie.JoueAussitot = 1;
    return false;
  }));
  EXPECT_EQ(VeskPref.JoueAussitot, 0);
  EXPECT_TRUE(FileExists(Fichier("VeskPref.cfg")));

  EXPECT_TRUE(DoPreferences([](PreferencesVesk& copie) {
    copie.JoueAussitot = 1;
    std::memset(copie.nomPlugInPhotoshop, 'p', sizeof(copie.nomPlugInPhotoshop));  // no terminator
    return true;
  }));
  EXPECT_EQ(VeskPref.JoueAussitot, 1);
  // On confirm the unterminated name comes back with a terminator at its last byte, so its length
  // is kTailleNomPlugIn - 1.
  EXPECT_EQ(std::strlen(VeskPref.nomPlugInPhotoshop), static_cast<size_t>(kTailleNomPlugIn - 1));
  InitDefautPreferences(VeskPref);
  ChargePreferences();
  EXPECT_EQ(VeskPref.JoueAussitot, 1);
}

TEST_F(PreferencesTest, PalettesWithoutFileOpenAtTheirDefaultPlaces) {
  palettesVesk = PalettesVesk{};
  // The screen is top, left, bottom, right. With no file, PALETTE_CALCUL and PALETTE_OUTIL open at
  // their default places and PALETTE_WERKZEUG stays closed.
  ChargePrefPalettes(Rect{0, 0, 1080, 1920});
  EXPECT_TRUE(palettesVesk.ouverte[PALETTE_CALCUL]);
  EXPECT_TRUE(palettesVesk.ouverte[PALETTE_OUTIL]);
  EXPECT_FALSE(palettesVesk.ouverte[PALETTE_WERKZEUG]);
  EXPECT_TRUE(MemeRect(palettesVesk.aire[PALETTE_OUTIL], AireDefautPalette(PALETTE_OUTIL)));
}

TEST_F(PreferencesTest, PalettesOutsideTheScreenOpenAtTheirDefaultPlaces) {
  // Areas in the file are left, top, right, bottom, so 100 50 300 250 becomes Rect{50, 100, 250,
  // 300}. A palette absent from the file stays closed, and one lying beyond the 1920-column screen
  // opens at its default place. The unknown tag is skipped.
  ASSERT_TRUE(WriteWholeFile(Fichier("OrvellaPalettes.cfg"),
                             "\nDebutPage \n\t AirePaletteCalcul 100 50 300 250 \n\t Autre 1 2 "
                             "\n\t AirePaletteWerkzeug 3000 50 3200 250 \nFinPage "));
  ChargePrefPalettes(Rect{0, 0, 1080, 1920});
  EXPECT_TRUE(palettesVesk.ouverte[PALETTE_CALCUL]);
  EXPECT_TRUE(MemeRect(palettesVesk.aire[PALETTE_CALCUL], Rect{50, 100, 250, 300}));
  EXPECT_FALSE(palettesVesk.ouverte[PALETTE_OUTIL]);
  EXPECT_TRUE(palettesVesk.ouverte[PALETTE_WERKZEUG]);
  EXPECT_TRUE(MemeRect(palettesVesk.aire[PALETTE_WERKZEUG], AireDefautPalette(PALETTE_WERKZEUG)));
}

TEST_F(PreferencesTest, OnlyOpenPalettesAreSavedAndReadBack) {
  palettesVesk = PalettesVesk{};
  palettesVesk.ouverte[PALETTE_OUTIL] = true;
  palettesVesk.aire[PALETTE_OUTIL] = Rect{10, 20, 30, 40};
  palettesVesk.ouverte[PALETTE_WERKZEUG] = true;
  palettesVesk.aire[PALETTE_WERKZEUG] = Rect{-5, 0, 5, 8};
  ASSERT_TRUE(SauvePrefPalettes());
  // Only open palettes are written, each area as left, top, right, bottom; closed ones come back
  // closed.
  EXPECT_EQ(ReadWholeFile(Fichier("OrvellaPalettes.cfg")),
            "\nDebutPage \n\t AirePaletteOutil 20 10 40 30 \n\t AirePaletteWerkzeug 0 -5 8 5 \nFinPage ");
  const PalettesVesk ecrites = palettesVesk;
  palettesVesk = PalettesVesk{};
  ChargePrefPalettes(Rect{0, 0, 1080, 1920});
  for (int numero = 0; numero < NB_PALETTES; ++numero) {
    EXPECT_EQ(palettesVesk.ouverte[numero], ecrites.ouverte[numero]) << numero;
    if (ecrites.ouverte[numero]) {
      EXPECT_TRUE(MemeRect(palettesVesk.aire[numero], ecrites.aire[numero])) << numero;
    }
  }
}

}  // namespace
