/*
 * Keeps the process-wide preference record and the palette positions, and loads and saves them as
 * tagged text files in the preferences folder through the TagFile reader and writer. Loading makes
 * the opened file the active tag file. TagWaitPtr then hands each word to a handler that looks it
 * up in a table of tags and member pointers, and the previous tag file is made active again.
 * Saving goes through EcritFichierTagPref and walks the same tables, so a field added to a table
 * is written and read under the same tag. VeskPref gets its defaults during static initialisation,
 * and those defaults call the default colour palette.
 */
#include "engine/storage/Preferences.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/storage/Path.h"
#include "engine/storage/TagFile.h"
#include "toolbox/Surface.h"

// Built by a lambda so that the colour indexes come from the default palette before any file is
// read; ChargePreferences resets it the same way.
PreferencesVesk VeskPref = [] {
  PreferencesVesk preferences;
  InitDefautPreferences(preferences);
  return preferences;
}();

// All palettes start closed with zero areas until ChargePrefPalettes or InitDefautPalettes fills
// this.
PalettesVesk palettesVesk;

namespace {

/// The byte fields of the preference file, in file order, each written as a short integer.
struct TagOctetPreference {
  const char* tag;
  // A member pointer lets one loop read or write any byte field by its tag.
  uint8_t PreferencesVesk::*champ;
};

// This order is the order SauvePreferences writes. Loading matches by name, so the order of the
// lines in the file does not matter.
constexpr TagOctetPreference kTagsOctets[] = {
    {"ChargeAuto", &PreferencesVesk::modeCharge},
    {"QuivelPremierPlan", &PreferencesVesk::PremierPlan},
    {"JoueAussitot", &PreferencesVesk::JoueAussitot},
    {"AutoriseSons", &PreferencesVesk::AutoriserSons},
    {"ZoomWindows", &PreferencesVesk::ZoomWindow},
    {"SplashScreen", &PreferencesVesk::SplashScreen},
    {"AccicheQualiteTitre", &PreferencesVesk::AfficheQualiteTitre},
    {"ChargerDernierDocument", &PreferencesVesk::ChargerDernierDocument},
    {"AccicheQualiteNllePage", &PreferencesVesk::AfficheQualiteNllePage},
    {"TwainFileTransfert", &PreferencesVesk::TwainFileTransfert},
    {"TwainDebug", &PreferencesVesk::TwainDebug},
    {"TwainAssist", &PreferencesVesk::TwainAssist},
};

constexpr const char* kTagNomPlugIn = "NomPlugIn";
constexpr const char* kTagLanceurJava = "LanceurJava";
constexpr const char* kTagJarLecture = "JarLecture";

struct TagCouleurPreference {
  const char* tag;
  int16_t PreferencesVesk::*champ;
};

constexpr TagCouleurPreference kTagsCouleurs[] = {
    {"CouleurNoteOk", &PreferencesVesk::couleurNoteOk},
    {"CouleurNoteModifiee", &PreferencesVesk::couleurNoteModifiee},
    {"CouleurNoteSupprimee", &PreferencesVesk::couleurNoteSupprimee},
    {"CouleurAires", &PreferencesVesk::couleurAire},
};

// The index in this array is the palette number, so "AirePaletteOutil" is palette 1.
constexpr const char* kTagsPalettes[NB_PALETTES] = {"AirePaletteCalcul", "AirePaletteOutil",
                                                    "AirePaletteWerkzeug"};

// Called by TagWaitPtr for each word before "FinConfig"; the values follow the tag on the same
// line. A byte field takes the short value cut to 8 bits, so 257 becomes 1. It always returns
// true, so reading goes on to the end tag or the end of the input.
bool LitTagPreference(const char* mot, void* contexte) {
  PreferencesVesk& preferences = *static_cast<PreferencesVesk*>(contexte);
  for (const TagOctetPreference& tag : kTagsOctets) {
    if (std::strcmp(mot, tag.tag) == 0) {
      preferences.*tag.champ = static_cast<uint8_t>(TagReadShort());
      return true;
    }
  }
  for (const TagCouleurPreference& tag : kTagsCouleurs) {
    if (std::strcmp(mot, tag.tag) == 0) {
      preferences.*tag.champ = TagReadShort();
      return true;
    }
  }
  if (std::strcmp(mot, kTagNomPlugIn) == 0) {
    // The quoted text is cut to the field size minus one and always terminated.
    TagReadStringGuillemet(preferences.nomPlugInPhotoshop, sizeof(preferences.nomPlugInPhotoshop));
    return true;
  }
  if (std::strcmp(mot, kTagLanceurJava) == 0) {
    TagReadStringGuillemet(preferences.lanceurJava, sizeof(preferences.lanceurJava));
    return true;
  }
  if (std::strcmp(mot, kTagJarLecture) == 0) {
    TagReadStringGuillemet(preferences.jarLecture, sizeof(preferences.jarLecture));
    return true;
  }
  // An unknown word, including "DebutConfig", drops the rest of its line so that its values are
  // not taken as tags.
  TagEpuiseLigne();
  return true;
}

// Strict test: rectangles that only share an edge do not intersect. For a right of 10 and b left
// of 10, max(left) is 10, which is not below min(right), also 10.
bool Intersecte(const Rect& a, const Rect& b) {
  return std::max(a.left, b.left) < std::min(a.right, b.right) &&
         std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

// The palettes start default-initialised (closed), so only those named in the file open.
struct LecturePalettes {
  PalettesVesk palettes;
  Rect ecran;
};

// Each palette tag is followed by left, top, right and bottom. A rectangle lying wholly outside
// the screen area is replaced by the default place, but the palette still opens.
bool LitTagPalette(const char* mot, void* contexte) {
  LecturePalettes& lecture = *static_cast<LecturePalettes*>(contexte);
  for (int numero = 0; numero < NB_PALETTES; ++numero) {
    if (std::strcmp(mot, kTagsPalettes[numero]) == 0) {
      Rect aire;
      TagReadRect(aire);
      lecture.palettes.ouverte[numero] = true;
      lecture.palettes.aire[numero] = Intersecte(aire, lecture.ecran) ? aire : AireDefautPalette(numero);
      return true;
    }
  }
  TagEpuiseLigne();
  return true;
}

/// Writes through `ecrit` on a new file of the preferences folder; the previous tagged file is
/// current again afterwards. False when the file cannot be written whole.
template <typename Ecriture>
bool EcritFichierTagPref(const char* nom, Ecriture ecrit) {
  std::FILE* fichier = OuvreFichierPref(nom, "wb");
  if (fichier == nullptr) return false;
  // TagSetFile also resets the nesting level to 0, so the new file starts unindented.
  std::FILE* precedent = TagSetFile(fichier);
  bool ok = ecrit();
  // The previous tag file is made active again before the close, so the tag module is not left
  // holding a closed FILE.
  TagSetFile(precedent);
  // The fclose result is folded in, so a failure while flushing buffered data also gives false.
  ok = std::fclose(fichier) == 0 && ok;
  return ok;
}

int16_t IndexCouleur(uint16_t rouge, uint16_t vert, uint16_t bleu) {
  // Turns a colour with 16 bits per channel into an index of the default palette by way of
  // Color2Index.
  return Color2Index(DefaultPalette(), RGBColor{rouge, vert, bleu});
}

}  // namespace

void InitDefautPreferences(PreferencesVesk& preferences) {
  // The reset to the member initialisers comes first: strings become empty and the byte fields
  // take their declared defaults before the colours are filled in.
  preferences = PreferencesVesk{};
  preferences.couleurNoteOk = IndexCouleur(0, 0x9999, 0);               // green
  preferences.couleurNoteModifiee = IndexCouleur(0, 0, 0xFFFF);         // blue
  preferences.couleurNoteSupprimee = IndexCouleur(0xFFFF, 0, 0);        // red
  preferences.couleurAire = IndexCouleur(0xFFFF, 0x6666, 0);            // orange
}

void ChargePreferences() {
  // Defaults go in first, so any field missing from the file, or a missing file, keeps its
  // default.
  InitDefautPreferences(VeskPref);
  std::FILE* fichier = OuvreFichierPref(kNomFichierPreferences, "rb");
  if (fichier == nullptr) return;
  std::FILE* precedent = TagSetFile(fichier);
  TagWaitPtr("FinConfig", LitTagPreference, &VeskPref);
  TagSetFile(precedent);
  std::fclose(fichier);
}

bool SauvePreferences() {
  // The lambda runs while the new file is the active tag file. Each write is still tried after a
  // failure, and ok gathers the results.
  return EcritFichierTagPref(kNomFichierPreferences, [] {
    bool ok = TagIncTab("DebutConfig");
    // File order: the byte fields, the plug-in name, then the colours.
    for (const TagOctetPreference& tag : kTagsOctets) ok = TagWriteShortTag(tag.tag, VeskPref.*tag.champ) && ok;
    ok = TagWriteStringGuillemetTag(kTagNomPlugIn, VeskPref.nomPlugInPhotoshop) && ok;
    for (const TagCouleurPreference& tag : kTagsCouleurs) ok = TagWriteShortTag(tag.tag, VeskPref.*tag.champ) && ok;
    // Empty strings are left out, so a later load keeps the field empty, which is its default.
    if (VeskPref.lanceurJava[0] != '\0') ok = TagWriteStringGuillemetTag(kTagLanceurJava, VeskPref.lanceurJava) && ok;
    if (VeskPref.jarLecture[0] != '\0') ok = TagWriteStringGuillemetTag(kTagJarLecture, VeskPref.jarLecture) && ok;
    ok = TagDecTab("FinConfig") && ok;
    return ok;
  });
}

// The window edits a copy, so VeskPref changes only on confirmation. An empty function counts as
// not confirmed. The file is written in both cases, and the save result is not returned.
bool DoPreferences(const std::function<bool(PreferencesVesk& copie)>& fenetre) {
  PreferencesVesk copie = VeskPref;
  const bool confirme = fenetre && fenetre(copie);
  if (confirme) {
    VeskPref = copie;
    // The field is shown by a text control: keep it terminated whatever the window did.
    VeskPref.nomPlugInPhotoshop[kTailleNomPlugIn - 1] = '\0';
    VeskPref.lanceurJava[kTailleCheminLecture - 1] = '\0';
    VeskPref.jarLecture[kTailleCheminLecture - 1] = '\0';
  }
  SauvePreferences();
  return confirme;
}

Rect AireDefautPalette(int numero) {
  // Down the left side of the screen, one under the other.
  Rect aire;
  aire.left = 4;
  aire.right = 4 + 120;
  // For palette 1, top is 44 + 200 = 244, bottom is 424, and left/right are 4/124. Numbers out of
  // range are clamped, so 5 is treated as 2 and gives a top of 444.
  aire.top = static_cast<int16_t>(44 + 200 * std::clamp(numero, 0, NB_PALETTES - 1));
  aire.bottom = static_cast<int16_t>(aire.top + 180);
  return aire;
}

void InitDefautPalettes(PalettesVesk& palettes) {
  palettes = PalettesVesk{};
  // The PALETTE_WERKZEUG palette stays closed.
  for (int numero : {PALETTE_CALCUL, PALETTE_OUTIL}) {
    palettes.ouverte[numero] = true;
    palettes.aire[numero] = AireDefautPalette(numero);
  }
}

void ChargePrefPalettes(const Rect& ecran) {
  // Without the file, the defaults apply. With the file, only the palettes found in it open, so an
  // empty file leaves all of them closed.
  std::FILE* fichier = OuvreFichierPref(kNomFichierPalettes, "rb");
  if (fichier == nullptr) {
    InitDefautPalettes(palettesVesk);
    return;
  }
  LecturePalettes lecture;
  lecture.ecran = ecran;
  std::FILE* precedent = TagSetFile(fichier);
  TagWaitPtr("FinPage", LitTagPalette, &lecture);
  TagSetFile(precedent);
  std::fclose(fichier);
  // Assigned only after the read, so palettesVesk is replaced as a whole.
  palettesVesk = lecture.palettes;
}

bool SauvePrefPalettes() {
  return EcritFichierTagPref(kNomFichierPalettes, [] {
    bool ok = TagIncTab("DebutPage");
    for (int numero = 0; numero < NB_PALETTES; ++numero) {
      // A closed palette is not written, so it stays closed at the next load.
      if (palettesVesk.ouverte[numero]) ok = TagWriteRectTag(kTagsPalettes[numero], palettesVesk.aire[numero]) && ok;
    }
    ok = TagDecTab("FinPage") && ok;
    return ok;
  });
}

int16_t LangueInterface() { return 1; }
