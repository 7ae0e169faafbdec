/*
 * Keeps a table of the temporary files it opened, with each file's full path and stream, so that
 * EffaceFichierTemporaire, NomFichierTemporaire and the exit handler can find a file from its
 * stream. CreeFichierTemporaire registers the exit handler on its first call and takes a free
 * slot, growing the table when needed. It then builds a unique name from the process id and a
 * counter, and creates the file exclusively. PurgeFichiersTemporaires reads the folder instead of
 * the table and turns names back into process ids to delete what ended instances left behind.
 */
#include "engine/storage/File.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/storage/Messages.h"
#include "toolbox/Alert.h"
#include "toolbox/Folders.h"

namespace {

// One slot of the table; a released slot is reset to these defaults and reused by EntreeLibre.
struct EntreeFichierTemporaire {
  bool utilise = false;
  std::string chemin;  // full path, independent of the current folder
  std::FILE* fichier = nullptr;
};

/// The table grows by this many entries at a time.
constexpr size_t kIncrementTable = 10;

// Used and free slots are mixed; only slots with utilise set hold an open stream.
std::vector<EntreeFichierTemporaire> tabFichiersTemporaires;
// Incremented before each name is built, so no number repeats within a run, even across failed
// tries.
long compteurFichierTemporaire = 0;
bool fermetureEnregistree = false;

// The system's temporary folder is looked up on first use, with /tmp when the lookup fails; the
// returned reference lets FixeDossierTemporaire overwrite it.
std::string& DossierCourant() {
  static std::string dossier = [] {
    std::error_code error;
    const std::filesystem::path tmp = std::filesystem::temp_directory_path(error);
    return error ? std::string("/tmp") : tmp.string();
  }();
  return dossier;
}

// When every slot is used, the table grows by kIncrementTable and the second scan returns a new
// slot. Growing moves the elements, so the returned pointer is only valid until the next growth.
EntreeFichierTemporaire* EntreeLibre() {
  for (EntreeFichierTemporaire& entree : tabFichiersTemporaires) {
    if (!entree.utilise) return &entree;
  }
  tabFichiersTemporaires.resize(tabFichiersTemporaires.size() + kIncrementTable);
  for (EntreeFichierTemporaire& entree : tabFichiersTemporaires) {
    if (!entree.utilise) return &entree;
  }
  return nullptr;
}

/// Process id embedded in an engine temporary name ("Vesk<pid>-<n>.tmp"); 0 when there is none.
long ProcessusDuNom(const std::string& nom) {
  // Names without the prefix or the .tmp suffix, or with nothing between them, give -1. Example:
  // Vesk4321-7.tmp gives 4321, and VeskA-7.tmp gives 0 because strtol reads no digit.
  const size_t longueurPrefixe = std::strlen(kPrefixeFichierTemporaire);
  if (nom.size() <= longueurPrefixe + 4 || nom.compare(0, longueurPrefixe, kPrefixeFichierTemporaire) != 0 ||
      nom.compare(nom.size() - 4, 4, ".tmp") != 0) {
    return -1;
  }
  const char* debut = nom.c_str() + longueurPrefixe;
  char* fin = nullptr;
  const long pid = std::strtol(debut, &fin, 10);
  if (fin == debut || *fin != '-') return 0;
  return pid;
}

}  // namespace

// Signal 0 only tests whether the process exists; EPERM means it exists under another user, so it
// still counts as running.
bool ProcessusVivant(long pid) { return pid > 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

std::FILE* CreeFichierTemporaire() {
  if (!fermetureEnregistree) {
    std::atexit(FermeFichiersTemporaires);
    fermetureEnregistree = true;
  }
  EntreeFichierTemporaire* entree = EntreeLibre();
  std::FILE* fichier = nullptr;
  std::string chemin;
  // Skip names that already exist; give up after a bounded number of tries.
  for (int essai = 0; entree != nullptr && fichier == nullptr && essai < 1000; ++essai) {
    chemin = JoinPath(DossierCourant(), FormatMessage("%s%ld-%ld.tmp", kPrefixeFichierTemporaire,
                                                      static_cast<long>(getpid()), ++compteurFichierTemporaire));
    // O_EXCL makes a taken name fail with EEXIST, which moves on to the next counter value; any
    // other error ends the tries.
    const int descripteur = open(chemin.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descripteur < 0) {
      if (errno == EEXIST) continue;
      break;
    }
    fichier = fdopen(descripteur, "w+b");
    // The descriptor is closed and the empty file removed, so a failed wrap leaves nothing behind.
    if (fichier == nullptr) {
      close(descripteur);
      std::remove(chemin.c_str());
      break;
    }
  }
  if (fichier == nullptr) {
    Alerte("%s", TexteMessage(MSG_OUVERTURE_TEMPORAIRE));
    return nullptr;
  }
  // The slot is marked used only once the file exists.
  entree->utilise = true;
  entree->chemin = chemin;
  entree->fichier = fichier;
  return fichier;
}

void EffaceFichierTemporaire(std::FILE* fichier) {
  if (fichier == nullptr) return;
  for (EntreeFichierTemporaire& entree : tabFichiersTemporaires) {
    if (entree.utilise && entree.fichier == fichier) {
      std::fclose(entree.fichier);
      std::remove(entree.chemin.c_str());
      entree = EntreeFichierTemporaire{};
      return;
    }
  }
  Alerte("EffaceFichierTemporaire; file not found");
}

// The table is left alone; files of this process are skipped through the process id in their
// names.
void PurgeFichiersTemporaires() {
  std::error_code error;
  std::filesystem::directory_iterator iterateur(DossierCourant(), error);
  if (error) return;
  // Paths are collected first and deleted after the scan, so the folder is not changed while it is
  // being iterated.
  std::vector<std::filesystem::path> aEffacer;
  for (const auto& element : iterateur) {
    const long pid = ProcessusDuNom(element.path().filename().string());
    if (pid < 0) continue;                               // not one of ours
    if (pid == static_cast<long>(getpid())) continue;     // our own open files
    // Names with process id 0 are deleted as well.
    if (pid > 0 && ProcessusVivant(pid)) continue;       // another instance is still running
    aEffacer.push_back(element.path());
  }
  for (const auto& chemin : aEffacer) {
    // A run's private folder goes with everything in it.
    std::error_code erreur;
    // remove_all returns how many entries it removed; 0 or an error ends the purge.
    if (std::filesystem::remove_all(chemin, erreur) == 0 || erreur) break;
  }
}

// Runs at exit through atexit; afterwards no stream is known to the lookup functions.
void FermeFichiersTemporaires() {
  for (EntreeFichierTemporaire& entree : tabFichiersTemporaires) {
    if (entree.utilise) {
      std::fclose(entree.fichier);
      std::remove(entree.chemin.c_str());
    }
  }
  tabFichiersTemporaires.clear();
  tabFichiersTemporaires.shrink_to_fit();
}

void FixeDossierTemporaire(const std::string& dossier) {
  if (!dossier.empty()) DossierCourant() = dossier;
}

const std::string& DossierTemporaire() { return DossierCourant(); }

std::string NomFichierTemporaire(std::FILE* fichier) {
  for (const EntreeFichierTemporaire& entree : tabFichiersTemporaires) {
    if (entree.utilise && entree.fichier == fichier) return entree.chemin;
  }
  return {};
}
