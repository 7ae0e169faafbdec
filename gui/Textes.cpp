/*
 * Holds the interface language and a table of texts, one row per NumeroTexte in enum order, with
 * columns for English, French and German. FixeLangueGui and ChargeLangueGui write and read the
 * choice as a one-line file in the preferences folder. Texte picks the column for the current
 * language at each call, so a text fetched earlier keeps its language until it is asked for again.
 */
#include "gui/Textes.h"

#include <cstdio>

#include "engine/storage/Path.h"

namespace {

// Shared by every caller in the program; English until ChargeLangueGui or FixeLangueGui sets it.
Langue langue = LANGUE_ANGLAIS;
constexpr const char* kNomFichierLangue = "OrvellaLangue.cfg";

struct Traduction {
  const char* anglais;
  const char* francais;
  const char* allemand;
};

// The n-th row serves the n-th NumeroTexte, so rows must follow the enum's order exactly; sizing
// by T_NOMBRE_TEXTES makes more rows than enumerators fail to compile. "&" marks a menu's mnemonic
// letter for Qt, and %1 and %2 are filled in by QString::arg.
const Traduction kTextes[T_NOMBRE_TEXTES] = {
    {"&File", "&Fichier", "&Datei"},
    {"&Edit", "&Édition", "&Bearbeiten"},
    {"&Recognise", "&Reconnaître", "&Erkennen"},
    {"&View", "&Affichage", "&Ansicht"},
    {"&New", "&Nouveau", "&Neu"},
    {"&Open...", "&Ouvrir...", "Ö&ffnen..."},
    {"Open &recent", "Ouvrir un fichier &récent", "&Zuletzt geöffnet"},
    {"&Save", "&Enregistrer", "&Speichern"},
    {"Save &as...", "Enregistrer &sous...", "Speichern &unter..."},
    {"&Add page images...", "&Ajouter des pages...", "Seiten &hinzufügen..."},
    {"S&can page...", "Numéris&er une page...", "Seite s&cannen..."},
    {"Re&move page", "Supprimer la &page", "Seite &entfernen"},
    {"&Export MusicXML...", "E&xporter en MusicXML...", "Als MusicXML e&xportieren..."},
    {"&Play", "&Jouer", "&Abspielen"},
    {"&Quit", "&Quitter", "&Beenden"},
    {"&Undo", "&Annuler", "&Rückgängig"},
    {"&Preferences...", "&Préférences...", "&Einstellungen..."},
    {"Recognise &document", "Reconnaître le &document", "&Dokument erkennen"},
    {"Recognise current &page", "Reconnaître la &page", "&Seite erkennen"},
    {"Recognise &staves under the pointer", "Reconnaître les &portées sous le pointeur",
     "&Notensysteme unter dem Zeiger erkennen"},
    {"&Configuration...", "&Configuration...", "&Konfiguration..."},
    {"P&arameters...", "P&aramètres...", "P&arameter..."},
    {"&Key and metre...", "&Tonalité et mesure...", "&Tonart und Takt..."},
    {"Zoom &in", "Zoom &avant", "Ver&größern"},
    {"Zoom &out", "Zoom a&rrière", "Ver&kleinern"},
    {"Fit &width", "Ajuster à la &largeur", "An &Breite anpassen"},
    {"Fit &page", "Ajuster à la &page", "An &Seite anpassen"},
    {"Show &result", "Afficher le &résultat", "&Ergebnis zeigen"},
    {"Page &quality...", "&Qualité de la page...", "Seiten&qualität..."},
    {"Pages", "Pages", "Seiten"},
    {"Tools", "Outils", "Werkzeuge"},
    {"Characters", "Caractères", "Zeichen"},
    {"Select", "Sélection", "Auswahl"},
    {"Erase area", "Zone d'effacement", "Löschbereich"},
    {"Character area", "Zone de caractère", "Zeichenbereich"},
    {"Recognition", "Reconnaissance", "Erkennung"},
    {"Cancel", "Annuler", "Abbrechen"},
    {"Finished", "Terminé", "Fertig"},
    {"Cancelled", "Annulé", "Abgebrochen"},
    {"Failed", "Échec", "Fehlgeschlagen"},
    {"Page %1 of %2", "Page %1 sur %2", "Seite %1 von %2"},
    {"about %1:%2", "environ %1:%2", "etwa %1:%2"},
    {"Untitled", "Sans titre", "Unbenannt"},
    {"Save the changes to \"%1\"?", "Enregistrer les modifications de « %1 » ?",
     "Änderungen an „%1“ speichern?"},
    {"Save", "Enregistrer", "Speichern"},
    {"Don't save", "Ne pas enregistrer", "Nicht speichern"},
    {"Orvella Scan", "Orvella Scan", "Orvella Scan"},
    {"Language", "Langue", "Sprache"},
    {"Defaults", "Valeurs par défaut", "Standardwerte"},
    {"Save as standard", "Enregistrer comme standard", "Als Standard speichern"},
    {"Load...", "Charger...", "Laden..."},
    {"Debug", "Débogage", "Debug"},
    {"Key signature", "Armure", "Tonart"},
    {"Metre: beats", "Mesure : temps", "Takt: Zähler"},
    {"Metre: beat value", "Mesure : unité", "Takt: Nenner"},
    {"Rotation", "Rotation", "Drehung"},
    {"Inversion", "Inversion", "Invertierung"},
    {"Threshold", "Seuil", "Schwelle"},
    {"Remove dark margins", "Enlever les marges sombres", "Dunkle Ränder entfernen"},
    {"Remove dust", "Enlever la poussière", "Staub entfernen"},
    {"Page settings...", "Réglages de la page...", "Seiteneinstellungen..."},
    {"Preview", "Aperçu", "Vorschau"},
    {"Quality", "Qualité", "Qualität"},
    {"Orvella Scan did not end properly last time. Delete the configuration files?",
     "Orvella Scan ne s'est pas terminé correctement la dernière fois. Supprimer les fichiers de configuration ?",
     "Orvella Scan wurde beim letzten Mal nicht richtig beendet. Konfigurationsdateien löschen?"},
    {"No page", "Aucune page", "Keine Seite"},
    {"x %1, y %2", "x %1, y %2", "x %1, y %2"},
    {"Staves recognised again: %1", "Portées reconnues à nouveau : %1", "Erneut erkannte Systeme: %1"},
    {"%1 notes drawn", "%1 notes dessinées", "%1 Noten gezeichnet"},
};

}  // namespace

Langue LangueGui() { return langue; }

// With garde false the choice lives only in memory. Otherwise the file is rewritten as "Langue
// <n>", for example "Langue 2" for German; if the file cannot be opened, nothing is written and no
// error is reported.
void FixeLangueGui(Langue nouvelle, bool garde) {
  langue = nouvelle;
  if (!garde) return;
  if (std::FILE* fichier = OuvreFichierPref(kNomFichierLangue, "w")) {
    std::fprintf(fichier, "Langue %d\n", static_cast<int>(langue));
    std::fclose(fichier);
  }
}

void ChargeLangueGui() {
  // Resetting first means a missing, unreadable or malformed file leaves English.
  langue = LANGUE_ANGLAIS;
  if (std::FILE* fichier = OuvreFichierPref(kNomFichierLangue, "r")) {
    int valeur = 0;
    // Only values 0 to 2 are accepted: "Langue 1" gives French, while "Langue 7" keeps English.
    if (std::fscanf(fichier, "Langue %d", &valeur) == 1 && valeur >= LANGUE_ANGLAIS && valeur <= LANGUE_ALLEMAND) {
      langue = static_cast<Langue>(valeur);
    }
    std::fclose(fichier);
  }
}

QString Texte(NumeroTexte numero) {
  // A number outside the table gives an empty string rather than reading past the array.
  if (numero < 0 || numero >= T_NOMBRE_TEXTES) return {};
  const Traduction& t = kTextes[numero];
  // Any language value other than French or German falls back to English; the literals are decoded
  // as UTF-8 for their accented letters.
  switch (langue) {
    case LANGUE_FRANCAIS: return QString::fromUtf8(t.francais);
    case LANGUE_ALLEMAND: return QString::fromUtf8(t.allemand);
    default: return QString::fromUtf8(t.anglais);
  }
}
