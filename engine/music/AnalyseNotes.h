// Notes of a staff: heads, grace notes and rests taken best-first from the candidate table and
// placed on the staff with their stem, beams, flags and accidentals; chord members share a stem,
// black heads inside open heads and stray grace notes are rejected.
//
// Public functions:
//   identifiers: RazIdNote, CalculeIdNote
//   staff pass:  TraiteNotesPortee, AjouteSymboleScan
//   checks:      TrieNotesSelonX, PartageTigesAccords, ElimineNoiresDansBlanches, VerifieAppogiatures
//   candidates:  ElimineNoireSurCroches, ElimineSilencesSurAlterations
#pragma once
#include <cstdint>

#include "engine/records/NoteScan.h"
#include "engine/records/Parametres.h"
#include "engine/records/PorteeScan.h"

/// Sets the note identifier counter back to 1 (start of a document or page run).
void RazIdNote();

/// Identifier of note `compteur` of staff `portee` on page `page`: page x 10,000,000 + staff x
/// 10,000 + counter, computed modulo 2^32 so that a long document wraps instead of overflowing.
int32_t CalculeIdNote(int32_t page, int32_t portee, int32_t compteur);

/// Builds the note list of the current staff (pageScan.indexPortee) from the candidate table:
/// notes and rests, stem sharing, rejections, grace-note checks, flags, slur ends, bar lines and
/// the accidentals left over. \return false when the user asked for a break.
bool TraiteNotesPortee();

/// Adds the head or rest `car` found at (x, y) by candidate `index` to staff `portee`, with its
/// staff position, stem (when `avecTige`) and accidental; a consumed head candidate is spent.
/// \return the index of the new note, or -1 when the point has no staff position or the table
///         cannot grow.
int16_t AjouteSymboleScan(int16_t index, int16_t portee, bool consomme, int16_t x, int16_t y, int16_t car,
                          int16_t prob, bool isSilence, bool avecTige);

/// Sorts the notes of `portee` by x, left to right.
void TrieNotesSelonX(PorteeScan& portee);

/// A black or half head without a stem takes the stem of the nearest stemmed note when it lies
/// less than 1.5 interlines away; otherwise it is rejected when stems are required.
/// \return false when the user asked for a break.
bool PartageTigesAccords(PorteeScan& portee, const ConfigCalcul& config);

/// Rejects the black heads that lie inside a half or whole note. \return false on a user break.
bool ElimineNoiresDansBlanches(PorteeScan& portee);

/// Keeps a grace note only when a main note follows it close enough and no normal note stands on
/// it; the other notes cut from its graph are rejected. \return false on a user break.
bool VerifieAppogiatures(PorteeScan& portee);

/// Candidate-table filter run right after the table is built: a black-head candidate lying on a
/// flag (both points within one interline) that scores below that flag is spent, so that flags
/// are not read as heads. A head beside a vertical line of the current staff (its stem) that runs
/// on past it by two and a quarter spaces or more to an end where no head stands stays: the flag
/// reading of a chord stem takes the heads between the stem's ends for flags, and a flag's curl
/// hangs near the stem's free end with the note's head at the other end.
void ElimineNoireSurCroches(float interligne);
/// Candidate-table filter run right after the table is built: a rest candidate whose shape also
/// holds a sharp candidate scoring higher is spent. Rests are looked for over the whole staff,
/// where the sharps of chords stand, and a sharp's two uprights pass for a quarter rest's zigzag.
/// (Naturals are not asked: the natural's measure scores true quarter rests above their own.)
void ElimineSilencesSurAlterations();
