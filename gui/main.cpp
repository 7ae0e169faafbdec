// orvella-scan-gui [PROJECT.fsf | IMAGE]: the window program.
//
// Start-up: the engine's start (folders, the unclean-exit check with its question, default
// parameters and the standard configuration, preferences), the interface language, the recent
// files, the window, then the project given (or an image as a new project's page), or the last
// project when the preferences ask for it. The event loop computes one missing thumbnail per idle
// turn. Quitting asks before a modified project is discarded; then the engine's end closes and
// deletes the temporary files and clears the run marker.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>
#include <string>

#include "engine/driver/Main.h"
#include "engine/frame/PoliceMusique.h"
#include "engine/frame/Status.h"
#include "engine/project/ListeScan.h"
#include "engine/storage/LastFichiers.h"
#include "engine/storage/Preferences.h"
#include "gui/FenetrePrincipale.h"
#include "gui/Textes.h"
#include "scorebridge/Scorebridge.h"

namespace {

// A termination signal (a session ending, kill, Ctrl+C in the terminal) ends the program the way
// Quit does, past the question about a modified project: a run in progress is broken off and the
// engine's end clears the temporary files and the run marker, so the next start reports no unclean
// exit. The handler only writes a byte to a pipe; the event loop does the rest.
int tubeSignaux[2] = {-1, -1};
bool arretDemande = false;

void SurSignal(int) {
  const char octet = 1;
  [[maybe_unused]] const ssize_t ecrit = write(tubeSignaux[1], &octet, 1);
}

void InstalleArretSurSignal(QApplication& application) {
  if (pipe2(tubeSignaux, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notificateur = new QSocketNotifier(tubeSignaux[0], QSocketNotifier::Read, &application);
  QObject::connect(notificateur, &QSocketNotifier::activated, &application, [notificateur]() {
    char octet = 0;
    while (read(tubeSignaux[0], &octet, 1) > 0) {
    }
    notificateur->setEnabled(false);
    arretDemande = true;
    SetModeBreak(1);
    QApplication::exit(128 + SIGTERM);
  });
  struct sigaction action {};
  action.sa_handler = SurSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("Orvella Scan");
  // Before the run marker is written, so that a signal never leaves it behind.
  InstalleArretSurSignal(application);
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
    // A signal met while starting (the unclean-exit question runs an event loop) ends here.
    QCoreApplication::processEvents();
    code = arretDemande ? 128 + SIGTERM : QApplication::exec();
  }
  TermineOrvellaScan();
  return code;
}
