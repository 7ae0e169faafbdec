// orvella-scan symbols IMAGE [--json]
// Prepares one page image as a new page and has the driver run the page pipeline up to the
// candidates (DoCalculeImageJusqua, ETAPE_SYMBOLES): the staff search and, for every staff, the
// steps a recognition run takes before assembling notes: its strip is cut from the page, its lines
// are removed, slurs and vertical lines are traced, stem attachments searched and the candidate
// table built. Prints each staff's candidate characters in table order, positions in page pixels.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/CommandSupport.h"
#include "app/Commands.h"
#include "app/PreparePage.h"
#include "app/SortieSymboles.h"
#include "engine/driver/EntreesPilote.h"
#include "engine/records/PageScan.h"
#include "toolbox/Alert.h"

namespace {

constexpr const char* kCommande = "symbols";

struct OptionsSymbols {
  std::string image;
  bool json = false;
};

/// Why a staff could not be analysed, after "staff N".
const char* RaisonEchec(EchecPortee echec) {
  switch (echec) {
    case ECHEC_PORTEE_TRACE:
      return "has no line trace";
    case ECHEC_PORTEE_BANDE:
      return "has no strip to cut";
    case ECHEC_PORTEE_COPIE:
      return "has no copy of its strip";
    case ECHEC_PORTEE_LIGNES:
      return "kept its lines";
    case ECHEC_PORTEE_LIAISONS:
      return "was not searched for slurs";
    case ECHEC_PORTEE_LIGNES_VERTICALES:
      return "was not searched for vertical lines";
    case ECHEC_PORTEE_ACCROCHES:
      return "was not searched for stem attachments";
    default:
      return "has no candidate table";
  }
}

int Symbols(const OptionsSymbols& options) {
  // The candidate build measures glyphs of the music font: without it the command stops here.
  if (!PoliceMusiqueOuMessage(kCommande)) return kSortieEchec;

  int code = kSortieSucces;
  bool seuillee = false;
  OffscreenPtr page = ChargePageNouvelle(options.image, kCommande, code, seuillee);
  if (page == nullptr) return code;

  // The driver stops every staff once its candidate table is built; a tablature is not analysed.
  nlohmann::json portees = nlohmann::json::array();
  const auto observe = [&portees](const EtatPortee& etat) {
    const nlohmann::json candidats = etat.tablature ? nlohmann::json::array()
                                                    : CandidatsEnJson(etat.candidats, etat.nbCandidats, etat.aire);
    portees.push_back(
        {{"index", etat.portee}, {"interline", PorteeScanIndex(etat.portee).interligne}, {"candidates", candidats}});
  };
  BilanPage bilan;
  {
    StatusErreursConsole status(kCommande);
    const std::string nom = std::filesystem::path(options.image).filename().string();
    DoCalculeImageJusqua(&page, nom.c_str(), seuillee, ETAPE_SYMBOLES, observe, &bilan);
  }
  if (bilan.echec == ECHEC_PAGE_PORTEE) {
    Erreur(kSortieEchec, FormatMessage("staff %d %s", bilan.portee, RaisonEchec(bilan.echecPortee)), kCommande);
  }

  code = kSortieSucces;
  if (options.json) {
    code = ImprimeJson(nlohmann::json{{"staves", portees}}, kCommande);
  } else {
    std::printf("%s", TexteSymboles(portees).c_str());
  }
  if (listeFichiers.offscreenGeneral != nullptr) DisposeOffscreen(&listeFichiers.offscreenGeneral);
  LiberePorteesScan();
  return bilan.ok ? code : kSortieEchec;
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
