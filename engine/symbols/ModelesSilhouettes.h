// Silhouette models derived from the glyphs of the music font: the time-signature digits, the
// small (tuplet) and fingering digits and the C clef, generated from the font by the tool named in
// ModelesSilhouettes.cpp.
#pragma once
#include <cstdint>

#include "engine/symbols/Silhouette.h"

/// One model entry: left and right profile with their weights.
struct EntreeModeleSilhouette {
  ModeleSilhouette gauche;
  ModeleSilhouette droite;
  const int16_t* poidsGauche = nullptr;
  const int16_t* poidsDroite = nullptr;
};

/// Time-signature digits 0 to 9, and entry 10 (left of 1, right of 2).
extern const EntreeModeleSilhouette kModelesChiffres[11];
/// Small digits 0 to 9.
extern const EntreeModeleSilhouette kModelesPetitsChiffres[10];
/// Fingering digits 1 to 5.
extern const EntreeModeleSilhouette kModelesDoigtes[5];
/// C clef, two models.
extern const EntreeModeleSilhouette kModelesCleUt[2];
