/*
 * Resets recognition settings by copying each numbered field from a default-built ParamCalcul, and
 * replacing a configuration with a default-built one.
 */
#include "engine/frame/ParamCalcul.h"

#include "engine/frame/ConfigCalcul.h"
#include "engine/records/ListeFichiers.h"

void InitDefautParamCalcul() {
  ParamCalcul defaut;
  // Copying field by field, not the whole struct, leaves any member outside the numbered fields
  // unchanged.
  for (int numero = 0; numero < kNbChampsParamCalcul; ++numero) {
    *ChampParamCalcul(listeFichiers.paramCalcul, numero) = *ChampParamCalcul(defaut, numero);
  }
}

void InitDefautConfigCalcul(ConfigCalcul& config) { config = ConfigCalcul{}; }
