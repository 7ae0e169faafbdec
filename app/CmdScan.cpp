// orvella-scan scan PROJECT [--device NAME] [--resolution DPI] [--mode lineart|gray|color]
//                           [--output FILE.bmp] [--option NAME=VALUE ...]
// orvella-scan scan --list
//
// Scans one page through SANE into a BMP file and adds it to a scan project (.fsf), or lists the
// scanner devices (name, vendor, model and type, separated by tabs, one per line). The image goes
// to --output, or beside the project as "<project>-<n>.bmp"; an existing file is never replaced.
// The project is saved only when the page was added; it is written to a temporary name and
// renamed, so a failure leaves it as it was, and a scanned image the project could not take is
// removed again. Exit codes: 0 success; 1 the scan, the device or the save failed; 2 bad usage or
// an unreadable project.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app/CommandSupport.h"
#include "app/Commands.h"
#include "app/PreparePage.h"
#include "engine/driver/Main.h"
#include "engine/frame/Twain.h"
#include "engine/project/ListeScan.h"
#include "engine/project/ScanPage.h"
#include "engine/storage/Path.h"
#include "toolbox/Folders.h"

namespace {

namespace fs = std::filesystem;

struct OptionsScan {
  std::string projet;
  bool liste = false;
  std::string appareil;
  std::string resolution;
  std::string mode;
  std::string sortie;
  std::vector<std::string> options;
};

int ErreurScan(int code, std::string message) {
  // Scanner texts put the failed step on a line of its own.
  std::replace(message.begin(), message.end(), '\r', ' ');
  return Erreur(code, message, "scan");
}

/// The command's answers to the scan's questions: the mode was chosen on the command line, the
/// page is kept, and the image goes to the file chosen before the scan.
class VueScanCommande : public VueScan {
 public:
  VueScanCommande(std::string dossier, std::string nom) : dossier_(std::move(dossier)), nom_(std::move(nom)) {}
  bool DialogueSauveImage(std::string& dossier, std::string& nom) override {
    dossier = dossier_;
    nom = nom_;
    return true;
  }

 private:
  std::string dossier_;
  std::string nom_;
};

/// The program session of the scan command; the scan view is put back at its end.
class SessionScan : public SessionProgramme {
 public:
  SessionScan() = default;
  ~SessionScan() { FixeVueScan(nullptr); }
  SessionScan(const SessionScan&) = delete;
  SessionScan& operator=(const SessionScan&) = delete;
};

int Liste() {
  SessionScan session;
  if (!session.demarre()) return ErreurScan(kSortieEchec, "cannot set up the program's folders");
  AlertesRetenues alertes;
  std::vector<SourceTwain> sources;
  if (!ListeSourcesTwain(sources)) return ErreurScan(kSortieEchec, "cannot list the scanners: " + alertes.Texte());
  for (const SourceTwain& s : sources) {
    std::printf("%s\t%s\t%s\t%s\n", s.nom.c_str(), s.fabricant.c_str(), s.modele.c_str(), s.type.c_str());
  }
  return kSortieSucces;
}

/// The settings of the command line. \return 0, or 2 after the message.
int LitReglages(const OptionsScan& o, ReglagesTwain& reglages) {
  if (!o.resolution.empty()) {
    char* fin = nullptr;
    errno = 0;
    const long dpi = std::strtol(o.resolution.c_str(), &fin, 10);
    if (fin == o.resolution.c_str() || *fin != '\0' || errno != 0 || dpi < 1 || dpi > 32767) {
      return ErreurScan(kSortieUsage, "--resolution takes dots per inch, 1 to 32767");
    }
    reglages.resolution = static_cast<int16_t>(dpi);
  }
  if (o.mode == "lineart") reglages.mode = MODE_TWAIN_TRAIT;
  else if (o.mode == "gray") reglages.mode = MODE_TWAIN_GRIS;
  else if (o.mode == "color") reglages.mode = MODE_TWAIN_COULEUR;
  else if (!o.mode.empty()) return ErreurScan(kSortieUsage, "--mode takes lineart, gray or color");
  for (const std::string& option : o.options) {
    const size_t egal = option.find('=');
    if (egal == std::string::npos || egal == 0) return ErreurScan(kSortieUsage, "--option takes NAME=VALUE, e.g. depth=8");
    reglages.options.emplace_back(option.substr(0, egal), option.substr(egal + 1));
  }
  return kSortieSucces;
}

int Scan(const OptionsScan& o) {
  if (o.liste) {
    if (!o.projet.empty() || !o.appareil.empty() || !o.resolution.empty() || !o.mode.empty() || !o.sortie.empty() ||
        !o.options.empty()) {
      return ErreurScan(kSortieUsage, "--list takes no project and no scan settings");
    }
    return Liste();
  }
  if (o.projet.empty()) return ErreurScan(kSortieUsage, "name the project to scan into, or give --list");
  ReglagesTwain reglages;
  if (const int code = LitReglages(o, reglages); code != kSortieSucces) return code;

  const fs::path projet = Absolu(o.projet);
  std::error_code erreur;
  if (!fs::is_regular_file(projet, erreur) || access(projet.c_str(), R_OK) != 0) {
    return ErreurScan(kSortieUsage, "cannot read '" + o.projet + "': no such project file");
  }
  SessionScan session;
  if (!session.demarre()) return ErreurScan(kSortieEchec, "cannot set up the program's folders");
  {
    AlertesRetenues alertes;
    const std::string dossierProjet = projet.parent_path().string();
    if (!ChargeListeFichierScan(kVolumeRacine, IdentifiantDossier(dossierProjet), dossierProjet.c_str(),
                                projet.filename().c_str(), true)) {
      return ErreurScan(kSortieUsage, "cannot read '" + o.projet + "' as a project");
    }
    if (!ProblemesLectureProjet().empty()) {
      return ErreurScan(kSortieUsage, "'" + o.projet + "' was read only in part; it is left unchanged so that nothing more is lost");
    }
  }

  // The image file, chosen before scanning so that nothing is scanned for a file that cannot be.
  const fs::path image = o.sortie.empty() ? projet.parent_path() / NomPageScanneeProposee() : Absolu(o.sortie);
  if (!fs::is_directory(image.parent_path(), erreur)) {
    return ErreurScan(kSortieUsage, "cannot write '" + image.string() + "': its folder does not exist");
  }
  if (fs::exists(fs::symlink_status(image, erreur))) {
    return ErreurScan(kSortieUsage, "'" + image.string() + "' exists already; name another image file with --output");
  }
  VueScanCommande vue(image.parent_path().string(), image.filename().string());
  FixeVueScan(&vue);
  FixeDossierPagesScannees(image.parent_path().string());

  AlertesRetenues alertes;
  if (!o.appareil.empty() && !DoSelectSourceTwain(o.appareil)) {
    return ErreurScan(kSortieEchec, "cannot use the scanner '" + o.appareil + "': " + alertes.Texte());
  }
  FixeReglagesTwain(reglages);
  if (!DoScannePage()) {
    const std::string raison = alertes.Texte();
    if (FileExists(image.string())) DeleteFile(image.string());  // it did not exist before the scan
    return ErreurScan(kSortieEchec, raison.empty() ? "the scan was cancelled" : "the scan failed: " + raison);
  }
  if (!SauveListeFichierScan(false)) {
    DeleteFile(image.string());
    return ErreurScan(kSortieEchec, "cannot save '" + o.projet + "'; the file is unchanged: " + alertes.Texte());
  }
  alertes.Relache();
  const FichierScan& page = EntreeFichierScan(listeFichiers.numPage);
  std::printf("page %d: %s (%d x %d, %d dpi)\n", listeFichiers.numPage + 1, image.c_str(), page.tx, page.ty,
              GetScannedPageResolution());
  return kSortieSucces;
}

}  // namespace

void AddScanCommand(CLI::App& app, int& exitCode) {
  auto o = std::make_shared<OptionsScan>();
  auto* scan = app.add_subcommand("scan", "Scan a page through SANE into a scan project (.fsf), or list the scanners");
  scan->add_option("PROJECT", o->projet, "scan project file (.fsf) the page is added to");
  scan->add_flag("--list", o->liste, "list the scanner devices: name, vendor, model, type");
  scan->add_option("--device", o->appareil, "SANE device name, e.g. test:0 (default: $SANE_DEFAULT_DEVICE, else the first found)");
  scan->add_option("--resolution", o->resolution, "resolution in dots per inch (default: the device's)");
  scan->add_option("--mode", o->mode, "lineart, gray or color (default: the device's)");
  scan->add_option("--output", o->sortie, "image file to write (default: <project>-<n>.bmp beside the project)");
  scan->add_option("--option", o->options, "further device option NAME=VALUE, in order (repeatable)");
  scan->callback([o, &exitCode]() { exitCode = Scan(*o); });
}
