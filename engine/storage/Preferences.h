// Preferences: the preference record `VeskPref` and its file "VeskPref.cfg", and the positions of
// the three palette windows in "OrvellaPalettes.cfg" (both in the preferences folder).
//
// Public functions: InitDefautPreferences, ChargePreferences, SauvePreferences, DoPreferences,
// ChargePrefPalettes, SauvePrefPalettes, InitDefautPalettes.
#pragma once
#include <cstdint>
#include <functional>

#include "toolbox/Types.h"

/// Automatic hand-over of a finished score to a notation program.
enum ModeCharge : uint8_t {
  MODE_CHARGE_AUTO_AUCUN = 0,
  MODE_CHARGE_AUTO_PAGE = 1,
  MODE_CHARGE_AUTO_DOCUMENT = 2,
};

inline constexpr const char* kNomFichierPreferences = "VeskPref.cfg";
inline constexpr const char* kNomFichierPalettes = "OrvellaPalettes.cfg";
/// Size of the plug-in name field, terminating zero included.
inline constexpr int kTailleNomPlugIn = 256;
/// Size of the playback tool's fields (launcher program and jar path), terminating zero included.
inline constexpr int kTailleCheminLecture = 512;

/// The user's preferences.
struct PreferencesVesk {
  uint8_t AfficheQualiteTitre = 0;     // page quality in the window title
  uint8_t AfficheQualiteNllePage = 0;  // check the quality when a page is added
  uint8_t AutoriserSons = 1;
  uint8_t ZoomWindow = 0;              // maximise the views at start-up
  uint8_t SplashScreen = 1;            // welcome screen
  uint8_t ChargerDernierDocument = 0;  // reopen the last project at start-up
  uint8_t modeCharge = MODE_CHARGE_AUTO_AUCUN;
  uint8_t PremierPlan = 1;             // bring the notation program to the front after a hand-over
  uint8_t JoueAussitot = 0;            // play the score at once after computing
  uint8_t TwainFileTransfert = 0;
  uint8_t TwainDebug = 0;
  uint8_t TwainAssist = 1;
  char nomPlugInPhotoshop[kTailleNomPlugIn] = {};
  // Scan view colours: indexes of the default palette (see InitDefautPreferences).
  int16_t couleurNoteOk = 0;
  int16_t couleurNoteModifiee = 0;
  int16_t couleurNoteSupprimee = 0;
  int16_t couleurAire = 0;
  // Playback tool: the Java launcher ("" for "java") and the jar ("" for "OrvellaScan.jar" in the
  // application folder). Written to the file only when set ("LanceurJava", "JarLecture", quoted).
  char lanceurJava[kTailleCheminLecture] = {};
  char jarLecture[kTailleCheminLecture] = {};
};

extern PreferencesVesk VeskPref;

/// Sets `preferences` to the built-in defaults.
void InitDefautPreferences(PreferencesVesk& preferences);

/// Sets VeskPref to the defaults, then reads "VeskPref.cfg" up to "FinConfig" when it opens:
/// each known tag sets its field, unknown tags skip their line. A missing file leaves the
/// defaults. The current folder is unchanged.
void ChargePreferences();
/// Writes VeskPref to "VeskPref.cfg"; false when the file cannot be written whole.
bool SauvePreferences();
/// The preferences window: `fenetre` edits a working copy and returns true when the user
/// confirms (the copy then replaces VeskPref). The file is written once the window has closed.
bool DoPreferences(const std::function<bool(PreferencesVesk& copie)>& fenetre);

/// The three palette windows, in file order.
enum NumeroPalette : int {
  PALETTE_CALCUL = 0,
  PALETTE_OUTIL = 1,
  PALETTE_WERKZEUG = 2,
  NB_PALETTES = 3,
};

struct PalettesVesk {
  bool ouverte[NB_PALETTES] = {};
  Rect aire[NB_PALETTES] = {};
};

extern PalettesVesk palettesVesk;

/// Language of the texts shown to the user (0 German, 1 English, 3 French). The language
/// preference is not stored yet, so this is English.
int16_t LangueInterface();

/// Default place of each palette.
Rect AireDefautPalette(int numero);
/// Without a positions file: the calculation and tool palettes open at their default places.
void InitDefautPalettes(PalettesVesk& palettes);

/// Reads "OrvellaPalettes.cfg" up to "FinPage" into palettesVesk: each rectangle found opens its
/// palette, at that rectangle when it intersects `ecran` (the largest window area of the screen),
/// else at its default place; unknown words skip their line. Without the file: InitDefautPalettes.
void ChargePrefPalettes(const Rect& ecran);
/// Writes the rectangle of every open palette to "OrvellaPalettes.cfg" (run at exit).
bool SauvePrefPalettes();
