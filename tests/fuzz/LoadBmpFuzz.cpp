// libFuzzer harness of the BMP decoder: every input is decoded from memory; any crash, leak or
// undefined behaviour is a finding. Built only with clang and ORVELLA_FUZZ=ON.
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/frame/LoadBmp.h"
#include "engine/storage/File.h"
#include "FuzzChargeur.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  PrepareFuzzChargeur();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string octets(reinterpret_cast<const char*>(data), size);
  std::FILE* flux = fmemopen(octets.empty() ? nullptr : octets.data(), octets.size(), "rb");
  if (flux == nullptr) return 0;
  OffscreenPtr page = LoadBmpScanFlux(flux);
  std::fclose(flux);
  LibereFuzzPage(page);
  return 0;
}
