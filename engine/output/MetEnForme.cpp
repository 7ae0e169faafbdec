#include "engine/output/MetEnForme.h"

// Score formatting is not built yet. It reports success without writing any score exchange file,
// so callers that need the score find none and say so.
bool MetsEnFormeDocument(const char* /*cheminResultats*/, const char* /*cheminSxf*/) { return true; }

void AppliqueModificationsMiseEnForme() {}

void LibereMiseEnFormeDocument() {}
