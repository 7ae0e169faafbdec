#include "engine/driver/Main.h"

#include <cstdio>
#include <ctime>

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

/// Checks the marker of the previous run, then writes this run's marker with the date and time.
void VerifieSortiePrecedente(const QuestionSortieIncorrecte& question) {
  const std::string marqueur = CheminMarqueurExecution();
  if (FileExists(marqueur)) {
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
  std::FILE* fichier = std::fopen(marqueur.c_str(), "w");
  if (fichier == nullptr) return;
  const std::time_t maintenant = std::time(nullptr);
  char date[64] = {};
  std::tm local{};
  if (localtime_r(&maintenant, &local) != nullptr) std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &local);
  std::fprintf(fichier, "%s\n", date);
  std::fclose(fichier);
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
  EffaceListeFichiersTraites();
  SetPathApplication();
  return true;
}

void TermineOrvellaScan() {
  LibereResultatPageScan();
  LibereListeFichierScan();
  FermeFichiersTemporaires();
  const std::string marqueur = CheminMarqueurExecution();
  if (FileExists(marqueur)) DeleteFile(marqueur);
}
