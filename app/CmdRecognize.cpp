// orvella-scan recognize INPUT... [-o OUT.musicxml] [--sxf OUT.sxf] [--quiet]
#include <string>
#include <vector>

#include "app/Commands.h"

void AddRecognizeCommand(CLI::App& app, int& exitCode) {
  auto* command = app.add_subcommand("recognize", "Recognise page images as one document and write MusicXML");
  auto inputs = std::make_shared<std::vector<std::string>>();
  command->add_option("INPUT", *inputs, "page images (BMP, TIFF), in page order")->required();
  command->callback([&exitCode]() { exitCode = 1; });
}
