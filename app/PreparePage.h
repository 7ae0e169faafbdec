// Page loading shared by the commands that analyse one page image.
#pragma once
#include <string>

#include "engine/frame/Offscreen.h"
#include "engine/frame/Status.h"
#include "engine/storage/ListeScan.h"

/// Gives `entree` the settings of a new page of an empty list and the folder and name of `image`.
/// \return false, after one line on stderr naming `commande`, when the path has no file name or
///         its folder or name does not fit the entry's fields.
bool InitEntreePageNouvelle(FichierScan& entree, const std::string& image, const char* commande);

/// Loads `image` and prepares it as a new page of an empty list is prepared, then thresholds it as
/// a recognition run does for a page whose own thresholding is off.
/// \return the page (owned by the caller), or null with `codeSortie` set to 1 (the page could not
///         be prepared) or 2 (the path is too long, the file is missing or unreadable).
OffscreenPtr PreparePageNouvelle(const std::string& image, const char* commande, int& codeSortie);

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
