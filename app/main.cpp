// orvella-scan: the command-line front of the recognition engine. One dispatcher; each subcommand
// lives in its own source file (see Commands.h).
#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <string>

#include "app/Commands.h"
#include "engine/project/ListeScan.h"
#include "engine/storage/Offscreen.h"
#include "scorebridge/Scorebridge.h"

int main(int argc, char** argv) {
  // A write past the file size limit fails with EFBIG and is reported, instead of killing the run.
  std::signal(SIGXFSZ, SIG_IGN);
  InitCouleurs();
  // The score converter the project's MusicXML export and play command use.
  FixeConvertisseurSxf(Scorebridge);
  CLI::App app{"Orvella Scan: optical music recognition. Reads pages of printed music and writes MusicXML."};
  app.set_version_flag("--version", std::string("orvella-scan ") + ORVELLA_VERSION);
  app.require_subcommand(1);
  int exitCode = 0;
  AddRecognizeCommand(app, exitCode);
  AddPrepareCommand(app, exitCode);
  AddConvertCommand(app, exitCode);
  AddFormatCommand(app, exitCode);
  AddStavesCommand(app, exitCode);
  AddQualityCommand(app, exitCode);
  AddSymbolsCommand(app, exitCode);
  AddProjectCommand(app, exitCode);
  AddScanCommand(app, exitCode);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    return app.exit(help);
  } catch (const CLI::CallForVersion& version) {
    return app.exit(version);
  } catch (const CLI::ParseError& error) {
    std::fprintf(stderr, "orvella-scan: %s (see 'orvella-scan --help')\n", error.what());
    return 2;
  }
  return exitCode;
}
