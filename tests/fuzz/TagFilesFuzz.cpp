// libFuzzer harness of the tagged-file readers: each input is read as a word stream by the value
// readers, as a configuration block from an open stream, and as the preference, palette and
// standard configuration files of the preferences folder. Built only with clang and
// ORVELLA_FUZZ=ON.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/frame/ConfigCalcul.h"
#include "engine/storage/Path.h"
#include "engine/storage/Preferences.h"
#include "engine/storage/TagFile.h"
#include "toolbox/Alert.h"

namespace {

/// A read-only stream over the input (fmemopen refuses a null buffer of size 0).
std::FILE* OuvreFlux(std::string& octets) {
  if (octets.empty()) octets.push_back('\0');
  return fmemopen(octets.data(), octets.size(), "rb");
}

/// Reads the input word by word; the first byte of each word picks the value reader that follows.
void LitMots(std::string octets) {
  std::FILE* flux = OuvreFlux(octets);
  if (flux == nullptr) return;
  std::FILE* precedent = TagSetFile(flux);
  char mot[kTailleMotTag + 1];
  char texte[kTailleMotTag + 1];
  Rect rectangle{};
  while (TagReadMotScan(mot, kTailleMotTag)) {
    switch (static_cast<unsigned char>(mot[0]) % 7) {
      case 0: TagReadShort(); break;
      case 1: TagReadLong(); break;
      case 2: TagReadFloat(); break;
      case 3: TagReadBoolean(); break;
      case 4: TagReadRect(rectangle); break;
      case 5: TagReadStringGuillemet(texte, kTailleMotTag); break;
      default: TagEpuiseLigne(); break;
    }
  }
  TagSetFile(precedent);
  std::fclose(flux);
}

void LitConfigurationOuverte(std::string octets) {
  std::FILE* flux = OuvreFlux(octets);
  if (flux == nullptr) return;
  ConfigCalcul config;
  ChargeConfigCalculDocument(flux, config);
  std::fclose(flux);
}

void Ecrit(const std::string& chemin, const uint8_t* data, size_t size) {
  std::FILE* fichier = std::fopen(chemin.c_str(), "wb");
  if (fichier == nullptr) std::abort();  // the harness's own folder must stay writable
  if (size > 0) std::fwrite(data, 1, size, fichier);
  std::fclose(fichier);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetAlertSink([](const std::string&) {});
  std::string modele = (std::filesystem::temp_directory_path() / "orvella-fuzz-XXXXXX").string();
  if (mkdtemp(modele.data()) == nullptr) std::abort();
  setenv("ORVELLA_HOME", modele.c_str(), 1);
  if (!InitChemins()) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string octets(reinterpret_cast<const char*>(data), size);
  LitMots(octets);
  LitConfigurationOuverte(octets);

  Ecrit(CheminFichierPref(kNomFichierPreferences), data, size);
  Ecrit(CheminFichierPref(kNomFichierPalettes), data, size);
  Ecrit(CheminFichierPref(kNomFichierConfigStd), data, size);
  ChargePreferences();
  ChargePrefPalettes(Rect{0, 0, 768, 1024});
  ConfigCalcul config;
  ChargeConfigStd(config);
  ChargeConfigCalculFichier(CheminFichierPref(kNomFichierConfigStd).c_str(), config);
  return 0;
}
