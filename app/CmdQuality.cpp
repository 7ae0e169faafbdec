// orvella-scan quality IMAGE [--json]
// Prepares one page image as a new page, rates it with the staff search and prints the four
// partial scores and the general quality.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/Commands.h"
#include "app/PreparePage.h"
#include "engine/frame/PageScan.h"
#include "engine/staff/Qualite.h"
#include "engine/staff/RecherchePortees.h"

namespace {

constexpr const char* kCommande = "quality";
/// Language of the quality words.
constexpr int16_t kLangue = 1;

struct OptionsQuality {
  std::string image;
  bool json = false;
};

int Quality(const OptionsQuality& options) {
  int code = 0;
  OffscreenPtr page = PreparePageNouvelle(options.image, kCommande, code);
  if (page == nullptr) return code;
  pageScan = PageScan{};
  NotesQualite notes;
  {
    StatusErreursConsole status(kCommande);
    notes = EvalueQualitePageEtLibereOffscreen(&page);
  }
  LiberePorteesScan();
  if (options.json) {
    const nlohmann::json resultat = {{"interline", notes.interligne},
                                     {"thickness", notes.epaisseur},
                                     {"straightness", notes.horizontalite},
                                     {"cleanliness", notes.proprete},
                                     {"quality", notes.generale}};
    std::printf("%s\n", resultat.dump(2).c_str());
  } else {
    std::printf("interline: %d (%s)\n", notes.interligne, LibelleQualite(kLangue, std::max<int16_t>(notes.interligne, 0)));
    std::printf("thickness: %d (%s)\n", notes.epaisseur, LibelleQualite(kLangue, std::max<int16_t>(notes.epaisseur, 0)));
    std::printf("straightness: %d (%s)\n", notes.horizontalite,
                LibelleQualite(kLangue, std::max<int16_t>(notes.horizontalite, 0)));
    std::printf("cleanliness: %d (%s)\n", notes.proprete, LibelleQualite(kLangue, std::max<int16_t>(notes.proprete, 0)));
    std::printf("quality: %d (%s)\n", notes.generale, LibelleQualite(kLangue, notes.generale));
  }
  return 0;
}

}  // namespace

void AddQualityCommand(CLI::App& app, int& exitCode) {
  auto* command = app.add_subcommand("quality", "Rate how well one page image suits recognition (0 to 1000)");
  auto options = std::make_shared<OptionsQuality>();
  command->add_option("IMAGE", options->image, "page image (BMP or TIFF)")->required();
  command->add_flag("--json", options->json, "print one JSON object instead of text");
  command->callback([options, &exitCode]() { exitCode = Quality(*options); });
}
