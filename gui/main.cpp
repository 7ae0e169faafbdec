// orvella-scan-gui [PROJECT.fsf | IMAGE]: the window program.
//
// Start-up: the engine's start (folders, the unclean-exit check with its question, default
// parameters and the standard configuration, preferences), the interface language, the recent
// files, the window, then the project given (or an image as a new project's page), or the last
// project when the preferences ask for it. The event loop computes one missing thumbnail per idle
// turn. Quitting asks before a modified project is discarded; then the engine's end closes and
// deletes the temporary files and clears the run marker.
#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <string>

#include "engine/driver/Main.h"
#include "engine/frame/PoliceMusique.h"
#include "engine/project/ListeScan.h"
#include "engine/storage/LastFichiers.h"
#include "engine/storage/Preferences.h"
#include "gui/FenetrePrincipale.h"
#include "gui/Textes.h"
#include "scorebridge/Scorebridge.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("Orvella Scan");
  const bool demarre = DemarreOrvellaScan([]() {
    ChargeLangueGui();
    const auto reponse = QMessageBox::question(nullptr, "Orvella Scan", Texte(T_SORTIE_INCORRECTE));
    return reponse == QMessageBox::Yes ? kReponseEffaceConfiguration : 0;
  });
  if (!demarre) {
    QMessageBox::critical(nullptr, "Orvella Scan", "Cannot set up the program's folders.");
    return 1;
  }
  ChargeLangueGui();
  ChargeFichiersMenu();
  FixeConvertisseurSxf(Scorebridge);
  int code = 0;
  {
    FenetrePrincipale fenetre;
    if (VeskPref.ZoomWindow) {
      fenetre.showMaximized();
    } else {
      fenetre.show();
    }
    std::string message;
    if (!PoliceMusiqueDisponible(&message)) QMessageBox::warning(&fenetre, "Orvella Scan", QString::fromStdString(message));
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 1) {
      const QString chemin = QFileInfo(arguments[1]).absoluteFilePath();
      if (chemin.endsWith(".fsf", Qt::CaseInsensitive)) {
        fenetre.OuvreProjet(chemin);
      } else {
        fenetre.AjouteImage(chemin);
      }
    } else if (VeskPref.ChargerDernierDocument && ChargePrefDernierFichier()) {
      fenetre.MetAJourTout();
    }
    code = QApplication::exec();
  }
  TermineOrvellaScan();
  return code;
}
