// Recognition parameters: the numeric tolerances and acceptance thresholds of the recognition
// stages (`ParamCalcul`), always starting from built-in defaults, and the user's musical choices
// (`ConfigCalcul`), stored with each project and in the standard configuration file.
//
// Public functions: InitDefautParamCalcul, InitDefautConfigCalcul (operations on files and views
// are in ConfigCalcul.h).
#pragma once
#include <cstdint>

#include "engine/records/Parametres.h"

/// Sets the 26 numeric fields of listeFichiers.paramCalcul to their defaults; the debug switches
/// are left as they are.
void InitDefautParamCalcul();
/// Sets every field of `config` to its default.
void InitDefautConfigCalcul(ConfigCalcul& config);
