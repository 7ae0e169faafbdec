// orvella-scan convert IN.sxf OUT.musicxml: converts a score exchange file to signed MusicXML
// through the Scorebridge library.
#include <cstdio>
#include <memory>
#include <string>

#include "app/Commands.h"
#include "scorebridge/Scorebridge.h"

namespace {

const char* ResultMeaning(int result) {
  switch (result) {
    case -30: return "the Sxf file exists but cannot be opened";
    case -31: return "the MusicXML file cannot be created or written";
    case -32: return "the Sxf file does not exist";
    case -33: return "the file is not a score exchange file (no \"DebutDocument\")";
    case -40: return "the MusicXML file cannot be signed";
    default: return "unknown failure";
  }
}

}  // namespace

void AddConvertCommand(CLI::App& app, int& exitCode) {
  auto* command = app.add_subcommand("convert", "Convert a score exchange file (.sxf) to MusicXML");
  auto input = std::make_shared<std::string>();
  auto output = std::make_shared<std::string>();
  command->add_option("IN", *input, "score exchange file to read")->required();
  command->add_option("OUT", *output, "MusicXML file to write")->required();
  command->callback([input, output, &exitCode]() {
    const int result = Scorebridge(input->c_str(), output->c_str());
    if (result == 1) {
      exitCode = 0;
      return;
    }
    std::fprintf(stderr, "orvella-scan convert: error %d: %s\n", result, ResultMeaning(result));
    exitCode = 1;
  });
}
