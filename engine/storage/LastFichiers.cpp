/*
 * Keeps the recent-files list in memory, top entry first, and mirrors it in the preferences file.
 * Every public accessor first loads the file through AssureListeChargee. Every change rebuilds the
 * menu through the installed function and then rewrites the whole file. The file is read as text
 * lines, with numbers parsed by strtol, and a file cut short keeps only the entries that were read
 * whole.
 */
#include "engine/storage/LastFichiers.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/storage/Path.h"

namespace {

/// The list, top entry first.
std::vector<FichierRecent> tabFichiersRecents;
// Set by ChargeFichiersMenu before it opens the file, so a missing file is not searched for again;
// cleared by OublieFichiersMenu.
bool listeChargee = false;
std::function<void()> reconstruitMenu;

/// Folder paths are compared without their trailing separator.
bool MemeDossier(const char* a, const char* b) {
  // Trailing slashes are ignored but a lone one is kept: /a/b/ matches /a/b, and // matches /. The
  // comparison is case-sensitive.
  size_t longueurA = std::strlen(a);
  size_t longueurB = std::strlen(b);
  while (longueurA > 1 && a[longueurA - 1] == '/') --longueurA;
  while (longueurB > 1 && b[longueurB - 1] == '/') --longueurB;
  return longueurA == longueurB && std::memcmp(a, b, longueurA) == 0;
}

/// One line of the file, without its line feed, cut to `taille` - 1 bytes; the rest of a longer
/// line is consumed. False at the end of the file.
bool LitLigne(std::FILE* fichier, char* champ, size_t taille) {
  // Bytes beyond taille - 1 are still read, so the next call starts on the next line. A last line
  // without a line feed still counts.
  size_t longueur = 0;
  int octet = std::getc(fichier);
  if (octet == EOF) return false;
  for (; octet != EOF && octet != '\n'; octet = std::getc(fichier)) {
    if (longueur + 1 < taille) champ[longueur++] = static_cast<char>(octet);
  }
  champ[longueur] = '\0';
  return true;
}

// False at the end of the file or when the line does not start with a number; text after the
// digits is ignored.
bool LitEntier(std::FILE* fichier, long& valeur) {
  char ligne[64];
  if (!LitLigne(fichier, ligne, sizeof(ligne))) return false;
  char* fin = nullptr;
  valeur = std::strtol(ligne, &fin, 10);
  return fin != ligne;
}

void AssureListeChargee() {
  if (!listeChargee) ChargeFichiersMenu();
}

void ApresChangement() {
  if (reconstruitMenu) reconstruitMenu();
  SauveFichiersMenu();
}

}  // namespace

void ChargeFichiersMenu() {
  // The list is cleared first, so a missing file or a wrong magic number leaves it empty.
  tabFichiersRecents.clear();
  listeChargee = true;
  std::FILE* fichier = OuvreFichierPref(kNomFichierFichiersRecents, "rb");
  if (fichier == nullptr) return;
  long magic = 0;
  long nombre = 0;
  if (LitEntier(fichier, magic) && magic == kMagicFichiersRecents && LitEntier(fichier, nombre)) {
    // Entries beyond 24 are never read.
    if (nombre > kNbMaxFichiersRecents) nombre = kNbMaxFichiersRecents;
    for (long index = 0; index < nombre; ++index) {
      FichierRecent entree;
      long type = 0;
      long volume = 0;
      long dossier = 0;
      if (!LitEntier(fichier, type) || !LitEntier(fichier, volume) || !LitEntier(fichier, dossier) ||
          !LitLigne(fichier, entree.chemin, sizeof(entree.chemin)) ||
          !LitLigne(fichier, entree.nom, sizeof(entree.nom))) {
        break;  // a list cut short keeps its whole entries
      }
      entree.type = static_cast<int16_t>(type);
      entree.volume = static_cast<int16_t>(volume);
      entree.dossier = static_cast<int32_t>(dossier);
      tabFichiersRecents.push_back(entree);
    }
  }
  std::fclose(fichier);
}

bool SauveFichiersMenu() {
  std::FILE* fichier = OuvreFichierPref(kNomFichierFichiersRecents, "wb");
  if (fichier == nullptr) return false;
  // Once any write or the close fails, ok stays false; writing goes on so that the file is still
  // closed.
  bool ok = std::fprintf(fichier, "%ld\n", kMagicFichiersRecents) > 0;
  ok = std::fprintf(fichier, "%d\n", static_cast<int>(tabFichiersRecents.size())) > 0 && ok;
  for (const FichierRecent& entree : tabFichiersRecents) {
    ok = std::fprintf(fichier, "%d\n%d\n%ld\n%s\n%s\n", entree.type, entree.volume, static_cast<long>(entree.dossier),
                      entree.chemin, entree.nom) > 0 &&
         ok;
  }
  ok = std::fclose(fichier) == 0 && ok;
  return ok;
}

void OublieFichiersMenu() {
  tabFichiersRecents.clear();
  listeChargee = false;
}

void AjouteFichierMenu(int16_t type, int16_t volume, int32_t dossier, const char* chemin, const char* nom) {
  AssureListeChargee();
  FichierRecent entree;
  entree.type = type;
  entree.volume = volume;
  entree.dossier = dossier;
  CopieChamp(entree.chemin, sizeof(entree.chemin), chemin);
  CopieChamp(entree.nom, sizeof(entree.nom), nom);

  // The same file is the same name (letter case aside) in the same folder.
  auto trouve = tabFichiersRecents.end();
  // Names are compared case-insensitively and folders case-sensitively: Score.tif in /Music
  // matches score.TIF there, but not in /music.
  for (auto it = tabFichiersRecents.begin(); it != tabFichiersRecents.end(); ++it) {
    if (strcasecmp(it->nom, entree.nom) == 0 && MemeDossier(it->chemin, entree.chemin)) {
      trouve = it;
      break;
    }
  }
  // A match is removed so its copy can move to the top; otherwise a full list drops its last,
  // oldest entry, so the list never exceeds 24.
  if (trouve != tabFichiersRecents.end()) {
    tabFichiersRecents.erase(trouve);
  } else if (static_cast<int>(tabFichiersRecents.size()) >= kNbMaxFichiersRecents) {
    tabFichiersRecents.pop_back();
  }
  tabFichiersRecents.insert(tabFichiersRecents.begin(), entree);
  ApresChangement();
}

bool SupprimeFichierMenu(int index) {
  AssureListeChargee();
  // An index outside the list changes nothing and writes nothing.
  if (index < 0 || index >= static_cast<int>(tabFichiersRecents.size())) return false;
  tabFichiersRecents.erase(tabFichiersRecents.begin() + index);
  ApresChangement();
  return true;
}

int NbFichiersMenu() {
  AssureListeChargee();
  return static_cast<int>(tabFichiersRecents.size());
}

const FichierRecent* FichierMenu(int index) {
  AssureListeChargee();
  if (index < 0 || index >= static_cast<int>(tabFichiersRecents.size())) return nullptr;
  // The pointer points into the vector and is valid only until the list next changes.
  return &tabFichiersRecents[static_cast<size_t>(index)];
}

void FixeReconstruitMenuFichiers(std::function<void()> reconstruit) { reconstruitMenu = std::move(reconstruit); }
