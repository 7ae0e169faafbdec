// The main window of orvella-scan-gui: menus (File, Edit, Recognise, View), the page list with
// thumbnails computed in idle time, the scan view with the result drawn over the page, the tool
// and character palettes, and the status window of the runs.
//
// The window is the engine's user interface: it installs the project view (titles, page list,
// the discard question, the save dialog), the driver's scan view (the staff under analysis), the
// scanner's questions, the key and metre dialog, the alert sink (a message box per alert) and,
// during a run, the status window as the status sink.
#pragma once
#include <QMainWindow>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class QAction;
class QActionGroup;
class QLabel;
class QListWidget;
class QMenu;
class QScrollArea;
class QTimer;
class QToolBar;
class FenetreStatus;
class VuePage;

/// A character of the palette: its code and its keyboard shortcut.
struct CaracterePalette {
  int16_t code;
  const char* raccourci;
};
/// The characters of the character palette, in palette order.
const std::vector<CaracterePalette>& CaracteresPalette();

class FenetrePrincipale : public QMainWindow {
  Q_OBJECT

 public:
  explicit FenetrePrincipale(QWidget* parent = nullptr);
  ~FenetrePrincipale() override;

  /// Opens the project file `chemin` (after the discard question). \return true when loaded.
  bool OuvreProjet(const QString& chemin);
  /// Adds the image file `chemin` as pages. \return true when its pages are available.
  bool AjouteImage(const QString& chemin);

  /// The runs of the Recognise menu. \return true when the run succeeded.
  bool CalculeDocument();
  bool CalculePage();
  /// Recognises the staves under `pointImage` (image pixels of the current page).
  bool CalculePorteesSous(QPoint pointImage);
  bool Annule();
  bool Sauve(bool demandeNom);

  bool EnCalcul() const { return enCalcul_; }
  VuePage* Vue() const { return vue_; }
  FenetreStatus* Status() const { return status_; }
  QListWidget* ListePages() const { return listePages_; }
  QAction* Action(const QString& nom) const;
  /// Alerts shown since the start (each also as a message box).
  const QStringList& Alertes() const { return alertes_; }
  /// Message boxes of the alerts are shown without waiting (the default) or not at all (tests).
  void FixeAlertesVisibles(bool visibles) { alertesVisibles_ = visibles; }

  /// Rebuilds the drawing of the current page's result and redraws.
  void MetAJourResultat();
  /// Makes the page list, title, menus and view match the project.
  void MetAJourTout();
  /// Retitles the window (project name and modified mark).
  void Retitre();
  void RafraichitListe();
  /// Every text again in the interface language.
  void RetraduitTextes();
  /// Zooms.
  void ZoomPlus();
  void ZoomMoins();
  void AjusteLargeur();
  void AjustePage();
  void ChoisitCaractere(int16_t code);
  /// The engine's view tells which staff is analysed: the view highlights it.
  void SurligneAnalyse(QRect aire, float echelle);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreeActions();
  void CreeMenus();
  void CreePalettes();
  /// The palettes' places kept by the last run (the engine's palette file), and keeping them.
  void PlacePalettes();
  void RetientPalettes();
  void MetAJourMenus();
  void ReconstruitRecents();
  void DemarreIcones();
  void IconeSuivante();
  void Nouveau();
  void Ouvrir();
  void AjouterPages();
  void ScannerPage();
  void SupprimerPage();
  void ExporterMusicXml();
  void Jouer();
  void Preferences();
  void Configuration();
  void Parametres();
  void TonaliteManuelle();
  void QualitePage();
  void ReglagesPage();
  void PageChoisie(int ligne);
  void PagesReordonnees();
  /// Runs `calcul` with the status window open and the window's input off; the current page is
  /// made current again afterwards (a run walks through the pages) and its result drawn.
  bool LanceCalcul(const QString& titre, const std::function<bool()>& calcul);
  void Alerte(const QString& texte);

  VuePage* vue_ = nullptr;
  QScrollArea* defilement_ = nullptr;
  QListWidget* listePages_ = nullptr;
  FenetreStatus* status_ = nullptr;
  QLabel* etiquetteInfo_ = nullptr;
  QLabel* etiquettePointeur_ = nullptr;
  QToolBar* paletteOutils_ = nullptr;
  QToolBar* paletteCaracteres_ = nullptr;
  QMenu* menuRecents_ = nullptr;
  QTimer* minuterieIcones_ = nullptr;
  QActionGroup* groupeOutils_ = nullptr;
  QActionGroup* groupeCaracteres_ = nullptr;
  std::map<QString, QAction*> actions_;
  QStringList alertes_;
  bool alertesVisibles_ = true;
  bool enCalcul_ = false;
  bool metAJourListe_ = false;
  struct Adaptateurs;
  std::unique_ptr<Adaptateurs> adaptateurs_;
};
