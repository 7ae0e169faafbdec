// orvella-scan format RESULTS.sxb [-o OUT.musicxml] [--sxf OUT.sxf]
//
// Runs the formatting of a recognition run again on page results kept by
// 'recognize --page-results': the score is built from the results as they were read (note values
// fitted to the measures, each measure's time voted over the staves), written as a score exchange
// file and converted to MusicXML. Two builds of the formatting can so be compared on the very same
// page results. Exit codes: 0 MusicXML written; 1 the formatting or the conversion failed; 2 bad
// usage or an unreadable input.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "app/Commands.h"
#include "engine/driver/Main.h"
#include "engine/output/MetEnForme.h"
#include "scorebridge/Scorebridge.h"

namespace {

namespace fs = std::filesystem;

struct OptionsFormat {
  std::string entree;
  std::string sortie;
  std::string sxf;
};

int Erreur(int code, const std::string& message) {
  std::fprintf(stderr, "orvella-scan format: %s\n", message.c_str());
  return code;
}

int ExecuteFormat(const OptionsFormat& options) {
  std::error_code erreur;
  const fs::path entree = fs::absolute(options.entree, erreur);
  if (!fs::is_regular_file(entree, erreur) || access(entree.c_str(), R_OK) != 0) {
    return Erreur(2, "cannot read '" + options.entree + "'");
  }
  const fs::path sortie = fs::absolute(
      options.sortie.empty() ? fs::path(options.entree).stem().string() + ".musicxml" : options.sortie, erreur);
  const fs::path dossier = sortie.parent_path();
  if (!fs::is_directory(dossier, erreur) || access(dossier.c_str(), W_OK) != 0) {
    return Erreur(2, "cannot write '" + sortie.string() + "'");
  }
  if (!DemarreOrvellaScan()) return Erreur(1, "cannot set up the program's folders");
  // The score exchange file goes beside the MusicXML file, under a name of its own, until the end.
  const fs::path sxf = options.sxf.empty() ? dossier / ("." + sortie.filename().string() + ".sxf")
                                           : fs::absolute(options.sxf, erreur);
  const bool formate = MetsEnFormeDocument(entree.c_str(), sxf.c_str());
  LibereMiseEnFormeDocument();
  TermineOrvellaScan();
  int code = 0;
  if (!formate) {
    code = Erreur(1, "formatting '" + options.entree + "' failed; no MusicXML written");
  } else if (const int resultat = Scorebridge(sxf.c_str(), sortie.c_str()); resultat != 1) {
    code = Erreur(1, "converting the score to MusicXML failed (code " + std::to_string(resultat) + ")");
  }
  if (options.sxf.empty() || code != 0) fs::remove(sxf, erreur);
  return code;
}

}  // namespace

void AddFormatCommand(CLI::App& app, int& exitCode) {
  auto* command =
      app.add_subcommand("format", "Format page results kept by 'recognize --page-results' into MusicXML again");
  auto options = std::make_shared<OptionsFormat>();
  command->add_option("RESULTS", options->entree, "page results (.sxb) to format")->required();
  command->add_option("-o,--output", options->sortie,
                      "MusicXML file to write (default: the input's name with .musicxml, here)");
  command->add_option("--sxf", options->sxf, "also keep the score exchange file at this path");
  command->callback([options, &exitCode]() { exitCode = ExecuteFormat(*options); });
}
