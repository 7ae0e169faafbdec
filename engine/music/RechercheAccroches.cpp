#include "engine/music/RechercheAccroches.h"

// Stem attachments are not searched yet.
bool DoRechercheAccroches() { return true; }
