// What every page-loader harness shares: the palette, alerts dropped, and a page budget of a
// megapixel, which keeps every run short.
#pragma once
#include <string>

#include "engine/frame/LoadImage.h"
#include "toolbox/Alert.h"

inline void PrepareFuzzChargeur() {
  InitCouleurs();
  SetAlertSink([](const std::string&) {});
  FixeNombreMaxPixelsImage(1 << 20);
}

/// Releases the page a loader gave, if any.
inline void LibereFuzzPage(OffscreenPtr page) {
  if (page != nullptr) DisposeOffscreen(&page);
}
