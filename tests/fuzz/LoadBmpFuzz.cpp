// libFuzzer harness of the BMP decoder: every input is decoded from memory; any crash, leak or
// undefined behaviour is a finding. Built only with clang and ORVELLA_FUZZ=ON.
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/frame/LoadBmp.h"
#include "engine/frame/LoadImage.h"
#include "engine/storage/File.h"
#include "toolbox/Alert.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitCouleurs();
  SetAlertSink([](const std::string&) {});
  FixeNombreMaxPixelsImage(1 << 20);  // pages up to a megapixel keep every run short
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string octets(reinterpret_cast<const char*>(data), size);
  std::FILE* flux = fmemopen(octets.empty() ? nullptr : octets.data(), octets.size(), "rb");
  if (flux == nullptr) return 0;
  OffscreenPtr page = LoadBmpScanFlux(flux);
  std::fclose(flux);
  if (page != nullptr) DisposeOffscreen(&page);
  return 0;
}
