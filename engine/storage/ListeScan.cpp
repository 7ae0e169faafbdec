#include "engine/storage/ListeScan.h"

ListeFichiers listeFichiers;
