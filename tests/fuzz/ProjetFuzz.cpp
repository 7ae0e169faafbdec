// libFuzzer harness of the scan project reader: each input is read as a project file (".fsf"),
// then the project is saved, read again and saved again; a project read whole must give the same
// bytes both times. The page images it names are looked for but need not exist. Built only with
// clang and ORVELLA_FUZZ=ON.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/project/ListeScan.h"
#include "engine/storage/Offscreen.h"
#include "engine/storage/Path.h"
#include "toolbox/Alert.h"
#include "toolbox/Folders.h"

namespace {

std::string dossier;

void Ecrit(const std::string& chemin, const uint8_t* data, size_t size) {
  std::FILE* fichier = std::fopen(chemin.c_str(), "wb");
  if (fichier == nullptr) std::abort();  // the harness's own folder must stay writable
  if (size > 0) std::fwrite(data, 1, size, fichier);
  std::fclose(fichier);
}

std::string Lit(const std::string& chemin) {
  std::string octets;
  std::FILE* fichier = std::fopen(chemin.c_str(), "rb");
  if (fichier == nullptr) return octets;
  char tampon[4096];
  size_t lus = 0;
  while ((lus = std::fread(tampon, 1, sizeof tampon, fichier)) > 0) octets.append(tampon, lus);
  std::fclose(fichier);
  return octets;
}

bool Charge(const char* nom) {
  return ChargeListeFichierScan(kVolumeRacine, IdentifiantDossier(dossier), dossier.c_str(), nom, false);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetAlertSink([](const std::string&) {});
  std::string modele = (std::filesystem::temp_directory_path() / "orvella-fuzz-XXXXXX").string();
  if (mkdtemp(modele.data()) == nullptr) std::abort();
  setenv("ORVELLA_HOME", modele.c_str(), 1);
  InitCouleurs();
  if (!InitChemins()) std::abort();
  dossier = modele;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Ecrit(JoinPath(dossier, "in.fsf"), data, size);
  if (Charge("in.fsf") && ProblemesLectureProjet().empty()) {
    CopieChamp(listeFichiers.nom, sizeof listeFichiers.nom, "out.fsf");
    if (!SauveListeFichierScan(false)) std::abort();
    const std::string premier = Lit(JoinPath(dossier, "out.fsf"));
    if (!Charge("out.fsf") || !ProblemesLectureProjet().empty()) std::abort();
    if (!SauveListeFichierScan(false)) std::abort();
    if (Lit(JoinPath(dossier, "out.fsf")) != premier) std::abort();
  }
  AnnulePreserveListeFichierScan();
  LibereListeFichierScan();
  return 0;
}
