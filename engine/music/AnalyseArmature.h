// Key signature analysis: the clef, key and metre at the start of a staff or after a bar line,
// read from the candidate table of the staff being analysed (pageScan.tabProbCar). Every
// candidate taken is spent (with its family) so that the note assembly does not take it again.
//
// Public functions:
//   document:  TraiteArmatureGenerale, SaisieTonalite, FixeSaisieTonalite
//   staff:     TraiteArmatureDebutPortee, TraiteArmaturePortee
#pragma once
#include <cstdint>
#include <functional>

#include "engine/records/CleScan.h"
#include "engine/storage/Offscreen.h"

/// The document's imposed key and metre, as the manual mode asks the user for them.
struct TonaliteSaisie {
  int16_t tonalite = 0;    // 0..7: that many sharps; 8..14: 1..7 flats
  int16_t numerateur = 0;  // upper number of the metre
  int16_t diviseur = 0;    // lower number of the metre
};

/// The dialog that answers the manual mode: it receives the document's current values and
/// returns false when the user cancels.
using DialogueSaisieTonalite = std::function<bool(TonaliteSaisie& saisie)>;

/// Installs the dialog of the manual mode (the GUI's or the command line's); an empty function
/// removes it. Returns the one installed before.
DialogueSaisieTonalite FixeSaisieTonalite(DialogueSaisieTonalite dialogue);

/// Asks the installed dialog for the document's key and metre, starting from `saisie`.
/// \return false when the user cancelled or no dialog is installed (saisie is then unchanged).
bool SaisieTonalite(TonaliteSaisie& saisie);

/// Key and metre of the whole document before a run. In the manual mode the installed dialog is
/// asked and its answer stored in the document (tonalite, NbNoteRefParMesure, NbNoteRefParRonde);
/// without a dialog the document's values stand. The automatic modes return true at once.
/// \return false when the user cancelled.
bool TraiteArmatureGenerale();

/// Reads the clef, key and metre at the start of staff `portee` (of pageScan) from its strip into
/// the staff's clef record: windows of 4 staff spaces walked from 4 spaces left of the staff's
/// lines until one holds a clef. In the manual mode the document's key and metre are imposed
/// (and a G clef assumed when none is found). With the page search mode only staff 0 is read.
void TraiteArmatureDebutPortee(int16_t portee, OffscreenPtr bande);

/// Reads a clef whose candidate lies in columns x .. x + largeur - 1, then the key signature and
/// the time signature (digits, or the C signs when the configuration allows them) to its right,
/// into *cle (cleared first).
/// \return true when a clef, a key or a metre was found; with `cleObligatoire`, false as soon as
///         no clef is found.
bool TraiteArmaturePortee(int16_t portee, int16_t x, int16_t largeur, OffscreenPtr bande, bool cleObligatoire,
                          CleScan* cle);
