// libFuzzer harness of the JPEG decoder: every input is decoded from memory; any crash, leak,
// undefined behaviour, or a memory request past the run's limit is a finding. Built only with
// clang and ORVELLA_FUZZ=ON.
#include <cstdint>
#include <string>

#include "engine/frame/LoadImage.h"
#include "engine/frame/LoadJpeg.h"
#include "toolbox/Alert.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitCouleurs();
  SetAlertSink([](const std::string&) {});
  FixeNombreMaxPixelsImage(1 << 20);  // pages up to a megapixel keep every run short
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  OffscreenPtr page = LoadJpegScanMemoire(data, size, "fuzz.jpeg");
  if (page != nullptr) DisposeOffscreen(&page);
  return 0;
}
