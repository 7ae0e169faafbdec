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

#include "app/CommandSupport.h"
#include "app/Commands.h"
#include "engine/output/MetEnForme.h"
#include "scorebridge/Scorebridge.h"

namespace {

namespace fs = std::filesystem;

struct OptionsFormat {
  std::string entree;
  std::string sortie;
  std::string sxf;
};

constexpr const char* kCommande = "format";

int ErreurFormat(int code, const std::string& message) { return ErreurCommande(code, message, kCommande); }

int ExecuteFormat(const OptionsFormat& options) {
  std::error_code erreur;
  // Paths are made absolute as given (not folded): the messages name them so.
  const fs::path entree = Absolu(options.entree, false);
  if (!fs::is_regular_file(entree, erreur) || access(entree.c_str(), R_OK) != 0) {
    return ErreurFormat(kSortieUsage, "cannot read '" + options.entree + "'");
  }
  const fs::path sortie =
      Absolu(options.sortie.empty() ? fs::path(options.entree).stem().string() + ".musicxml" : options.sortie, false);
  const fs::path dossier = sortie.parent_path();
  if (!fs::is_directory(dossier, erreur) || access(dossier.c_str(), W_OK) != 0) {
    return ErreurFormat(kSortieUsage, "cannot write '" + sortie.string() + "'");
  }
  // The score exchange file goes beside the MusicXML file, under a name of its own, until the end.
  const fs::path sxf =
      options.sxf.empty() ? dossier / ("." + sortie.filename().string() + ".sxf") : Absolu(options.sxf, false);
  bool formate = false;
  {
    SessionProgramme programme;
    if (!programme.demarre()) return ErreurFormat(kSortieEchec, "cannot set up the program's folders");
    formate = MetsEnFormeDocument(entree.c_str(), sxf.c_str());
    LibereMiseEnFormeDocument();
  }
  int code = kSortieSucces;
  if (!formate) {
    code = ErreurFormat(kSortieEchec, "formatting '" + options.entree + "' failed; no MusicXML written");
  } else if (const int resultat = Scorebridge(sxf.c_str(), sortie.c_str()); resultat != 1) {
    code = ErreurFormat(kSortieEchec, "converting the score to MusicXML failed (code " + std::to_string(resultat) + ")");
  }
  if (options.sxf.empty() || code != kSortieSucces) fs::remove(sxf, erreur);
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
