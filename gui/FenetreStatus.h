// The status window of a recognition run: pass name, percent as a progress bar, page n of N,
// estimated time, diagnostics and errors, and a cancel button that sets the engine's break request.
//
// Responsiveness: the engine runs on the window's own thread and polls its status sink; every call
// of the sink (and the sink's Idle, which BreakUtilisateur calls between steps) processes the
// pending Qt events, so the window repaints, the cancel button answers and the run stops at its
// next step as a failure. The main window disables its menus and views while a run goes, so that
// no event handler starts a second run or touches the project under the running one.
#pragma once
#include <QDialog>
#include <QString>
#include <cstdint>
#include <string>

#include "engine/frame/Status.h"

class QLabel;
class QProgressBar;
class QPlainTextEdit;
class QPushButton;

class FenetreStatus : public QDialog, public StatusSink {
  Q_OBJECT

 public:
  explicit FenetreStatus(QWidget* parent = nullptr);

  // StatusSink
  void Ouvre(int16_t nbPages, const char* titre) override;
  void Ferme() override;
  void Passe(int16_t numeroPasse) override;
  void Page(int16_t numero, int16_t nbPages) override;
  void Pourcent(int16_t pourcent) override;
  void Diagnostic(const std::string& texte, bool erreur) override;
  void Estimation(int32_t secondes) override;
  bool Idle() override;

  /// Starts a run: clears the figures and the cancel request, shows the window.
  void Commence(const QString& titre);
  /// Ends a run: a run that succeeded hides the window; a failed or cancelled one leaves it open
  /// with its diagnostics.
  void Termine(bool ok);
  bool Annule() const { return annule_; }
  QPushButton* BoutonAnnuler() const { return annuler_; }
  QProgressBar* Barre() const { return barre_; }
  QString TextePasse() const;
  QString TextePage() const;
  QString DerniereErreur() const { return derniereErreur_; }

 signals:
  void PageCommencee(int numero, int nbPages);
  void PasseCommencee(int numeroPasse);
  void PourcentAtteint(int pourcent);

 private:
  void Evenements();

  QLabel* passe_;
  QLabel* page_;
  QLabel* estimation_;
  QProgressBar* barre_;
  QPlainTextEdit* diagnostics_;
  QPushButton* annuler_;
  bool annule_ = false;
  int nbPages_ = 0;
  QString derniereErreur_;
};
