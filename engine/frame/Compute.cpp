/*
 * Defines pageScan, the program's one global PageScan object, default-constructed at start-up.
 */
#include "engine/frame/PageScan.h"

PageScan pageScan;
