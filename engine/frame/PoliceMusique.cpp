#include "engine/frame/PoliceMusique.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "engine/records/Sonata.h"

namespace {

// ---- The drawing table ----

// One piece of a character, placed in staff spaces (a quarter of the font size) from the
// character's origin, y downwards. A glyph piece names an Emmentaler glyph drawn at `echelle` times
// the size; a piece without a name is a filled rectangle `largeur` x `hauteur` staff spaces whose
// top-left corner is (dx, dy). A piece `aLaSuite` starts where the previous one's advance ended, as
// letters of a word do; the others start at the origin.
struct Piece {
  const char* nom = nullptr;
  float dx = 0.0f;
  float dy = 0.0f;
  float echelle = 1.0f;
  float largeur = 0.0f;
  float hauteur = 0.0f;
  bool aLaSuite = false;
};

using Dessin = std::vector<Piece>;

Piece Glyphe(const char* nom, float dx = 0.0f, float dy = 0.0f, float echelle = 1.0f) {
  return Piece{nom, dx, dy, echelle, 0.0f, 0.0f, false};
}
Piece Suite(const char* nom, float echelle = 1.0f) {
  return Piece{nom, 0.0f, 0.0f, echelle, 0.0f, 0.0f, true};
}
Piece Trait(float dx, float dy, float largeur, float hauteur) {
  return Piece{nullptr, dx, dy, 1.0f, largeur, hauteur, false};
}

// Proportions in staff spaces, after Emmentaler's own glyphs (1000 units per em, 250 per space)
// and the usual engraving rules.
constexpr float kEpaisseurHampe = 0.13f;
constexpr float kLongueurHampe = 3.5f;
constexpr float kLargeurNoire = 1.304f;    // noteheads.s2
constexpr float kLargeurBlanche = 1.376f;  // noteheads.s1
constexpr float kEchellePetit = 0.65f;     // grace notes and small accidentals
constexpr float kEchelleChiffre = 0.6f;    // small digits and the 8 of the octave clefs
constexpr float kBarreFine = 0.16f;
constexpr float kBarreEpaisse = 0.5f;
constexpr float kEcartBarres = 0.3f;
constexpr float kLargeurPoint = 0.448f;    // dots.dot
constexpr float kHauteurPortee = 4.0f;

// A note head `tete` of width `largeur` with a stem up on its right and `drapeau` (or none) at the
// stem's top, the whole scaled by `e`.
Dessin NoteHampeHaut(const char* tete, float largeur, const char* drapeau, float longueur,
                     float e = 1.0f) {
  Dessin d{Glyphe(tete, 0.0f, 0.0f, e),
           Trait((largeur - kEpaisseurHampe) * e, -longueur * e, kEpaisseurHampe * e, longueur * e)};
  if (drapeau != nullptr) d.push_back(Glyphe(drapeau, largeur * e, -longueur * e, e));
  return d;
}

// A note head with a stem down on its left and `drapeau` (or none) at the stem's foot.
Dessin NoteHampeBas(const char* tete, const char* drapeau, float longueur, float e = 1.0f) {
  Dessin d{Glyphe(tete, 0.0f, 0.0f, e), Trait(0.0f, 0.0f, kEpaisseurHampe * e, longueur * e)};
  if (drapeau != nullptr) d.push_back(Glyphe(drapeau, 0.0f, longueur * e, e));
  return d;
}

// A stem without head starting at the origin, up or down, with its flag.
Dessin Hampe(bool haut, const char* drapeau, float longueur) {
  if (haut) {
    return {Trait(0.0f, -longueur, kEpaisseurHampe, longueur),
            Glyphe(drapeau, kEpaisseurHampe, -longueur)};
  }
  return {Trait(0.0f, 0.0f, kEpaisseurHampe, longueur), Glyphe(drapeau, 0.0f, longueur)};
}

// An accidental between parentheses, at scale e.
Dessin EntreParentheses(const char* alteration, float e = 1.0f) {
  return {Glyphe("accidentals.leftparen", 0.0f, 0.0f, e), Suite(alteration, e),
          Suite("accidentals.rightparen", e)};
}

// A word of dynamic letters.
Dessin Nuance(const std::vector<const char*>& lettres) {
  Dessin d;
  for (const char* lettre : lettres) d.push_back(Suite(lettre));
  return d;
}

// A clef moved so that its origin lies on the staff's middle line, with a small 8 above or below
// it (yHuit = 0: none) whose baseline lies `yHuit` staff spaces below the origin, from column xHuit.
Dessin Cle(const char* nom, float dy, float xHuit = 0.0f, float yHuit = 0.0f) {
  Dessin d{Glyphe(nom, 0.0f, dy)};
  if (yHuit != 0.0f) d.push_back(Glyphe("eight", xHuit, yHuit, kEchelleChiffre));
  return d;
}

// The G clef's own origin lies on the second line from the bottom, one space below the middle
// line; it reaches 4.78 spaces above that line and 2.54 below. The F clef's origin lies on the
// fourth line, one space above the middle; it reaches 1.05 spaces above and 2.05 below. A small 8
// is 0.89 spaces wide and 1.2 high, centred on the clef (1.3 spaces from its left) with a gap of
// 0.2 spaces.
constexpr float kXHuitCle = 1.3f - 0.893f / 2.0f;

Dessin BarresEtPoints(const std::vector<float>& xBarres, const std::vector<float>& largeurs,
                      float xPoints) {
  Dessin d;
  for (size_t i = 0; i < xBarres.size(); ++i) {
    d.push_back(Trait(xBarres[i], 0.0f, largeurs[i], kHauteurPortee));
  }
  if (xPoints >= 0.0f) {
    d.push_back(Glyphe("dots.dot", xPoints, 1.5f));
    d.push_back(Glyphe("dots.dot", xPoints, 2.5f));
  }
  return d;
}

Dessin BarrePointillee() {
  Dessin d;
  for (int i = 0; i < 8; ++i) d.push_back(Trait(0.0f, 0.5f * static_cast<float>(i), kBarreFine, 0.25f));
  return d;
}

const std::map<int16_t, Dessin>& TableDessins() {
  static const std::map<int16_t, Dessin> table = [] {
    std::map<int16_t, Dessin> t;
    const float e = kEchellePetit;
    // Accidentals.
    t[SONATA_DIESE] = {Glyphe("accidentals.sharp")};
    t[SONATA_BEMOL] = {Glyphe("accidentals.flat")};
    t[SONATA_BECARRE] = {Glyphe("accidentals.natural")};
    t[SONATA_DBL_DIESE] = {Glyphe("accidentals.doublesharp")};
    t[SONATA_DBL_BEMOL] = {Glyphe("accidentals.flatflat")};
    t[SONATA_DIESE_KLAMMER] = EntreParentheses("accidentals.sharp");
    t[SONATA_BEMOL_KLAMMER] = EntreParentheses("accidentals.flat");
    t[SONATA_BECARRE_KLAMMER] = EntreParentheses("accidentals.natural");
    t[SONATA_DBL_BEMOL_KlAMMER] = EntreParentheses("accidentals.flatflat");
    t[SONATA_PETIT_DIESE] = {Glyphe("accidentals.sharp", 0.0f, 0.0f, e)};
    t[SONATA_PETIT_BEMOL] = {Glyphe("accidentals.flat", 0.0f, 0.0f, e)};
    t[SONATA_PETIT_BECARRE] = {Glyphe("accidentals.natural", 0.0f, 0.0f, e)};
    t[SONATA_PETIT_DIESE_KLAMMER] = EntreParentheses("accidentals.sharp", e);
    t[SONATA_PETIT_BEMOL_KLAMMER] = EntreParentheses("accidentals.flat", e);
    t[SONATA_PETIT_BECARRE_KLAMMER] = EntreParentheses("accidentals.natural", e);
    t[SONATA_DBL_BEMOL_KLAMMER_KLEIN] = EntreParentheses("accidentals.flatflat", e);
    t[SONATA_DBL_DIESE_KLAMMER_KLEIN] = EntreParentheses("accidentals.doublesharp", e);
    t[SONATA_POINTE] = {Glyphe("dots.dot")};
    // Clefs and time signs.
    t[SONATA_CLE_SOL] = Cle("clefs.G", 1.0f);
    t[SONATA_CLE_SOL_OCTAVA] = Cle("clefs.G", 1.0f, kXHuitCle, -(4.784f - 1.0f) - 0.2f);
    t[SONATA_CLE_SOL_OCTAVA_BASSA] = Cle("clefs.G", 1.0f, kXHuitCle, 2.54f + 1.0f + 0.2f + 1.2f);
    t[SONATA_CLE_FA] = Cle("clefs.F", -1.0f);
    t[SONATA_CLE_FA_OCTAVA] = Cle("clefs.F", -1.0f, kXHuitCle, -(1.052f + 1.0f) - 0.2f);
    t[SONATA_CLE_FA_OCTAVA_BASSA] = Cle("clefs.F", -1.0f, kXHuitCle, 2.052f - 1.0f + 0.2f + 1.2f);
    t[SONATA_CLE_UT] = Cle("clefs.C", 0.0f);
    t[SONATA_TAB] = Cle("clefs.tab", 0.0f);
    t[SONATA_C] = {Glyphe("timesig.C44")};
    t[SONATA_C_BARRE] = {Glyphe("timesig.C22")};
    // Note heads and notes.
    t[SONATA_CORPS_NOIRE] = {Glyphe("noteheads.s2")};
    t[SONATA_CORPS_BLANCHE] = {Glyphe("noteheads.s1")};
    t[SONATA_RONDE] = {Glyphe("noteheads.s0")};
    t[SONATA_BREVE] = {Glyphe("noteheads.sM1")};
    t[SONATA_LONGUE] = {Glyphe("noteheads.sM1"), Trait(2.152f - kEpaisseurHampe, 0.0f,
                                                       kEpaisseurHampe, 2.5f)};
    t[SONATA_NOIRE_MONT_DROITE] = NoteHampeHaut("noteheads.s2", kLargeurNoire, nullptr, kLongueurHampe);
    t[SONATA_BLANCHE_MONT_DROITE] =
        NoteHampeHaut("noteheads.s1", kLargeurBlanche, nullptr, kLongueurHampe);
    t[SONATA_CROCHE_MONT_DROITE] = NoteHampeHaut("noteheads.s2", kLargeurNoire, "flags.u3", kLongueurHampe);
    t[SONATA_DOUBLE_MONT_DROITE] = NoteHampeHaut("noteheads.s2", kLargeurNoire, "flags.u4", kLongueurHampe);
    t[SONATA_PETITE_CROCHE_MONT] =
        NoteHampeHaut("noteheads.s2", kLargeurNoire, "flags.u3", kLongueurHampe, e);
    t[SONATA_PETITE_CROCHE_DESC] = NoteHampeBas("noteheads.s2", "flags.d3", kLongueurHampe, e);
    {
      Dessin appogiature = t[SONATA_PETITE_CROCHE_MONT];
      appogiature.push_back(Glyphe("flags.ugrace", kLargeurNoire * e, -kLongueurHampe * e, e));
      t[SONATA_APPOGIATURE] = appogiature;
    }
    t[SONATA_CORPS_ETOUFFE_NOIRE] = {Glyphe("noteheads.s2cross")};
    t[SONATA_CORPS_ETOUFFE_BLANCHE] = {Glyphe("noteheads.s1cross")};
    t[SONATA_CORPS_LOSANGE_NOIRE] = {Glyphe("noteheads.s2diamond")};
    t[SONATA_CORPS_LOSANGE_BLANCHE] = {Glyphe("noteheads.s1diamond")};
    t[SONATA_CORPS_TRIANGLE_NOIRE] = {Glyphe("noteheads.s2triangle")};
    t[SONATA_CORPS_TRIANGLE_BLANCHE] = {Glyphe("noteheads.s1triangle")};
    t[SONATA_CORPS_CARRE_NOIRE] = {Glyphe("noteheads.s2la")};
    t[SONATA_CORPS_CARRE_BLANCHE] = {Glyphe("noteheads.s1la")};
    t[SONATA_CORPS_DEMI_CERCLE_NOIRE] = {Glyphe("noteheads.s2re")};
    t[SONATA_CORPS_DEMI_CERCLE_BLANCHE] = {Glyphe("noteheads.s1re")};
    t[SONATA_CORPS_DEMI_CERCLE_RONDE] = {Glyphe("noteheads.s0re")};
    t[SONATA_CORPS_GOUTTE_BLANCHE] = {Glyphe("noteheads.s1ti")};
    // Stems with flags, without head.
    t[SONATA_HAMPE_MONT_CROCHE] = Hampe(true, "flags.u3", kLongueurHampe);
    t[SONATA_HAMPE_MONT_DOUBLE_CROCHE] = Hampe(true, "flags.u4", kLongueurHampe);
    t[SONATA_HAMPE_MONT_TRIPLE_CROCHE] = Hampe(true, "flags.u5", 4.5f);
    t[SONATA_HAMPE_MONT_QUADRUPLE_CROCHE] = Hampe(true, "flags.u6", 5.5f);
    t[SONATA_HAMPE_DESC_CROCHE] = Hampe(false, "flags.d3", kLongueurHampe);
    t[SONATA_HAMPE_DESC_DOUBLE_CROCHE] = Hampe(false, "flags.d4", kLongueurHampe);
    t[SONATA_HAMPE_DESC_TRIPLE_CROCHE] = Hampe(false, "flags.d5", 4.5f);
    t[SONATA_HAMPE_DESC_QUADRUPLE_CROCHE] = Hampe(false, "flags.d6", 5.5f);
    // Rests.
    t[SONATA_PAUSE] = {Glyphe("rests.0")};
    t[SONATA_DEMI_PAUSE] = {Glyphe("rests.1")};
    t[SONATA_SOUPIR] = {Glyphe("rests.2")};
    t[SONATA_DEMI_SOUPIR] = {Glyphe("rests.3")};
    t[SONATA_QUART_SOUPIR] = {Glyphe("rests.4")};
    t[SONATA_HUITIEME_SOUPIR] = {Glyphe("rests.5")};
    t[SONATA_SEIZIEME_SOUPIR] = {Glyphe("rests.6")};
    // Bar lines and repeat signs.
    t[SONATA_BARLINE_SIMPLE] = BarresEtPoints({0.0f}, {kBarreFine}, -1.0f);
    t[SONATA_BARLINE_EPAISSE] = BarresEtPoints({0.0f}, {kBarreEpaisse}, -1.0f);
    t[SONATA_BARLINE_POINTILLE] = BarrePointillee();
    t[SONATA_FIN_MUSIQUE] = BarresEtPoints({0.0f, kBarreFine + kEcartBarres},
                                           {kBarreFine, kBarreEpaisse}, -1.0f);
    t[SONATA_DEBUT_REPET] = BarresEtPoints(
        {0.0f, kBarreEpaisse + kEcartBarres}, {kBarreEpaisse, kBarreFine},
        kBarreEpaisse + kEcartBarres + kBarreFine + kEcartBarres);
    {
      const float xFine = kLargeurPoint + kEcartBarres;
      t[SONATA_FIN_REPET] = BarresEtPoints({xFine, xFine + kBarreFine + kEcartBarres},
                                           {kBarreFine, kBarreEpaisse}, 0.0f);
    }
    // Digits: the time-signature digits, and the same digits small for tuplets and fingerings.
    static const char* const kChiffres[10] = {"zero", "one", "two",   "three", "four",
                                              "five", "six", "seven", "eight", "nine"};
    static const int16_t kPetits[10] = {SONATA_PETIT_0, SONATA_PETIT_1, SONATA_PETIT_2, SONATA_PETIT_3,
                                        SONATA_PETIT_4, SONATA_PETIT_5, SONATA_PETIT_6, SONATA_PETIT_7,
                                        SONATA_PETIT_8, SONATA_PETIT_9};
    for (int i = 0; i < 10; ++i) {
      t[static_cast<int16_t>(SONATA_0 + i)] = {Glyphe(kChiffres[i])};
      t[kPetits[i]] = {Glyphe(kChiffres[i], 0.0f, 0.0f, kEchelleChiffre)};
    }
    // Dynamics.
    t[SONATA_PPPP] = Nuance({"p", "p", "p", "p"});
    t[SONATA_PPP] = Nuance({"p", "p", "p"});
    t[SONATA_PP] = Nuance({"p", "p"});
    t[SONATA_P] = Nuance({"p"});
    t[SONATA_M] = Nuance({"m"});
    t[SONATA_MF] = Nuance({"m", "f"});
    t[SONATA_MP] = Nuance({"m", "p"});
    t[SONATA_SF] = Nuance({"s", "f"});
    t[SONATA_SFP] = Nuance({"s", "f", "p"});
    t[SONATA_SFZ] = Nuance({"s", "f", "z"});
    t[SONATA_FP] = Nuance({"f", "p"});
    t[SONATA_F] = Nuance({"f"});
    t[SONATA_S] = Nuance({"s"});
    t[SONATA_Z] = Nuance({"z"});
    t[SONATA_FZ] = Nuance({"f", "z"});
    t[SONATA_FF] = Nuance({"f", "f"});
    t[SONATA_FFF] = Nuance({"f", "f", "f"});
    t[SONATA_FFFF] = Nuance({"f", "f", "f", "f"});
    // Articulations, ornaments and signs.
    t[SONATA_AKZENT] = {Glyphe("scripts.sforzato")};
    t[SONATA_POINT_ORGUE_HAUT] = {Glyphe("scripts.ufermata")};
    t[SONATA_POINT_ORGUE_BAS] = {Glyphe("scripts.dfermata")};
    t[SONATA_TRILLE] = {Glyphe("scripts.trill")};
    t[SONATA_VAGUE_TRILLE] = Nuance({"scripts.trill_element", "scripts.trill_element",
                                     "scripts.trill_element"});
    t[SONATA_GROUPETTO_DESCENDANT] = {Glyphe("scripts.turn")};
    t[SONATA_GROUPETTO_MONTANT] = {Glyphe("scripts.reverseturn")};
    t[SONATA_MORDANT_SUP] = {Glyphe("scripts.prall")};
    t[SONATA_MORDANT_INF] = {Glyphe("scripts.mordent")};
    t[SONATA_DOUBLE_MORDANT_SUP] = {Glyphe("scripts.prallprall")};
    t[SONATA_DOUBLE_MORDANT_INF] = {Glyphe("scripts.prallmordent")};
    t[SONATA_MEDIATOR_BAS] = {Glyphe("scripts.downbow")};
    t[SONATA_MEDIATOR_HAUT] = {Glyphe("scripts.upbow")};
    t[SONATA_HARMONIQUE] = {Glyphe("scripts.flageolet")};
    t[SONATA_DEBUT_SAUT] = {Glyphe("scripts.segno")};
    t[SONATA_FIN_SAUT] = {Glyphe("scripts.coda")};
    t[SONATA_CODA_ALT] = {Glyphe("scripts.varcoda")};
    t[SONATA_PEDAL_ON] = {Glyphe("pedal.Ped")};
    t[SONATA_PEDAL_OFF] = {Glyphe("pedal.*")};
    return t;
  }();
  return table;
}

const Dessin* DessinCaractere(int16_t car) {
  const auto& table = TableDessins();
  const auto it = table.find(car);
  return it == table.end() ? nullptr : &it->second;
}

// ---- The font ----

constexpr const char* kMessageAbsente =
    "Music font not found: install lilypond-fonts or set ORVELLA_FONT to an Emmentaler .otf file";
constexpr const char* kFichierPrefere = "emmentaler-20.otf";
constexpr const char* kDossiersPartages[] = {"/usr/share/lilypond", "/usr/local/share/lilypond"};

// Compares two version names ("2.24.1", "2.9.0") number by number.
bool VersionAvant(const std::string& a, const std::string& b) {
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() || j < b.size()) {
    const long na = std::strtol(a.c_str() + i, nullptr, 10);
    const long nb = std::strtol(b.c_str() + j, nullptr, 10);
    if (na != nb) return na < nb;
    i = a.find('.', i);
    j = b.find('.', j);
    if (i == std::string::npos || j == std::string::npos) return i == std::string::npos && j != std::string::npos;
    ++i;
    ++j;
  }
  return false;
}

// The packaged Emmentaler of the highest LilyPond version installed; "" when none.
std::string CheminPoliceInstallee() {
  std::string meilleur;
  std::string meilleureVersion;
  for (const char* dossier : kDossiersPartages) {
    std::error_code erreur;
    for (std::filesystem::directory_iterator it(dossier, erreur), fin; !erreur && it != fin;
         it.increment(erreur)) {
      const std::string version = it->path().filename().string();
      const std::filesystem::path police = it->path() / "fonts" / "otf" / kFichierPrefere;
      std::error_code erreurFichier;
      if (!std::filesystem::is_regular_file(police, erreurFichier)) continue;
      if (meilleur.empty() || VersionAvant(meilleureVersion, version)) {
        meilleur = police.string();
        meilleureVersion = version;
      }
    }
  }
  return meilleur;
}

struct Police {
  FT_Library bibliotheque = nullptr;
  FT_Face face = nullptr;
  std::string chemin;   // the file the face (or the error) belongs to
  std::string erreur;   // why the file is not usable; "" when the face is open
  bool essayee = false;
};

Police& PoliceCourante() {
  static Police police;
  return police;
}

// The face of the current font file, opened on first use and again when the file changes; null
// (with the reason in police.erreur) when the font is not usable.
FT_Face OuvrePolice() {
  Police& police = PoliceCourante();
  const std::string chemin = CheminPoliceMusique();
  if (police.essayee && chemin == police.chemin) return police.face;
  if (police.face != nullptr) {
    FT_Done_Face(police.face);
    police.face = nullptr;
  }
  police.essayee = true;
  police.chemin = chemin;
  police.erreur.clear();
  const char* variable = std::getenv(kVariablePoliceMusique);
  const bool parVariable = variable != nullptr && variable[0] != '\0';
  if (chemin.empty()) {
    police.erreur = kMessageAbsente;
    return nullptr;
  }
  if (police.bibliotheque == nullptr && FT_Init_FreeType(&police.bibliotheque) != 0) {
    police.bibliotheque = nullptr;
    police.erreur = "Music font not usable: the FreeType library could not be started";
    return nullptr;
  }
  FT_Face face = nullptr;
  if (FT_New_Face(police.bibliotheque, chemin.c_str(), 0, &face) != 0) {
    police.erreur = parVariable ? "Music font not found: ORVELLA_FONT names '" + chemin +
                                      "', which is not a readable font file; install lilypond-fonts "
                                      "or set ORVELLA_FONT to an Emmentaler .otf file"
                                : "Music font not usable: '" + chemin + "' is not a readable font file";
    return nullptr;
  }
  if (!FT_HAS_GLYPH_NAMES(face) || FT_Get_Name_Index(face, "clefs.G") == 0) {
    FT_Done_Face(face);
    police.erreur = "Music font not usable: '" + chemin +
                    "' is not an Emmentaler font (it has no glyph named clefs.G)";
    return nullptr;
  }
  police.face = face;
  return face;
}

// Prepares the face for a piece at `taille` × `echelle` pixels per em, moved by (ox, oy) pixels
// (y downwards), and loads the glyph. False when the font has no such glyph.
bool ChargeGlyphe(FT_Face face, const char* nom, float taillePixels, float ox, float oy,
                  FT_Int32 options) {
  const FT_UInt index = FT_Get_Name_Index(face, nom);
  if (index == 0) return false;
  const FT_F26Dot6 taille = static_cast<FT_F26Dot6>(std::lround(taillePixels * 64.0f));
  if (taille <= 0 || FT_Set_Char_Size(face, 0, taille, 72, 72) != 0) return false;
  FT_Vector decalage;
  decalage.x = static_cast<FT_Pos>(std::lround(ox * 64.0f));
  decalage.y = static_cast<FT_Pos>(-std::lround(oy * 64.0f));
  FT_Set_Transform(face, nullptr, &decalage);
  return FT_Load_Glyph(face, index, options | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0;
}

// Advance of the loaded glyph in pixels.
float AvanceGlyphe(FT_Face face) {
  return static_cast<float>(face->glyph->linearHoriAdvance) / 65536.0f;
}

void EtendBoite(Rect* boite, bool* vide, int x, int y) {
  if (*vide) {
    *boite = Rect{static_cast<int16_t>(y), static_cast<int16_t>(x), static_cast<int16_t>(y + 1),
                  static_cast<int16_t>(x + 1)};
    *vide = false;
    return;
  }
  boite->top = static_cast<int16_t>(std::min<int>(boite->top, y));
  boite->left = static_cast<int16_t>(std::min<int>(boite->left, x));
  boite->bottom = static_cast<int16_t>(std::max<int>(boite->bottom, y + 1));
  boite->right = static_cast<int16_t>(std::max<int>(boite->right, x + 1));
}

// Copies the rendered glyph into the image: a pixel covered at least half becomes black.
void CopieGlyphe(const VueImage& image, const FT_GlyphSlot slot, int h, int v, Rect* boite,
                 bool* vide) {
  const FT_Bitmap& bitmap = slot->bitmap;
  const int x0 = h + slot->bitmap_left;
  const int y0 = v - slot->bitmap_top;
  for (unsigned ligne = 0; ligne < bitmap.rows; ++ligne) {
    const int y = y0 + static_cast<int>(ligne);
    if (y < 0 || y >= image.hauteur) continue;
    const unsigned char* source = bitmap.buffer + static_cast<ptrdiff_t>(ligne) * bitmap.pitch;
    uint8_t* destination = image.Ligne(y);
    for (unsigned colonne = 0; colonne < bitmap.width; ++colonne) {
      const int x = x0 + static_cast<int>(colonne);
      if (source[colonne] < 128 || x < 0 || x >= image.largeur) continue;
      destination[x] = idxCouleurNoir;
      EtendBoite(boite, vide, x, y);
    }
  }
}

void RemplitRectangle(const VueImage& image, int x0, int y0, int x1, int y1, Rect* boite, bool* vide) {
  for (int y = std::max(y0, 0); y < std::min<int>(y1, image.hauteur); ++y) {
    uint8_t* ligne = image.Ligne(y);
    for (int x = std::max(x0, 0); x < std::min<int>(x1, image.largeur); ++x) {
      ligne[x] = idxCouleurNoir;
      EtendBoite(boite, vide, x, y);
    }
  }
}

// Pixel offset of a distance in staff spaces at font size `taille`.
float EnPixels(float espaces, int16_t taille) { return espaces * static_cast<float>(taille) / 4.0f; }

}  // namespace

std::string CheminPoliceMusique() {
  const char* variable = std::getenv(kVariablePoliceMusique);
  if (variable != nullptr && variable[0] != '\0') return variable;
  static const std::string installee = CheminPoliceInstallee();
  return installee;
}

bool PoliceMusiqueDisponible(std::string* message) {
  const bool ok = OuvrePolice() != nullptr;
  if (message != nullptr) *message = ok ? std::string() : PoliceCourante().erreur;
  return ok;
}

bool CaractereMusiqueDessinable(int16_t car) { return DessinCaractere(car) != nullptr; }

namespace {

// Draws the pieces of a drawing; false without the font or with a size that is not positive.
bool DessinePieces(const VueImage& image, const Dessin* dessin, int16_t taille, int16_t h,
                   int16_t v, Rect* boite) {
  Rect resultat;
  bool vide = true;
  FT_Face face = taille > 0 ? OuvrePolice() : nullptr;
  if (face != nullptr && dessin != nullptr && !image.Vide()) {
    float stylo = 0.0f;  // pen position of the pieces that follow each other, pixels
    for (const Piece& piece : *dessin) {
      const float ox = (piece.aLaSuite ? stylo : 0.0f) + EnPixels(piece.dx, taille);
      const float oy = EnPixels(piece.dy, taille);
      if (piece.nom == nullptr) {
        const float largeur = EnPixels(piece.largeur, taille);
        const float hauteur = EnPixels(piece.hauteur, taille);
        const int x0 = h + static_cast<int>(std::lround(ox));
        const int y0 = v + static_cast<int>(std::lround(oy));
        const int x1 = std::max(x0 + 1, h + static_cast<int>(std::lround(ox + largeur)));
        const int y1 = std::max(y0 + 1, v + static_cast<int>(std::lround(oy + hauteur)));
        RemplitRectangle(image, x0, y0, x1, y1, &resultat, &vide);
        stylo = ox + largeur;
        continue;
      }
      if (!ChargeGlyphe(face, piece.nom, static_cast<float>(taille) * piece.echelle, ox, oy,
                        FT_LOAD_RENDER)) {
        continue;
      }
      CopieGlyphe(image, face->glyph, h, v, &resultat, &vide);
      stylo = ox + AvanceGlyphe(face);
    }
    FT_Set_Transform(face, nullptr, nullptr);
  }
  if (boite != nullptr) *boite = vide ? Rect{} : resultat;
  return face != nullptr;
}

}  // namespace

bool DessineCaractereMusique(const VueImage& image, int16_t car, int16_t taille, int16_t h,
                             int16_t v, Rect* boite) {
  return DessinePieces(image, DessinCaractere(car), taille, h, v, boite);
}

bool DessineGlypheMusique(const VueImage& image, const char* nom, int16_t taille, int16_t h,
                          int16_t v, Rect* boite) {
  const Dessin dessin{Glyphe(nom)};
  return DessinePieces(image, nom != nullptr ? &dessin : nullptr, taille, h, v, boite);
}

int16_t LargeurCaractereMusique(int16_t car, int16_t taille) {
  FT_Face face = taille > 0 ? OuvrePolice() : nullptr;
  const Dessin* dessin = DessinCaractere(car);
  if (face == nullptr || dessin == nullptr) return 0;
  float stylo = 0.0f;
  float largeur = 0.0f;
  for (const Piece& piece : *dessin) {
    const float ox = (piece.aLaSuite ? stylo : 0.0f) + EnPixels(piece.dx, taille);
    if (piece.nom == nullptr) {
      stylo = ox + EnPixels(piece.largeur, taille);
    } else if (ChargeGlyphe(face, piece.nom, static_cast<float>(taille) * piece.echelle, 0.0f, 0.0f,
                            FT_LOAD_DEFAULT)) {
      stylo = ox + AvanceGlyphe(face);
    } else {
      continue;
    }
    largeur = std::max(largeur, stylo);
  }
  FT_Set_Transform(face, nullptr, nullptr);
  return static_cast<int16_t>(std::min(largeur, 32767.0f));
}
