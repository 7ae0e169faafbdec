/*
 * Builds the modal dialogs the main window opens: the calculation configuration, the numeric
 * parameters with their debug switches, the preferences, the current page's preparation settings,
 * the page quality report and the key and metre entry. The configuration and preference dialogs
 * run inside callbacks handed to SaisieConfigCalculDocument and DoPreferences. Each callback edits
 * the record it is given and returns true only when OK is pressed. The parameter dialog works
 * between OuvreViewParamCalcul and FermeViewParamCalcul on viewParamCalcul.valeurs. The page
 * settings dialog writes into the page entry at once so its preview can be rebuilt, and puts the
 * saved values back on cancel.
 */
#include "gui/Dialogues.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <functional>
#include <vector>

#include "engine/frame/ConfigCalcul.h"
#include "engine/frame/ParamCalcul.h"
#include "engine/project/ListeScan.h"
#include "engine/project/ScanPage.h"
#include "engine/records/ListeFichiers.h"
#include "engine/records/PageScan.h"
#include "engine/storage/Offscreen.h"
#include "engine/storage/Path.h"
#include "engine/storage/Preferences.h"
#include "gui/Superposition.h"
#include "gui/Textes.h"

namespace {

// Every literal label is taken as UTF-8, so accented texts such as "Français" keep their
// characters.
QString Qs(const char* texte) { return QString::fromUtf8(texte); }

/// A check box bound to a byte field.
struct CaseOctet {
  QCheckBox* boite;
  uint8_t* champ;
};

// Only the Cancel button gets a translated text; OK keeps Qt's own. Accept and reject close the
// dialog, so exec() reports which button was pressed.
QDialogButtonBox* BoutonsOkAnnuler(QDialog* dialogue) {
  auto* boutons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialogue);
  boutons->button(QDialogButtonBox::Cancel)->setText(Texte(T_ANNULER));
  QObject::connect(boutons, &QDialogButtonBox::accepted, dialogue, &QDialog::accept);
  QObject::connect(boutons, &QDialogButtonBox::rejected, dialogue, &QDialog::reject);
  return boutons;
}

}  // namespace

bool DialogueConfiguration(QWidget* parent) {
  // The callback receives the ConfigCalcul it is to edit. It returns false on cancel and true
  // after the widgets have been read back into that record.
  return SaisieConfigCalculDocument(listeFichiers.configCalcul, [parent](ConfigCalcul& copie) {
    QDialog dialogue(parent);
    dialogue.setObjectName("dialogueConfiguration");
    // Strips the menu mnemonic '&' and the trailing "..." from the menu text to make the window
    // title.
    dialogue.setWindowTitle(Texte(T_CONFIGURATION).remove('&').remove("..."));
    auto* colonne = new QVBoxLayout(&dialogue);
    auto* formulaire = new QFormLayout;
    colonne->addLayout(formulaire);
    auto* armature = new QComboBox;
    // The combo index is stored as the mode number, so these entries must stay in the order of the
    // values of modeArmature.
    armature->addItems({"manual (key and metre entered)", "simple", "complex"});
    auto* cle = new QComboBox;
    cle->addItems({"once per page", "on every staff", "in every measure"});
    formulaire->addRow("Key signatures (ModeArmature)", armature);
    formulaire->addRow("Clef changes (RechercherClef)", cle);
    // Each pair binds a check box label to a byte member of ConfigCalcul. The boxes are made in
    // the same order, so boites[k] always belongs to cases[k].
    const std::vector<std::pair<const char*, uint8_t ConfigCalcul::*>> cases = {
        {"C and cut-C time signs", &ConfigCalcul::notationAbregee},
        {"Stems required", &ConfigCalcul::tigesObligatoires},
        {"Grace notes", &ConfigCalcul::autoriserAppogiatures},
        {"Tuplets", &ConfigCalcul::autoriserTuplets},
        {"Fingerings", &ConfigCalcul::autoriserFinger},
        {"Dynamics", &ConfigCalcul::autoriserVolume},
        {"Inverted heads", &ConfigCalcul::autoriserCorpsInverse},
        {"Ornaments and articulations", &ConfigCalcul::autoriserEffets},
        {"Slurs", &ConfigCalcul::autoriserLiaisons},
        {"Whole notes", &ConfigCalcul::autoriserRondes},
        {"Repeats and breaks", &ConfigCalcul::autoriserRuptures},
        {"Compute stem lengths", &ConfigCalcul::calculerTailleTige},
    };
    std::vector<QCheckBox*> boites;
    for (const auto& [nom, champ] : cases) {
      auto* boite = new QCheckBox(Qs(nom));
      boites.push_back(boite);
      formulaire->addRow(boite);
    }
    auto* graces = new QSpinBox;
    graces->setRange(0, 100);
    formulaire->addRow("Grace note size (percent)", graces);
    // Copies the record into the widgets; it is called at the start and again after defaults or a
    // loaded file replace the record.
    auto montre = [&]() {
      armature->setCurrentIndex(copie.modeArmature);
      cle->setCurrentIndex(copie.rechercheChangementClef);
      // Any non-zero byte shows as checked.
      for (size_t k = 0; k < cases.size(); ++k) boites[k]->setChecked(copie.*(cases[k].second) != 0);
      graces->setValue(copie.pourcentGraceNote);
    };
    // Copies the widgets back into the record, writing each check box as exactly 0 or 1.
    auto lit = [&]() {
      copie.modeArmature = static_cast<uint8_t>(armature->currentIndex());
      copie.rechercheChangementClef = static_cast<uint8_t>(cle->currentIndex());
      for (size_t k = 0; k < cases.size(); ++k) copie.*(cases[k].second) = boites[k]->isChecked() ? 1 : 0;
      copie.pourcentGraceNote = static_cast<int16_t>(graces->value());
    };
    montre();
    // Asks a yes/no question whose text comes from TexteConfirmationConfigCalcul for the given
    // number; only Yes confirms.
    auto confirme = [&dialogue](int numero) {
      return QMessageBox::question(&dialogue, Texte(T_ALERTE), Qs(TexteConfirmationConfigCalcul(numero))) ==
             QMessageBox::Yes;
    };
    auto* ligne = new QHBoxLayout;
    auto* standard = new QPushButton(Texte(T_SAUVER_STANDARD));
    auto* defauts = new QPushButton(Texte(T_DEFAUTS));
    auto* charger = new QPushButton(Texte(T_CHARGER));
    ligne->addWidget(standard);
    ligne->addWidget(defauts);
    ligne->addWidget(charger);
    colonne->addLayout(ligne);
    // The widgets are read first so the standard configuration is saved with what is on screen,
    // not with the record as it was when the dialog opened.
    QObject::connect(standard, &QPushButton::clicked, &dialogue, [&]() {
      lit();
      SauveStdFenetreConfigCalcul(copie, confirme);
    });
    QObject::connect(defauts, &QPushButton::clicked, &dialogue, [&]() {
      // The widgets are refreshed only when the defaults were actually applied; a refused
      // confirmation leaves both record and widgets as they are.
      if (DefautFenetreConfigCalcul(copie, confirme)) montre();
    });
    QObject::connect(charger, &QPushButton::clicked, &dialogue, [&]() {
      const QString chemin = QFileDialog::getOpenFileName(&dialogue, Texte(T_CHARGER), QString(),
                                                          "Projects and configurations (*.fsf *.cfg);;All files (*)");
      // An empty path means the file dialog was cancelled; the widgets are refreshed only when the
      // load succeeds.
      if (!chemin.isEmpty() && ChargeConfigFenetreConfigCalcul(chemin.toUtf8().constData(), copie)) montre();
    });
    colonne->addWidget(BoutonsOkAnnuler(&dialogue));
    // On cancel nothing is read back, so the record keeps the values the callback was given.
    if (dialogue.exec() != QDialog::Accepted) return false;
    lit();
    return true;
  });
}

bool DialogueParametres(QWidget* parent) {
  // Paired with FermeViewParamCalcul at the end, which runs on both the OK and the cancel paths.
  OuvreViewParamCalcul();
  QDialog dialogue(parent);
  dialogue.setObjectName("dialogueParametres");
  dialogue.setWindowTitle(Texte(T_PARAMETRES).remove('&').remove("..."));
  auto* colonne = new QVBoxLayout(&dialogue);
  auto* grille = new QGridLayout;
  colonne->addLayout(grille);
  std::vector<QDoubleSpinBox*> champs;
  for (int k = 0; k < kNbChampsParamCalcul; ++k) {
    auto* champ = new QDoubleSpinBox;
    champ->setObjectName(QString("parametre%1").arg(k));
    float minimum = -100000.0f;
    float maximum = 100000.0f;
    // The ±100000 bounds apply only to fields for which PlageChampParamCalcul does not set a range
    // of its own.
    PlageChampParamCalcul(k, &minimum, &maximum);
    champ->setRange(minimum, maximum);
    champ->setDecimals(3);
    champ->setValue(viewParamCalcul.valeurs[k]);
    champs.push_back(champ);
    // Thirteen fields to a column pair, label then box. For example, k = 14 lands in row 1 with
    // its label in column 2 and its box in column 3.
    grille->addWidget(new QLabel(Qs(NomChampParamCalcul(k))), k % 13, (k / 13) * 2);
    grille->addWidget(champ, k % 13, (k / 13) * 2 + 1);
  }
  auto* defauts = new QPushButton(Texte(T_DEFAUTS));
  colonne->addWidget(defauts, 0, Qt::AlignLeft);
  // The defaults are applied to viewParamCalcul at once and copied into the boxes; they are kept
  // only if OK is then pressed.
  QObject::connect(defauts, &QPushButton::clicked, &dialogue, [&]() {
    DefautViewParamCalcul();
    for (int k = 0; k < kNbChampsParamCalcul; ++k) champs[k]->setValue(viewParamCalcul.valeurs[k]);
  });
  auto* debug = new QGroupBox(Texte(T_DEBUG));
  auto* ligneDebug = new QHBoxLayout(debug);
  const char* nomsDebug[] = {"balls", "horizontal", "vertical", "curves", "vertical lines", "attachments"};
  // Must stay index-for-index with nomsDebug; the six switches live in the project's paramCalcul,
  // not in the parameter view.
  uint8_t* champsDebug[] = {&listeFichiers.paramCalcul.debugBoules,     &listeFichiers.paramCalcul.debugHoriz,
                            &listeFichiers.paramCalcul.debugVerts,      &listeFichiers.paramCalcul.debugCourbes,
                            &listeFichiers.paramCalcul.debugLignesVert, &listeFichiers.paramCalcul.debugAccroche};
  std::vector<QCheckBox*> boitesDebug;
  for (int k = 0; k < 6; ++k) {
    auto* boite = new QCheckBox(nomsDebug[k]);
    boite->setChecked(*champsDebug[k] != 0);
    boitesDebug.push_back(boite);
    ligneDebug->addWidget(boite);
  }
  colonne->addWidget(debug);
  colonne->addWidget(BoutonsOkAnnuler(&dialogue));
  const bool ok = dialogue.exec() == QDialog::Accepted;
  if (ok) {
    // The numbers are written back only on OK; a cancel leaves viewParamCalcul as it was when the
    // dialog opened, apart from any defaults applied while it was open.
    for (int k = 0; k < kNbChampsParamCalcul; ++k) viewParamCalcul.valeurs[k] = static_cast<float>(champs[k]->value());
    for (int k = 0; k < 6; ++k) {
      // BasculeDebugViewParamCalcul is called only for switches whose box differs from the stored
      // byte, so an unchanged switch is never touched.
      if ((*champsDebug[k] != 0) != boitesDebug[k]->isChecked()) BasculeDebugViewParamCalcul(k);
    }
    SaisieValeursViewParamCalcul();
    FixeListeModifie();
  }
  FermeViewParamCalcul();
  return ok;
}

bool DialoguePreferences(QWidget* parent) {
  // The language is held outside the preference record. The callback sets it only on OK, and it is
  // applied only after DoPreferences reports success.
  Langue langue = LangueGui();
  const bool ok = DoPreferences([parent, &langue](PreferencesVesk& copie) {
    QDialog dialogue(parent);
    dialogue.setObjectName("dialoguePreferences");
    dialogue.setWindowTitle(Texte(T_PREFERENCES).remove('&').remove("..."));
    auto* formulaire = new QFormLayout(&dialogue);
    auto* choixLangue = new QComboBox;
    choixLangue->setObjectName("choixLangue");
    // The selected index is cast straight to Langue, so these names must stay in the order of that
    // enumeration.
    choixLangue->addItems({"English", "Français", "Deutsch"});
    choixLangue->setCurrentIndex(langue);
    formulaire->addRow(Texte(T_LANGUE), choixLangue);
    // Each label is bound to a byte member of PreferencesVesk; boites[k] is created in step with
    // cases[k] and read back by the same index.
    const std::vector<std::pair<const char*, uint8_t PreferencesVesk::*>> cases = {
        {"Page quality in the window title", &PreferencesVesk::AfficheQualiteTitre},
        {"Check the quality of a new page", &PreferencesVesk::AfficheQualiteNllePage},
        {"Sounds", &PreferencesVesk::AutoriserSons},
        {"Maximise the windows at start-up", &PreferencesVesk::ZoomWindow},
        {"Welcome screen", &PreferencesVesk::SplashScreen},
        {"Reopen the last project at start-up", &PreferencesVesk::ChargerDernierDocument},
        {"Bring the notation program forward after a hand-over", &PreferencesVesk::PremierPlan},
        {"Play the score at once after computing", &PreferencesVesk::JoueAussitot},
        {"Scanner: file transfer", &PreferencesVesk::TwainFileTransfert},
        {"Scanner: trace every step", &PreferencesVesk::TwainDebug},
        {"Scanner: warn about a scan that is not black and white", &PreferencesVesk::TwainAssist},
    };
    std::vector<QCheckBox*> boites;
    for (const auto& [nom, champ] : cases) {
      auto* boite = new QCheckBox(Qs(nom));
      boite->setChecked(copie.*champ != 0);
      boites.push_back(boite);
      formulaire->addRow(boite);
    }
    auto* mode = new QComboBox;
    mode->addItems({"no hand-over", "hand over each page", "hand over each document"});
    mode->setCurrentIndex(copie.modeCharge);
    formulaire->addRow("Hand-over to a notation program", mode);
    const std::vector<std::pair<const char*, int16_t PreferencesVesk::*>> couleurs = {
        {"Colour of recognised notes", &PreferencesVesk::couleurNoteOk},
        {"Colour of corrected notes", &PreferencesVesk::couleurNoteModifiee},
        {"Colour of rejected notes", &PreferencesVesk::couleurNoteSupprimee},
        {"Colour of command areas", &PreferencesVesk::couleurAire}};
    std::vector<QSpinBox*> champsCouleur;
    for (const auto& [nom, champ] : couleurs) {
      auto* index = new QSpinBox;
      index->setRange(0, 255);
      index->setValue(copie.*champ);
      auto* echantillon = new QLabel;
      echantillon->setFixedSize(40, 16);
      // Repaints the swatch with the palette colour of the chosen index. It is connected with the
      // label as context, so the connection ends when the label is destroyed.
      auto peint = [echantillon](int valeur) {
        echantillon->setStyleSheet(QString("background: %1").arg(CouleurPalette(static_cast<int16_t>(valeur)).name()));
      };
      // The swatch is painted once at creation because valueChanged does not fire for the initial
      // value.
      peint(index->value());
      QObject::connect(index, qOverload<int>(&QSpinBox::valueChanged), echantillon, peint);
      auto* ligne = new QHBoxLayout;
      ligne->addWidget(index);
      ligne->addWidget(echantillon);
      formulaire->addRow(Qs(nom), ligne);
      champsCouleur.push_back(index);
    }
    auto* plugIn = new QLineEdit(Qs(copie.nomPlugInPhotoshop));
    auto* lanceur = new QLineEdit(Qs(copie.lanceurJava));
    auto* jar = new QLineEdit(Qs(copie.jarLecture));
    lanceur->setPlaceholderText("java");
    jar->setPlaceholderText("OrvellaScan.jar");
    formulaire->addRow("Image plug-in", plugIn);
    formulaire->addRow("Playback launcher", lanceur);
    formulaire->addRow("Playback jar", jar);
    formulaire->addRow(BoutonsOkAnnuler(&dialogue));
    // On cancel the record is left untouched and the language stays unchanged.
    if (dialogue.exec() != QDialog::Accepted) return false;
    for (size_t k = 0; k < cases.size(); ++k) copie.*(cases[k].second) = boites[k]->isChecked() ? 1 : 0;
    copie.modeCharge = static_cast<uint8_t>(mode->currentIndex());
    for (size_t k = 0; k < couleurs.size(); ++k) copie.*(couleurs[k].second) = static_cast<int16_t>(champsCouleur[k]->value());
    // Each text is copied with the size of its fixed field as the limit.
    CopieChamp(copie.nomPlugInPhotoshop, sizeof copie.nomPlugInPhotoshop, plugIn->text().toUtf8().constData());
    CopieChamp(copie.lanceurJava, sizeof copie.lanceurJava, lanceur->text().toUtf8().constData());
    CopieChamp(copie.jarLecture, sizeof copie.jarLecture, jar->text().toUtf8().constData());
    langue = static_cast<Langue>(choixLangue->currentIndex());
    return true;
  });
  if (ok) FixeLangueGui(langue);
  return ok;
}

bool DialogueReglagesPage(QWidget* parent) {
  const int16_t index = listeFichiers.numPage;
  if (index < 0) return false;
  const FichierScan avant = EntreeFichierScan(index);
  QDialog dialogue(parent);
  dialogue.setObjectName("dialogueReglagesPage");
  dialogue.setWindowTitle(Texte(T_REGLAGES_PAGE).remove("..."));
  auto* ligne = new QHBoxLayout(&dialogue);
  auto* formulaire = new QFormLayout;
  ligne->addLayout(formulaire);
  auto* rotation = new QComboBox;
  rotation->addItems({"0", "90° clockwise", "180°", "90° anticlockwise"});
  // Rotation counts outside 0 to 3 are shown as the last choice; the count is rewritten only when
  // the preview or OK applies the settings.
  rotation->setCurrentIndex(avant.nbRotations >= 0 && avant.nbRotations <= 3 ? avant.nbRotations : 3);
  auto* inversion = new QComboBox;
  inversion->addItems({"automatic", "off", "on"});
  // Negative means automatic, 0 off, anything else on; for example inverseVideo = 5 shows as "on"
  // and is written back as 1.
  inversion->setCurrentIndex(avant.inverseVideo < 0 ? 0 : avant.inverseVideo == 0 ? 1 : 2);
  auto* seuillage = new QCheckBox;
  seuillage->setChecked(avant.isSeuillage != 0);
  auto* seuil = new QSpinBox;
  seuil->setRange(0, 3 * 65535);
  seuil->setValue(avant.seuil);
  auto* marges = new QCheckBox;
  marges->setChecked(avant.mangeMarge != 0);
  auto* poussiere = new QCheckBox;
  poussiere->setChecked(avant.depoussiere != 0);
  auto* niveau = new QSpinBox;
  niveau->setRange(0, 1000);
  niveau->setValue(avant.niveauMangePoussiere);
  formulaire->addRow(Texte(T_ROTATION), rotation);
  formulaire->addRow(Texte(T_INVERSION), inversion);
  formulaire->addRow(Texte(T_SEUIL), seuillage);
  formulaire->addRow("", seuil);
  formulaire->addRow(Texte(T_MARGES), marges);
  formulaire->addRow(Texte(T_POUSSIERE), poussiere);
  formulaire->addRow("", niveau);
  auto* apercu = new QLabel;
  apercu->setFixedSize(260, 360);
  apercu->setAlignment(Qt::AlignCenter);
  apercu->setFrameShape(QFrame::Box);
  ligne->addWidget(apercu);
  // Writes the widgets into the page entry and rebuilds the current page from them, then draws the
  // prepared page bitmap scaled into the preview box.
  auto applique = [&]() {
    FichierScan& e = EntreeFichierScan(index);
    e.nbRotations = static_cast<int16_t>(rotation->currentIndex());
    // Reverses the mapping used to fill the combo: index 0 stores -1, index 1 stores 0 and index 2
    // stores 1.
    e.inverseVideo = static_cast<int16_t>(inversion->currentIndex() == 0 ? -1 : inversion->currentIndex() == 1 ? 0 : 1);
    e.isSeuillage = seuillage->isChecked() ? 1 : 0;
    e.seuil = seuil->value();
    e.mangeMarge = marges->isChecked() ? 1 : 0;
    e.depoussiere = poussiere->isChecked() ? 1 : 0;
    e.niveauMangePoussiere = static_cast<int16_t>(niveau->value());
    ChangeScanCourantListe(index, true);
    const Surface* page = listeFichiers.offscreenGeneral;
    if (page == nullptr) {
      apercu->setText(Texte(T_PAS_DE_PAGE));
      return;
    }
    QImage image(page->width, page->height, QImage::Format_Grayscale8);
    // A page without its own palette is read through the default palette.
    const Palette& palette = page->palette != nullptr ? *page->palette : DefaultPalette();
    for (int y = 0; y < page->height; ++y) {
      // Rows are reached through rowBytes because a row may hold more bytes than its width in
      // pixels.
      const uint8_t* source = page->pixels + static_cast<ptrdiff_t>(y) * page->rowBytes;
      uchar* sortie = image.scanLine(y);
      for (int x = 0; x < page->width; ++x) {
        const RGBColor& c = palette[source[x]];
        // Grey value with weights of 3, 6 and 1 tenths over the high bytes of the 16-bit channels.
        // For example, white (65535, 65535, 65535) gives (255×3 + 255×6 + 255) / 10 = 255.
        sortie[x] = static_cast<uchar>(((c.red >> 8) * 3 + (c.green >> 8) * 6 + (c.blue >> 8)) / 10);
      }
    }
    apercu->setPixmap(QPixmap::fromImage(image.scaled(apercu->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
  };
  auto* boutonApercu = new QPushButton(Texte(T_APERCU));
  formulaire->addRow(boutonApercu);
  QObject::connect(boutonApercu, &QPushButton::clicked, &dialogue, applique);
  formulaire->addRow(BoutonsOkAnnuler(&dialogue));
  // The first preview is drawn before the dialog appears, so the page entry already holds the
  // widget values when it opens.
  applique();
  // The values saved in avant before any change are written back field by field, and the page is
  // rebuilt from them.
  if (dialogue.exec() != QDialog::Accepted) {
    // The page goes back to its settings.
    FichierScan& e = EntreeFichierScan(index);
    e.nbRotations = avant.nbRotations;
    e.inverseVideo = avant.inverseVideo;
    e.isSeuillage = avant.isSeuillage;
    e.seuil = avant.seuil;
    e.mangeMarge = avant.mangeMarge;
    e.depoussiere = avant.depoussiere;
    e.niveauMangePoussiere = avant.niveauMangePoussiere;
    ChangeScanCourantListe(index, true);
    return false;
  }
  // Keep the new settings in the undo copy's terms: the old settings can be restored.
  applique();
  FixeListeModifie();
  return true;
}

namespace {

// The quality label's language set is picked from the interface language and applied to the
// general mark.
QString TexteNotes(const NotesQualite& notes) {
  return QString("%1: %2 (%3)\n\nstaff space: %4\nline thickness: %5\nstraightness: %6\ncleanliness: %7")
      .arg(Texte(T_QUALITE))
      .arg(notes.generale)
      .arg(Qs(LibelleQualite(LangueGui() == LANGUE_FRANCAIS ? 3 : LangueGui() == LANGUE_ALLEMAND ? 0 : 1, notes.generale)))
      .arg(notes.interligne)
      .arg(notes.epaisseur)
      .arg(notes.horizontalite)
      .arg(notes.proprete);
}

// Each mark under 500 adds one line of advice. When every mark is at least 500 the result is
// empty, and the message box then shows no informative text.
QString Conseil(const NotesQualite& notes) {
  QStringList conseils;
  if (notes.interligne < 500) conseils << "Scan at a resolution that gives a staff space near 14 pixels (300 dpi for most music).";
  if (notes.epaisseur < 500) conseils << "The staff lines are too thin or too thick: try another threshold or resolution.";
  if (notes.horizontalite < 500) conseils << "The staves are not level: lay the page straight on the scanner.";
  if (notes.proprete < 500) conseils << "The page has many specks: turn on dust removal or raise the threshold.";
  return conseils.join("\n");
}

}  // namespace

void DialogueQualitePage(QWidget* parent) {
  // Evaluation works on a duplicate, so the page bitmap held in listeFichiers.offscreenGeneral is
  // not handed to it; without a current bitmap, or if duplication fails, nothing is shown.
  if (listeFichiers.offscreenGeneral == nullptr) return;
  OffscreenPtr copie = DupliqueOffscreen(listeFichiers.offscreenGeneral);
  if (copie == nullptr) return;
  PageScan page;
  const NotesQualite notes = EvalueQualitePageEtLibereOffscreen(&copie, page, listeFichiers.paramCalcul);
  // The page record filled by the evaluation is released at once; only the marks are kept.
  LibereResultatPageScan(page);
  QMessageBox boite(QMessageBox::Information, Texte(T_QUALITE_PAGE).remove('&').remove("..."), TexteNotes(notes),
                    QMessageBox::Ok, parent);
  boite.setObjectName("dialogueQualite");
  boite.setInformativeText(Conseil(notes));
  boite.exec();
}

int DialogueQualiteScan(QWidget* parent, const NotesQualite& notes) {
  QMessageBox boite(QMessageBox::Question, Texte(T_QUALITE), TexteNotes(notes), QMessageBox::NoButton, parent);
  boite.setInformativeText(Conseil(notes));
  QPushButton* garde = boite.addButton("Keep", QMessageBox::AcceptRole);
  QPushButton* encore = boite.addButton("Scan again", QMessageBox::ActionRole);
  boite.addButton(Texte(T_ANNULER), QMessageBox::RejectRole);
  boite.exec();
  // Closing the box with Escape or the window button uses the reject role and falls through to the
  // refusal.
  if (boite.clickedButton() == garde) return QUALITE_SCAN_GARDE;
  if (boite.clickedButton() == encore) return QUALITE_SCAN_RESCANNE;
  return QUALITE_SCAN_REFUSE;
}

bool DialogueTonalite(QWidget* parent, TonaliteSaisie& saisie) {
  QDialog dialogue(parent);
  dialogue.setObjectName("dialogueTonalite");
  dialogue.setWindowTitle(Texte(T_TONALITE).remove('&').remove("..."));
  auto* formulaire = new QFormLayout(&dialogue);
  auto* tonalite = new QComboBox;
  tonalite->addItem("no sharps or flats");
  // Index 0 is no accidentals, indexes 1–7 are one to seven sharps and indexes 8–14 are one to
  // seven flats; the index itself is what is stored.
  for (int k = 1; k <= 7; ++k) tonalite->addItem(QString("%1 sharp%2").arg(k).arg(k > 1 ? "s" : ""));
  for (int k = 1; k <= 7; ++k) tonalite->addItem(QString("%1 flat%2").arg(k).arg(k > 1 ? "s" : ""));
  tonalite->setCurrentIndex(saisie.tonalite >= 0 && saisie.tonalite <= 14 ? saisie.tonalite : 0);
  auto* numerateur = new QSpinBox;
  numerateur->setRange(1, 32);
  // A missing or non-positive numerator starts at 4.
  numerateur->setValue(saisie.numerateur > 0 ? saisie.numerateur : 4);
  auto* diviseur = new QComboBox;
  for (int d : {1, 2, 4, 8, 16, 32}) diviseur->addItem(QString::number(d), d);
  // findData returns -1 for a divisor not in the list, and the max turns that into index 0. For
  // example, a stored divisor of 3 opens the dialog on "1".
  diviseur->setCurrentIndex(std::max(0, diviseur->findData(saisie.diviseur > 0 ? saisie.diviseur : 4)));
  formulaire->addRow(Texte(T_TONALITE_ARMURE), tonalite);
  formulaire->addRow(Texte(T_MESURE_NUMERATEUR), numerateur);
  formulaire->addRow(Texte(T_MESURE_DIVISEUR), diviseur);
  formulaire->addRow(BoutonsOkAnnuler(&dialogue));
  if (dialogue.exec() != QDialog::Accepted) return false;
  saisie.tonalite = static_cast<int16_t>(tonalite->currentIndex());
  saisie.numerateur = static_cast<int16_t>(numerateur->value());
  // The divisor is read from the item data, not from its text.
  saisie.diviseur = static_cast<int16_t>(diviseur->currentData().toInt());
  return true;
}
