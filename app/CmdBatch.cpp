// orvella-scan batch INPUT... -o OUTDIR [--jobs N] [--each] [--json REPORT] [--force] [--quiet]
//
// Recognises many documents, each by a worker process of its own (this program's recognize
// command) with its own settings folder, a copy of the user's, so that nothing a run keeps is
// shared. A document is a scan project (.fsf), a multi-page file (one whose image holds several
// pages: a PDF, a multi-page TIFF), or the plain page images of one folder together; with --each,
// every plain image is a document of its own. A folder given as an input stands for the image
// files and projects in it, in name order. Each document becomes OUTDIR/NAME.musicxml and
// OUTDIR/NAME.sxf, written whole or not at all, NAME being the project's, file's or folder's name
// (made unique with "-2", "-3", ... when two documents would share it).
//
// One line per document tells its result, pages and seconds; on a terminal a bar shows the whole
// batch. A failed document never stops the others. A document whose MusicXML is newer than every
// one of its inputs is skipped unless --force is given. --json writes a report with, per document,
// its inputs, pages, staves, notes, measures, seconds, warnings and error, and the worker's CPU
// seconds and peak resident memory.
//
// Exit codes: 0 every document succeeded (or was skipped), 1 one or more failed, 2 bad usage or no
// document found, 128 + the signal when a stop signal ended the batch (the workers are stopped,
// their folders removed).
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/CommandSupport.h"
#include "app/Commands.h"
#include "app/PreparePage.h"
#include "app/Travailleurs.h"
#include "engine/frame/LoadImage.h"
#include "engine/storage/File.h"
#include "engine/storage/Path.h"
#include "toolbox/FichierSur.h"

namespace {

namespace fs = std::filesystem;

struct OptionsBatch {
  std::vector<std::string> entrees;
  std::string dossierSortie;
  int travailleurs = 0;  // 0: one per core
  bool chacune = false;
  std::string rapport;
  bool force = false;
  bool silencieux = false;
};

/// One document of the batch.
struct Document {
  Document(std::string n, std::vector<fs::path> e) : nom(std::move(n)), entrees(std::move(e)) {}
  std::string nom;
  std::vector<fs::path> entrees;
  // Result
  std::string etat = "pending";  // "ok", "failed", "skipped"
  int code = -1;
  double secondes = 0;
  double secondesCpu = 0;    // the worker's user and system time
  long memoireMaxKio = 0;    // the worker's peak resident memory
  nlohmann::ordered_json rapport = nlohmann::ordered_json::object();  // what the worker reported
};

/// Extensions of the files a batch takes as page images or projects.
bool EstEntreeConnue(const fs::path& chemin) {
  static const char* kExtensions[] = {".bmp", ".tif", ".tiff", ".png", ".jpg", ".jpeg", ".pdf", ".fsf"};
  const std::string extension = chemin.extension().string();
  return std::any_of(std::begin(kExtensions), std::end(kExtensions),
                     [&](const char* connue) { return strcasecmp(extension.c_str(), connue) == 0; });
}

/// True when the file holds several pages (a PDF, a multi-page TIFF): it is a document by itself.
bool EstMultiPage(const fs::path& chemin) {
  if (strcasecmp(chemin.extension().c_str(), ".pdf") == 0) return true;
  const std::string dossier = chemin.parent_path().string();
  const std::string nom = chemin.filename().string();
  return ExtraitNombreDePages(kVolumeRacine, IdentifiantDossier(dossier), nom.c_str()) > 1;
}

/// The documents of the inputs, in the order given. \return "" or the reason it failed.
std::string DocumentsDesEntrees(const OptionsBatch& options, std::vector<Document>& documents) {
  // Plain images are gathered per folder (in the order first met) unless --each.
  std::vector<std::pair<fs::path, std::vector<fs::path>>> images;
  std::set<fs::path> vus;
  auto ajoute = [&](const fs::path& fichier) {
    const fs::path absolu = fs::weakly_canonical(fichier);
    if (!vus.insert(absolu).second) return;
    if (EstProjet(fichier) || EstMultiPage(fichier) || options.chacune) {
      documents.emplace_back(fichier.stem().string(), std::vector<fs::path>{fichier});
      return;
    }
    const fs::path dossier = fichier.parent_path();
    auto groupe = std::find_if(images.begin(), images.end(), [&](const auto& g) { return g.first == dossier; });
    if (groupe == images.end()) {
      images.push_back({dossier, {}});
      groupe = images.end() - 1;
    }
    groupe->second.push_back(fichier);
  };
  for (const std::string& entree : options.entrees) {
    const fs::path chemin = Absolu(entree);
    std::error_code erreur;
    if (fs::is_directory(chemin, erreur)) {
      std::vector<fs::path> fichiers;
      for (const auto& element : fs::directory_iterator(chemin, erreur)) {
        if (element.is_regular_file(erreur) && EstEntreeConnue(element.path())) fichiers.push_back(element.path());
      }
      std::sort(fichiers.begin(), fichiers.end());
      for (const fs::path& fichier : fichiers) ajoute(fichier);
      continue;
    }
    if (const std::string probleme = ProblemeEntree(chemin); !probleme.empty()) {
      return "cannot read '" + entree + "': " + probleme;
    }
    ajoute(chemin);
  }
  for (auto& [dossier, fichiers] : images) {
    // A folder's pages are named after the folder, or after the one image when it is alone.
    const std::string nom = fichiers.size() == 1 ? fichiers.front().stem().string() : dossier.filename().string();
    documents.emplace_back(nom.empty() ? "pages" : nom, fichiers);
  }
  // Names unique in the output folder.
  std::map<std::string, int> compte;
  for (Document& document : documents) {
    const int n = ++compte[document.nom];
    if (n > 1) document.nom += "-" + std::to_string(n);
  }
  return {};
}

/// Modification time of a file; the oldest time when it cannot be read.
fs::file_time_type Date(const fs::path& chemin) {
  std::error_code erreur;
  const fs::file_time_type date = fs::last_write_time(chemin, erreur);
  return erreur ? fs::file_time_type::min() : date;
}

/// True when the document's MusicXML is newer than every one of its inputs.
bool AJour(const Document& document, const fs::path& musicxml) {
  std::error_code erreur;
  if (!fs::is_regular_file(musicxml, erreur)) return false;
  const fs::file_time_type sortie = Date(musicxml);
  return std::all_of(document.entrees.begin(), document.entrees.end(),
                     [&](const fs::path& entree) { return Date(entree) < sortie; });
}

/// A worker running a document.
struct Travailleur {
  pid_t pid = -1;
  size_t document = 0;
  std::string maison;
  std::string rapport;
  std::chrono::steady_clock::time_point debut;
};

/// Starts `orvella-scan recognize` on `document` in its own process. \return the pid, -1 on failure.
pid_t LanceDocument(const Document& document, const fs::path& dossierSortie, const Travailleur& travailleur) {
  return LanceTravailleur({document.entrees, dossierSortie / (document.nom + ".musicxml"),
                           dossierSortie / (document.nom + ".sxf"), travailleur.rapport, travailleur.maison});
}

/// The bar of the whole batch on a terminal.
void DessineBarre(size_t faits, size_t total, size_t enCours) {
  constexpr size_t kLargeur = 30;
  const size_t pleins = total == 0 ? kLargeur : faits * kLargeur / total;
  std::fprintf(stderr, "\r\033[K[%s%s] %zu of %zu documents, %zu running", std::string(pleins, '#').c_str(),
               std::string(kLargeur - pleins, '.').c_str(), faits, total, enCours);
  std::fflush(stderr);
}

int ExecuteBatch(const OptionsBatch& options) {
  const fs::path dossierSortie = Absolu(options.dossierSortie);
  std::error_code erreur;
  if (!fs::is_directory(dossierSortie, erreur)) {
    fs::create_directories(dossierSortie, erreur);
    if (erreur) {
      return Erreur(kSortieUsage, "cannot make the output folder '" + options.dossierSortie + "': " + erreur.message(),
                    "batch");
    }
  }
  SessionProgramme programme;
  if (!programme.demarre()) return Erreur(kSortieEchec, "cannot set up the program's folders", "batch");

  std::vector<Document> documents;
  if (const std::string probleme = DocumentsDesEntrees(options, documents); !probleme.empty()) {
    return Erreur(kSortieUsage, probleme, "batch");
  }
  if (documents.empty()) return Erreur(kSortieUsage, "no page image or project among the inputs", "batch");

  const int cpus = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const size_t nbTravailleurs =
      static_cast<size_t>(std::clamp(options.travailleurs > 0 ? options.travailleurs : cpus, 1, 256));
  std::string racine = (fs::path(CheminDossier(PathTmp)) /
                        (std::string(kPrefixeFichierTemporaire) + std::to_string(getpid()) + "-batch.tmp"))
                           .string();
  fs::remove_all(racine, erreur);
  fs::create_directories(racine, erreur);
  if (erreur) return Erreur(kSortieEchec, "cannot make the batch's folder '" + racine + "'", "batch");

  const bool barre = !options.silencieux && isatty(fileno(stderr));
  std::vector<Travailleur> enCours;
  size_t suivant = 0;
  size_t faits = 0;
  int numeroTravailleur = 0;
  auto termine = [&](Document& document, const char* etat) {
    document.etat = etat;
    ++faits;
    if (barre) std::fputs("\r\033[K", stderr);
    std::printf("%s: %s, %d page(s), %.1f s\n", document.nom.c_str(), etat,
                document.rapport.value("pages", 0), document.secondes);
    std::fflush(stdout);
  };
  while ((suivant < documents.size() || !enCours.empty()) && SignalArret() == 0) {
    // Start workers while there is room.
    while (suivant < documents.size() && enCours.size() < nbTravailleurs && SignalArret() == 0) {
      Document& document = documents[suivant];
      const size_t index = suivant++;
      if (!options.force && AJour(document, dossierSortie / (document.nom + ".musicxml"))) {
        termine(document, "skipped");
        continue;
      }
      Travailleur travailleur;
      travailleur.document = index;
      travailleur.maison = PrepareMaisonTravailleur(racine, ++numeroTravailleur, CheminDossier(PathPref));
      travailleur.rapport = (fs::path(travailleur.maison) / "report.json").string();
      travailleur.debut = std::chrono::steady_clock::now();
      travailleur.pid = LanceDocument(document, dossierSortie, travailleur);
      if (travailleur.pid < 0) {
        document.rapport = {{"error", "cannot start a worker process"}};
        termine(document, "failed");
        fs::remove_all(travailleur.maison, erreur);
        continue;
      }
      enCours.push_back(travailleur);
    }
    if (barre) DessineBarre(faits, documents.size(), enCours.size());
    if (enCours.empty()) continue;
    int statut = 0;
    struct rusage usage {};
    const pid_t fini = wait4(-1, &statut, 0, &usage);
    if (fini < 0) continue;  // a signal: the loop looks at it
    auto travailleur = std::find_if(enCours.begin(), enCours.end(), [&](const Travailleur& t) { return t.pid == fini; });
    if (travailleur == enCours.end()) continue;
    Document& document = documents[travailleur->document];
    document.secondes = std::chrono::duration<double>(std::chrono::steady_clock::now() - travailleur->debut).count();
    document.secondesCpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    document.memoireMaxKio = usage.ru_maxrss;
    document.code = WIFEXITED(statut) ? WEXITSTATUS(statut) : kSortieSignal + WTERMSIG(statut);
    std::string texte;
    if (LitFichierEntier(travailleur->rapport, texte)) {
      document.rapport = nlohmann::ordered_json::parse(texte, nullptr, false);
      if (document.rapport.is_discarded()) document.rapport = nlohmann::ordered_json::object();
    }
    if (document.code != 0 && document.rapport.value("error", nlohmann::ordered_json()).is_null()) {
      // No report (a crash): the last line of the worker's messages says why.
      const std::string ligne = DerniereLigneJournal(travailleur->maison);
      document.rapport["error"] = ligne.empty() ? "the worker ended with code " + std::to_string(document.code) : ligne;
    }
    termine(document, document.code == 0 ? "ok" : "failed");
    if (document.code != 0) {
      std::printf("  %s\n", document.rapport.value("error", nlohmann::ordered_json("")).get<std::string>().c_str());
    }
    fs::remove_all(travailleur->maison, erreur);
    enCours.erase(travailleur);
  }
  // A stop signal: the workers are stopped and waited for, their folders removed.
  for (Travailleur& travailleur : enCours) kill(travailleur.pid, SIGTERM);
  for (Travailleur& travailleur : enCours) waitpid(travailleur.pid, nullptr, 0);
  if (barre) std::fputs("\r\033[K", stderr);
  fs::remove_all(racine, erreur);

  size_t echecs = 0;
  for (const Document& document : documents) echecs += document.etat == "failed";
  if (!options.rapport.empty()) {
    nlohmann::ordered_json liste = nlohmann::ordered_json::array();
    for (const Document& document : documents) {
      nlohmann::ordered_json entrees = nlohmann::ordered_json::array();
      for (const fs::path& entree : document.entrees) entrees.push_back(entree.string());
      const nlohmann::ordered_json& r = document.rapport;
      liste.push_back({{"name", document.nom},
                       {"inputs", entrees},
                       {"result", document.etat},
                       {"musicxml", document.etat == "pending" ? nlohmann::ordered_json()
                                                               : nlohmann::ordered_json((dossierSortie / (document.nom + ".musicxml")).string())},
                       {"pages", r.value("pages", 0)},
                       {"staves", r.value("staves", 0)},
                       {"notes", r.value("notes", 0)},
                       {"measures", r.value("measures", 0)},
                       {"seconds", document.secondes},
                       {"cpu_seconds", document.secondesCpu},
                       {"peak_memory_kib", document.memoireMaxKio},
                       {"warnings", r.value("warnings", nlohmann::ordered_json::array())},
                       {"error", r.value("error", nlohmann::ordered_json())}});
    }
    const nlohmann::ordered_json rapport = {{"documents", liste},
                                            {"succeeded", documents.size() - echecs},
                                            {"failed", echecs},
                                            {"jobs", nbTravailleurs}};
    std::string raison;
    if (!EcritFichierSur(options.rapport,
                         rapport.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n",
                         &raison)) {
      Erreur(kSortieEchec, raison, "batch");
      return kSortieEchec;
    }
  }
  if (SignalArret() != 0) return Erreur(kSortieEchec, "interrupted", "batch");
  return echecs == 0 ? kSortieSucces : kSortieEchec;
}

}  // namespace

void AddBatchCommand(CLI::App& app, int& exitCode) {
  auto* command = app.add_subcommand("batch", "Recognise many documents in worker processes, one MusicXML each");
  auto options = std::make_shared<OptionsBatch>();
  command->add_option("INPUT", options->entrees, "projects, page images, multi-page files or folders of them")
      ->required();
  command->add_option("-o,--output", options->dossierSortie, "folder for NAME.musicxml and NAME.sxf")->required();
  command->add_option("--jobs", options->travailleurs, "worker processes at once (default: the cores)")
      ->check(CLI::Range(1, 256));
  command->add_flag("--each", options->chacune, "every page image is a document of its own");
  command->add_option("--json", options->rapport, "write a report of every document as JSON");
  command->add_flag("--force", options->force, "recognise documents whose MusicXML is already up to date");
  command->add_flag("--quiet", options->silencieux, "show no progress bar");
  AjouteOptionsBudgets(command);
  command->callback([options, &exitCode]() { exitCode = CodeSortieApresSignal(ExecuteBatch(*options)); });
}
