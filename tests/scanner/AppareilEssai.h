// SANE's virtual "test" scanner for the scanner tests. SANE reads its configuration from a folder
// of the test process that lists the test backend alone, so that listing devices does not probe
// every scanner backend of the machine; tests that scan skip when the device cannot be opened.
#pragma once
#include <gtest/gtest.h>
#include <sane/sane.h>

#include <cstdlib>
#include <string>

#include "engine/frame/Twain.h"
#include "support/TestSupport.h"
#include "toolbox/Folders.h"

/// The device the tests scan from.
inline constexpr const char* kAppareilEssai = "test:0";

/// Points SANE at the test's configuration folder. SANE reads it once per process, so this runs
/// before the first scanner call of the process.
inline const std::string& DossierConfigSane() {
  static const std::string dossier = [] {
    const std::string d = MakeTestFolder("sane-config");
    WriteWholeFile(JoinPath(d, "dll.conf"), "test\n");
    setenv("SANE_CONFIG_DIR", d.c_str(), 1);
    return d;
  }();
  return dossier;
}

/// True when the test device opens.
inline bool AppareilEssaiDisponible() {
  static const bool disponible = [] {
    DossierConfigSane();
    if (sane_init(nullptr, nullptr) != SANE_STATUS_GOOD) return false;
    SANE_Handle handle = nullptr;
    const bool ouvert = sane_open(kAppareilEssai, &handle) == SANE_STATUS_GOOD;
    if (ouvert) sane_close(handle);
    sane_exit();
    return ouvert;
  }();
  return disponible;
}

/// Skips the test when SANE's test device is not available (scripts/setup.sh enables it).
#define SAUTE_SANS_APPAREIL_ESSAI()                                                              \
  do {                                                                                           \
    if (!AppareilEssaiDisponible()) GTEST_SKIP() << "SANE's test device is not available";       \
  } while (0)

/// Settings of a small, quick scan: 50 dpi, a 20 x 30 mm area, the test picture `image`
/// ("Solid black", "Solid white", "Grid", "Color pattern"), and the further `options`.
inline ReglagesTwain ReglagesEssai(ModeTwain mode, const char* image = "Solid black",
                                   std::vector<std::pair<std::string, std::string>> options = {}) {
  ReglagesTwain reglages;
  reglages.resolution = 50;
  reglages.mode = mode;
  reglages.options = {{"test-picture", image}, {"br-x", "20"}, {"br-y", "30"}};
  reglages.options.insert(reglages.options.end(), options.begin(), options.end());
  return reglages;
}
