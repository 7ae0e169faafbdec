// orvella-scan: the command-line front of the recognition engine. One dispatcher; each subcommand
// lives in its own source file (see Commands.h).
#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <string>

#include "app/CommandSupport.h"
#include "app/Commands.h"
#include "engine/project/ListeScan.h"
#include "engine/storage/Offscreen.h"
#include "scorebridge/Scorebridge.h"

int main(int argc, char** argv) {
  // A write past the file size limit fails with EFBIG and is reported, instead of killing the run.
  std::signal(SIGXFSZ, SIG_IGN);
  // SIGINT, SIGTERM and SIGHUP stop a command cleanly: what it made is removed, the exit code is
  // 128 + the signal.
  InstalleSignauxArret();
  InitCouleurs();
  // The score converter the project's MusicXML export and play command use.
  FixeConvertisseurSxf(Scorebridge);
  CLI::App app{"Orvella Scan: optical music recognition. Reads pages of printed music and writes MusicXML."};
  app.set_version_flag("--version", std::string("orvella-scan ") + ORVELLA_VERSION);
  app.require_subcommand(1);
  int exitCode = kSortieSucces;
  AddRecognizeCommand(app, exitCode);
  AddPrepareCommand(app, exitCode);
  AddConvertCommand(app, exitCode);
  AddFormatCommand(app, exitCode);
  AddStavesCommand(app, exitCode);
  AddQualityCommand(app, exitCode);
  AddSymbolsCommand(app, exitCode);
  AddProjectCommand(app, exitCode);
  AddScanCommand(app, exitCode);
  AddBatchCommand(app, exitCode);
  // A first word that is no option and no command is named as such (the parser would only say that
  // a command is required).
  if (argc > 1 && argv[1][0] != '-') {
    bool connue = false;
    for (const CLI::App* commande : app.get_subcommands([](CLI::App*) { return true; })) {
      connue = connue || commande->check_name(argv[1]);
    }
    if (!connue) {
      return Erreur(kSortieUsage, std::string("unknown command '") + argv[1] + "' (see 'orvella-scan --help')");
    }
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    return app.exit(help);
  } catch (const CLI::CallForVersion& version) {
    return app.exit(version);
  } catch (const CLI::ParseError& error) {
    return Erreur(kSortieUsage, std::string(error.what()) + " (see 'orvella-scan --help')");
  }
  return CodeSortieApresSignal(exitCode);
}
