// Formatting of a whole document: reads the page result file, builds one score and writes the
// score exchange file ("sxf"), then corrects each page's result with its decisions.
//
// Public functions: MetsEnFormeDocument, AppliqueModificationsMiseEnForme,
// LibereMiseEnFormeDocument.
#pragma once

/// Formats the document from the page result file `cheminResultats` into the score exchange
/// file `cheminSxf`. \return false when formatting failed.
bool MetsEnFormeDocument(const char* cheminResultats, const char* cheminSxf);

/// Applies the formatting decisions to the page now in pageScan.
void AppliqueModificationsMiseEnForme();

/// Frees the formatted score.
void LibereMiseEnFormeDocument();
