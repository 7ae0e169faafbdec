// The recognition settings a project carries: the numeric tolerances and acceptance thresholds of
// the recognition stages (`ParamCalcul`) and the user's musical choices (`ConfigCalcul`). Data
// only; defaults, files and views are in the frame's ParamCalcul and ConfigCalcul modules.
#pragma once
#include <cstdint>

enum ModeArmature : uint8_t {
  MODE_ARMATURE_MANUELLE = 0,
  MODE_ARMATURE_SIMPLE = 1,
  MODE_ARMATURE_COMPLEXE = 2,
};

enum ModeRechercheCle : uint8_t {
  MODE_RECHERCHE_CLE_PAGE = 0,
  MODE_RECHERCHE_CLE_PORTEE = 1,
  MODE_RECHERCHE_CLE_MESURE = 2,
};

/// The user's musical choices, in file order.
struct ConfigCalcul {
  uint8_t modeArmature = MODE_ARMATURE_SIMPLE;
  uint8_t rechercheChangementClef = MODE_RECHERCHE_CLE_MESURE;
  uint8_t notationAbregee = 1;
  uint8_t tigesObligatoires = 1;
  uint8_t autoriserAppogiatures = 1;
  uint8_t autoriserTuplets = 1;
  uint8_t autoriserFinger = 0;
  uint8_t autoriserVolume = 1;
  uint8_t autoriserCorpsInverse = 0;
  uint8_t autoriserEffets = 1;
  uint8_t autoriserLiaisons = 1;
  uint8_t autoriserRondes = 1;
  uint8_t autoriserRuptures = 1;
  uint8_t calculerTailleTige = 0;
  int16_t pourcentGraceNote = 4;
};

/// Tolerances and thresholds of the recognition stages. Sizes are in staff spaces (multiplied by a
/// staff's interline), thresholds on the candidate probability scale.
struct ParamCalcul {
  float RecherchePorteeNbPixelsConsectifs = 10.0f;
  float RecherchePorteeNbTransitions = 3.0f;
  float RecherchePorteeValSeuil = 1.2f;
  float LigneVertDistanceMaxSansPoint = 0.4f;
  float LigneVertEpaisseurLimite = 0.6f;
  float LigneVertHauteurMinimale = 0.4f;
  float LigneVertToleranceLigneConfonduesX = 0.2f;
  float LigneVertToleranceLigneConfonduesY = 0.4f;
  float LigneIncertitudePosition = 0.4f;
  float AccrocheLargeurMinimaleBarre = 2.0f;
  float AccrocheMargeXIntersecteLigneVert = 1.0f;
  float AccrocheMargeYIntersecteLigneVert = 0.8f;
  float AccrocheLargeurMinimaleMorceauAccroche = 0.4f;
  float AccrocheEpaisseurMinimaleBarreSimple = 0.25f;
  float AccrochePenteLimite = 0.5f;
  float TigeToleranceX = 0.7f;
  float TigeToleranceY = 2.0f;
  float MesureToleranceRecherche = 0.2f;
  float SeuilReconnaissanceCroche = 700.0f;
  float SeuilReconnaissanceAlteration = 400.0f;
  float SeuilReconnaissancePointe = 400.0f;
  float SeuilReconnaissanceNote = 400.0f;
  float SeuilReconnaissanceClef = 500.0f;
  float SeuilReconnaissanceAlterationClef = 400.0f;
  float SeuilReconnaissanceNotationAbregee = 500.0f;
  float SeuilReconnaissanceChiffre = 500.0f;
  // Debug display switches of the parameter view; no recognition stage reads them.
  uint8_t debugBoules = 0;
  uint8_t debugHoriz = 0;
  uint8_t debugVerts = 0;
  uint8_t debugCourbes = 0;
  uint8_t debugLignesVert = 0;
  uint8_t debugAccroche = 0;
};
