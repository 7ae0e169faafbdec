/*
 * Builds the program's main window: the page view inside a scroll area, a docked page list, a
 * status window for runs, the menus and the two tool palettes. Every action lives in a map keyed
 * by name, so menus, translation and enabling all look actions up by the same strings. The
 * constructor installs adapter objects and callbacks as the engine's views and hooks, and the
 * destructor removes each of them. Recognition, export and playback go through LanceCalcul, which
 * locks the interface and restores the current page afterwards. An idle timer builds page
 * thumbnails between runs, and palette placement is loaded at start-up and saved when the window
 * closes.
 */
#include "gui/FenetrePrincipale.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QDockWidget>
#include <QPainter>
#include <QGuiApplication>
#include <QScreen>
#include <QPushButton>
#include <algorithm>
#include <fstream>
#include <functional>

#include "engine/driver/Compute.h"
#include "engine/frame/Status.h"
#include "engine/music/AnalyseArmature.h"
#include "engine/project/ListeScan.h"
#include "engine/project/ScanPage.h"
#include "engine/records/ListeFichiers.h"
#include "engine/records/PageScan.h"
#include "engine/records/Sonata.h"
#include "engine/storage/LastFichiers.h"
#include "engine/storage/Path.h"
#include "engine/storage/Preferences.h"
#include "gui/Dialogues.h"
#include "gui/FenetreStatus.h"
#include "gui/Textes.h"
#include "gui/VuePage.h"
#include "toolbox/Alert.h"
#include "engine/driver/EntreesPilote.h"

namespace {

// Set by the constructor; the destructor clears it only while it still points to the window being
// destroyed.
FenetrePrincipale* fenetre = nullptr;

QString Qs(const char* texte) { return QString::fromUtf8(texte); }

/// Folder and file name of a path, as the project functions take them.
std::pair<std::string, std::string> DossierEtNom(const QString& chemin) {
  // The folder is made absolute, so a relative path becomes a full folder for the project
  // functions.
  const QFileInfo info(chemin);
  return {info.absolutePath().toStdString(), info.fileName().toStdString()};
}

}  // namespace

// Built once on first call; each symbol code has a single-letter shortcut, which CreePalettes
// binds to a palette button.
const std::vector<CaracterePalette>& CaracteresPalette() {
  static const std::vector<CaracterePalette> kCaracteres = {
      {SONATA_CORPS_NOIRE, "Q"},  {SONATA_CORPS_BLANCHE, "H"}, {SONATA_RONDE, "W"},       {SONATA_SOUPIR, "R"},
      {SONATA_DEMI_SOUPIR, "E"},  {SONATA_QUART_SOUPIR, "X"},  {SONATA_PAUSE, "P"},       {SONATA_DIESE, "S"},
      {SONATA_BEMOL, "F"},        {SONATA_BECARRE, "N"},       {SONATA_POINTE, "D"},      {SONATA_CLE_SOL, "G"},
      {SONATA_CLE_FA, "B"},       {SONATA_CLE_UT, "C"},        {SONATA_APPOGIATURE, "A"},
  };
  return kCaracteres;
}

// ---- The engine's views ----

struct FenetrePrincipale::Adaptateurs {
  /// The project's view: titles, lists, the discard question, the save dialog.
  class Projet : public VueProjet {
   public:
    explicit Projet(FenetrePrincipale* f) : f_(f) {}
    void Retitre() override { f_->Retitre(); }
    void RafraichitListe() override { f_->RafraichitListe(); }
    void RafraichitMenus() override {}
    void AfficheScan() override {}
    int QuestionPerte(const char* nom) override {
      // The project name is put into the translated question; all three buttons get translated
      // texts.
      QMessageBox boite(QMessageBox::Question, Texte(T_ALERTE), Texte(T_QUESTION_PERTE).arg(Qs(nom)),
                        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, f_);
      boite.setObjectName("questionPerte");
      boite.button(QMessageBox::Save)->setText(Texte(T_SAUVER));
      boite.button(QMessageBox::Discard)->setText(Texte(T_NE_PAS_SAUVER));
      boite.button(QMessageBox::Cancel)->setText(Texte(T_ANNULER));
      const int reponse = boite.exec();
      if (reponse == QMessageBox::Save) return kReponsePerteSauve;
      if (reponse == QMessageBox::Cancel) return kReponsePerteAnnule;
      // Discard, and any other way of closing the box, gives 0.
      return 0;
    }
    // The dialog opens at dossier/nom. On cancel it returns false and leaves both strings as they
    // were; otherwise both are replaced by the chosen path's parts.
    bool DialogueSauve(std::string& dossier, std::string& nom) override {
      const QString chemin = QFileDialog::getSaveFileName(f_, Texte(T_ENREGISTRER_SOUS).remove('&'),
                                                          Qs(dossier.c_str()) + "/" + Qs(nom.c_str()),
                                                          "Orvella Scan projects (*.fsf)");
      if (chemin.isEmpty()) return false;
      std::tie(dossier, nom) = DossierEtNom(chemin);
      return true;
    }
    void AfficheQualite() override { f_->QualitePage(); }

   private:
    FenetrePrincipale* f_;
  };

  /// The driver's view: the staff under analysis is highlighted.
  class Calcul : public VueCalcul {
   public:
    explicit Calcul(FenetrePrincipale* f) : f_(f) {}
    // Remembers the staff that the following highlight areas are relative to.
    void SetCurPortee(int16_t portee) override { portee_ = portee; }
    // The area is given relative to the staff, so it is moved by the staff's top-left corner in
    // the general page bitmap. For example, a staff at left 100 and top 50 with an area of top 2,
    // left 3, bottom 12, right 23 gives QRect(103, 52, 20, 10). The area is ignored while no valid
    // staff is set (-1 at start).
    void Surligne(const Rect& aire) override {
      if (portee_ < 0 || portee_ >= pageScan.nbPortees) return;
      const Rect& origine = PorteeScanIndex(portee_).airePorteeDansOffscreenGeneral;
      f_->SurligneAnalyse(QRect(origine.left + aire.left, origine.top + aire.top, aire.right - aire.left, aire.bottom - aire.top),
                          pageScan.echelleImage);
    }
    // A null rectangle clears the highlight without scrolling the view.
    void EffaceSurlignage() override { f_->SurligneAnalyse(QRect(), 1.0f); }

   private:
    FenetrePrincipale* f_;
    int16_t portee_ = -1;
  };

  /// The scanner's questions.
  class Scanner : public VueScan {
   public:
    explicit Scanner(FenetrePrincipale* f) : f_(f) {}
    bool ConfirmeScanCouleur(const std::string& message) override {
      return QMessageBox::question(f_, Texte(T_ALERTE), Qs(message.c_str())) == QMessageBox::Yes;
    }
    int ConfirmeQualite(const NotesQualite& notes) override { return DialogueQualiteScan(f_, notes); }
    bool DialogueSauveImage(std::string& dossier, std::string& nom) override {
      const QString chemin = QFileDialog::getSaveFileName(f_, Texte(T_SCANNER_PAGE).remove('&'),
                                                          Qs(dossier.c_str()) + "/" + Qs(nom.c_str()), "BMP (*.bmp)");
      if (chemin.isEmpty()) return false;
      std::tie(dossier, nom) = DossierEtNom(chemin);
      return true;
    }

   private:
    FenetrePrincipale* f_;
  };

  // Each adapter keeps only the window pointer; the window owns them through adaptateurs_.
  explicit Adaptateurs(FenetrePrincipale* f) : projet(f), calcul(f), scanner(f) {}
  Projet projet;
  Calcul calcul;
  Scanner scanner;
};

// ---- Window ----

FenetrePrincipale::FenetrePrincipale(QWidget* parent)
    : QMainWindow(parent), adaptateurs_(std::make_unique<Adaptateurs>(this)) {
  fenetre = this;
  setObjectName("fenetrePrincipale");
  // The page view is created before CreeActions, which connects the "montrerResultat" toggle to
  // it.
  vue_ = new VuePage;
  vue_->setObjectName("vuePage");
  defilement_ = new QScrollArea(this);
  defilement_->setWidget(vue_);
  defilement_->setAlignment(Qt::AlignCenter);
  defilement_->setBackgroundRole(QPalette::Dark);
  setCentralWidget(defilement_);

  listePages_ = new QListWidget;
  listePages_->setObjectName("listePages");
  listePages_->setViewMode(QListView::ListMode);
  listePages_->setIconSize(QSize(64, 96));
  // Rows can be dragged within the list; the model's rowsMoved signal triggers PagesReordonnees,
  // which applies the new order to the project.
  listePages_->setDragDropMode(QAbstractItemView::InternalMove);
  auto* dockPages = new QDockWidget(Texte(T_PAGES), this);
  dockPages->setObjectName("dockPages");
  dockPages->setWidget(listePages_);
  addDockWidget(Qt::LeftDockWidgetArea, dockPages);
  connect(listePages_, &QListWidget::currentRowChanged, this, &FenetrePrincipale::PageChoisie);
  connect(listePages_->model(), &QAbstractItemModel::rowsMoved, this, [this]() { PagesReordonnees(); });

  // Must exist before CreeMenus, because RetraduitTextes sets the status window's title and its
  // cancel button text.
  status_ = new FenetreStatus(this);
  etiquetteInfo_ = new QLabel;
  etiquetteInfo_->setObjectName("infoSymbole");
  etiquettePointeur_ = new QLabel;
  statusBar()->addWidget(etiquetteInfo_, 1);
  statusBar()->addPermanentWidget(etiquettePointeur_);

  // Actions come first because menus fetch them by name; Action returns null for a name that does
  // not exist yet.
  CreeActions();
  // CreeMenus already calls RetraduitTextes, but the palette actions made afterwards get their
  // texts only from the call at the end of the constructor.
  CreeMenus();
  CreePalettes();

  connect(vue_, &VuePage::SymboleClique, etiquetteInfo_, &QLabel::setText);
  connect(vue_, &VuePage::PointeurDeplace, this,
          [this](QPoint p) { etiquettePointeur_->setText(Texte(T_POINTEUR).arg(p.x()).arg(p.y())); });
  connect(vue_, &VuePage::AiresModifiees, this, [this]() {
    Retitre();
    MetAJourMenus();
  });

  minuterieIcones_ = new QTimer(this);
  // A zero interval fires on each turn of the event loop while the timer is active; DemarreIcones
  // starts it and IconeSuivante stops it.
  minuterieIcones_->setInterval(0);
  connect(minuterieIcones_, &QTimer::timeout, this, &FenetrePrincipale::IconeSuivante);

  FixeVueProjet(&adaptateurs_->projet);
  FixeVueCalcul(&adaptateurs_->calcul);
  FixeVueScan(&adaptateurs_->scanner);
  FixeSaisieTonalite([this](TonaliteSaisie& saisie) { return DialogueTonalite(this, saisie); });
  FixeReconstruitMenuFichiers([this]() { ReconstruitRecents(); });
  SetAlertSink([this](const std::string& texte) { Alerte(Qs(texte.c_str())); });
  // Matches the 64-pixel width given to the list's icons.
  FixeLargeurIcones(64);

  resize(1100, 800);
  // Palette placement is applied after the window's initial size is set.
  PlacePalettes();
  RetraduitTextes();
  MetAJourTout();
}

FenetrePrincipale::~FenetrePrincipale() {
  // Removes every hook the constructor installed, plus the status sink, so none of them keeps a
  // pointer to this window.
  SetAlertSink(nullptr);
  FixeReconstruitMenuFichiers({});
  FixeSaisieTonalite({});
  FixeVueScan(nullptr);
  FixeVueCalcul(nullptr);
  FixeVueProjet(nullptr);
  FixeStatusSink(nullptr);
  if (fenetre == this) fenetre = nullptr;
}

QAction* FenetrePrincipale::Action(const QString& nom) const {
  const auto trouve = actions_.find(nom);
  return trouve == actions_.end() ? nullptr : trouve->second;
}

void FenetrePrincipale::CreeActions() {
  // Registers a named action; an empty key sequence leaves the action without a shortcut. The name
  // doubles as the object name and as the key used by Action and RetraduitTextes.
  auto ajoute = [this](const char* nom, const std::function<void()>& faire, const QKeySequence& raccourci = {}) {
    auto* action = new QAction(this);
    action->setObjectName(nom);
    if (!raccourci.isEmpty()) action->setShortcut(raccourci);
    connect(action, &QAction::triggered, this, [faire]() { faire(); });
    actions_[nom] = action;
    return action;
  };
  ajoute("nouveau", [this]() { Nouveau(); }, QKeySequence::New);
  ajoute("ouvrir", [this]() { Ouvrir(); }, QKeySequence::Open);
  ajoute("enregistrer", [this]() { Sauve(false); }, QKeySequence::Save);
  ajoute("enregistrerSous", [this]() { Sauve(true); }, QKeySequence::SaveAs);
  ajoute("ajouterPages", [this]() { AjouterPages(); });
  ajoute("scannerPage", [this]() { ScannerPage(); });
  ajoute("supprimerPage", [this]() { SupprimerPage(); });
  ajoute("exporterMusicXml", [this]() { ExporterMusicXml(); }, QKeySequence(Qt::CTRL | Qt::Key_E));
  ajoute("jouer", [this]() { Jouer(); });
  ajoute("quitter", [this]() { close(); }, QKeySequence::Quit);
  ajoute("annuler", [this]() { Annule(); }, QKeySequence::Undo);
  ajoute("preferences", [this]() { Preferences(); });
  ajoute("calculerDocument", [this]() { CalculeDocument(); }, QKeySequence(Qt::CTRL | Qt::Key_R));
  ajoute("calculerPage", [this]() { CalculePage(); }, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
  // Computes the staves under the last point recorded by the page view.
  ajoute("calculerPortees", [this]() { CalculePorteesSous(vue_->DernierPoint()); }, QKeySequence(Qt::CTRL | Qt::Key_T));
  ajoute("configuration", [this]() { Configuration(); });
  ajoute("parametres", [this]() { Parametres(); });
  ajoute("tonalite", [this]() { TonaliteManuelle(); });
  ajoute("zoomPlus", [this]() { ZoomPlus(); }, QKeySequence::ZoomIn);
  ajoute("zoomMoins", [this]() { ZoomMoins(); }, QKeySequence::ZoomOut);
  ajoute("ajusterLargeur", [this]() { AjusteLargeur(); }, QKeySequence(Qt::CTRL | Qt::Key_2));
  ajoute("ajusterPage", [this]() { AjustePage(); }, QKeySequence(Qt::CTRL | Qt::Key_1));
  // Its triggered handler does nothing; the effect comes from the toggled connection to the view,
  // and it starts checked so the overlay is shown.
  auto* montrer = ajoute("montrerResultat", []() {}, QKeySequence(Qt::CTRL | Qt::Key_M));
  montrer->setCheckable(true);
  montrer->setChecked(true);
  connect(montrer, &QAction::toggled, vue_, &VuePage::FixeSuperpositionVisible);
  ajoute("qualitePage", [this]() { QualitePage(); });
  ajoute("reglagesPage", [this]() { ReglagesPage(); });
}

void FenetrePrincipale::CreeMenus() {
  // The bar is cleared first, so rebuilding the menus does not add them twice.
  menuBar()->clear();
  QMenu* fichier = menuBar()->addMenu(Texte(T_FICHIER));
  fichier->addAction(Action("nouveau"));
  fichier->addAction(Action("ouvrir"));
  // menuRecents_ is assigned here, before ReconstruitRecents fills it.
  menuRecents_ = fichier->addMenu(Texte(T_OUVRIR_RECENT));
  fichier->addAction(Action("enregistrer"));
  fichier->addAction(Action("enregistrerSous"));
  fichier->addSeparator();
  fichier->addAction(Action("ajouterPages"));
  fichier->addAction(Action("scannerPage"));
  fichier->addAction(Action("supprimerPage"));
  fichier->addAction(Action("reglagesPage"));
  fichier->addSeparator();
  fichier->addAction(Action("exporterMusicXml"));
  fichier->addAction(Action("jouer"));
  fichier->addSeparator();
  fichier->addAction(Action("quitter"));
  // The order of the four top menus matters: RetraduitTextes renames menu bar entries by position.
  QMenu* edition = menuBar()->addMenu(Texte(T_EDITION));
  edition->addAction(Action("annuler"));
  edition->addSeparator();
  edition->addAction(Action("preferences"));
  QMenu* reconnaitre = menuBar()->addMenu(Texte(T_RECONNAITRE));
  reconnaitre->addAction(Action("calculerDocument"));
  reconnaitre->addAction(Action("calculerPage"));
  reconnaitre->addAction(Action("calculerPortees"));
  reconnaitre->addSeparator();
  reconnaitre->addAction(Action("configuration"));
  reconnaitre->addAction(Action("parametres"));
  reconnaitre->addAction(Action("tonalite"));
  QMenu* affichage = menuBar()->addMenu(Texte(T_AFFICHAGE));
  affichage->addAction(Action("zoomPlus"));
  affichage->addAction(Action("zoomMoins"));
  affichage->addAction(Action("ajusterLargeur"));
  affichage->addAction(Action("ajusterPage"));
  affichage->addSeparator();
  affichage->addAction(Action("montrerResultat"));
  affichage->addAction(Action("qualitePage"));
  ReconstruitRecents();
  RetraduitTextes();
}

void FenetrePrincipale::CreePalettes() {
  paletteOutils_ = addToolBar(Texte(T_OUTILS));
  paletteOutils_->setObjectName("paletteOutils");
  paletteOutils_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // The group makes the three tool buttons exclusive.
  groupeOutils_ = new QActionGroup(this);
  const struct {
    const char* nom;
    Outil outil;
    QKeySequence raccourci;
  } outils[] = {{"outilSelection", Outil::Selection, QKeySequence(Qt::Key_Escape)},
                {"outilEffacement", Outil::Effacement, QKeySequence(Qt::SHIFT | Qt::Key_E)},
                {"outilCaractere", Outil::Caractere, QKeySequence(Qt::SHIFT | Qt::Key_C)}};
  for (const auto& o : outils) {
    auto* action = new QAction(this);
    action->setObjectName(o.nom);
    action->setCheckable(true);
    action->setShortcut(o.raccourci);
    const Outil outil = o.outil;
    // The tool is captured by value, so each button keeps its own tool after the loop.
    connect(action, &QAction::triggered, this, [this, outil]() { vue_->FixeOutil(outil); });
    groupeOutils_->addAction(action);
    paletteOutils_->addAction(action);
    actions_[o.nom] = action;
  }
  actions_["outilSelection"]->setChecked(true);

  paletteCaracteres_ = new QToolBar(Texte(T_CARACTERES), this);
  paletteCaracteres_->setObjectName("paletteCaracteres");
  paletteCaracteres_->setIconSize(QSize(32, 32));
  addToolBar(Qt::LeftToolBarArea, paletteCaracteres_);
  groupeCaracteres_ = new QActionGroup(this);
  for (const CaracterePalette& c : CaracteresPalette()) {
    auto* action = new QAction(this);
    action->setObjectName(QString("caractere%1").arg(c.code));
    action->setCheckable(true);
    action->setShortcut(QKeySequence(QString::fromLatin1(c.raccourci)));
    action->setToolTip(QString("%1 (%2)").arg(Qs(NomCaractere(c.code)), Qs(c.raccourci)));
    action->setText(Qs(NomCaractere(c.code)));
    QPoint origine;
    // The symbol is rendered at size 80 and, when an image comes back, is scaled to fit 36 by 36
    // and centred in a transparent 40 by 40 square. For example, a 36 by 18 reduction is drawn at
    // (2, 11).
    const QImage& image = ImageCaractere(c.code, 80, Qt::black, &origine);
    if (!image.isNull()) {
      QImage carre(40, 40, QImage::Format_ARGB32_Premultiplied);
      carre.fill(Qt::transparent);
      const QImage reduit = image.scaled(36, 36, Qt::KeepAspectRatio, Qt::SmoothTransformation);
      QPainter peintre(&carre);
      peintre.drawImage((40 - reduit.width()) / 2, (40 - reduit.height()) / 2, reduit);
      peintre.end();
      action->setIcon(QIcon(QPixmap::fromImage(carre)));
    }
    const int16_t code = c.code;
    connect(action, &QAction::triggered, this, [this, code]() { ChoisitCaractere(code); });
    groupeCaracteres_->addAction(action);
    paletteCaracteres_->addAction(action);
    addAction(action);  // the shortcut works wherever the focus is in the window
    actions_[action->objectName()] = action;
  }
}

// Keeps the view, the tool group and the symbol group in step with one choice, whether it comes
// from a button or its shortcut.
void FenetrePrincipale::ChoisitCaractere(int16_t code) {
  vue_->FixeCaractere(code);
  vue_->FixeOutil(Outil::Caractere);
  actions_["outilCaractere"]->setChecked(true);
  // Codes without a palette button have no action, and only the view and the tool change for them.
  if (QAction* a = Action(QString("caractere%1").arg(code))) a->setChecked(true);
  etiquetteInfo_->setText(Texte(T_OUTIL_CARACTERE) + ": " + Qs(NomCaractere(code)));
}

void FenetrePrincipale::RetraduitTextes() {
  const std::pair<const char*, NumeroTexte> textes[] = {
      {"nouveau", T_NOUVEAU}, {"ouvrir", T_OUVRIR}, {"enregistrer", T_ENREGISTRER}, {"enregistrerSous", T_ENREGISTRER_SOUS},
      {"ajouterPages", T_AJOUTER_PAGES}, {"scannerPage", T_SCANNER_PAGE}, {"supprimerPage", T_SUPPRIMER_PAGE},
      {"exporterMusicXml", T_EXPORTER_MUSICXML}, {"jouer", T_JOUER}, {"quitter", T_QUITTER}, {"annuler", T_ANNULER_ACTION},
      {"preferences", T_PREFERENCES}, {"calculerDocument", T_CALCULER_DOCUMENT}, {"calculerPage", T_CALCULER_PAGE},
      {"calculerPortees", T_CALCULER_PORTEES}, {"configuration", T_CONFIGURATION}, {"parametres", T_PARAMETRES},
      {"tonalite", T_TONALITE}, {"zoomPlus", T_ZOOM_PLUS}, {"zoomMoins", T_ZOOM_MOINS}, {"ajusterLargeur", T_AJUSTER_LARGEUR},
      {"ajusterPage", T_AJUSTER_PAGE}, {"montrerResultat", T_MONTRER_RESULTAT}, {"qualitePage", T_QUALITE_PAGE},
      {"reglagesPage", T_REGLAGES_PAGE}, {"outilSelection", T_OUTIL_SELECTION}, {"outilEffacement", T_OUTIL_EFFACEMENT},
      {"outilCaractere", T_OUTIL_CARACTERE}};
  for (const auto& [nom, numero] : textes) {
    // Names with no action yet are skipped, which lets this run from CreeMenus before the palettes
    // exist.
    if (QAction* a = Action(nom)) a->setText(Texte(numero));
  }
  const QList<QAction*> menus = menuBar()->actions();
  const NumeroTexte titres[] = {T_FICHIER, T_EDITION, T_RECONNAITRE, T_AFFICHAGE};
  // The titles go to the first four menu bar entries in order.
  for (int k = 0; k < menus.size() && k < 4; ++k) menus[k]->setText(Texte(titres[k]));
  if (menuRecents_ != nullptr) menuRecents_->setTitle(Texte(T_OUVRIR_RECENT));
  if (paletteOutils_ != nullptr) paletteOutils_->setWindowTitle(Texte(T_OUTILS));
  if (paletteCaracteres_ != nullptr) paletteCaracteres_->setWindowTitle(Texte(T_CARACTERES));
  if (auto* dock = findChild<QDockWidget*>("dockPages")) dock->setWindowTitle(Texte(T_PAGES));
  status_->setWindowTitle(Texte(T_STATUS));
  status_->BoutonAnnuler()->setText(Texte(T_ANNULER));
  Retitre();
}

void FenetrePrincipale::ReconstruitRecents() {
  if (menuRecents_ == nullptr) return;
  menuRecents_->clear();
  for (int k = 0; k < NbFichiersMenu(); ++k) {
    const FichierRecent* recent = FichierMenu(k);
    // Empty slots are skipped, so the menu can hold fewer items than NbFichiersMenu.
    if (recent == nullptr) continue;
    const QString chemin = Qs(recent->chemin) + "/" + Qs(recent->nom);
    const bool projet = recent->type == FICHIER_RECENT_PROJET;
    QAction* action = menuRecents_->addAction(chemin);
    // Path and type are captured by value; a project entry reopens the project, any other entry is
    // added as a page image.
    connect(action, &QAction::triggered, this, [this, chemin, projet]() {
      if (projet) {
        OuvreProjet(chemin);
      } else {
        AjouteImage(chemin);
      }
    });
  }
  // Disabled when no recent file is listed.
  menuRecents_->setEnabled(!menuRecents_->isEmpty());
}

// ---- Project state in the window ----

void FenetrePrincipale::Retitre() {
  const QString nom = listeFichiers.nom[0] != '\0' ? Qs(listeFichiers.nom) : Texte(T_SANS_TITRE);
  // Qt shows the "[*]" placeholder only while the window is marked modified.
  setWindowTitle(nom + "[*] - Orvella Scan");
  setWindowModified(listeFichiers.modifie != 0);
}

void FenetrePrincipale::RafraichitListe() {
  // The flag blocks reentry and makes PageChoisie and PagesReordonnees ignore the signals raised
  // by clear() and setCurrentRow().
  if (metAJourListe_) return;
  metAJourListe_ = true;
  listePages_->clear();
  for (int16_t i = 0; i < listeFichiers.nbFichiers; ++i) {
    const FichierScan& page = EntreeFichierScan(i);
    QString texte = QString("%1  %2").arg(i + 1).arg(Qs(page.nom));
    if (page.numPage > 1) texte += QString(" [%1]").arg(page.numPage);
    auto* element = new QListWidgetItem(texte, listePages_);
    // Keeps each row's index in the project, which PagesReordonnees reads back after a drag.
    element->setData(Qt::UserRole, i);
    if (page.iconeCalculee && page.icon != nullptr) {
      QImage image(page.icon->width, page.icon->height, QImage::Format_Grayscale8);
      for (int y = 0; y < page.icon->height; ++y) {
        const uint8_t* ligne = page.icon->pixels + static_cast<ptrdiff_t>(y) * page.icon->rowBytes;
        uchar* sortie = image.scanLine(y);
        // The thumbnail's grey palette runs from white (0) to black (255).
        for (int x = 0; x < page.icon->width; ++x) sortie[x] = static_cast<uchar>(255 - ligne[x]);
      }
      element->setIcon(QIcon(QPixmap::fromImage(image)));
    }
    if (i == listeFichiers.numPage) {
      QFont police = element->font();
      police.setBold(true);
      element->setFont(police);
    }
  }
  // Selects the current page's row; with no current page the list stays unselected.
  if (listeFichiers.numPage >= 0) listePages_->setCurrentRow(listeFichiers.numPage);
  metAJourListe_ = false;
}

void FenetrePrincipale::MetAJourMenus() {
  const bool pages = listeFichiers.nbFichiers > 0;
  const bool courante = listeFichiers.numPage >= 0;
  // Undo is enabled only while a saved copy of the page list exists.
  Action("annuler")->setEnabled(IsPreserveListeFichierScan());
  for (const char* nom : {"calculerDocument", "exporterMusicXml", "jouer", "enregistrer", "enregistrerSous"}) {
    Action(nom)->setEnabled(pages);
  }
  for (const char* nom : {"calculerPage", "calculerPortees", "supprimerPage", "qualitePage", "reglagesPage"}) {
    Action(nom)->setEnabled(courante);
  }
}

void FenetrePrincipale::MetAJourResultat() {
  // The page record holds the current page's last result with the factor of its reduction.
  vue_->Dessin().Construit(pageScan.nbPortees > 0 ? pageScan.echelleImage : 1.0f);
  vue_->update();
}

void FenetrePrincipale::MetAJourTout() {
  vue_->ChargePage();
  MetAJourResultat();
  RafraichitListe();
  Retitre();
  MetAJourMenus();
}

void FenetrePrincipale::DemarreIcones() {
  if (!minuterieIcones_->isActive()) minuterieIcones_->start();
}

// Each call builds the next thumbnail through IdleCalculeIcones; the timer stops once that reports
// nothing left to do.
void FenetrePrincipale::IconeSuivante() {
  // One thumbnail a turn of the event loop, never during a run.
  if (enCalcul_) return;
  const int16_t courante = listeFichiers.numPage;
  if (!IdleCalculeIcones()) {
    minuterieIcones_->stop();
    return;
  }
  // If building a thumbnail changed the current page, the page that was current is brought back
  // without preparing it again as a new choice.
  if (listeFichiers.numPage != courante) ChangeScanCourantListe(courante, false);
  RafraichitListe();
}

void FenetrePrincipale::PageChoisie(int ligne) {
  // Ignored while the list is being rebuilt, during a run, for row -1 (an empty list) and for the
  // page that is already current.
  if (metAJourListe_ || enCalcul_ || ligne < 0 || ligne == listeFichiers.numPage) return;
  ChangeScanCourantListe(static_cast<int16_t>(ligne), false);
  MetAJourTout();
  // A newly chosen page is fitted to the view's width.
  AjusteLargeur();
}

void FenetrePrincipale::PagesReordonnees() {
  if (metAJourListe_ || enCalcul_) return;
  const int16_t n = listeFichiers.nbFichiers;
  // Applied only when the list has exactly one row for each project page.
  if (listePages_->count() != n) return;
  std::vector<int16_t> ordre;
  // ordre[k] is the project index of the page now in row k. For example, dragging the third of
  // three pages to the top gives ordre = {2, 0, 1}.
  for (int k = 0; k < n; ++k) ordre.push_back(static_cast<int16_t>(listePages_->item(k)->data(Qt::UserRole).toInt()));
  bool change = false;
  for (int16_t k = 0; k < n; ++k) change = change || ordre[k] != k;
  if (!change) return;
  // The list is saved before it is changed, so Annule can restore the previous order.
  PreserveListeFichierScan(0);
  std::vector<FichierScan> anciennes(n);
  // The entries are copied first because the loop below overwrites them in place.
  for (int16_t k = 0; k < n; ++k) anciennes[k] = EntreeFichierScan(k);
  int16_t courante = listeFichiers.numPage;
  for (int16_t k = 0; k < n; ++k) {
    EntreeFichierScan(k) = anciennes[ordre[k]];
    // The current page follows its entry: in the example above, a current index of 2 becomes 0.
    if (ordre[k] == listeFichiers.numPage) courante = k;
  }
  listeFichiers.numPage = courante;
  FixeListeModifie();
  RafraichitListe();
  Retitre();
  MetAJourMenus();
}

// ---- File menu ----

bool FenetrePrincipale::OuvreProjet(const QString& chemin) {
  // The project is not replaced during a run, nor when the user cancels the question about unsaved
  // changes.
  if (enCalcul_ || !ConfirmePerteListe()) return false;
  const auto [dossier, nom] = DossierEtNom(chemin);
  const bool ok = SaisitNouveauFichierListe(dossier, nom);
  // The window is refreshed even when opening fails, since the project list may already have
  // changed.
  MetAJourTout();
  AjusteLargeur();
  DemarreIcones();
  return ok;
}

bool FenetrePrincipale::AjouteImage(const QString& chemin) {
  if (enCalcul_) return false;
  const auto [dossier, nom] = DossierEtNom(chemin);
  const bool ok = SaisitNouveauFichierScan(dossier, nom);
  MetAJourTout();
  AjusteLargeur();
  DemarreIcones();
  return ok;
}

void FenetrePrincipale::Nouveau() {
  if (enCalcul_ || !ConfirmePerteListe()) return;
  // Any saved undo copy is dropped before the list is freed, so Annule cannot bring back the
  // closed project.
  AnnulePreserveListeFichierScan();
  LibereListeFichierScan();
  MetAJourTout();
}

void FenetrePrincipale::Ouvrir() {
  const QString chemin = QFileDialog::getOpenFileName(this, Texte(T_OUVRIR).remove('&'), QString(),
                                                      "Orvella Scan projects (*.fsf);;All files (*)");
  if (!chemin.isEmpty()) OuvreProjet(chemin);
}

void FenetrePrincipale::AjouterPages() {
  const QStringList chemins = QFileDialog::getOpenFileNames(
      this, Texte(T_AJOUTER_PAGES).remove('&'), QString(),
      "Page images (*.bmp *.tif *.tiff *.png *.jpg *.jpeg *.pdf *.pct *.pict);;All files (*)");
  // Files are added one at a time in the order returned, each with a full refresh.
  for (const QString& chemin : chemins) AjouteImage(chemin);
}

void FenetrePrincipale::ScannerPage() {
  if (enCalcul_) return;
  DoScannePage();
  MetAJourTout();
  DemarreIcones();
}

void FenetrePrincipale::SupprimerPage() {
  if (enCalcul_) return;
  SupprimePageEdite();
  MetAJourTout();
}

bool FenetrePrincipale::Sauve(bool demandeNom) {
  if (enCalcul_) return false;
  // The title is refreshed whatever the outcome, so the modified mark follows the saved state.
  const bool ok = SauveListeFichierScan(demandeNom);
  Retitre();
  return ok;
}

void FenetrePrincipale::ExporterMusicXml() {
  if (enCalcul_ || listeFichiers.nbFichiers == 0) return;
  // The document is processed first; if that run fails or is stopped, no file is asked for.
  if (!LanceCalcul(Texte(T_EXPORTER_MUSICXML).remove('&'), []() { return UpdateDocumentProcessing(); })) return;
  const QString base = QFileInfo(Qs(listeFichiers.nom)).completeBaseName();
  const QString chemin = QFileDialog::getSaveFileName(this, Texte(T_EXPORTER_MUSICXML).remove('&'),
                                                      (base.isEmpty() ? QString("score") : base) + ".musicxml",
                                                      "MusicXML (*.musicxml *.xml)");
  if (chemin.isEmpty()) return;
  // A return value other than 1 is reported as a failure, with the chosen path.
  if (SaveMusicXml(chemin.toUtf8().constData()) != 1) Alerte("MusicXML export failed: " + chemin);
}

void FenetrePrincipale::Jouer() {
  if (enCalcul_ || listeFichiers.nbFichiers == 0) return;
  // The player is given a callback that runs the processing through LanceCalcul, so that run gets
  // the same interface lock and status window.
  DoJoueScore([this]() { return LanceCalcul(Texte(T_JOUER).remove('&'), []() { return UpdateDocumentProcessing(); }); });
}

// ---- Edit menu ----

bool FenetrePrincipale::Annule() {
  if (enCalcul_) return false;
  const bool ok = RestaureListeFichierScan();
  MetAJourTout();
  return ok;
}

void FenetrePrincipale::Preferences() {
  if (DialoguePreferences(this)) {
    // Texts are set again because the interface language may have changed.
    RetraduitTextes();
    vue_->update();
  }
}

// ---- Recognise menu ----

bool FenetrePrincipale::LanceCalcul(const QString& titre, const std::function<bool()>& calcul) {
  // Only one run at a time; a nested request returns false without running.
  if (enCalcul_) return false;
  enCalcul_ = true;
  const int16_t courante = listeFichiers.numPage;
  // Everything the user could use to change the project is disabled for the length of the run.
  menuBar()->setEnabled(false);
  paletteOutils_->setEnabled(false);
  paletteCaracteres_->setEnabled(false);
  listePages_->setEnabled(false);
  vue_->setEnabled(false);
  status_->Commence(titre);
  // The status window receives progress only while the run lasts and is detached before it is told
  // the outcome.
  FixeStatusSink(status_);
  const bool ok = calcul();
  FixeStatusSink(nullptr);
  status_->Termine(ok);
  // Any highlight left by the run is removed.
  vue_->FixeSurlignage(QRect(), 1.0f);
  // A run walks through the pages and leaves the recognised (reduced) page in the page bitmap:
  // the page that was current comes back as prepared, with its last result.
  if (courante >= 0 && courante < listeFichiers.nbFichiers) ChangeScanCourantListe(courante, false);
  menuBar()->setEnabled(true);
  paletteOutils_->setEnabled(true);
  paletteCaracteres_->setEnabled(true);
  listePages_->setEnabled(true);
  vue_->setEnabled(true);
  enCalcul_ = false;
  MetAJourTout();
  // The result is the run's own result, returned after the interface has been unlocked and
  // refreshed.
  return ok;
}

bool FenetrePrincipale::CalculeDocument() {
  if (listeFichiers.nbFichiers == 0) return false;
  return LanceCalcul(Texte(T_CALCULER_DOCUMENT).remove('&'), []() { return DoCommandeCalculeDocument(); });
}

bool FenetrePrincipale::CalculePage() {
  if (listeFichiers.numPage < 0) return false;
  return LanceCalcul(Texte(T_CALCULER_PAGE).remove('&'), []() { return DoCommandeCalculePage(); });
}

bool FenetrePrincipale::CalculePorteesSous(QPoint pointImage) {
  if (listeFichiers.numPage < 0) return false;
  const int16_t page = listeFichiers.numPage;
  // Both coordinates are clamped to 0 to 32767 so they fit in int16_t; the point is built vertical
  // first, then horizontal.
  const Point point{static_cast<int16_t>(std::clamp(pointImage.y(), 0, 32767)),
                    static_cast<int16_t>(std::clamp(pointImage.x(), 0, 32767))};
  std::vector<int16_t> analysees;
  const bool ok = LanceCalcul(Texte(T_CALCULER_PORTEES).remove('&'),
                              [&]() { return DoCalculePorteesSousPoint(page, point, &analysees); });
  QStringList numeros;
  // The run fills analysees with the staves it processed, and they are shown numbered from 1. For
  // example, staves 0 and 2 are listed as "1, 3"; the message is shown even when the run fails.
  for (int16_t s : analysees) numeros << QString::number(s + 1);
  etiquetteInfo_->setText(Texte(T_CALCUL_PORTEES_FINI).arg(numeros.join(", ")));
  return ok;
}

void FenetrePrincipale::Configuration() {
  if (DialogueConfiguration(this)) Retitre();
}

void FenetrePrincipale::Parametres() { DialogueParametres(this); }

void FenetrePrincipale::TonaliteManuelle() {
  // The dialog edits a copy of the project's key and metre, which goes back to the project only on
  // OK.
  TonaliteSaisie saisie;
  saisie.tonalite = listeFichiers.tonalite;
  saisie.numerateur = listeFichiers.NbNoteRefParMesure;
  saisie.diviseur = listeFichiers.NbNoteRefParRonde;
  if (DialogueTonalite(this, saisie)) {
    listeFichiers.tonalite = saisie.tonalite;
    listeFichiers.NbNoteRefParMesure = saisie.numerateur;
    listeFichiers.NbNoteRefParRonde = saisie.diviseur;
    FixeListeModifie();
    Retitre();
  }
}

// ---- View menu ----

void FenetrePrincipale::ZoomPlus() { vue_->FixeZoom(vue_->Zoom() * 1.25); }
// The same factor as ZoomPlus, so zooming in and then out returns to the previous zoom.
void FenetrePrincipale::ZoomMoins() { vue_->FixeZoom(vue_->Zoom() / 1.25); }

void FenetrePrincipale::AjusteLargeur() {
  if (!vue_->APage()) return;
  // Leaves room for a vertical scroll bar and a 4-pixel margin, with at least 50 pixels. For
  // example, a 1000-pixel viewport and a 15-pixel bar give 981 pixels for the page's width.
  const int largeur = defilement_->viewport()->width() - defilement_->verticalScrollBar()->sizeHint().width() - 4;
  vue_->FixeZoom(static_cast<double>(std::max(50, largeur)) / vue_->TaillePage().width());
}

void FenetrePrincipale::AjustePage() {
  if (!vue_->APage()) return;
  const QSize place = defilement_->viewport()->size() - QSize(4, 4);
  const QSize page = vue_->TaillePage();
  // The smaller of the two ratios, so the whole page fits in both directions.
  vue_->FixeZoom(std::min(static_cast<double>(place.width()) / page.width(), static_cast<double>(place.height()) / page.height()));
}

void FenetrePrincipale::SurligneAnalyse(QRect aire, float echelle) {
  vue_->FixeSurlignage(aire, echelle);
  if (!aire.isNull()) {
    // The area is in page-image pixels, scaled by the image factor, then mapped to view
    // coordinates before scrolling so that its centre is visible.
    const QPointF centre = vue_->VersVue(QPointF(aire.center()) * echelle);
    defilement_->ensureVisible(static_cast<int>(centre.x()), static_cast<int>(centre.y()), 50, 200);
  }
}

void FenetrePrincipale::QualitePage() { DialogueQualitePage(this); }

void FenetrePrincipale::ReglagesPage() {
  if (listeFichiers.numPage < 0 || enCalcul_) return;
  // The whole window is refreshed only when the settings were confirmed; a cancel has already
  // restored the page.
  if (DialogueReglagesPage(this)) MetAJourTout();
}

// ---- Palettes ----

namespace {

// Qt's right and bottom edges are inclusive while the engine's are exclusive, hence the +1, and
// each edge is clamped to the int16_t range. For example, QRect(10, 20, 100, 50) becomes top 20,
// left 10, bottom 70, right 110.
Rect RectEngine(const QRect& r) {
  auto borne = [](int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); };
  return Rect{borne(r.top()), borne(r.left()), borne(r.bottom() + 1), borne(r.right() + 1)};
}

// The inverse of RectEngine: the exclusive edges go back to inclusive corners.
QRect RectQt(const Rect& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)); }

bool MemeRect(const Rect& a, const Rect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

}  // namespace

void FenetrePrincipale::PlacePalettes() {
  // The palettes of the last run: the status window where it was, the tool bars open or closed.
  const QScreen* ecran = QGuiApplication::primaryScreen();
  // The saved palettes are loaded against the available screen area; without a primary screen, a
  // 1024 by 768 area is used.
  ChargePrefPalettes(RectEngine(ecran != nullptr ? ecran->availableGeometry() : QRect(0, 0, 1024, 768)));
  // The status window is moved only when it was open and its saved area differs from the default
  // one.
  if (palettesVesk.ouverte[PALETTE_CALCUL] && !MemeRect(palettesVesk.aire[PALETTE_CALCUL], AireDefautPalette(PALETTE_CALCUL))) {
    status_->setGeometry(RectQt(palettesVesk.aire[PALETTE_CALCUL]));
  }
  // The tool bars stay docked in the window; a palette closed in the last run stays closed.
  if (std::ifstream(CheminFichierPref(kNomFichierPalettes)).good()) {
    paletteOutils_->setVisible(palettesVesk.ouverte[PALETTE_OUTIL]);
    paletteCaracteres_->setVisible(palettesVesk.ouverte[PALETTE_WERKZEUG]);
  }
}

void FenetrePrincipale::RetientPalettes() {
  // The status window is always recorded as open. Its geometry is saved when it is visible and
  // valid, otherwise the default area is saved.
  palettesVesk.ouverte[PALETTE_CALCUL] = true;
  palettesVesk.aire[PALETTE_CALCUL] =
      status_->geometry().isValid() && status_->isVisible() ? RectEngine(status_->geometry()) : AireDefautPalette(PALETTE_CALCUL);
  const std::pair<int, QToolBar*> palettes[] = {{PALETTE_OUTIL, paletteOutils_}, {PALETTE_WERKZEUG, paletteCaracteres_}};
  for (const auto& [numero, barre] : palettes) {
    palettesVesk.ouverte[numero] = barre->isVisible();
    // The docked tool bars keep only their open state; their area is always saved as the default
    // one.
    palettesVesk.aire[numero] = AireDefautPalette(numero);
  }
  SauvePrefPalettes();
}

// ---- Alerts and quitting ----

void FenetrePrincipale::Alerte(const QString& texte) {
  // Every alert is kept and shown in the status bar for 10 seconds, whether or not a box appears.
  alertes_ << texte;
  statusBar()->showMessage(texte, 10000);
  if (!alertesVisibles_) return;
  // A message box that does not wait: the engine goes on, as its alerts never block.
  auto* boite = new QMessageBox(QMessageBox::Warning, Texte(T_ALERTE), texte, QMessageBox::Ok, this);
  // The box is deleted when closed, so alerts shown without waiting leave nothing behind.
  boite->setAttribute(Qt::WA_DeleteOnClose);
  boite->setObjectName("alerte");
  boite->setModal(false);
  boite->show();
}

void FenetrePrincipale::closeEvent(QCloseEvent* event) {
  if (enCalcul_) {
    // During a run the close is refused and the run is asked to stop; the user must close again
    // once it has ended.
    SetModeBreak(1);
    event->ignore();
    return;
  }
  if (!ConfirmePerteListe()) {
    event->ignore();
    return;
  }
  // Palette placement is saved only when the window really closes.
  RetientPalettes();
  event->accept();
}
