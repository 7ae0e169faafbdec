// Page loading shared by the commands that analyse one page image.
#pragma once
#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/storage/Offscreen.h"
#include "engine/frame/Status.h"
#include "engine/project/ListeScan.h"
#include "toolbox/Alert.h"

/// Adds the options that raise the page budgets of the loaders to a command that loads pages:
/// --max-megapixels (pixels of one page) and --max-pages (pages of one file).
void AjouteOptionsBudgets(CLI::App* commande);

/// Keeps the alerts raised while it lives, so that a command can report a failure in one line.
class AlertesRetenues {
 public:
  AlertesRetenues();
  ~AlertesRetenues();
  AlertesRetenues(const AlertesRetenues&) = delete;
  AlertesRetenues& operator=(const AlertesRetenues&) = delete;
  /// The kept alerts in one text: the last one, then the earlier ones in parentheses.
  std::string Texte() const;
  /// Stops keeping and shows the kept alerts as they would have been shown.
  void Relache();

 private:
  AlertSink precedent_;
  std::vector<std::string> textes_;
  bool retient_ = true;
};

/// Loads and prepares the image of `entree` (AppliqueOperationsFichier). When no page comes back,
/// the load's alerts are reported as one line on stderr naming `commande`.
/// \return the page (owned by the caller) or null; `statut` receives the StatutChargeFichierScan.
OffscreenPtr ChargeEntreePage(FichierScan& entree, const char* commande, int16_t& statut);

/// Gives `entree` the settings of a new page of an empty list and the folder and name of `image`.
/// \return false, after one line on stderr naming `commande`, when the path has no file name or
///         its folder or name does not fit the entry's fields.
bool InitEntreePageNouvelle(FichierScan& entree, const std::string& image, const char* commande);

/// Loads the standard configuration, then loads `image` and prepares it as a new page of an empty
/// list is prepared. `seuillee` receives the page's own thresholding switch (what the driver needs
/// to make the page ready for recognition).
/// \return the page (owned by the caller), or null with `codeSortie` set to kSortieEchec (the page
///         could not be prepared) or kSortieUsage (the path is too long, the file is missing or
///         unreadable).
OffscreenPtr ChargePageNouvelle(const std::string& image, const char* commande, int& codeSortie, bool& seuillee);

/// ChargePageNouvelle, then the page thresholded as a recognition run does for a page whose own
/// thresholding is off.
OffscreenPtr PreparePageNouvelle(const std::string& image, const char* commande, int& codeSortie);

/// True when the music font can be used; otherwise one line on stderr naming `commande`.
bool PoliceMusiqueOuMessage(const char* commande);

/// Prints the status errors of a run on stderr, prefixed with the command's name, while it lives.
class StatusErreursConsole : public StatusSink {
 public:
  explicit StatusErreursConsole(const char* commande);
  ~StatusErreursConsole() override;
  StatusErreursConsole(const StatusErreursConsole&) = delete;
  StatusErreursConsole& operator=(const StatusErreursConsole&) = delete;
  void Diagnostic(const std::string& texte, bool erreur) override;

 private:
  const char* commande_;
};
