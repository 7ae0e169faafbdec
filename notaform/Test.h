// Self-test entry of the library: writes the empty demonstration document.
#pragma once
#include "notaform/MusicXmlTypes.h"
#include "notaform/NotaformApi.h"

/// Builds the empty document (CMusicXmlDocument::CreateEmptyDocument) and writes it to
/// "EmptyDocument.xml" in the current folder: 1 on success, -31 when the file cannot be written.
NOTAFORM_API EError Test();
