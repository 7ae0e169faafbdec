// libFuzzer harness of the Sxf reader: every input is converted in memory to MusicXML; any crash,
// leak, hang or undefined behaviour is a finding. A refusal is fine, but a refusal without a
// reason, and a success that is not a signed MusicXML score with a part, are findings too.
// Built only with clang and ORVELLA_FUZZ=ON.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "scorebridge/Scorebridge.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("SOURCE_DATE_EPOCH", "0", 1);  // the same input gives the same bytes
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string sxf(reinterpret_cast<const char*>(data), size);
  CScorebridge bridge;
  std::string xml;
  const EError result = bridge.ConvertInMemory(sxf, xml);
  if (result == eErrorSuccess) {
    if (xml.find("<!-- APP.") == std::string::npos || xml.find("<part id=\"P1\">") == std::string::npos ||
        xml.find("</score-partwise>") == std::string::npos) {
      std::abort();
    }
  } else if (bridge.Reason().empty() || !xml.empty()) {
    std::abort();
  }
  return 0;
}
