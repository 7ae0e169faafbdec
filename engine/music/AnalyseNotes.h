// Notes of a staff: heads, stems, beams, flags, accidentals and rests assembled into note records.
//
// Public functions: RazIdNote, TraiteNotesPortee.
#pragma once

/// Sets the note identifier counter back to 1 (start of a document or page run).
void RazIdNote();

/// Builds the note list of the current staff. \return false when the user asked for a break.
bool TraiteNotesPortee();
