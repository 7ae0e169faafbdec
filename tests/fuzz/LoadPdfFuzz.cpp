// libFuzzer harness of the PDF decoder: every input is read from memory as a PDF whose first page
// is analysed (a single scanned image is extracted) or rendered; any crash, leak, undefined
// behaviour, or a memory request past the run's limit is a finding. Built only with clang and
// ORVELLA_FUZZ=ON.
#include <cstdint>

#include "engine/frame/LoadPdf.h"
#include "FuzzChargeur.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  PrepareFuzzChargeur();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int16_t resolution = 0;
  OffscreenPtr page = LoadPdfScanMemoire(data, size, "fuzz.pdf", 1, 0.0f, &resolution);
  LibereFuzzPage(page);
  return 0;
}
