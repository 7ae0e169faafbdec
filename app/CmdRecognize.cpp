// orvella-scan recognize INPUT... [-o OUT.musicxml] [--sxf OUT.sxf] [--page-results OUT.sxb] [--quiet]
// orvella-scan recognize P.fsf --page N [...]
//
// Builds a scan project of the page images (each page with the settings of a new page), or loads
// the scan project when the one input is a ".fsf" file, computes
// the whole document into its score exchange file and converts that file to MusicXML through the
// Scorebridge library. With --page, only page N of the project is recognised, as the window's page
// command does, into the page's own score (named after the page's image). Exit codes: 0 MusicXML written; 1 the recognition or the conversion failed
// or produced nothing, or an output could not be written; 2 bad usage, an unreadable input, or an
// output that is the same file as an input or as the other output; 128 + the signal when a stop
// signal ended the run.
//
// The run's working files (page results, score exchange file) are kept in a folder of its own and
// removed at the end, so runs started beside each other never meet. The outputs are written beside
// the files they replace (through a symbolic link, to the file it names) and put in place only once
// all of them are whole: a failed or stopped run changes none of them.
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>
#include <vector>

#include "app/CommandSupport.h"
#include "app/Commands.h"
#include "app/PreparePage.h"
#include "engine/frame/ConfigCalcul.h"
#include "engine/frame/PoliceMusique.h"
#include "engine/driver/Compute.h"
#include "engine/driver/Main.h"
#include "engine/frame/Status.h"
#include "engine/project/ListeScan.h"
#include "engine/storage/Path.h"
#include "engine/frame/LoadImage.h"
#include "engine/output/Resultat.h"
#include "engine/records/PageScan.h"
#include "toolbox/Alert.h"
#include "scorebridge/Scorebridge.h"
#include "toolbox/FichierSur.h"

namespace {

namespace fs = std::filesystem;

struct OptionsRecognize {
  std::vector<std::string> entrees;
  std::string sortie;
  std::string sxf;
  std::string rapport;
  std::string resultatsPages;
  std::string page;  // --page: one page of a project, from 1; empty for the whole document
  bool silencieux = false;
};

/// What a run did, for --report.
struct RapportRun {
  int pages = 0;
  int portees = 0;
  int notes = 0;
  int mesures = 0;
  std::vector<std::string> avertissements;  // the alerts of the run
};

/// Counts the staves of every page's result (each page's result is read back in turn).
int PorteesDesPages() {
  int portees = 0;
  for (int16_t i = 0; i < listeFichiers.nbFichiers; ++i) {
    ChargeFichierTemporaireResultat(i);
    portees += pageScan.nbPortees;
  }
  LibereResultatPageScan();
  return portees;
}

/// Notes (rests aside) and measures of the first part of a MusicXML text.
void CompteMusicXml(const std::string& xml, RapportRun& rapport) {
  size_t position = 0;
  while ((position = xml.find("<note", position)) != std::string::npos) {
    const size_t fin = xml.find("</note>", position);
    if (fin == std::string::npos) break;
    if (xml.compare(position, 6, "<note>") == 0 || xml.compare(position, 6, "<note ") == 0) {
      if (xml.substr(position, fin - position).find("<rest") == std::string::npos) ++rapport.notes;
    }
    position = fin;
  }
  const size_t finPremiere = xml.find("</part>");
  for (position = 0; (position = xml.find("<measure ", position)) != std::string::npos && position < finPremiere;
       ++position) {
    ++rapport.mesures;
  }
}

/// Writes the run's report as JSON: inputs, output, exit code, pages, staves, notes, measures,
/// seconds, warnings, error (null on success).
bool EcritRapport(const OptionsRecognize& options, const RapportRun& rapport, int code, double secondes) {
  nlohmann::ordered_json avertissements = nlohmann::ordered_json::array();
  for (const std::string& texte : rapport.avertissements) avertissements.push_back(texte);
  nlohmann::ordered_json erreur;
  for (const MessageImprime& message : MessagesImprimes()) {
    if (message.code == kSortieSucces) {
      avertissements.push_back(message.texte);
    } else {
      erreur = message.texte;
    }
  }
  const nlohmann::ordered_json document = {
      {"inputs", options.entrees}, {"output", options.sortie},  {"code", code},
      {"pages", rapport.pages},    {"staves", rapport.portees}, {"notes", rapport.notes},
      {"measures", rapport.mesures}, {"seconds", secondes},     {"warnings", avertissements},
      {"error", erreur}};
  std::string texte;
  try {
    texte = document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
  } catch (const std::exception&) {
    return false;
  }
  std::string raison;
  if (!EcritFichierSur(options.rapport, texte, &raison)) {
    Erreur(kSortieEchec, raison);
    return false;
  }
  return true;
}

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
  bool Idle() override { return SignalArret() != 0; }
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

/// Installs the status sink for the run and removes it at the end.
class SessionStatus {
 public:
  explicit SessionStatus(bool silencieux) : barre_(!silencieux && isatty(fileno(stderr))) { FixeStatusSink(&barre_); }
  ~SessionStatus() { FixeStatusSink(nullptr); }
  SessionStatus(const SessionStatus&) = delete;
  SessionStatus& operator=(const SessionStatus&) = delete;
  const std::string& derniereErreur() const { return barre_.derniereErreur(); }

 private:
  BarreProgression barre_;
};

/// Loads the scan project `projet` with its pages, settings, command areas and configuration; its
/// score goes to the output folder under the project's name. The project file is not changed.
/// \return 0, or 2 after the message when it is not a readable project or has no pages.
int ChargeProjetEntree(const fs::path& projet) {
  const std::string dossier = projet.parent_path().string();
  const std::string nom = projet.filename().string();
  AlertesRetenues alertes;
  if (!ChargeListeFichierScan(kVolumeRacine, IdentifiantDossier(dossier), dossier.c_str(), nom.c_str(), true)) {
    const std::string raison = alertes.Texte();
    return Erreur(kSortieUsage,
                  "cannot read '" + projet.string() + "' as a project" + (raison.empty() ? "" : ": " + raison));
  }
  alertes.Relache();
  if (listeFichiers.nbFichiers == 0) return Erreur(kSortieUsage, "the project '" + projet.string() + "' has no pages");
  return kSortieSucces;
}

/// The pages' image files of the loaded project, as inputs of the command.
std::vector<FichierCommande> ImagesDuProjet() {
  std::vector<FichierCommande> images;
  for (int16_t i = 0; i < listeFichiers.nbFichiers; ++i) {
    images.push_back({"page image", fs::path(CheminFichierScan(EntreeFichierScan(i)))});
  }
  return images;
}

int ExecuteRecognize(const OptionsRecognize& options, RapportRun& rapport) {
  // --page: one page of one project, numbered from 1.
  long numeroPage = 0;
  if (!options.page.empty()) {
    char* fin = nullptr;
    errno = 0;
    numeroPage = std::strtol(options.page.c_str(), &fin, 10);
    if (fin == options.page.c_str() || *fin != '\0' || errno == ERANGE || numeroPage < 1) {
      return Erreur(kSortieUsage, "--page takes a page number, from 1 ('" + options.page + "')");
    }
    if (options.entrees.size() != 1 || !EstProjet(options.entrees.front())) {
      return Erreur(kSortieUsage, "--page recognises a page of a scan project: give one project (.fsf)");
    }
  }
  std::vector<fs::path> entrees;
  std::vector<FichierCommande> fichiersEntree;
  for (const std::string& entree : options.entrees) {
    const fs::path chemin = Absolu(entree);
    const std::string probleme = ProblemeEntree(chemin);
    if (!probleme.empty()) return Erreur(kSortieUsage, "cannot read '" + entree + "': " + probleme);
    // The same image named twice is one page: a document holds each image once.
    bool deja = false;
    for (const fs::path& autre : entrees) deja = deja || MemeFichier(autre, chemin);
    if (deja) {
      Erreur(kSortieSucces, "'" + entree + "' is named more than once; it is recognised once, as the page it first is");
      continue;
    }
    entrees.push_back(chemin);
    fichiersEntree.push_back({"input", chemin});
  }
  // A page's score is named after the page by default, so that it never replaces the document's.
  const std::string nomParDefaut = fs::path(options.entrees.front()).stem().string() +
                                   (numeroPage > 0 ? "-page" + std::to_string(numeroPage) : std::string()) + ".musicxml";
  const fs::path sortie = Absolu(options.sortie.empty() ? nomParDefaut : options.sortie);
  if (const std::string probleme = ProblemeSortie(sortie); !probleme.empty()) {
    return Erreur(kSortieUsage, "cannot write '" + sortie.string() + "': " + probleme);
  }
  const fs::path sortieSxf = options.sxf.empty() ? fs::path() : Absolu(options.sxf);
  if (!sortieSxf.empty()) {
    if (const std::string probleme = ProblemeSortie(sortieSxf); !probleme.empty()) {
      return Erreur(kSortieUsage, "cannot write '" + sortieSxf.string() + "': " + probleme);
    }
  }
  std::vector<FichierCommande> sorties = {{"MusicXML output", sortie}};
  if (!sortieSxf.empty()) sorties.push_back({"score exchange output", sortieSxf});
  if (const std::string conflit = ConflitFichiers(fichiersEntree, sorties); !conflit.empty()) {
    return Erreur(kSortieUsage, conflit);
  }

  const fs::path sortieResultats = options.resultatsPages.empty() ? fs::path() : Absolu(options.resultatsPages);
  if (!sortieResultats.empty()) {
    if (const std::string probleme = ProblemeSortie(sortieResultats); !probleme.empty()) {
      return Erreur(kSortieUsage, "cannot write '" + sortieResultats.string() + "': " + probleme);
    }
    sorties.push_back({"page results output", sortieResultats});
    if (const std::string conflit = ConflitFichiers(fichiersEntree, sorties); !conflit.empty()) {
      return Erreur(kSortieUsage, conflit);
    }
  }

  // Recognition measures and draws with the music font: without it nothing can be recognised.
  if (std::string message; !PoliceMusiqueDisponible(&message)) return Erreur(kSortieEchec, message);

  SessionProgramme programme;
  if (!programme.demarre()) return Erreur(kSortieEchec, "cannot set up the program's folders");
  // The run's page results and score exchange file stay in a folder of its own, so that runs
  // started beside each other with outputs of the same name never share them; the folder goes at
  // the end of the run, whatever happened.
  if (!FixeResultatsPrives()) return Erreur(kSortieEchec, "cannot make the run's folder in the temporary folder");
  SessionStatus status(options.silencieux);

  LibereListeFichierScan();
  const bool projet = entrees.size() == 1 && EstProjet(entrees.front());
  if (projet) {
    if (const int code = ChargeProjetEntree(entrees.front()); code != kSortieSucces) return code;
    entrees.clear();  // the project's pages are the pages
    if (const std::string conflit = ConflitFichiers(ImagesDuProjet(), sorties); !conflit.empty()) {
      return Erreur(kSortieUsage, conflit);
    }
  } else {
    // Page images make a new document: it starts from the standard configuration, as a project
    // made in the window does (a project brings its own).
    ChargeConfigStd(listeFichiers.configCalcul);
    CopieChamp(listeFichiers.nom, sizeof listeFichiers.nom, ajoute_extension(sortie.stem().string(), "fsf").c_str());
  }
  for (const fs::path& entree : entrees) {
    const std::string dossier = entree.parent_path().string();
    const std::string nom = entree.filename().string();
    // The loader's alerts become part of the one line that names a page that cannot be read.
    AlertesRetenues alertes;
    if (!AjoutePageListeFichierScan(kVolumeRacine, IdentifiantDossier(dossier), dossier.c_str(), nom.c_str())) {
      const std::string raison = alertes.Texte();
      // Our own temporary file that cannot be written says nothing of the image: a failed run.
      const int code = DernierStatutChargement() == CHARGE_ERREUR_TEMPORAIRE ? kSortieEchec : kSortieUsage;
      return Erreur(code, "cannot read page image '" + entree.string() + "'" + (raison.empty() ? "" : ": " + raison));
    }
    alertes.Relache();
  }
  if (numeroPage > listeFichiers.nbFichiers) {
    return Erreur(kSortieUsage, "no page " + std::to_string(numeroPage) + " in the project '" +
                                    options.entrees.front() + "' (" + std::to_string(listeFichiers.nbFichiers) +
                                    " pages)");
  }
  FixeListeModifie();
  std::string sxf = GetSxfFilepath();

  rapport.pages = numeroPage > 0 ? 1 : listeFichiers.nbFichiers;
  FixeCopieResultatsPages(sortieResultats.string());
  bool calcule = false;
  if (numeroPage > 0) {
    // The page alone, as the page command of the window runs it: made current, then its own score.
    const auto index = static_cast<int16_t>(numeroPage - 1);
    sxf = CheminSxfPage(index);
    ChangeScanCourantListe(index, false);
    calcule = listeFichiers.numPage == index && DoCommandeCalculePage();
  } else {
    calcule = DoCommandeCalculeDocument();
  }
  FixeCopieResultatsPages({});
  if (SignalArret() != 0) return Erreur(kSortieEchec, "interrupted; no MusicXML written");
  if (!calcule) {
    const std::string& raison = status.derniereErreur();
    return Erreur(kSortieEchec, "recognition failed" + (raison.empty() ? std::string() : " (" + raison + ")") +
                                    "; no MusicXML written");
  }
  std::error_code erreur;
  if (!fs::exists(sxf, erreur)) {
    return Erreur(kSortieEchec, "no score was produced from " + std::to_string(listeFichiers.nbFichiers) +
                                    " page(s); no MusicXML written");
  }
  // Every output is written beside the file it replaces (a link is written through) and put in
  // place only once all of them are whole.
  const fs::path cible = CibleEcriture(sortie);
  const fs::path provisoire = cible.parent_path() / ("." + cible.filename().string() + ".part");
  const int resultat = Scorebridge(sxf.c_str(), provisoire.c_str());
  if (resultat != 1 || SignalArret() != 0) {
    fs::remove(provisoire, erreur);
    return Erreur(kSortieEchec, SignalArret() != 0 ? "interrupted; no MusicXML written"
                                                   : "converting the score to MusicXML failed (code " +
                                                         std::to_string(resultat) + "); no MusicXML written");
  }
  FichierSur copieSxf;
  FichierSur copieProjet;
  auto abandonne = [&](const std::string& message) {
    fs::remove(provisoire, erreur);
    return Erreur(kSortieEchec, message + "; no MusicXML written");
  };
  std::string octetsSxf;
  if (!LitFichierEntier(sxf, octetsSxf)) return abandonne("cannot read the score exchange file back");
  if (!sortieSxf.empty() &&
      !(copieSxf.Ouvre(sortieSxf.string()) && copieSxf.Ecrit(octetsSxf.data(), octetsSxf.size()))) {
    return abandonne(copieSxf.Raison());
  }
  // A project's score stays in the user's results folder under the project's name.
  const fs::path sxfProjet = fs::path(CheminDossier(PathOutputUtilisateur)) / fs::path(sxf).filename();
  if (projet && !(copieProjet.Ouvre(sxfProjet.string()) && copieProjet.Ecrit(octetsSxf.data(), octetsSxf.size()))) {
    return abandonne(copieProjet.Raison());
  }
  if (!sortieSxf.empty() && !copieSxf.Valide()) return abandonne(copieSxf.Raison());
  if (projet && !copieProjet.Valide()) return abandonne(copieProjet.Raison());
  if (rename(provisoire.c_str(), cible.c_str()) != 0) {
    const std::string raison = std::strerror(errno);
    fs::remove(provisoire, erreur);
    return Erreur(kSortieEchec, "cannot write '" + sortie.string() + "': " + raison);
  }
  if (!options.rapport.empty()) {
    std::string xml;
    if (LitFichierEntier(cible, xml)) CompteMusicXml(xml, rapport);
    rapport.portees = PorteesDesPages();
  }
  return kSortieSucces;
}

}  // namespace

void AddRecognizeCommand(CLI::App& app, int& exitCode) {
  auto* command = app.add_subcommand("recognize", "Recognise page images as one document and write MusicXML");
  auto options = std::make_shared<OptionsRecognize>();
  command->add_option("INPUT", options->entrees, "page images (BMP, TIFF, PNG, JPEG, PDF; every page of a multi-page file), in page order, or one scan project (.fsf)")
      ->required();
  command->add_option("-o,--output", options->sortie,
                      "MusicXML file to write (default: the first input's name with .musicxml, here)");
  command->add_option("--sxf", options->sxf, "also keep the score exchange file at this path");
  command->add_option("--page-results", options->resultatsPages,
                      "also keep the page results (the input of the formatting, see 'format') at this path");
  command->add_option("--page", options->page,
                      "recognise only this page of the one scan project given (from 1) into its own score")
      ->type_name("N");
  command->add_flag("--quiet", options->silencieux, "show no progress bar");
  AjouteOptionsBudgets(command);
  command->add_option("--report", options->rapport,
                      "also write what the run did as JSON (pages, staves, notes, measures, seconds, warnings, error)");
  command->callback([options, &exitCode]() {
    const auto debut = std::chrono::steady_clock::now();
    RapportRun rapport;
    int code = kSortieSucces;
    {
      // The run's alerts are shown as always and kept for the report.
      const AlertSink precedent = SetAlertSink(nullptr);
      SetAlertSink([&rapport, precedent](const std::string& texte) {
        rapport.avertissements.push_back(texte);
        if (precedent) {
          precedent(texte);
        } else {
          AfficheLigne(texte);
        }
      });
      code = CodeSortieApresSignal(ExecuteRecognize(*options, rapport));
      SetAlertSink(precedent);
    }
    const double secondes = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
    if (!options->rapport.empty() && !EcritRapport(*options, rapport, code, secondes) && code == kSortieSucces) {
      code = kSortieEchec;
    }
    exitCode = code;
  });
}
