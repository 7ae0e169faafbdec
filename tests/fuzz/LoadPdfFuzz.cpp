// libFuzzer harness of the PDF decoder: every input is read from memory as a PDF whose first page
// is analysed (a single scanned image is extracted) or rendered; any crash, leak, undefined
// behaviour, or a memory request past the run's limit is a finding. Built only with clang and
// ORVELLA_FUZZ=ON.
#include <cstdint>
#include <string>

#include "engine/frame/LoadImage.h"
#include "engine/frame/LoadPdf.h"
#include "toolbox/Alert.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitCouleurs();
  SetAlertSink([](const std::string&) {});
  FixeNombreMaxPixelsImage(1 << 20);  // pages up to a megapixel keep every run short
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int16_t resolution = 0;
  OffscreenPtr page = LoadPdfScanMemoire(data, size, "fuzz.pdf", 1, 0.0f, &resolution);
  if (page != nullptr) DisposeOffscreen(&page);
  return 0;
}
