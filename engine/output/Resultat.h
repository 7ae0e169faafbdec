// Temporary result file of a page: a scratch dump of the page's staff records, kept open in the
// page list entry (`fresultat`) so that making the page current again shows its last result, and
// so that the formatting pass can write its corrections into the page's notes.
//
// Layout, in the machine's own byte order (the file is only read back by the run that wrote it):
// the staff count (16-bit), then per staff its record, followed by its tables that are not empty,
// each exactly count x element size bytes: line samples, notes, measures, slurs, vertical lines.
// Table handles are written as null: a handle read back is never used, every table is allocated
// afresh.
//
// Public functions: SauveFichierTemporaireResultat, ChargeFichierTemporaireResultat.
#pragma once
#include <cstdint>

/// Replaces the temporary result file of page `indexPage` with a dump of the staff records of
/// pageScan, and keeps the page's reduction factor (pageScan.echelleImage) in the entry. The file stays open in the page's entry; the entry holds no file when it cannot be
/// created or written.
void SauveFichierTemporaireResultat(int16_t indexPage);

/// Releases the result of pageScan, clears the whole record and reads the staff records of page
/// `indexPage` back from its temporary result file, when it has one, with the page's reduction factor. A file that is cut short or
/// cannot be read leaves pageScan without staves.
void ChargeFichierTemporaireResultat(int16_t indexPage);
