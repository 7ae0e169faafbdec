#include "engine/music/AnalyseSystemes.h"

// Systems are not analysed yet: every staff stays in no system.
bool DoAnalyseSystemes() { return true; }
