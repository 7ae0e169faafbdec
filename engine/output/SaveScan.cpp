#include "engine/output/SaveScan.h"

#include "engine/storage/Messages.h"
#include "toolbox/Alert.h"
#include "toolbox/Folders.h"

std::FILE* DoOuvreFichierResultatScan(const char* chemin) {
  std::FILE* fichier = std::fopen(chemin, "wb");
  if (fichier == nullptr) {
    Collapse(TexteMessage(MSG_ECRITURE_FICHIER), chemin);
    return nullptr;
  }
  // The document header of the collection is not written yet: no reader of it exists so far.
  return fichier;
}

bool SauvePageScan(std::FILE* /*fichier*/, const PageScan& /*page*/) {
  // Page blocks are not written yet; the formatting pass that reads them is not built either.
  return true;
}

void DoFermeFichierResultatScan(const char* /*chemin*/, std::FILE* fichier) {
  if (fichier != nullptr) std::fclose(fichier);
}

void DoEffaceFichierResultatScan(const char* chemin) {
  if (chemin != nullptr && FileExists(chemin)) DeleteFile(chemin);
}
