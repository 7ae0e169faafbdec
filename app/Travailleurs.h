// Worker processes that recognise one document each (this program's recognize command), shared by
// the batch and archive commands: each worker has its own settings folder, a copy of the user's,
// its own temporary files, and its messages in a journal of its own.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

/// Makes the worker's own settings folder `racine`/worker-`numero`: a copy of the settings files of
/// `reglages` (not the run marker, not the temporary files, results or documents), under a new
/// folder that becomes the worker's ORVELLA_HOME. \return that folder.
std::string PrepareMaisonTravailleur(const std::string& racine, int numero, const std::filesystem::path& reglages);

/// What one worker recognises and where it writes.
struct TacheTravailleur {
  std::vector<std::filesystem::path> entrees;  // the document's inputs, in page order
  std::filesystem::path musicxml;               // -o
  std::filesystem::path sxf;                    // --sxf
  std::filesystem::path rapport;                // --report
  std::string maison;                           // the worker's ORVELLA_HOME (see PrepareMaisonTravailleur)
};

/// Starts `orvella-scan recognize --quiet` on the task in a process of its own, its stdout and
/// stderr in `maison`/stderr.txt, stdin closed. The worker is sent SIGTERM when the process that
/// started it dies. \return the pid, -1 when no process could be started.
pid_t LanceTravailleur(const TacheTravailleur& tache);

/// The last line of the worker's journal, "" when it wrote nothing.
std::string DerniereLigneJournal(const std::string& maison);
