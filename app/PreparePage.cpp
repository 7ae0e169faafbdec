/*
 * Loads one page image for the commands that analyse a single page. The flow is: the budget
 * options, a scoped holder that catches alerts during a load so a failure becomes one stderr line,
 * and the chain that fills a new-page entry, loads it and, in PreparePageNouvelle, prepares it for
 * recognition. ChargePageNouvelle loads the standard configuration before it fills the entry.
 * StatusErreursConsole is the status sink for as long as it lives.
 */
#include "app/PreparePage.h"

#include "app/CommandSupport.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/driver/Compute.h"
#include "engine/frame/ConfigCalcul.h"
#include "engine/frame/LoadImage.h"
#include "engine/frame/PoliceMusique.h"
#include "engine/frame/Scan.h"
#include "engine/records/PageScan.h"

void AjouteOptionsBudgets(CLI::App* commande) {
  // The value is in megapixels and is rounded to whole pixels, so 2.5 becomes 2500000. The upper
  // bound is 32767 × 32767 = 1073676289 pixels, about 1073 megapixels.
  commande
      ->add_option_function<double>(
          "--max-megapixels",
          [](double megapixels) { FixeNombreMaxPixelsImage(std::llround(megapixels * 1e6)); },
          FormatMessage("largest page in megapixels (default %.1f); a larger page is refused",
                        static_cast<double>(kNombreMaxPixelsImage) / 1e6))
      ->check(CLI::Range(0.01, 1073.0));  // a page bitmap has sides of at most 32767 pixels
  commande
      ->add_option_function<int32_t>(
          "--max-pages", [](int32_t pages) { FixeNombreMaxPagesFichier(pages); },
          FormatMessage("most pages one file (a multi-page TIFF, a PDF) may bring (default %d)", kNombreMaxPagesFichier))
      ->check(CLI::Range(1, 32767));
}

// SetAlertSink hands back the sink it replaces, which is kept so the destructor or Relache can put
// it back.
AlertesRetenues::AlertesRetenues()
    : precedent_(SetAlertSink([this](const std::string& texte) { textes_.push_back(texte); })) {}

AlertesRetenues::~AlertesRetenues() {
  if (retient_) SetAlertSink(precedent_);
}

std::string AlertesRetenues::Texte() const {
  if (textes_.empty()) return {};
  std::string texte = textes_.back();
  // With kept alerts A, B, C the text is "C (A; B)". One alert gives "A" with no parentheses, and
  // none gives "".
  for (size_t i = 0; i + 1 < textes_.size(); ++i) texte += (i == 0 ? " (" : "; ") + textes_[i];
  if (textes_.size() > 1) texte += ")";
  return texte;
}

// The previous sink is restored before the replay, so the replayed alerts reach it instead of
// being appended to textes_ again. A second call does nothing.
void AlertesRetenues::Relache() {
  if (!retient_) return;
  SetAlertSink(precedent_);
  retient_ = false;
  for (const std::string& texte : textes_) Alerte("%s", texte.c_str());
}

// Alerts are held during the load. On failure they become one usage error naming `commande`. On
// success they are shown normally.
OffscreenPtr ChargeEntreePage(FichierScan& entree, const char* commande, int16_t& statut) {
  AlertesRetenues alertes;
  OffscreenPtr page = AppliqueOperationsFichier(entree, &statut);
  if (page == nullptr) {
    Erreur(kSortieUsage, alertes.Texte(), commande);
  } else {
    alertes.Relache();
  }
  return page;
}

bool InitEntreePageNouvelle(FichierScan& entree, const std::string& image, const char* commande) {
  InitReglagesNouvellePage(entree);
  const std::filesystem::path chemin(image);
  const std::string dossier = chemin.parent_path().string();
  const std::string nom = chemin.filename().string();
  // The ">=" keeps one byte free for the terminating NUL that the copies below include. A path
  // ending in a separator, such as "scores/", has an empty file name and is refused.
  if (nom.empty() || dossier.size() >= sizeof entree.libPath || nom.size() >= sizeof entree.nom) {
    Erreur(kSortieUsage, "the path '" + image + "' is not a usable file name", commande);
    return false;
  }
  // A folder or a device is no image; a missing file is reported by the loader.
  std::error_code erreur;
  // The error_code form of exists does not throw, and an unreadable state counts as absent. Only
  // an existing path is probed, so a missing file is left for the loader to report.
  if (std::filesystem::exists(chemin, erreur)) {
    if (const std::string probleme = ProblemeEntree(Absolu(image)); !probleme.empty()) {
      Erreur(kSortieUsage, "cannot read '" + image + "': " + probleme, commande);
      return false;
    }
  }
  std::memcpy(entree.libPath, dossier.c_str(), dossier.size() + 1);
  std::memcpy(entree.nom, nom.c_str(), nom.size() + 1);
  return true;
}

OffscreenPtr ChargePageNouvelle(const std::string& image, const char* commande, int& codeSortie, bool& seuillee) {
  // The page is recognised with the user's standard configuration, as a new project would be.
  ChargeConfigStd(listeFichiers.configCalcul);
  FichierScan entree;
  if (!InitEntreePageNouvelle(entree, image, commande)) {
    codeSortie = kSortieUsage;
    return nullptr;
  }
  int16_t statut = CHARGE_OK;
  OffscreenPtr page = ChargeEntreePage(entree, commande, statut);
  if (page == nullptr) {
    // A low-memory or temporary load failure is a failed run (kSortieEchec). Every other failed
    // status is bad input (kSortieUsage).
    codeSortie = statut == CHARGE_MEMOIRE_INSUFFISANTE || statut == CHARGE_ERREUR_TEMPORAIRE ? kSortieEchec : kSortieUsage;
    return nullptr;
  }
  seuillee = entree.isSeuillage != 0;
  codeSortie = kSortieSucces;
  return page;
}

OffscreenPtr PreparePageNouvelle(const std::string& image, const char* commande, int& codeSortie) {
  bool seuillee = false;
  OffscreenPtr page = ChargePageNouvelle(image, commande, codeSortie, seuillee);
  // codeSortie has already been set by ChargePageNouvelle, so preparation runs only on a loaded
  // page and leaves the code as it is.
  if (page != nullptr) PrepareReconnaissance(&page, seuillee, kSeuilCalcul);
  return page;
}

bool PoliceMusiqueOuMessage(const char* commande) {
  std::string message;
  if (PoliceMusiqueDisponible(&message)) return true;
  Erreur(kSortieEchec, message, commande);
  return false;
}

// The sink is installed before the status is opened, and the destructor closes the status before
// removing the sink. This keeps messages from the open and close reaching this object.
StatusErreursConsole::StatusErreursConsole(const char* commande) : commande_(commande) {
  FixeStatusSink(this);
  OuvreStatus(1, nullptr);
}

StatusErreursConsole::~StatusErreursConsole() {
  FermeStatus();
  FixeStatusSink(nullptr);
}

// Only error diagnostics are printed. Other status text is dropped.
void StatusErreursConsole::Diagnostic(const std::string& texte, bool erreur) {
  if (erreur) Erreur(kSortieEchec, texte, commande_);
}
