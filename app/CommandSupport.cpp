/*
 * Gathers the helpers the subcommands share: error lines on stderr that are also kept in a
 * process-wide list, absolute paths, the program session, the stop-signal flag, checks on input
 * and output files, reading a whole file and writing to stdout. Erreur and ErreurCommande both
 * append to the same list that MessagesImprimes returns. The signal handler only records the
 * signal number; running code polls it through SignalArret and turns it into an exit code with
 * CodeSortieApresSignal. CibleEcriture follows symbolic links so that ProblemeSortie checks the
 * file a write would really replace.
 */
#include "app/CommandSupport.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "engine/driver/Main.h"

namespace fs = std::filesystem;

namespace {

// A function-local static is built on first use, so Erreur works even when called during static
// initialisation; nothing here ever clears the list.
std::vector<MessageImprime>& Imprimes() {
  static std::vector<MessageImprime> messages;
  return messages;
}

}  // namespace

const std::vector<MessageImprime>& MessagesImprimes() { return Imprimes(); }

void AfficheLigne(const std::string& message, const char* commande) {
  if (commande != nullptr) {
    std::fprintf(stderr, "orvella-scan: %s: %s\n", commande, message.c_str());
  } else {
    std::fprintf(stderr, "orvella-scan: %s\n", message.c_str());
  }
}

// Returning `code` lets callers write `return Erreur(...)` in one step.
int Erreur(int code, const std::string& message, const char* commande) {
  Imprimes().push_back({code, message});
  AfficheLigne(message, commande);
  return code;
}

int ErreurCommande(int code, const std::string& message, const char* commande) {
  Imprimes().push_back({code, message});
  std::fprintf(stderr, "orvella-scan %s: %s\n", commande, message.c_str());
  return code;
}

fs::path Absolu(const std::string& chemin, bool normal) {
  std::error_code erreur;
  const fs::path absolu = fs::absolute(chemin, erreur);
  // On failure the path comes back as given, possibly relative.
  if (erreur) return fs::path(chemin);
  return normal ? absolu.lexically_normal() : absolu;
}

SessionProgramme::SessionProgramme() : demarre_(DemarreOrvellaScan()) {}

SessionProgramme::~SessionProgramme() { TermineOrvellaScan(); }

// ---- Stop signals ----

namespace {

// Written by the signal handler and read by normal code, hence volatile sig_atomic_t.
volatile std::sig_atomic_t signalArret = 0;

extern "C" void SurSignalArret(int numero) {
  // A repeat of the same signal restores the default action and raises the signal again, so the
  // process ends as if no handler were installed. A different stop signal only replaces the stored
  // number: SIGINT followed by SIGTERM records SIGTERM.
  if (signalArret == numero) {
    // Asked twice: stop now.
    std::signal(numero, SIG_DFL);
    std::raise(numero);
    return;
  }
  signalArret = numero;
}

}  // namespace

void InstalleSignauxArret() {
  for (const int numero : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction action {};
    action.sa_handler = SurSignalArret;
    sigemptyset(&action.sa_mask);
    sigaction(numero, &action, nullptr);
  }
}

int SignalArret() { return signalArret; }

void OublieSignalArret() { signalArret = 0; }

// For example, SIGINT (2) gives 128 + 2 = 130.
int CodeSortieApresSignal(int code) { return signalArret != 0 ? kSortieSignal + signalArret : code; }

// ---- Inputs and outputs ----

bool EstProjet(const fs::path& chemin) { return strcasecmp(chemin.extension().c_str(), ".fsf") == 0; }

std::string ProblemeEntree(const fs::path& chemin) {
  std::error_code erreur;
  const fs::file_status etat = fs::status(chemin, erreur);
  if (!fs::exists(etat)) return "no such file";
  if (fs::is_directory(etat)) return "is a folder, not an image file";
  if (!fs::is_regular_file(etat)) return "is not a regular file";
  if (access(chemin.c_str(), R_OK) != 0) return "not readable";
  return {};
}

bool MemeFichier(const fs::path& a, const fs::path& b) {
  struct stat etatA {};
  struct stat etatB {};
  // When both paths exist, comparing device and inode also catches hard links and different
  // spellings of the same path.
  if (stat(a.c_str(), &etatA) == 0 && stat(b.c_str(), &etatB) == 0) {
    return etatA.st_dev == etatB.st_dev && etatA.st_ino == etatB.st_ino;
  }
  std::error_code erreurA;
  std::error_code erreurB;
  const fs::path resolueA = fs::weakly_canonical(Absolu(a.string()), erreurA);
  const fs::path resolueB = fs::weakly_canonical(Absolu(b.string()), erreurB);
  // If either path cannot be resolved, the plain absolute, normalised paths are compared instead.
  if (erreurA || erreurB) return Absolu(a.string()) == Absolu(b.string());
  return resolueA == resolueB;
}

std::string ConflitFichiers(const std::vector<FichierCommande>& entrees, const std::vector<FichierCommande>& sorties) {
  for (size_t s = 0; s < sorties.size(); ++s) {
    for (const FichierCommande& entree : entrees) {
      if (MemeFichier(sorties[s].chemin, entree.chemin)) {
        return "the " + sorties[s].role + " '" + sorties[s].chemin.string() + "' is the same file as the " +
               entree.role + " '" + entree.chemin.string() + "'; nothing was written";
      }
    }
    // Each output is checked against the earlier outputs only, so each pair is tested once; the
    // first conflict found is the one reported.
    for (size_t autre = 0; autre < s; ++autre) {
      if (MemeFichier(sorties[s].chemin, sorties[autre].chemin)) {
        return "the " + sorties[s].role + " '" + sorties[s].chemin.string() + "' is the same file as the " +
               sorties[autre].role + " '" + sorties[autre].chemin.string() + "'; nothing was written";
      }
    }
  }
  return {};
}

fs::path CibleEcriture(const fs::path& chemin) {
  fs::path cible = Absolu(chemin.string());
  // A chain of links is followed one step at a time, a bounded number of times (a loop of links
  // is left to the write, which then fails with the system's reason).
  for (int pas = 0; pas < 40; ++pas) {
    std::error_code erreur;
    if (!fs::is_symlink(fs::symlink_status(cible, erreur))) break;
    const fs::path lien = fs::read_symlink(cible, erreur);
    if (erreur) break;
    // A relative link target is taken from the link's own folder: /d/out.xml pointing to
    // ../e/f.xml resolves to /e/f.xml.
    cible = (lien.is_absolute() ? lien : cible.parent_path() / lien).lexically_normal();
  }
  return cible;
}

std::string ProblemeSortie(const fs::path& chemin) {
  const fs::path cible = CibleEcriture(chemin);
  std::error_code erreur;
  const fs::file_status etat = fs::status(cible, erreur);
  if (fs::is_directory(etat)) return "is a folder";
  if (fs::exists(etat) && !fs::is_regular_file(etat)) {
    return "is not a regular file (a device, pipe or socket is never replaced)";
  }
  // Guards against an empty parent folder, which only happens when Absolu returned a bare relative
  // name.
  const fs::path dossier = cible.parent_path().empty() ? fs::path(".") : cible.parent_path();
  if (!fs::is_directory(dossier, erreur)) return "its folder does not exist";
  if (access(dossier.c_str(), W_OK) != 0) return "its folder is not writable";
  return {};
}

bool LitFichierEntier(const fs::path& chemin, std::string& octets) {
  octets.clear();
  std::FILE* fichier = std::fopen(chemin.c_str(), "rb");
  if (fichier == nullptr) return false;
  char tampon[1 << 16];
  size_t lu = 0;
  while ((lu = std::fread(tampon, 1, sizeof tampon, fichier)) > 0) octets.append(tampon, lu);
  const bool ok = std::ferror(fichier) == 0;
  std::fclose(fichier);
  return ok;
}

// ---- JSON ----

int ImprimeTexte(const std::string& texte, const char* commande) {
  // A short write or a failed flush both count as failure; the reason given is whatever errno
  // holds at that point.
  if (std::fwrite(texte.data(), 1, texte.size(), stdout) != texte.size() || std::fflush(stdout) != 0) {
    return Erreur(kSortieEchec, std::string("cannot write the output: ") + std::strerror(errno), commande);
  }
  return kSortieSucces;
}
