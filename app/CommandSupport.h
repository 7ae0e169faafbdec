// What the subcommands of orvella-scan share: exit codes, the error line, absolute paths, the
// program session, the stop signals, the checks that keep an output from destroying an input, and
// JSON written as valid UTF-8.
#pragma once
#include <csignal>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

/// Exit codes of the program.
enum CodeSortie : int {
  kSortieSucces = 0,     // the work was done
  kSortieEchec = 1,      // the work failed (recognition, conversion, a write)
  kSortieUsage = 2,      // bad usage, or an input that is missing, unreadable or damaged
  kSortieLancement = 127,  // a worker process could not start the program
  kSortieSignal = 128,   // plus the number of the signal that stopped the command
};

/// Prints "orvella-scan: [commande: ]message" on stderr and keeps the message (see MessagesImprimes);
/// returns `code` (kSortieSucces for a warning).
int Erreur(int code, const std::string& message, const char* commande = nullptr);

/// The same line in the form the format and convert commands have always printed,
/// "orvella-scan commande: message"; kept like Erreur's.
int ErreurCommande(int code, const std::string& message, const char* commande);

/// Prints "orvella-scan: [commande: ]message" on stderr without keeping it (an alert shown as it
/// comes, which the caller keeps in its own way).
void AfficheLigne(const std::string& message, const char* commande = nullptr);

/// The messages Erreur printed so far in this process, with their codes, oldest first.
struct MessageImprime {
  int code;
  std::string texte;
};
const std::vector<MessageImprime>& MessagesImprimes();

/// `chemin` made absolute and, unless `normal` is false, normal ("." and ".." folded); as given when
/// that fails.
std::filesystem::path Absolu(const std::string& chemin, bool normal = true);

/// Starts the program (DemarreOrvellaScan) for a command and ends it on every path.
class SessionProgramme {
 public:
  SessionProgramme();
  ~SessionProgramme();
  SessionProgramme(const SessionProgramme&) = delete;
  SessionProgramme& operator=(const SessionProgramme&) = delete;
  bool demarre() const { return demarre_; }

 private:
  bool demarre_;
};

// ---- Stop signals ----
//
// SIGINT, SIGTERM and SIGHUP ask the running command to stop: a recognition run breaks at its next
// step, removes what it made and the program exits with 128 + the signal. A second signal of the
// same kind ends the program at once, as if nothing were installed.

/// Installs the stop handler for SIGINT, SIGTERM and SIGHUP.
void InstalleSignauxArret();
/// The stop signal received so far, 0 when none.
int SignalArret();
/// Forgets a stop signal received (at the start of a run).
void OublieSignalArret();
/// `code`, or 128 + the stop signal when one was received.
int CodeSortieApresSignal(int code);

// ---- Inputs and outputs ----

/// True when `chemin` names a scan project (".fsf", letter case aside).
bool EstProjet(const std::filesystem::path& chemin);

/// "" when `chemin` names a readable regular file; otherwise why not: "no such file", "is a
/// folder, not an image file", "is not a regular file", "not readable".
std::string ProblemeEntree(const std::filesystem::path& chemin);

/// A file the command reads or writes, with what it is to the user ("input", "MusicXML output").
struct FichierCommande {
  std::string role;
  std::filesystem::path chemin;
};

/// True when `a` and `b` name the same file: the same device and inode when both exist, else the
/// same path once links and ".." are resolved.
bool MemeFichier(const std::filesystem::path& a, const std::filesystem::path& b);

/// "" when every output is a file of its own; otherwise one line naming the output and the input
/// (or the other output) it is the same file as.
std::string ConflitFichiers(const std::vector<FichierCommande>& entrees, const std::vector<FichierCommande>& sorties);

/// "" when a whole file can be put at `chemin`; otherwise why not: a folder, an existing file that
/// is not a regular file (a device, a pipe: it is never replaced), a missing or read-only folder.
/// A symbolic link is followed: the file it names is the one checked.
std::string ProblemeSortie(const std::filesystem::path& chemin);

/// The file a write to `chemin` replaces: `chemin` with its symbolic links followed (every writer
/// of the program writes through a link to the file it names, atomically beside that file).
std::filesystem::path CibleEcriture(const std::filesystem::path& chemin);

/// The whole content of a file; false when it cannot be read.
bool LitFichierEntier(const std::filesystem::path& chemin, std::string& octets);

// ---- JSON ----

/// Writes `texte` on stdout and flushes it. \return kSortieSucces, or kSortieEchec after one line
/// on stderr naming `commande` when it cannot be written.
int ImprimeTexte(const std::string& texte, const char* commande);

/// Prints `document` (nlohmann::json or ordered_json) on stdout, indented, with every text made
/// valid UTF-8: bytes of a file name that are not UTF-8 become U+FFFD. \return kSortieSucces, or
/// kSortieEchec after one line on stderr when it cannot be written.
template <class Json>
int ImprimeJson(const Json& document, const char* commande) {
  std::string texte;
  try {
    texte = document.dump(2, ' ', false, Json::error_handler_t::replace);
  } catch (const std::exception& exception) {
    return Erreur(kSortieEchec, std::string("cannot write the JSON: ") + exception.what(), commande);
  }
  return ImprimeTexte(texte + "\n", commande);
}
