// libFuzzer harness of the TIFF decoder: every input is decoded from memory through libtiff's
// client procedures; any crash, leak, undefined behaviour, or a memory request past the run's
// limit is a finding. Built only with clang and ORVELLA_FUZZ=ON.
#include <cstdint>

#include "engine/frame/LoadTiff.h"
#include "FuzzChargeur.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  PrepareFuzzChargeur();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  OffscreenPtr page = LoadTiffScanMemoire(data, size, "fuzz.tif");
  LibereFuzzPage(page);
  return 0;
}
