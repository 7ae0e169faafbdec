/*
 * Relays a recognition run's progress from the engine to the dialog's widgets. Commence resets the
 * figures and shows the dialog, then the engine's sink calls update a label, the bar or the
 * diagnostics, and Termine closes the run. All sink calls except Diagnostic and Estimation also
 * process pending Qt events. A cancel click sets annule_, which Idle hands back to the engine at
 * its next poll and which Termine reads to pick its closing text.
 */
#include "gui/FenetreStatus.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/Textes.h"

FenetreStatus::FenetreStatus(QWidget* parent) : QDialog(parent) {
  setObjectName("fenetreStatus");
  setWindowTitle(Texte(T_STATUS));
  auto* colonne = new QVBoxLayout(this);
  passe_ = new QLabel(this);
  page_ = new QLabel(this);
  estimation_ = new QLabel(this);
  barre_ = new QProgressBar(this);
  barre_->setRange(0, 100);
  diagnostics_ = new QPlainTextEdit(this);
  diagnostics_->setReadOnly(true);
  diagnostics_->setMinimumSize(360, 120);
  annuler_ = new QPushButton(Texte(T_ANNULER), this);
  annuler_->setObjectName("annulerCalcul");
  colonne->addWidget(passe_);
  colonne->addWidget(barre_);
  auto* ligne = new QHBoxLayout;
  page_->setMinimumWidth(140);
  estimation_->setMinimumWidth(140);
  estimation_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  ligne->addWidget(page_);
  ligne->addStretch();
  ligne->addWidget(estimation_);
  colonne->addLayout(ligne);
  colonne->addWidget(diagnostics_);
  colonne->addWidget(annuler_, 0, Qt::AlignRight);
  // The button is disabled after the first click, and annule_ stays true until the next Commence.
  connect(annuler_, &QPushButton::clicked, this, [this]() {
    annule_ = true;
    annuler_->setEnabled(false);
    SetModeBreak(1);
  });
}

// Processing all events lets repaints and the cancel click run inside the engine's own call stack.
void FenetreStatus::Evenements() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void FenetreStatus::Commence(const QString& titre) {
  // Reset before showing, so a cancel left from the previous run does not stop this one at its
  // first Idle.
  annule_ = false;
  nbPages_ = 0;
  derniereErreur_.clear();
  annuler_->setEnabled(true);
  annuler_->setText(Texte(T_ANNULER));
  setWindowTitle(Texte(T_STATUS) + " - " + titre);
  passe_->clear();
  page_->clear();
  estimation_->clear();
  barre_->setValue(0);
  diagnostics_->clear();
  show();
  raise();
  Evenements();
}

void FenetreStatus::Termine(bool ok) {
  annuler_->setEnabled(false);
  // Success wins, then cancel, then failure: a run that returns false after a cancel click shows
  // the cancelled text.
  passe_->setText(ok ? Texte(T_CALCUL_TERMINE) : (annule_ ? Texte(T_CALCUL_ANNULE) : Texte(T_CALCUL_ECHOUE)));
  if (ok) {
    // A run that ended well needs no more attention; a failure stays with its diagnostics.
    barre_->setValue(100);
    hide();
  }
}

void FenetreStatus::Ouvre(int16_t nbPages, const char* titre) {
  // A count of zero or less keeps the previous count.
  if (nbPages > 0) nbPages_ = nbPages;
  // A null or empty title keeps the one set by Commence.
  if (titre != nullptr && titre[0] != '\0') setWindowTitle(Texte(T_STATUS) + " - " + QString::fromUtf8(titre));
  Evenements();
}

void FenetreStatus::Ferme() { Evenements(); }

void FenetreStatus::Passe(int16_t numeroPasse) {
  passe_->setText(QString::fromUtf8(NomPasseStatus(numeroPasse)));
  emit PasseCommencee(numeroPasse);
  Evenements();
}

void FenetreStatus::Page(int16_t numero, int16_t nbPages) {
  nbPages_ = nbPages;
  page_->setText(Texte(T_PAGE_N_SUR).arg(numero).arg(nbPages));
  emit PageCommencee(numero, nbPages);
  Evenements();
}

void FenetreStatus::Pourcent(int16_t pourcent) {
  barre_->setValue(pourcent);
  emit PourcentAtteint(pourcent);
  Evenements();
}

void FenetreStatus::Diagnostic(const std::string& texte, bool erreur) {
  const QString ligne = QString::fromUtf8(texte.c_str());
  // Only the latest error is kept for DerniereErreur, while every error line appears in the log
  // marked with "! ".
  if (erreur) derniereErreur_ = ligne;
  diagnostics_->appendPlainText((erreur ? "! " : "") + ligne);
}

void FenetreStatus::Estimation(int32_t secondes) {
  // For example, 125 seconds gives 2 minutes and "05", padded to two digits.
  estimation_->setText(Texte(T_ESTIMATION).arg(secondes / 60).arg(secondes % 60, 2, 10, QChar('0')));
}

bool FenetreStatus::Idle() {
  Evenements();
  // True tells the engine to stop.
  return annule_;
}

QString FenetreStatus::TextePasse() const { return passe_->text(); }
QString FenetreStatus::TextePage() const { return page_->text(); }
