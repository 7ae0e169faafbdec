#include "engine/driver/Main.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "engine/storage/Messages.h"
#include "engine/driver/Compute.h"
#include "engine/records/PageScan.h"
#include "engine/frame/ConfigCalcul.h"
#include "engine/storage/Offscreen.h"
#include "engine/frame/ParamCalcul.h"
#include "engine/storage/File.h"
#include "engine/project/ListeScan.h"
#include "engine/storage/Path.h"
#include "engine/storage/Preferences.h"
#include "toolbox/Alert.h"
#include "toolbox/Folders.h"

namespace {

/// Configuration files deleted when the user answers so after an unclean exit.
constexpr const char* kFichiersConfigurationEffaces[] = {"VeskFiles.Cfg", "OrvellaLangue.cfg", "LastFileScan.cfg"};

/// True while this process holds the run marker.
bool marqueurTenu = false;

/// Process id written at the start of the run marker ("<pid> <date>"); 0 when there is none.
long ProcessusDuMarqueur(const std::string& marqueur) {
  std::FILE* fichier = std::fopen(marqueur.c_str(), "r");
  if (fichier == nullptr) return 0;
  long pid = 0;
  if (std::fscanf(fichier, "%ld", &pid) != 1 || pid < 0) pid = 0;
  std::fclose(fichier);
  return pid;
}

/// Checks the marker of the previous run, then writes this run's marker with the process id, date
/// and time. A marker whose process still runs is another instance's: it is left to it and nothing
/// is said; only a marker left by a process that ended is an unclean exit.
void VerifieSortiePrecedente(const QuestionSortieIncorrecte& question) {
  const std::string marqueur = CheminMarqueurExecution();
  if (FileExists(marqueur)) {
    const long detenteur = ProcessusDuMarqueur(marqueur);
    if (detenteur != static_cast<long>(getpid()) && ProcessusVivant(detenteur)) return;
    if (detenteur != static_cast<long>(getpid())) {
      int reponse = 1;
      if (question) {
        reponse = question();
      } else {
        Alerte("%s", TexteMessage(MSG_EXECUTION_INTERROMPUE));
      }
      if (reponse == kReponseEffaceConfiguration) {
        for (const char* nom : kFichiersConfigurationEffaces) {
          const std::string chemin = CheminFichierPref(nom);
          if (FileExists(chemin)) DeleteFile(chemin);
        }
      }
    }
  }
  // Written under a name of this process's own and renamed into place, so that an instance
  // starting at the same moment never reads a marker still empty (which would name no process and
  // pass for an unclean exit).
  const std::string temporaire = marqueur + "." + std::to_string(static_cast<long>(getpid()));
  std::FILE* fichier = std::fopen(temporaire.c_str(), "w");
  if (fichier == nullptr) return;
  const std::time_t maintenant = std::time(nullptr);
  char date[64] = {};
  std::tm local{};
  if (localtime_r(&maintenant, &local) != nullptr) std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &local);
  std::fprintf(fichier, "%ld %s\n", static_cast<long>(getpid()), date);
  const bool ecrit = std::fclose(fichier) == 0;
  marqueurTenu = ecrit && std::rename(temporaire.c_str(), marqueur.c_str()) == 0;
  if (!marqueurTenu) std::remove(temporaire.c_str());
}

}  // namespace

std::string CheminMarqueurExecution() { return CheminFichierPref(kNomMarqueurExecution); }

bool DemarreOrvellaScan(const QuestionSortieIncorrecte& question) {
  // No crash trap or floating-point traps are installed on this system: floating-point
  // exceptions keep their default (non-stop) handling.
  InitCouleurs();
  if (!InitChemins()) return false;
  VerifieSortiePrecedente(question);
  InitDefautParamCalcul();
  ChargeConfigStd(listeFichiers.configCalcul);
  ChargePreferences();
  // The hand-over list is left as it is: it is there for a notation program that may start after
  // this one has ended, and it reads each score once (AjouteListeFichiersTraites enters it once).
  SetPathApplication();
  return true;
}

void TermineOrvellaScan() {
  LibereResultatPageScan();
  LibereListeFichierScan();
  FermeFichiersTemporaires();
  LibereResultatsPrives();
  // The marker goes only when it is this process's: another instance may hold it.
  const std::string marqueur = CheminMarqueurExecution();
  if (marqueurTenu && FileExists(marqueur) && ProcessusDuMarqueur(marqueur) == static_cast<long>(getpid())) {
    DeleteFile(marqueur);
  }
  marqueurTenu = false;
}
