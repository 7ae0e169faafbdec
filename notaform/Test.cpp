/*
 * Builds the empty document and writes it out. The stream is checked after close, so a failed
 * final flush also reports -31.
 */
#include "notaform/Test.h"

#include <fstream>

#include "notaform/MusicXmlDocument.h"

EError Test() {
  CMusicXmlDocument document;
  document.CreateEmptyDocument();
  std::ofstream out("EmptyDocument.xml", std::ios::trunc);
  if (!out) return eErrorXmlUncreatable;
  if (!document.Serialize(out)) return eErrorXmlUncreatable;
  out.close();
  return out ? eErrorSuccess : eErrorXmlUncreatable;
}
