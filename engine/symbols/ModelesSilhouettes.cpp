#include "engine/symbols/ModelesSilhouettes.h"

// Not derived yet: every model is empty (no samples), which no comparison uses.
const EntreeModeleSilhouette kModelesChiffres[11] = {};
const EntreeModeleSilhouette kModelesPetitsChiffres[10] = {};
const EntreeModeleSilhouette kModelesDoigtes[5] = {};
const EntreeModeleSilhouette kModelesCleUt[2] = {};
