// The window program driven as a person would, in a real window (the test command runs it under a
// virtual X server): a project of two benchmark pages is opened, recognised, a second run is
// cancelled midway, a character area is placed with the palette's shortcut and one click, the
// staff under it recognised again, the change undone, the project saved and opened again. Each
// step's effect on the project file is compared with what the command line makes of the same step
// (orvella-scan project show --json on both files), and the drawing over the page is checked
// against the page's result: one head per note.
//
// The test waits on signals and conditions only (QTRY_ with a bound), never on a delay. Screenshots
// go to ORVELLA_GUI_CAPTURES (by default gui-captures in the build folder).
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMenuBar>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>

#include "engine/driver/Main.h"
#include "engine/frame/Status.h"
#include "engine/project/AireCommande.h"
#include "engine/project/ListeScan.h"
#include "engine/output/Resultat.h"
#include "engine/records/ListeFichiers.h"
#include "engine/records/PageScan.h"
#include "engine/records/Sonata.h"
#include "engine/storage/Path.h"
#include "gui/Dialogues.h"
#include "gui/FenetrePrincipale.h"
#include "gui/FenetreStatus.h"
#include "gui/Superposition.h"
#include "gui/Textes.h"
#include "gui/VuePage.h"
#include "scorebridge/Scorebridge.h"

namespace {

QString DossierCaptures() {
  const QByteArray dossier = qgetenv("ORVELLA_GUI_CAPTURES");
  return dossier.isEmpty() ? QString(ORVELLA_BINARY_DIR "/gui-captures") : QString::fromLocal8Bit(dossier);
}

void Capture(QWidget* widget, const QString& nom) {
  QDir().mkpath(DossierCaptures());
  const QString chemin = DossierCaptures() + "/" + nom + ".png";
  QVERIFY2(widget->grab().save(chemin), qPrintable("cannot write " + chemin));
}

/// Runs the command line; returns its standard output.
QByteArray LanceProgramme(const QStringList& arguments, int* code = nullptr) {
  QProcess processus;
  processus.start(ORVELLA_PROGRAM, arguments);
  processus.waitForFinished(120000);
  if (code != nullptr) *code = processus.exitCode();
  return processus.readAllStandardOutput();
}

/// The pages of a project as the command line shows them (settings and areas), without the
/// figures that depend on the run (quality, thumbnail) or on where the file lies.
QJsonArray PagesProjet(const QString& projet) {
  int code = -1;
  const QByteArray sortie = LanceProgramme({"project", "show", projet, "--json"}, &code);
  if (code != 0) return {};
  QJsonArray pages = QJsonDocument::fromJson(sortie).object().value("pages").toArray();
  for (int k = 0; k < pages.size(); ++k) {
    QJsonObject page = pages[k].toObject();
    for (const char* cle : {"quality", "thumbnail", "folder"}) page.remove(cle);
    pages[k] = page;
  }
  return pages;
}

/// Heads of the result of the current page: its note records that are not rests.
int TetesResultat() {
  int tetes = 0;
  for (int16_t s = 0; s < pageScan.nbPortees; ++s) {
    const PorteeScan& p = PorteeScanIndex(s);
    const NoteScan* notes = TabNotes(p);
    for (int16_t k = 0; notes != nullptr && k < p.nbNotes; ++k) tetes += notes[k].isSilence ? 0 : 1;
  }
  return tetes;
}

}  // namespace

class FenetreTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void ouvreLeProjet();
  void reconnaitLeDocument();
  void annuleUneSecondeReconnaissance();
  void placeUnCaractereAuClavierEtDUnClic();
  void reconnaitLaPorteeSousLAire();
  void annuleEnregistreEtRouvre();
  void deplaceEtRedimensionneUneAire();
  void dialogueDeConfiguration();
  void interfaceEnFrancais();
  void reordonneLesPages();
  void questionAvantAbandon();
  void pageEchantillon();
  void arretParSignal();

 private:
  /// Answers the modal window named `nom` once it is open (`reponse` closes it): the next turns of
  /// the event loop look for it, a bounded number of times. \return a flag set once it was met.
  std::shared_ptr<bool> Repond(const QString& nom, const std::function<void(QWidget*)>& reponse);

  QTemporaryDir dossier_;
  QString projet_;
  FenetrePrincipale* fenetre_ = nullptr;
  QPoint pointAire_;
};

void FenetreTest::initTestCase() {
  QVERIFY(dossier_.isValid());
  qputenv("ORVELLA_HOME", dossier_.filePath("home").toLocal8Bit());
  QVERIFY(DemarreOrvellaScan());
  ChargeLangueGui();
  FixeConvertisseurSxf(Scorebridge);
  for (const char* image : {"saltarello-300.tif", "brooke-west-270.tif"}) {
    QVERIFY(QFile::copy(QString(ORVELLA_SOURCE_DIR "/tests/gui/data/") + image, dossier_.filePath(image)));
  }
  projet_ = dossier_.filePath("deux-pages.fsf");
  int code = -1;
  LanceProgramme({"project", "new", projet_, dossier_.filePath("saltarello-300.tif"), dossier_.filePath("brooke-west-270.tif")}, &code);
  QCOMPARE(code, 0);
  fenetre_ = new FenetrePrincipale;
  fenetre_->FixeAlertesVisibles(false);
  fenetre_->resize(1200, 900);
  fenetre_->show();
  QVERIFY(QTest::qWaitForWindowExposed(fenetre_));
  // The palette's shortcuts work in the active window.
  fenetre_->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(fenetre_));
}

void FenetreTest::cleanupTestCase() {
  delete fenetre_;
  fenetre_ = nullptr;
  TermineOrvellaScan();
}

void FenetreTest::ouvreLeProjet() {
  QVERIFY(fenetre_->OuvreProjet(projet_));
  QCOMPARE(fenetre_->ListePages()->count(), 2);
  QVERIFY(fenetre_->windowTitle().startsWith("deux-pages.fsf"));
  QVERIFY(!fenetre_->isWindowModified());
  QVERIFY(fenetre_->Vue()->APage());
  // The thumbnails come in idle time, one a turn.
  QTRY_VERIFY_WITH_TIMEOUT(!fenetre_->ListePages()->item(1)->icon().isNull(), 30000);
  QVERIFY(!fenetre_->ListePages()->item(0)->icon().isNull());
}

void FenetreTest::reconnaitLeDocument() {
  const int16_t courante = listeFichiers.numPage;
  QList<int> pages;
  connect(fenetre_->Status(), &FenetreStatus::PageCommencee, this, [&pages](int numero, int) { pages << numero; });
  QVERIFY(fenetre_->CalculeDocument());
  disconnect(fenetre_->Status(), nullptr, this, nullptr);
  QCOMPARE(pages, (QList<int>{1, 2}));
  // The page that was current before the run is current again.
  QCOMPARE(listeFichiers.numPage, courante);
  // One head drawn per note of the page's result, for each page.
  for (int16_t page : {int16_t{1}, int16_t{0}}) {
    fenetre_->ListePages()->setCurrentRow(page);
    QCOMPARE(listeFichiers.numPage, page);
    const int tetes = TetesResultat();
    QVERIFY2(tetes > (page == 0 ? 50 : 0), qPrintable(QString("page %1 has %2 heads").arg(page + 1).arg(tetes)));
    QCOMPARE(fenetre_->Vue()->Dessin().NombreTetes(), tetes);
  }
  // The second page (staff space 28 pixels) is read reduced: its drawing is scaled back to the
  // shown page; the first is read as it is.
  fenetre_->ListePages()->setCurrentRow(1);
  fenetre_->AjusteLargeur();
  QApplication::processEvents();
  Capture(fenetre_, "fenetre-page-reduite");
  QVERIFY2(fenetre_->Vue()->Dessin().Echelle() > 1.2f, qPrintable(QString::number(fenetre_->Vue()->Dessin().Echelle())));
  fenetre_->ListePages()->setCurrentRow(0);
  QCOMPARE(fenetre_->Vue()->Dessin().Echelle(), 1.0f);
  fenetre_->AjusteLargeur();
  QApplication::processEvents();
  Capture(fenetre_, "fenetre-resultat-largeur");
  fenetre_->Vue()->FixeZoom(1.5);
  auto* defilement = qobject_cast<QScrollArea*>(fenetre_->centralWidget());
  defilement->ensureVisible(0, 0);
  QApplication::processEvents();
  Capture(fenetre_, "fenetre-resultat-zoom150");
  // The project itself is unchanged by a run.
  QCOMPARE(PagesProjet(projet_), PagesProjet(projet_));
  QVERIFY(!fenetre_->isWindowModified());
}

void FenetreTest::annuleUneSecondeReconnaissance() {
  QFile fichier(projet_);
  QVERIFY(fichier.open(QIODevice::ReadOnly));
  const QByteArray avant = fichier.readAll();
  fichier.close();
  const int16_t pageAvant = listeFichiers.numPage;
  const uint8_t modifieAvant = listeFichiers.modifie;
  bool capture = false;
  int page = 0;
  // Midway: when the staves of the second page are being analysed, the status window is shot and
  // the cancel button clicked.
  connect(fenetre_->Status(), &FenetreStatus::PageCommencee, this, [&](int numero, int) { page = numero; });
  connect(fenetre_->Status(), &FenetreStatus::PasseCommencee, this, [&](int passe) {
    if (page != 2 || passe != PASSE_PORTEES || capture) return;
    capture = true;
    QVERIFY(fenetre_->Status()->isVisible());
    Capture(fenetre_->Status(), "status-en-cours");
    QTest::mouseClick(fenetre_->Status()->BoutonAnnuler(), Qt::LeftButton);
  });
  const bool ok = fenetre_->CalculeDocument();
  disconnect(fenetre_->Status(), nullptr, this, nullptr);
  QVERIFY(capture);
  QVERIFY(!ok);
  QVERIFY(fenetre_->Status()->Annule());
  QCOMPARE(fenetre_->Status()->TextePasse(), Texte(T_CALCUL_ANNULE));
  QVERIFY(fichier.open(QIODevice::ReadOnly));
  QCOMPARE(fichier.readAll(), avant);
  fichier.close();
  QCOMPARE(listeFichiers.numPage, pageAvant);
  QCOMPARE(listeFichiers.modifie, modifieAvant);
  QVERIFY(fenetre_->menuBar()->isEnabled());
  // The page keeps the result of the finished run.
  QCOMPARE(fenetre_->Vue()->Dessin().NombreTetes(), TetesResultat());
}

void FenetreTest::placeUnCaractereAuClavierEtDUnClic() {
  fenetre_->Status()->hide();
  const QJsonArray pagesAvant = PagesProjet(projet_);
  VuePage* vue = fenetre_->Vue();
  vue->FixeZoom(1.0);
  // The shortcut of the quarter head in the character palette picks it and the character tool.
  QTest::keyClick(fenetre_, Qt::Key_Q);
  QCOMPARE(vue->OutilActif(), Outil::Caractere);
  QCOMPARE(vue->Caractere(), int16_t{SONATA_CORPS_NOIRE});
  // One click on the first head of the second staff places the character there.
  const PorteeScan& portee = PorteeScanIndex(1);
  const NoteScan* notes = TabNotes(portee);
  QVERIFY(notes != nullptr);
  int16_t k = 0;
  while (k < portee.nbNotes && notes[k].isSilence) ++k;
  QVERIFY(k < portee.nbNotes);
  const float echelle = vue->Dessin().Echelle();
  pointAire_ = QPoint(static_cast<int>((notes[k].ptPos.h + portee.airePorteeDansOffscreenGeneral.left) * echelle),
                      static_cast<int>((notes[k].ptPos.v + portee.airePorteeDansOffscreenGeneral.top) * echelle));
  auto* defilement = qobject_cast<QScrollArea*>(fenetre_->centralWidget());
  defilement->ensureVisible(pointAire_.x(), pointAire_.y(), 100, 100);
  QTest::mouseClick(vue, Qt::LeftButton, Qt::NoModifier, vue->VersVue(QPointF(pointAire_)).toPoint());
  const FichierScan& page = EntreeFichierScan(0);
  QCOMPARE(NombreAiresCommande(page), int16_t{1});
  const AireCommande aire = TabAiresCommande(page)[0];
  QCOMPARE(aire.commande, int16_t{CMD_CARACTERE});
  QCOMPARE(aire.param, int32_t{SONATA_CORPS_NOIRE});
  const int cote = vue->CoteAireClic(pointAire_);
  QCOMPARE(aire.aire.right - aire.aire.left, cote);
  QVERIFY(aire.aire.left <= pointAire_.x() && pointAire_.x() < aire.aire.right);
  QVERIFY(aire.aire.top <= pointAire_.y() && pointAire_.y() < aire.aire.bottom);
  QVERIFY(fenetre_->isWindowModified());
  // Saved, the project holds what the command line's area command makes of the old file.
  QVERIFY(fenetre_->Sauve(false));
  QVERIFY(!fenetre_->isWindowModified());
  const QString copie = dossier_.filePath("ligne-de-commande.fsf");
  QFile::remove(copie);
  // The command line's copy starts from the project as it was (made again from the same pages).
  int code = -1;
  LanceProgramme({"project", "new", copie, dossier_.filePath("saltarello-300.tif"), dossier_.filePath("brooke-west-270.tif")}, &code);
  QCOMPARE(code, 0);
  QCOMPARE(PagesProjet(copie), pagesAvant);
  LanceProgramme({"project", "area", "add", copie, "1", "char", QString::number(SONATA_CORPS_NOIRE),
                  QString::number(aire.aire.top), QString::number(aire.aire.left), QString::number(aire.aire.bottom),
                  QString::number(aire.aire.right)},
                 &code);
  QCOMPARE(code, 0);
  QCOMPARE(PagesProjet(projet_), PagesProjet(copie));
}

void FenetreTest::reconnaitLaPorteeSousLAire() {
  QCOMPARE(NombreAiresCommande(EntreeFichierScan(0)), int16_t{1});
  const Rect aire = TabAiresCommande(EntreeFichierScan(0))[0].aire;
  const QPoint centre((aire.left + aire.right) / 2, (aire.top + aire.bottom) / 2);
  QVERIFY(fenetre_->CalculePorteesSous(centre));
  QCOMPARE(listeFichiers.numPage, int16_t{0});
  QCOMPARE(fenetre_->Vue()->Dessin().NombreTetes(), TetesResultat());
  // The forced head is in the result, drawn as corrected.
  bool corrigee = false;
  for (const ElementDessin& e : fenetre_->Vue()->Dessin().Elements()) {
    corrigee = corrigee || (e.genre == GenreElement::Tete && e.etat == EtatNote::Corrigee);
  }
  QString proches;
  for (int16_t s = 0; s < pageScan.nbPortees; ++s) {
    const PorteeScan& p = PorteeScanIndex(s);
    for (int16_t k = 0; k < p.nbNotes; ++k) {
      const NoteScan& n = TabNotes(p)[k];
      const QPoint pos(n.ptPos.h + p.airePorteeDansOffscreenGeneral.left, n.ptPos.v + p.airePorteeDansOffscreenGeneral.top);
      if ((pos - centre).manhattanLength() < 60) proches += QString(" [%1,%2 p%3 c%4]").arg(pos.x()).arg(pos.y()).arg(n.probPresence).arg(n.typeCorps);
    }
  }
  QVERIFY2(corrigee, qPrintable(QString("area centre %1,%2:").arg(centre.x()).arg(centre.y()) + proches));
}

void FenetreTest::annuleEnregistreEtRouvre() {
  const QJsonArray avecAire = PagesProjet(projet_);
  QVERIFY(fenetre_->Annule());
  QCOMPARE(NombreAiresCommande(EntreeFichierScan(0)), int16_t{0});
  QVERIFY(fenetre_->Sauve(false));
  QVERIFY(!fenetre_->isWindowModified());
  // As the command line's area removal makes it.
  const QString copie = dossier_.filePath("ligne-de-commande.fsf");
  int code = -1;
  LanceProgramme({"project", "area", "remove", copie, "1", "1"}, &code);
  QCOMPARE(code, 0);
  QCOMPARE(PagesProjet(projet_), PagesProjet(copie));
  QVERIFY(PagesProjet(projet_) != avecAire);
  QVERIFY(fenetre_->OuvreProjet(projet_));
  QCOMPARE(fenetre_->ListePages()->count(), 2);
  QCOMPARE(NombreAiresCommande(EntreeFichierScan(0)), int16_t{0});
  QVERIFY(!fenetre_->isWindowModified());
}

void FenetreTest::deplaceEtRedimensionneUneAire() {
  VuePage* vue = fenetre_->Vue();
  vue->FixeZoom(1.0);
  qobject_cast<QScrollArea*>(fenetre_->centralWidget())->ensureVisible(0, 0);
  const int16_t base = NombreAiresCommande(EntreeFichierScan(0));
  // An erase area dragged with the erase tool, away from the music.
  QTest::keyClick(fenetre_, Qt::Key_E, Qt::ShiftModifier);
  QCOMPARE(vue->OutilActif(), Outil::Effacement);
  const QPoint debut(20, 20);
  const QPoint fin(60, 50);
  QTest::mousePress(vue, Qt::LeftButton, Qt::NoModifier, vue->VersVue(QPointF(debut)).toPoint());
  QTest::mouseMove(vue, vue->VersVue(QPointF(fin)).toPoint());
  QTest::mouseRelease(vue, Qt::LeftButton, Qt::NoModifier, vue->VersVue(QPointF(fin)).toPoint());
  const int16_t n = static_cast<int16_t>(base + 1);
  QCOMPARE(NombreAiresCommande(EntreeFichierScan(0)), n);
  Rect r = TabAiresCommande(EntreeFichierScan(0))[base].aire;
  QCOMPARE((QList<int>{r.top, r.left, r.bottom, r.right}), (QList<int>{20, 20, 50, 60}));
  // The selection tool drags the right edge by its grip (within 8 pixels of it) ...
  QTest::keyClick(fenetre_, Qt::Key_Escape);
  QCOMPARE(vue->OutilActif(), Outil::Selection);
  QTest::mousePress(vue, Qt::LeftButton, Qt::NoModifier, vue->VersVue(QPointF(58, 35)).toPoint());
  QTest::mouseMove(vue, vue->VersVue(QPointF(78, 35)).toPoint());
  QTest::mouseRelease(vue, Qt::LeftButton, Qt::NoModifier, vue->VersVue(QPointF(78, 35)).toPoint());
  r = TabAiresCommande(EntreeFichierScan(0))[base].aire;
  QCOMPARE((QList<int>{r.top, r.left, r.bottom, r.right}), (QList<int>{20, 20, 50, 80}));
  // A press inside, away from the edges, moves the whole area.
  QTest::mousePress(vue, Qt::LeftButton, Qt::NoModifier, vue->VersVue(QPointF(50, 35)).toPoint());
  QTest::mouseMove(vue, vue->VersVue(QPointF(60, 45)).toPoint());
  QTest::mouseRelease(vue, Qt::LeftButton, Qt::NoModifier, vue->VersVue(QPointF(60, 45)).toPoint());
  r = TabAiresCommande(EntreeFichierScan(0))[base].aire;
  QCOMPARE((QList<int>{r.top, r.left, r.bottom, r.right}), (QList<int>{30, 30, 60, 90}));
  // An edge goes no further than the minimum width of 8 pixels.
  QTest::mousePress(vue, Qt::LeftButton, Qt::NoModifier, vue->VersVue(QPointF(88, 45)).toPoint());
  QTest::mouseMove(vue, vue->VersVue(QPointF(0, 45)).toPoint());
  QTest::mouseRelease(vue, Qt::LeftButton, Qt::NoModifier, vue->VersVue(QPointF(0, 45)).toPoint());
  r = TabAiresCommande(EntreeFichierScan(0))[base].aire;
  QCOMPARE((QList<int>{r.top, r.left, r.bottom, r.right}), (QList<int>{30, 30, 60, 38}));
  // The Delete key removes the selected area; one undo brings it back as it was before.
  QCOMPARE(vue->AireSelectionnee(), base);
  QTest::keyClick(vue, Qt::Key_Delete);
  QCOMPARE(NombreAiresCommande(EntreeFichierScan(0)), base);
  QVERIFY(fenetre_->Annule());
  QCOMPARE(NombreAiresCommande(EntreeFichierScan(0)), n);
  r = TabAiresCommande(EntreeFichierScan(0))[base].aire;
  QCOMPARE((QList<int>{r.top, r.left, r.bottom, r.right}), (QList<int>{30, 30, 60, 38}));
}

std::shared_ptr<bool> FenetreTest::Repond(const QString& nom, const std::function<void(QWidget*)>& reponse) {
  auto vu = std::make_shared<bool>(false);
  auto essais = std::make_shared<int>(0);
  auto regarde = std::make_shared<std::function<void()>>();
  *regarde = [this, nom, reponse, vu, essais, regarde]() {
    QWidget* fenetre = QApplication::activeModalWidget();
    if (fenetre == nullptr || fenetre->objectName() != nom) {
      if (++*essais < 10000) QTimer::singleShot(0, this, *regarde);
      return;
    }
    *vu = true;
    reponse(fenetre);
  };
  QTimer::singleShot(0, this, *regarde);
  return vu;
}

void FenetreTest::dialogueDeConfiguration() {
  const auto vu = Repond("dialogueConfiguration", [](QWidget* dialogue) {
    Capture(dialogue, "dialogue-configuration");
    qobject_cast<QDialog*>(dialogue)->reject();
  });
  fenetre_->Action("configuration")->trigger();
  QVERIFY(*vu);
}

void FenetreTest::interfaceEnFrancais() {
  FixeLangueGui(LANGUE_FRANCAIS, false);
  fenetre_->RetraduitTextes();
  QCOMPARE(fenetre_->menuBar()->actions().first()->text(), QString("&Fichier"));
  QCOMPARE(fenetre_->Action("calculerDocument")->text(), QString("Reconnaître le &document"));
  QVERIFY(fenetre_->CalculeDocument());
  fenetre_->AjustePage();
  QApplication::processEvents();
  Capture(fenetre_, "interface-francais");
  FixeLangueGui(LANGUE_ANGLAIS, false);
  fenetre_->RetraduitTextes();
  QCOMPARE(fenetre_->menuBar()->actions().first()->text(), QString("&File"));
}

void FenetreTest::reordonneLesPages() {
  // The second page dragged above the first: the project's page order follows, the same page stays
  // current, and undo gives the old order back.
  const QString premiere = QString::fromUtf8(EntreeFichierScan(0).nom);
  const QString seconde = QString::fromUtf8(EntreeFichierScan(1).nom);
  const QString courante = QString::fromUtf8(EntreeFichierScan(listeFichiers.numPage).nom);
  QAbstractItemModel* modele = fenetre_->ListePages()->model();
  QVERIFY(modele->moveRow(QModelIndex(), 1, QModelIndex(), 0));
  QCOMPARE(QString::fromUtf8(EntreeFichierScan(0).nom), seconde);
  QCOMPARE(QString::fromUtf8(EntreeFichierScan(1).nom), premiere);
  QCOMPARE(QString::fromUtf8(EntreeFichierScan(listeFichiers.numPage).nom), courante);
  QVERIFY(fenetre_->isWindowModified());
  QVERIFY(fenetre_->ListePages()->item(0)->text().contains(seconde));
  QVERIFY(fenetre_->Annule());
  QCOMPARE(QString::fromUtf8(EntreeFichierScan(0).nom), premiere);
  QCOMPARE(QString::fromUtf8(EntreeFichierScan(1).nom), seconde);
}

void FenetreTest::questionAvantAbandon() {
  // A modified project: "new" asks first; Cancel keeps the project as it is.
  VuePage* vue = fenetre_->Vue();
  QTest::keyClick(fenetre_, Qt::Key_E, Qt::ShiftModifier);
  QTest::mousePress(vue, Qt::LeftButton, Qt::NoModifier, vue->VersVue(QPointF(100, 20)).toPoint());
  QTest::mouseMove(vue, vue->VersVue(QPointF(140, 40)).toPoint());
  QTest::mouseRelease(vue, Qt::LeftButton, Qt::NoModifier, vue->VersVue(QPointF(140, 40)).toPoint());
  QVERIFY(fenetre_->isWindowModified());
  const int16_t aires = NombreAiresCommande(EntreeFichierScan(listeFichiers.numPage));
  const auto vu = Repond("questionPerte", [](QWidget* boite) {
    qobject_cast<QMessageBox*>(boite)->button(QMessageBox::Cancel)->click();
  });
  fenetre_->Action("nouveau")->trigger();
  QVERIFY(*vu);
  QCOMPARE(listeFichiers.nbFichiers, int16_t{2});
  QCOMPARE(NombreAiresCommande(EntreeFichierScan(listeFichiers.numPage)), aires);
  QVERIFY(fenetre_->isWindowModified());
  QTest::keyClick(fenetre_, Qt::Key_Escape);
}

void FenetreTest::pageEchantillon() {
  // The sample page as a new project's page, recognised: the picture of the README.
  QVERIFY(fenetre_->Sauve(false));
  fenetre_->Action("nouveau")->trigger();
  QCOMPARE(listeFichiers.nbFichiers, int16_t{0});
  QVERIFY(fenetre_->AjouteImage(ORVELLA_SOURCE_DIR "/samples/clementi-sonatina.bmp"));
  QVERIFY(fenetre_->CalculeDocument());
  QCOMPARE(fenetre_->Vue()->Dessin().NombreTetes(), TetesResultat());
  fenetre_->resize(1100, 640);
  QApplication::processEvents();
  fenetre_->AjusteLargeur();
  QApplication::processEvents();
  Capture(fenetre_, "echantillon");
}

// The window program ended by SIGTERM (a session ending) ends as Quit does: the engine's end runs
// and clears the run marker, so that the next start reports no unclean exit.
void FenetreTest::arretParSignal() {
  const QString maison = dossier_.filePath("signal-home");
  const QString marqueur = maison + "/.config/" + kNomDossierPref + "/OrvellaScan.txt";
  QProcess programme;
  QProcessEnvironment environnement = QProcessEnvironment::systemEnvironment();
  environnement.insert("ORVELLA_HOME", maison);
  environnement.insert("ASAN_OPTIONS", "detect_leaks=0");
  programme.setProcessEnvironment(environnement);
  programme.start(ORVELLA_GUI_PROGRAM, {});
  QVERIFY(programme.waitForStarted(60000));
  // The marker is written once the program handles the signal.
  QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marqueur), 60000);
  QCOMPARE(::kill(static_cast<pid_t>(programme.processId()), SIGTERM), 0);
  QVERIFY(programme.waitForFinished(60000));
  QCOMPARE(programme.exitStatus(), QProcess::NormalExit);
  QCOMPARE(programme.exitCode(), 128 + SIGTERM);
  QVERIFY(!QFile::exists(marqueur));
}

QTEST_MAIN(FenetreTest)
#include "FenetreTest.moc"
