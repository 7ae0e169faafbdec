/*
 * Reads and writes the recognition configuration block through the tagged-file functions, and
 * serves the configuration window and the parameter view. One table of member pointers,
 * kTagsOctets, drives both the writing and the reading of the block's byte fields, so a field
 * added there is saved and loaded alike. Each read or write makes its file the current tagged file
 * with TagSetFile and then restores the previous one, so a caller in the middle of another tagged
 * file keeps its place. The window functions work on a copy that replaces the configuration only
 * when confirmed. The parameter view mirrors listeFichiers.paramCalcul field by field through
 * kChampsParam, which also supplies the labels and ranges.
 */
#include "engine/frame/ConfigCalcul.h"

#include <cstring>

#include "engine/records/ListeFichiers.h"
#include "engine/storage/Path.h"
#include "engine/storage/TagFile.h"

// The view's values mean something only while ouverte is true, and every view function below
// returns early when it is false.
ViewParamCalcul viewParamCalcul;

namespace {

// These names frame the block: SauveConfigCalculDocument writes them as a nested level, and the
// readers wait for them.
constexpr const char* kTagDebutConfig = "DebutConfig";
constexpr const char* kTagFinConfig = "FinConfig";

/// The byte fields of the configuration block, in file order.
struct TagOctetConfig {
  const char* tag;
  uint8_t ConfigCalcul::*champ;
};

// Reading matches a word against these names, so the file order does not matter when loading; only
// writing follows this order.
constexpr TagOctetConfig kTagsOctets[] = {
    {"ModeArmature", &ConfigCalcul::modeArmature},
    {"RechercherClef", &ConfigCalcul::rechercheChangementClef},
    {"NotationAbregee", &ConfigCalcul::notationAbregee},
    {"TigeObligatoire", &ConfigCalcul::tigesObligatoires},
    {"AutoriserAppogiatures", &ConfigCalcul::autoriserAppogiatures},
    {"AutoriserTuplets", &ConfigCalcul::autoriserTuplets},
    {"AutoriserFinger", &ConfigCalcul::autoriserFinger},
    {"AutoriserVolume", &ConfigCalcul::autoriserVolume},
    {"AutoriserCorpsInverse", &ConfigCalcul::autoriserCorpsInverse},
    {"AutoriserEffets", &ConfigCalcul::autoriserEffets},
    {"AutoriserLiaisons", &ConfigCalcul::autoriserLiaisons},
    {"AutoriserRondes", &ConfigCalcul::autoriserRondes},
    {"AutoriserRuptures", &ConfigCalcul::autoriserRuptures},
    {"calculerTailleTige", &ConfigCalcul::calculerTailleTige},
};

/// The last field of the block, a 16-bit value.
constexpr const char* kTagPourcentGraceNote = "PourcentGraceNote";

/// The 26 number fields of the parameter view, in display order, with their labels.
struct ChampParam {
  const char* nom;
  float ParamCalcul::*champ;
  float minimum;
  float maximum;
};

// Ranges of the fields: counts of the staff search; sizes in staff spaces (a hundredth to ten);
// acceptance thresholds on the candidate probability scale (up to 32000, a forced character).
#define CHAMP_PARAM(nom, minimum, maximum) {#nom, &ParamCalcul::nom, minimum, maximum}
constexpr float kTailleMin = 0.01f;
constexpr float kTailleMax = 10.0f;
constexpr float kSeuilMax = 32000.0f;
// Indexed by field number 0..25, which is also the index into viewParamCalcul.valeurs; #nom makes
// each label the member's own name.
constexpr ChampParam kChampsParam[kNbChampsParamCalcul] = {
    CHAMP_PARAM(RecherchePorteeNbPixelsConsectifs, 1.0f, 100.0f),
    CHAMP_PARAM(RecherchePorteeNbTransitions, 1.0f, 50.0f),
    CHAMP_PARAM(RecherchePorteeValSeuil, 0.1f, 10.0f),
    CHAMP_PARAM(LigneVertDistanceMaxSansPoint, kTailleMin, kTailleMax),
    CHAMP_PARAM(LigneVertEpaisseurLimite, kTailleMin, kTailleMax),
    CHAMP_PARAM(LigneVertHauteurMinimale, kTailleMin, kTailleMax),
    CHAMP_PARAM(LigneVertToleranceLigneConfonduesX, kTailleMin, kTailleMax),
    CHAMP_PARAM(LigneVertToleranceLigneConfonduesY, kTailleMin, kTailleMax),
    CHAMP_PARAM(LigneIncertitudePosition, kTailleMin, kTailleMax),
    CHAMP_PARAM(AccrocheLargeurMinimaleBarre, kTailleMin, kTailleMax),
    CHAMP_PARAM(AccrocheMargeXIntersecteLigneVert, kTailleMin, kTailleMax),
    CHAMP_PARAM(AccrocheMargeYIntersecteLigneVert, kTailleMin, kTailleMax),
    CHAMP_PARAM(AccrocheLargeurMinimaleMorceauAccroche, kTailleMin, kTailleMax),
    CHAMP_PARAM(AccrocheEpaisseurMinimaleBarreSimple, kTailleMin, kTailleMax),
    CHAMP_PARAM(AccrochePenteLimite, kTailleMin, kTailleMax),
    CHAMP_PARAM(TigeToleranceX, kTailleMin, kTailleMax),
    CHAMP_PARAM(TigeToleranceY, kTailleMin, kTailleMax),
    CHAMP_PARAM(MesureToleranceRecherche, kTailleMin, kTailleMax),
    CHAMP_PARAM(SeuilReconnaissanceCroche, 0.0f, kSeuilMax),
    CHAMP_PARAM(SeuilReconnaissanceAlteration, 0.0f, kSeuilMax),
    CHAMP_PARAM(SeuilReconnaissancePointe, 0.0f, kSeuilMax),
    CHAMP_PARAM(SeuilReconnaissanceNote, 0.0f, kSeuilMax),
    CHAMP_PARAM(SeuilReconnaissanceClef, 0.0f, kSeuilMax),
    CHAMP_PARAM(SeuilReconnaissanceAlterationClef, 0.0f, kSeuilMax),
    CHAMP_PARAM(SeuilReconnaissanceNotationAbregee, 0.0f, kSeuilMax),
    CHAMP_PARAM(SeuilReconnaissanceChiffre, 0.0f, kSeuilMax),
};
#undef CHAMP_PARAM

// Debug toggles, numbered by their position here (0..5), as BasculeDebugViewParamCalcul uses them.
constexpr uint8_t ParamCalcul::*kDebugParam[] = {
    &ParamCalcul::debugBoules,  &ParamCalcul::debugHoriz,      &ParamCalcul::debugVerts,
    &ParamCalcul::debugCourbes, &ParamCalcul::debugLignesVert, &ParamCalcul::debugAccroche,
};

/// Reads the block of the open file `fichier` from "DebutConfig" to "FinConfig" into `config`.
bool LitBlocConfig(std::FILE* fichier, ConfigCalcul& config) {
  // TagSetFile returns the file that was current before, so it can be put back however the reading
  // ends.
  std::FILE* precedent = TagSetFile(fichier);
  // Skips ahead to "DebutConfig"; when it is never found, the block is not read and false is
  // returned.
  bool ok = TagWait(kTagDebutConfig, nullptr);
  if (ok) ok = TagWaitPtr(kTagFinConfig, LitTagConfigCalcul, &config);
  TagSetFile(precedent);
  return ok;
}

}  // namespace

bool LitTagConfigCalcul(const char* mot, void* contexte) {
  ConfigCalcul& config = *static_cast<ConfigCalcul*>(contexte);
  for (const TagOctetConfig& tag : kTagsOctets) {
    if (std::strcmp(mot, tag.tag) == 0) {
      // Only the low byte is kept: a stored value of 258 gives 2.
      config.*tag.champ = static_cast<uint8_t>(TagReadShort());  // the low byte
      return true;
    }
  }
  if (std::strcmp(mot, kTagPourcentGraceNote) == 0) {
    config.pourcentGraceNote = TagReadShort();
    return true;
  }
  // A word that matches no tag has the rest of its line skipped, so one unknown line does not stop
  // the reading of the block.
  TagEpuiseLigne();
  return true;
}

void ChargeConfigStd(ConfigCalcul& config) {
  // The defaults come first, so any field the file does not name keeps its default value.
  InitDefautConfigCalcul(config);
  // The file is opened by its full path: the current folder is never changed.
  std::FILE* fichier = OuvreFichierPref(kNomFichierConfigStd, "rb");
  if (fichier == nullptr) return;
  std::FILE* precedent = TagSetFile(fichier);
  // Unlike LitBlocConfig, there is no wait for "DebutConfig" here; that word matches no tag, so
  // LitTagConfigCalcul skips its line.
  TagWaitPtr(kTagFinConfig, LitTagConfigCalcul, &config);
  TagSetFile(precedent);
  std::fclose(fichier);
}

bool SauveConfigStd(const ConfigCalcul& config) {
  std::FILE* fichier = OuvreFichierPref(kNomFichierConfigStd, "wb");
  if (fichier == nullptr) return false;
  std::FILE* precedent = TagSetFile(fichier);
  bool ok = SauveConfigCalculDocument(config);
  TagSetFile(precedent);
  // fclose is checked as well, because buffered writes can fail only when the file is closed;
  // either failure makes the result false.
  ok = std::fclose(fichier) == 0 && ok;
  return ok;
}

bool ChargeConfigCalculDocument(std::FILE* fichier, ConfigCalcul& config) {
  std::FILE* precedent = TagSetFile(fichier);
  // The caller has already read "DebutConfig", so this reads straight through to "FinConfig".
  const bool ok = TagWaitPtr(kTagFinConfig, LitTagConfigCalcul, &config);
  TagSetFile(precedent);
  return ok;
}

bool ChargeConfigCalculFichier(const char* chemin, ConfigCalcul& config) {
  // A null or empty path is refused before fopen is tried.
  if (chemin == nullptr || chemin[0] == '\0') return false;
  std::FILE* fichier = std::fopen(chemin, "rb");
  if (fichier == nullptr) return false;
  const bool ok = LitBlocConfig(fichier, config);
  std::fclose(fichier);
  return ok;
}

bool SauveConfigCalculDocument(const ConfigCalcul& config) {
  bool ok = TagIncTab(kTagDebutConfig);
  // Putting `&& ok` after the call means every field is still written after an earlier failure,
  // and ok stays false once any write has failed.
  for (const TagOctetConfig& tag : kTagsOctets) ok = TagWriteShortTag(tag.tag, config.*tag.champ) && ok;
  ok = TagWriteShortTag(kTagPourcentGraceNote, config.pourcentGraceNote) && ok;
  ok = TagDecTab(kTagFinConfig) && ok;
  return ok;
}

bool SaisieConfigCalculDocument(ConfigCalcul& config, const std::function<bool(ConfigCalcul& copie)>& fenetre) {
  // The window edits a copy, so cancelling it, or giving no window function, leaves `config`
  // untouched.
  ConfigCalcul copie = config;
  if (!fenetre || !fenetre(copie)) return false;
  config = copie;
  // The project is marked modified only when the edit is confirmed.
  FixeListeModifie();
  return true;
}

bool ChargeConfigFenetreConfigCalcul(const char* chemin, ConfigCalcul& copie) {
  return ChargeConfigCalculFichier(chemin, copie);
}

bool SauveStdFenetreConfigCalcul(const ConfigCalcul& copie, const ConfirmationConfig& confirme) {
  // An empty confirmation function counts as a no.
  if (!confirme || !confirme(kConfirmationSauveConfigStd)) return false;
  return SauveConfigStd(copie);
}

bool DefautFenetreConfigCalcul(ConfigCalcul& copie, const ConfirmationConfig& confirme) {
  if (!confirme || !confirme(kConfirmationDefautConfig)) return false;
  InitDefautConfigCalcul(copie);
  return true;
}

const char* TexteConfirmationConfigCalcul(int numero) {
  switch (numero) {
    case kConfirmationSauveConfigStd:
      return "Use this configuration as the standard configuration for new documents?";
    case kConfirmationDefautConfig:
      return "Reset the configuration to its default values?";
    default:
      return "";
  }
}

void OuvreViewParamCalcul() {
  viewParamCalcul.ouverte = true;
  // Opening the view fills its fields from the current parameters straight away.
  InjecteValeursViewParamCalcul();
}

void FermeViewParamCalcul() { viewParamCalcul.ouverte = false; }

void SaisieValeursViewParamCalcul() {
  if (!viewParamCalcul.ouverte) return;
  // Field numero of the view goes to the member that kChampsParam[numero] points to.
  for (int numero = 0; numero < kNbChampsParamCalcul; ++numero) {
    listeFichiers.paramCalcul.*kChampsParam[numero].champ = viewParamCalcul.valeurs[numero];
  }
}

void InjecteValeursViewParamCalcul() {
  if (!viewParamCalcul.ouverte) return;
  for (int numero = 0; numero < kNbChampsParamCalcul; ++numero) {
    viewParamCalcul.valeurs[numero] = listeFichiers.paramCalcul.*kChampsParam[numero].champ;
  }
}

void DefautViewParamCalcul() {
  if (!viewParamCalcul.ouverte) return;
  // A default-constructed ParamCalcul supplies the defaults; only the view's values change here,
  // not the parameters.
  const ParamCalcul defaut;
  for (int numero = 0; numero < kNbChampsParamCalcul; ++numero) {
    viewParamCalcul.valeurs[numero] = defaut.*kChampsParam[numero].champ;
  }
}

bool BasculeDebugViewParamCalcul(int numero) {
  // Derived from the table, so it is 6, and adding a toggle to kDebugParam widens the accepted
  // range.
  constexpr int kNbDebug = static_cast<int>(sizeof(kDebugParam) / sizeof(kDebugParam[0]));
  if (numero < 0 || numero >= kNbDebug) return false;
  uint8_t& bascule = listeFichiers.paramCalcul.*kDebugParam[numero];
  // Any nonzero value becomes 0 and zero becomes 1.
  bascule = bascule ? 0 : 1;
  return true;
}

const char* NomChampParamCalcul(int numero) {
  if (numero < 0 || numero >= kNbChampsParamCalcul) return nullptr;
  return kChampsParam[numero].nom;
}

bool PlageChampParamCalcul(int numero, float* minimum, float* maximum) {
  if (numero < 0 || numero >= kNbChampsParamCalcul) return false;
  // Either output pointer may be null, and only the bounds that were asked for are written.
  if (minimum != nullptr) *minimum = kChampsParam[numero].minimum;
  if (maximum != nullptr) *maximum = kChampsParam[numero].maximum;
  return true;
}

int NumeroChampParamCalcul(const char* nom) {
  // A null name skips the loop and gives -1; the comparison is exact and case-sensitive.
  for (int numero = 0; nom != nullptr && numero < kNbChampsParamCalcul; ++numero) {
    if (std::strcmp(nom, kChampsParam[numero].nom) == 0) return numero;
  }
  return -1;
}

float* ChampParamCalcul(ParamCalcul& param, int numero) {
  if (numero < 0 || numero >= kNbChampsParamCalcul) return nullptr;
  // The pointer points into `param`, so it stays usable only as long as `param` does.
  return &(param.*kChampsParam[numero].champ);
}
