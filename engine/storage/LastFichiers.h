// Recent files: the list behind the recent-files menu, kept in "VeskFiles.Cfg" (preferences
// folder) as text lines: the magic number, the entry count, then per entry its kind, volume,
// folder identifier, folder path and file name, one per line.
//
// Public functions: AjouteFichierMenu, SupprimeFichierMenu, NbFichiersMenu, FichierMenu,
// ChargeFichiersMenu, SauveFichiersMenu, OublieFichiersMenu, FixeReconstruitMenuFichiers.
#pragma once
#include <cstdint>
#include <functional>

inline constexpr const char* kNomFichierFichiersRecents = "VeskFiles.Cfg";
inline constexpr long kMagicFichiersRecents = 1418133505;
inline constexpr int kNbMaxFichiersRecents = 24;
inline constexpr int kTailleCheminRecent = 512;
inline constexpr int kTailleNomRecent = 64;

enum TypeFichierRecent : int16_t {
  FICHIER_RECENT_PROJET = 0,
  FICHIER_RECENT_IMAGE = 1,
};

struct FichierRecent {
  int16_t type = FICHIER_RECENT_PROJET;
  int16_t volume = 0;
  int32_t dossier = 0;
  char chemin[kTailleCheminRecent] = {};
  char nom[kTailleNomRecent] = {};
};

/// Puts a file at the top of the list: an entry with the same folder and the same name (letter
/// case aside) moves to the top, otherwise a new entry goes there and the oldest falls off a full
/// list. Then the menu is rebuilt and the file rewritten. Texts too long for their fields are cut.
void AjouteFichierMenu(int16_t type, int16_t volume, int32_t dossier, const char* chemin, const char* nom);
/// Removes entry `index` (0 the top), rebuilds the menu and rewrites the file; false outside the list.
bool SupprimeFichierMenu(int index);

/// Entries of the list (read from the file on first use).
int NbFichiersMenu();
/// Entry `index` (0 the top); null outside the list.
const FichierRecent* FichierMenu(int index);

/// Reads "VeskFiles.Cfg" now: stops at a wrong magic number, keeps at most 24 entries.
void ChargeFichiersMenu();
/// Writes "VeskFiles.Cfg"; false when it cannot be written whole.
bool SauveFichiersMenu();
/// Forgets the list in memory; the next use reads the file again.
void OublieFichiersMenu();

/// Installs the function that rebuilds the menu after each change (none by default).
void FixeReconstruitMenuFichiers(std::function<void()> reconstruit);
