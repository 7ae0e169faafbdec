// orvella-scan quality IMAGE [--json]
// Prepares one page image as a new page, rates it with the staff search and prints the four
// partial scores and the general quality.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/CommandSupport.h"
#include "app/Commands.h"
#include "app/PreparePage.h"
#include "engine/records/PageScan.h"
#include "engine/staff/Qualite.h"
#include "engine/staff/RecherchePortees.h"
#include "engine/storage/Preferences.h"

namespace {

constexpr const char* kCommande = "quality";

struct OptionsQuality {
  std::string image;
  bool json = false;
};

// Returns the code PreparePageNouvelle set when it yields no page; otherwise it rates the page and
// prints five rows: the four partial scores, then the general one, as JSON or as text.
int Quality(const OptionsQuality& options) {
  int code = kSortieSucces;
  OffscreenPtr page = PreparePageNouvelle(options.image, kCommande, code);
  if (page == nullptr) return code;
  // The global page record is emptied first, so the rating starts from no earlier page's data.
  pageScan = PageScan{};
  NotesQualite notes;
  {
    // Scoped to the rating alone, so this console status ends before the staves are released.
    StatusErreursConsole status(kCommande);
    notes = EvalueQualitePageEtLibereOffscreen(&page);
  }
  // The scores are already copied into notes, so the staves can be released before printing.
  LiberePorteesScan();
  const struct {
    const char* nom;
    int16_t note;
  } lignes[] = {{"interline", notes.interligne},
                {"thickness", notes.epaisseur},
                {"straightness", notes.horizontalite},
                {"cleanliness", notes.proprete},
                {"quality", notes.generale}};
  if (options.json) {
    nlohmann::json resultat = nlohmann::json::object();
    for (const auto& ligne : lignes) resultat[ligne.nom] = ligne.note;
    return ImprimeJson(resultat, kCommande);
  }
  // A negative partial score reads as the lowest word.
  for (const auto& ligne : lignes) {
    // The raw score is printed, but the label uses max(score, 0): a score of -5 prints -5 with the
    // label for 0.
    std::printf("%s: %d (%s)\n", ligne.nom, ligne.note, LibelleQualite(LangueInterface(), std::max<int16_t>(ligne.note, 0)));
  }
  return kSortieSucces;
}

}  // namespace

void AddQualityCommand(CLI::App& app, int& exitCode) {
  auto* command = app.add_subcommand("quality", "Rate how well one page image suits recognition (0 to 1000)");
  // Held by a shared pointer so the callback, which runs after parsing, still sees the parsed
  // values.
  auto options = std::make_shared<OptionsQuality>();
  command->add_option("IMAGE", options->image, "page image (BMP, TIFF, PNG, JPEG, or the first page of a PDF)")->required();
  command->add_flag("--json", options->json, "print one JSON object instead of text");
  AjouteOptionsBudgets(command);
  command->callback([options, &exitCode]() { exitCode = Quality(*options); });
}
