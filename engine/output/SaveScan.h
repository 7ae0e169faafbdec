// The page result file ("sxb"): the tagged collection of the page results of one run, read back by
// the formatting pass and deleted at the end of the run.
//
// The file is one document block ("DebutDocument" .. "FinDocument") holding one page block
// ("DebutPage" .. "FinPage") per recognised page. A page block gathers, per staff index of the
// page's systems, the staff records of that index: their clef, their measure table and their notes.
// Every block is written through the tag writer; selecting the file for a page puts the indentation
// back to 0, so indentation carries no meaning for the reader.
//
// Public functions: DoOuvreFichierResultatScan, SauvePageScan, DoFermeFichierResultatScan,
// DoEffaceFichierResultatScan, SauveCleScan, SauveNoteScan, SauveTypeClef, SauveAlteration,
// IsDokumentEmpty.
#pragma once
#include <cstdint>
#include <cstdio>

#include "engine/records/PageScan.h"

/// Opens the page result file at `chemin` for writing (in the output folder; the application
/// folder is current again afterwards), selects it for the tag writer and writes the document
/// header: "DebutDocument" and, when the document has a name, "NomDocument".
/// \return the open file, or null after the alert "Can't open file '%s' for writing".
std::FILE* DoOuvreFichierResultatScan(const char* chemin);

/// Appends the page block of `page` to the page result file. Writing stops at the first tag that
/// fails; "FinPage" is written in every case, and the page is flushed to the file.
/// \return false when a write failed (a null file fails too).
bool SauvePageScan(std::FILE* fichier, const PageScan& page);

/// Writes "FinDocument" and closes the page result file (nothing for a null file).
void DoFermeFichierResultatScan(const char* chemin, std::FILE* fichier);

/// Deletes the file at `chemin` (a missing file is not an error).
void DoEffaceFichierResultatScan(const char* chemin);

/// Writes the clef block of `clef` to the current tagged file; nothing when its clef type, time
/// and key counts are all 0. \return false when a write failed.
bool SauveCleScan(const CleScan& clef);

/// Writes the note block of note `indexNote` of `portee` ("Num" is indexNote + 1) to the current
/// tagged file, whatever its `valide`. \return false when a write failed.
bool SauveNoteScan(const PorteeScan& portee, int16_t indexNote);

/// Writes "Type" with the clef's word (1 "Sol" .. 7 "Ut"); other values write nothing.
/// \return false when a write failed.
bool SauveTypeClef(int16_t typeCle);

/// Writes the accidental's word as a tag (0 "Becarre", 1 "Diese", 3 "Bemol", 4 "DoubleDiese",
/// 5 "DoubleBemol"); 2 (no accidental) and other values write nothing.
/// \return false when a write failed.
bool SauveAlteration(int16_t alteration);

/// True when the document has no pages; then, when `afficheMessage` is set, tells the user so.
bool IsDokumentEmpty(bool afficheMessage);
