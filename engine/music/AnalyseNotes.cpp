#include "engine/music/AnalyseNotes.h"

#include <cstdint>

namespace {
int32_t idNote = 1;
}  // namespace

void RazIdNote() { idNote = 1; }

// Notes are not assembled yet: the staff keeps no note.
bool TraiteNotesPortee() { return true; }
