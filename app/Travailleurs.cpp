#include "app/Travailleurs.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "app/CommandSupport.h"
#include "engine/frame/LoadImage.h"
#include "engine/storage/Path.h"
#include "toolbox/Alert.h"

namespace fs = std::filesystem;

std::string PrepareMaisonTravailleur(const std::string& racine, int numero, const fs::path& reglages) {
  const std::string maison = (fs::path(racine) / ("worker-" + std::to_string(numero))).string();
  std::error_code erreur;
  const fs::path copie = fs::path(maison) / ".config" / kNomDossierPref;
  fs::create_directories(copie, erreur);
  fs::create_directories(fs::path(maison) / "Documents", erreur);
  for (const auto& element : fs::directory_iterator(reglages, erreur)) {
    if (!element.is_regular_file()) continue;
    const std::string nom = element.path().filename().string();
    // The run marker (and one being written) belongs to the run that wrote it.
    if (nom.rfind("OrvellaScan.txt", 0) == 0) continue;
    fs::copy_file(element.path(), copie / nom, fs::copy_options::overwrite_existing, erreur);
  }
  return maison;
}

pid_t LanceTravailleur(const TacheTravailleur& tache) {
  std::vector<std::string> arguments = {"orvella-scan", "recognize", "--quiet", "-o", tache.musicxml.string(),
                                        "--sxf", tache.sxf.string(), "--report", tache.rapport.string()};
  // The page budgets in force here hold for the worker too.
  if (NombreMaxPixelsImage() != kNombreMaxPixelsImage) {
    arguments.insert(arguments.end(), {"--max-megapixels", FormatMessage("%.6f", static_cast<double>(NombreMaxPixelsImage()) / 1e6)});
  }
  if (NombreMaxPagesFichier() != kNombreMaxPagesFichier) {
    arguments.insert(arguments.end(), {"--max-pages", std::to_string(NombreMaxPagesFichier())});
  }
  // The inputs last, after "--", so that a file name starting with '-' stays a file name.
  arguments.push_back("--");
  for (const fs::path& entree : tache.entrees) arguments.push_back(entree.string());
  const std::string journal = (fs::path(tache.maison) / "stderr.txt").string();
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid != 0) return pid;
  // Child: stopped with its parent (a parent killed outright leaves no worker behind), its own
  // settings folder, its messages into its journal, stdin closed.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) _exit(kSortieSignal + SIGTERM);
  setenv("ORVELLA_HOME", tache.maison.c_str(), 1);
  const int sortie = open(journal.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (sortie >= 0) {
    dup2(sortie, STDERR_FILENO);
    dup2(sortie, STDOUT_FILENO);
    close(sortie);
  }
  const int vide = open("/dev/null", O_RDONLY);
  if (vide >= 0) dup2(vide, STDIN_FILENO);
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  signal(SIGHUP, SIG_DFL);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  execv("/proc/self/exe", argv.data());
  _exit(kSortieLancement);
}

std::string DerniereLigneJournal(const std::string& maison) {
  std::string journal;
  LitFichierEntier(fs::path(maison) / "stderr.txt", journal);
  while (!journal.empty() && journal.back() == '\n') journal.pop_back();
  const size_t ligne = journal.rfind('\n');
  return journal.substr(ligne == std::string::npos ? 0 : ligne + 1);
}
