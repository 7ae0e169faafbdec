// orvella-scan convert IN.sxf OUT.musicxml: converts a score exchange file to signed MusicXML
// through the Scorebridge library.
#include <memory>
#include <string>

#include "app/CommandSupport.h"
#include "app/Commands.h"
#include "scorebridge/Scorebridge.h"

namespace {

// Room for the library's reason: two paths and a short cause.
constexpr size_t kReasonSize = 8192;

}  // namespace

void AddConvertCommand(CLI::App& app, int& exitCode) {
  auto* command = app.add_subcommand("convert", "Convert a score exchange file (.sxf) to MusicXML");
  auto input = std::make_shared<std::string>();
  auto output = std::make_shared<std::string>();
  command->add_option("IN", *input, "score exchange file to read")->required();
  command->add_option("OUT", *output, "MusicXML file to write")->required();
  command->callback([input, output, &exitCode]() {
    // An output that is the input would destroy it; refused before anything is read.
    const std::string conflit = ConflitFichiers({{"input", Absolu(*input)}}, {{"output", Absolu(*output)}});
    if (!conflit.empty()) {
      exitCode = Erreur(kSortieUsage, conflit, "convert");
      return;
    }
    std::string reason(kReasonSize, '\0');
    const int result = ScorebridgeWithReason(input->c_str(), output->c_str(), reason.data(), reason.size());
    if (result == 1) {
      exitCode = kSortieSucces;
      return;
    }
    reason.resize(reason.find('\0'));
    if (reason.empty()) reason = *input + ": " + ScorebridgeErrorText(result);
    ErreurCommande(kSortieEchec, "error " + std::to_string(result) + ": " + reason, "convert");
    // A missing or unreadable input is the caller's mistake (2); anything else is failed work (1).
    exitCode = result == -32 || result == -30 ? kSortieUsage : kSortieEchec;
  });
}
