// The page result file ("sxb"): the tagged collection of the page results of one run, read back by
// the formatting pass and deleted at the end of the run.
//
// Public functions: DoOuvreFichierResultatScan, SauvePageScan, DoFermeFichierResultatScan,
// DoEffaceFichierResultatScan.
#pragma once
#include <cstdio>

#include "engine/records/PageScan.h"

/// Opens the page result file at `chemin` for writing.
/// \return the open file, or null after the alert "Can't open file '%s' for writing".
std::FILE* DoOuvreFichierResultatScan(const char* chemin);

/// Appends the page block of `page` to the page result file. \return false when a write failed.
bool SauvePageScan(std::FILE* fichier, const PageScan& page);

/// Ends and closes the page result file (nothing for a null file).
void DoFermeFichierResultatScan(const char* chemin, std::FILE* fichier);

/// Deletes the file at `chemin` (a missing file is not an error).
void DoEffaceFichierResultatScan(const char* chemin);
