// orvella-scan recognize INPUT... [-o OUT.musicxml] [--sxf OUT.sxf] [--page-results OUT.sxb] [--quiet]
//
// Builds a scan project of the page images (each page with the settings of a new page), or loads
// the scan project when the one input is a ".fsf" file, computes
// the whole document into its score exchange file and converts that file to MusicXML through the
// Scorebridge library. Exit codes: 0 MusicXML written; 1 the recognition or the conversion failed
// or produced nothing; 2 bad usage or an unreadable input.
#include <strings.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "app/Commands.h"
#include "app/PreparePage.h"
#include "engine/frame/PoliceMusique.h"
#include "engine/driver/Compute.h"
#include "engine/driver/Main.h"
#include "engine/frame/Status.h"
#include "engine/project/ListeScan.h"
#include "engine/storage/Path.h"
#include "scorebridge/Scorebridge.h"

namespace {

namespace fs = std::filesystem;

struct OptionsRecognize {
  std::vector<std::string> entrees;
  std::string sortie;
  std::string sxf;
  std::string resultatsPages;
  bool silencieux = false;
};

volatile std::sig_atomic_t interruptionDemandee = 0;

void SurInterruption(int) { interruptionDemandee = 1; }

/// Progress of the run on stderr: a one-line bar redrawn in place, only on a terminal.
class BarreProgression : public StatusSink {
 public:
  explicit BarreProgression(bool affiche) : affiche_(affiche) {}

  void Ouvre(int16_t nbPages, const char*) override {
    if (nbPages > 0) nbPages_ = nbPages;
    Dessine();
  }
  void Ferme() override {
    if (affiche_ && dessinee_) std::fputs("\r\033[K", stderr);
    dessinee_ = false;
  }
  void Passe(int16_t numeroPasse) override {
    passe_ = NomPasseStatus(numeroPasse);
    Dessine();
  }
  void Page(int16_t numero, int16_t nbPages) override {
    page_ = numero;
    nbPages_ = nbPages;
    Dessine();
  }
  void Pourcent(int16_t pourcent) override {
    pourcent_ = pourcent;
    Dessine();
  }
  void Estimation(int32_t secondes) override {
    estimation_ = secondes;
    Dessine();
  }
  void Diagnostic(const std::string& texte, bool erreur) override {
    if (erreur) derniereErreur_ = texte;
  }
  bool Idle() override { return interruptionDemandee != 0; }
  /// The last error a stage reported, "" when none.
  const std::string& derniereErreur() const { return derniereErreur_; }

 private:
  void Dessine() {
    if (!affiche_) return;
    constexpr int kLargeurBarre = 30;
    const int pleins = pourcent_ * kLargeurBarre / 100;
    std::string barre(static_cast<size_t>(pleins), '#');
    barre.append(static_cast<size_t>(kLargeurBarre - pleins), '.');
    std::fprintf(stderr, "\r\033[K[%s] %3d%%  page %d of %d  %s", barre.c_str(), pourcent_, page_, nbPages_,
                 passe_.c_str());
    if (estimation_ >= 0) std::fprintf(stderr, "  (about %d:%02d for the run)", estimation_ / 60, estimation_ % 60);
    std::fflush(stderr);
    dessinee_ = true;
  }

  bool affiche_;
  bool dessinee_ = false;
  int pourcent_ = 0;
  int page_ = 0;
  int nbPages_ = 0;
  int estimation_ = -1;
  std::string passe_;
  std::string derniereErreur_;
};

/// Installs the status sink and the interrupt handler for the run, and removes them at the end.
class SessionStatus {
 public:
  explicit SessionStatus(bool silencieux) : barre_(!silencieux && isatty(fileno(stderr))) {
    FixeStatusSink(&barre_);
    interruptionDemandee = 0;
    precedent_ = std::signal(SIGINT, SurInterruption);
  }
  ~SessionStatus() {
    FixeStatusSink(nullptr);
    std::signal(SIGINT, precedent_);
  }
  SessionStatus(const SessionStatus&) = delete;
  SessionStatus& operator=(const SessionStatus&) = delete;
  const std::string& derniereErreur() const { return barre_.derniereErreur(); }

 private:
  BarreProgression barre_;
  void (*precedent_)(int) = SIG_DFL;
};

/// Starts the program for the command and ends it on every path.
class SessionProgramme {
 public:
  SessionProgramme() : demarre_(DemarreOrvellaScan()) {}
  ~SessionProgramme() { TermineOrvellaScan(); }
  SessionProgramme(const SessionProgramme&) = delete;
  SessionProgramme& operator=(const SessionProgramme&) = delete;
  bool demarre() const { return demarre_; }

 private:
  bool demarre_;
};

int Erreur(int code, const std::string& message) {
  std::fprintf(stderr, "orvella-scan: %s\n", message.c_str());
  return code;
}

fs::path Absolu(const std::string& chemin) {
  std::error_code erreur;
  const fs::path absolu = fs::absolute(chemin, erreur);
  return erreur ? fs::path(chemin) : absolu.lexically_normal();
}

/// An empty string when `chemin` names a readable regular file, else the reason it does not.
std::string ProblemeEntree(const fs::path& chemin) {
  std::error_code erreur;
  const fs::file_status etat = fs::status(chemin, erreur);
  if (!fs::exists(etat)) return "no such file";
  if (fs::is_directory(etat)) return "is a folder, not an image file";
  if (access(chemin.c_str(), R_OK) != 0) return "not readable";
  return {};
}

/// An empty string when a file can be created at `chemin`, else the reason it cannot.
std::string ProblemeSortie(const fs::path& chemin) {
  std::error_code erreur;
  if (fs::is_directory(chemin, erreur)) return "is a folder";
  const fs::path dossier = chemin.parent_path().empty() ? fs::path(".") : chemin.parent_path();
  if (!fs::is_directory(dossier, erreur)) return "its folder does not exist";
  if (access(dossier.c_str(), W_OK) != 0) return "its folder is not writable";
  return {};
}

/// True when the one input is a scan project (".fsf", letter case aside).
bool EstProjet(const std::vector<fs::path>& entrees) {
  return entrees.size() == 1 && strcasecmp(entrees.front().extension().c_str(), ".fsf") == 0;
}

/// Loads the scan project `projet` with its pages, settings, command areas and configuration; its
/// score goes to the output folder under the project's name. The project file is not changed.
/// \return 0, or 2 after the message when it is not a readable project or has no pages.
int ChargeProjetEntree(const fs::path& projet) {
  const std::string dossier = projet.parent_path().string();
  const std::string nom = projet.filename().string();
  if (!ChargeListeFichierScan(kVolumeRacine, IdentifiantDossier(dossier), dossier.c_str(), nom.c_str(), true)) {
    return Erreur(2, "cannot read '" + projet.string() + "' as a project");
  }
  if (listeFichiers.nbFichiers == 0) return Erreur(2, "the project '" + projet.string() + "' has no pages");
  return 0;
}

int ExecuteRecognize(const OptionsRecognize& options) {
  std::vector<fs::path> entrees;
  for (const std::string& entree : options.entrees) {
    const fs::path chemin = Absolu(entree);
    const std::string probleme = ProblemeEntree(chemin);
    if (!probleme.empty()) return Erreur(2, "cannot read '" + entree + "': " + probleme);
    entrees.push_back(chemin);
  }
  const fs::path sortie =
      Absolu(options.sortie.empty() ? fs::path(options.entrees.front()).stem().string() + ".musicxml" : options.sortie);
  if (const std::string probleme = ProblemeSortie(sortie); !probleme.empty()) {
    return Erreur(2, "cannot write '" + sortie.string() + "': " + probleme);
  }
  const fs::path sortieSxf = options.sxf.empty() ? fs::path() : Absolu(options.sxf);
  if (!sortieSxf.empty()) {
    if (const std::string probleme = ProblemeSortie(sortieSxf); !probleme.empty()) {
      return Erreur(2, "cannot write '" + sortieSxf.string() + "': " + probleme);
    }
  }

  const fs::path sortieResultats = options.resultatsPages.empty() ? fs::path() : Absolu(options.resultatsPages);
  if (!sortieResultats.empty()) {
    if (const std::string probleme = ProblemeSortie(sortieResultats); !probleme.empty()) {
      return Erreur(2, "cannot write '" + sortieResultats.string() + "': " + probleme);
    }
  }

  // Recognition measures and draws with the music font: without it nothing can be recognised.
  if (std::string message; !PoliceMusiqueDisponible(&message)) return Erreur(1, message);

  SessionProgramme programme;
  if (!programme.demarre()) return Erreur(1, "cannot set up the program's folders");
  SessionStatus status(options.silencieux);

  LibereListeFichierScan();
  if (EstProjet(entrees)) {
    if (const int code = ChargeProjetEntree(entrees.front()); code != 0) return code;
    entrees.clear();  // the project's pages are the pages
  } else {
    CopieChamp(listeFichiers.nom, sizeof listeFichiers.nom, ajoute_extension(sortie.stem().string(), "fsf").c_str());
  }
  for (const fs::path& entree : entrees) {
    const std::string dossier = entree.parent_path().string();
    const std::string nom = entree.filename().string();
    // The loader's alerts become part of the one line that names a page that cannot be read.
    AlertesRetenues alertes;
    if (!AjoutePageListeFichierScan(kVolumeRacine, IdentifiantDossier(dossier), dossier.c_str(), nom.c_str())) {
      const std::string raison = alertes.Texte();
      return Erreur(2, "cannot read page image '" + entree.string() + "'" + (raison.empty() ? "" : ": " + raison));
    }
    alertes.Relache();
  }
  FixeListeModifie();
  // A score left by an earlier run of the same name must not pass for this run's result.
  const std::string sxf = GetSxfFilepath();
  std::error_code erreur;
  fs::remove(sxf, erreur);

  FixeCopieResultatsPages(sortieResultats.string());
  const bool calcule = DoCommandeCalculeDocument();
  FixeCopieResultatsPages({});
  // From here on, a failure leaves neither the score exchange file nor a MusicXML file behind.
  auto echec = [&](const std::string& message) {
    fs::remove(sxf, erreur);
    return Erreur(1, message);
  };
  if (interruptionDemandee) return echec("interrupted");
  if (!calcule) {
    const std::string& raison = status.derniereErreur();
    return echec("recognition failed" + (raison.empty() ? std::string() : " (" + raison + ")") +
                 "; no MusicXML written");
  }
  if (!fs::exists(sxf, erreur)) {
    return echec("no score was produced from " + std::to_string(listeFichiers.nbFichiers) +
                 " page(s); no MusicXML written");
  }
  // The MusicXML is written beside its destination and put in place only once it is whole.
  const fs::path provisoire = sortie.parent_path() / ("." + sortie.filename().string() + ".part");
  const int resultat = Scorebridge(sxf.c_str(), provisoire.c_str());
  if (resultat != 1 || interruptionDemandee) {
    fs::remove(provisoire, erreur);
    return echec(interruptionDemandee ? "interrupted"
                                      : "converting the score to MusicXML failed (code " + std::to_string(resultat) +
                                            "); no MusicXML written");
  }
  if (!sortieSxf.empty() && !fs::copy_file(sxf, sortieSxf, fs::copy_options::overwrite_existing, erreur)) {
    fs::remove(provisoire, erreur);
    return Erreur(1, "cannot write '" + sortieSxf.string() + "': " + erreur.message() + "; no MusicXML written");
  }
  fs::rename(provisoire, sortie, erreur);
  if (erreur) {
    fs::remove(provisoire, erreur);
    return Erreur(1, "cannot write '" + sortie.string() + "'");
  }
  return 0;
}

}  // namespace

void AddRecognizeCommand(CLI::App& app, int& exitCode) {
  auto* command = app.add_subcommand("recognize", "Recognise page images as one document and write MusicXML");
  auto options = std::make_shared<OptionsRecognize>();
  command->add_option("INPUT", options->entrees, "page images (BMP, TIFF), in page order, or one scan project (.fsf)")
      ->required();
  command->add_option("-o,--output", options->sortie,
                      "MusicXML file to write (default: the first input's name with .musicxml, here)");
  command->add_option("--sxf", options->sxf, "also keep the score exchange file at this path");
  command->add_option("--page-results", options->resultatsPages,
                      "also keep the page results (the input of the formatting, see 'format') at this path");
  command->add_flag("--quiet", options->silencieux, "show no progress bar");
  command->callback([options, &exitCode]() { exitCode = ExecuteRecognize(*options); });
}
