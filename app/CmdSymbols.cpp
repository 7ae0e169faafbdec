// orvella-scan symbols IMAGE [--json]
// Prepares one page image as a new page, runs the staff search and, for every staff, the steps a
// recognition run takes before assembling notes: its strip is cut from the page, its lines are
// removed, slurs and vertical lines are traced, stem attachments searched and the candidate table
// built. Prints each staff's candidate characters in table order, positions in page pixels.
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/CommandSupport.h"
#include "app/Commands.h"
#include "app/PreparePage.h"
#include "app/SortieSymboles.h"
#include "engine/music/AnalyseSymboles.h"
#include "engine/music/RechercheAccroches.h"
#include "engine/music/RechercheLiaisons.h"
#include "engine/records/PageScan.h"
#include "engine/staff/ElimineLignes.h"
#include "engine/staff/RechercheLignesVert.h"
#include "engine/staff/RecherchePortees.h"
#include "engine/storage/File.h"
#include "engine/symbols/DetermineCaractere.h"

namespace {

constexpr const char* kCommande = "symbols";

struct OptionsSymbols {
  std::string image;
  bool json = false;
};

/// Releases the strips of the staff being analysed.
void LibereBandes() {
  if (pageScan.offscreenLignes != nullptr) DisposeOffscreen(&pageScan.offscreenLignes);
  if (pageScan.offscreenPortee != nullptr) DisposeOffscreen(&pageScan.offscreenPortee);
}

/// Why a staff could not be analysed; null when it was.
const char* AnalyseBande(int16_t s, std::FILE* swap) {
  pageScan.indexPortee = s;
  pageScan.offscreenPortee = DupliquePartieOffscreenFromFile(swap, PorteeScanIndex(s).airePorteeDansOffscreenGeneral);
  if (pageScan.offscreenPortee == nullptr) return "has no strip to cut";
  pageScan.offscreenLignes = DupliqueOffscreen(pageScan.offscreenPortee);
  if (pageScan.offscreenLignes == nullptr) return "has no copy of its strip";
  if (!DoElimineLignesPortees(s, pageScan.offscreenPortee, 0)) return "kept its lines";
  if (!DoRechercheLiaisons()) return "was not searched for slurs";
  if (!DoRechercheLignesVerticales()) return "was not searched for vertical lines";
  if (!DoRechercheAccroches()) return "was not searched for stem attachments";
  if (!ConstruitTableauCaracteresPortee(PorteeScanIndex(s).interligne)) return "has no candidate table";
  return nullptr;
}

int Symbols(const OptionsSymbols& options) {
  // The candidate build measures glyphs of the music font: without it the command stops here.
  if (!PoliceMusiqueOuMessage(kCommande)) return 1;

  int code = 0;
  OffscreenPtr page = nullptr;
  std::FILE* swap = PreparePageEnFichier(options.image, kCommande, page, code);
  if (swap == nullptr) return code;
  bool ok = false;
  {
    StatusErreursConsole status(kCommande);
    ok = DoRecherchePorteesEtLibereOffscreen(&page);
  }

  nlohmann::json portees = nlohmann::json::array();
  for (int16_t s = 0; ok && s < pageScan.nbPortees; ++s) {
    nlohmann::json candidats = nlohmann::json::array();
    const PorteeScan& staff = PorteeScanIndex(s);
    const PointLigne* points = TabPointLigne(staff);
    if (staff.nbPointLigne == 0 || points == nullptr || points[0].y == -1.0f) {
      std::fprintf(stderr, "orvella-scan: %s: staff %d has no line trace\n", kCommande, s);
      ok = false;
    } else if (staff.nbLignes < 6) {  // a tablature is not analysed
      const char* echec = AnalyseBande(s, swap);
      if (echec == nullptr) {
        candidats = CandidatsEnJson(TabProbCar(pageScan), pageScan.nbProbCar,
                                    PorteeScanIndex(s).airePorteeDansOffscreenGeneral);
      } else {
        std::fprintf(stderr, "orvella-scan: %s: staff %d %s\n", kCommande, s, echec);
        ok = false;
      }
      LibereTableauPossibiliteCaracteres();
      LibereTabLigneVertPortee(s);
      LibereBandes();
    }
    if (ok) {
      portees.push_back({{"index", s}, {"interline", PorteeScanIndex(s).interligne}, {"candidates", candidats}});
    }
  }
  EffaceFichierTemporaire(swap);

  code = 0;
  if (options.json) {
    code = ImprimeJson(nlohmann::json{{"staves", portees}}, kCommande);
  } else {
    std::printf("%s", TexteSymboles(portees).c_str());
  }
  LiberePorteesScan();
  return ok ? code : 1;
}

}  // namespace

void AddSymbolsCommand(CLI::App& app, int& exitCode) {
  auto* command = app.add_subcommand(
      "symbols", "Find the staves of one page image and print the candidate characters of each staff");
  auto options = std::make_shared<OptionsSymbols>();
  command->add_option("IMAGE", options->image, "page image (BMP, TIFF, PNG, JPEG, or the first page of a PDF)")->required();
  command->add_flag("--json", options->json, "print one JSON object instead of text");
  AjouteOptionsBudgets(command);
  command->callback([options, &exitCode]() { exitCode = Symbols(*options); });
}
