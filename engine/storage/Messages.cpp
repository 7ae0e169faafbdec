/*
 * Gives the text of a numbered message in German, English or French from a constant table. The
 * table has one row per NumeroMessage, and each row holds the three translations. IndexLangue maps
 * a language code to one of the three columns. The one-argument TexteMessage uses the interface
 * language from the preferences, so callers only pass the message number. Several texts contain
 * printf-style placeholders, which callers fill in with their own formatting call.
 */
#include "engine/storage/Messages.h"

#include "engine/storage/Preferences.h"

namespace {

// One message in three languages, ordered as IndexLangue numbers them: 0 German, 1 English, 2
// French.
struct Traductions {
  const char* allemand;
  const char* anglais;
  const char* francais;
};

// Indexed by NumeroMessage.
constexpr Traductions kMessages[kNbMessages] = {
    {"Datei '%s' nicht gefunden", "File '%s' not found", "Fichier '%s' introuvable"},
    {"'%s' ist kein gueltiges Grafikformat", "'%s' is not a valid image format",
     "'%s' n'est pas un format d'image valide"},
    {"Unbekannter Fehler %d", "Unknown error %d", "Erreur inconnue %d"},
    {"Die Notenlinien liegen zu dicht beieinander: bitte mit hoeherer Aufloesung scannen.",
     "The staff lines are too close together: scan the page at a higher resolution.",
     "Les lignes de portee sont trop serrees : numerisez avec une resolution plus elevee."},
    {"Keine Notenzeile gefunden.", "No staff found on the page.", "Aucune portee trouvee."},
    {"Die optimale Scanaufl\xC3\xB6sung betr\xC3\xA4gt %d.", "Best resolution is %d.",
     "La meilleure resolution est %d."},
    {"Ergebnisdatei '%s' kann nicht geoeffnet werden", "Can't open result file '%s'",
     "Impossible d'ouvrir le fichier de resultat '%s'"},
    {"Ordner '%s' kann nicht angelegt werden", "Can't create folder '%s'", "Impossible de creer le dossier '%s'"},
    {"Temporaere Datei kann nicht geoeffnet werden", "Can't open temporary file",
     "Impossible d'ouvrir un fichier temporaire"},
    {"Orvella Scan wurde beim letzten Mal nicht normal beendet; seine Konfigurationsdateien bleiben erhalten.",
     "The previous run of Orvella Scan did not end normally; its configuration files are kept.",
     "Orvella Scan ne s'est pas termine normalement la derniere fois ; ses fichiers de configuration sont "
     "conserves."},
    {"Datei '%s' kann nicht zum Schreiben geoeffnet werden", "Can't open file '%s' for writing",
     "Impossible d'ouvrir le fichier '%s' en ecriture"},
    {"Unbrauchbar", "Unusable", "Inutilisable"},
    {"Sehr schlecht", "Very poor", "Tres mauvaise"},
    {"Schlecht", "Poor", "Mauvaise"},
    {"Schwach", "Weak", "Faible"},
    {"Maessig", "Mediocre", "Mediocre"},
    {"Ausreichend", "Fair", "Passable"},
    {"Befriedigend", "Fairly good", "Assez bonne"},
    {"Gut", "Good", "Bonne"},
    {"Sehr gut", "Very good", "Tres bonne"},
    {"Ausgezeichnet", "Excellent", "Excellente"},
    {"BMP: keine Bilddaten.", "BMP: no pixel data.", "BMP : aucune donnee d'image."},
    {"BMP: Bilddaten zu kurz, %d von %d Zeilen fehlen oder sind unvollstaendig",
     "BMP: pixel data cut short, %d of %d rows missing or incomplete",
     "BMP : donnees d'image tronquees, %d lignes sur %d manquantes ou incompletes"},
    {"TIFF-Fehler %s", "TIFF error %s", "Erreur TIFF %s"},
    {"Nicht genug Speicher fuer das TIFF : %s (%dx%d)", "Not enough memory to load TIFF : %s (%dx%d)",
     "Pas assez de memoire pour charger le TIFF : %s (%dx%d)"},
    {"Noch Daten uebrig", "More data than the image holds", "Encore des donn\xC3\xA9" "es"},
    {"Das Dokument enthaelt keine Seite: bitte zuerst Seitenbilder hinzufuegen.",
     "The document has no pages: add page images to it first.",
     "Le document ne contient aucune page : ajoutez-y d'abord des images de pages."},
    {"Problem mit der Zwischendatei: falsches Format", "Probleme de fichier intermediaire: mauvais format",
     "Probleme de fichier intermediaire: mauvais format"},
    {"Das Dokument ist leer", "Document is empty", "Le document est vide"},
    {"Ergebnisdatei '%s' kann nicht zum Schreiben geoeffnet werden", "Can't open result file '%s' for writing",
     "Impossible d'ouvrir le fichier de resultat '%s' en ecriture"},
    {"Die gescannte Seite ist nicht schwarzweiss (%d Bit pro Pixel); die Erkennung arbeitet am besten mit "
     "schwarzweissen Scans.",
     "The scanned page is not black and white (%d bits per pixel); recognition works best on black-and-white "
     "scans.",
     "La page numerisee n'est pas en noir et blanc (%d bits par pixel) ; la reconnaissance marche mieux sur des "
     "numerisations en noir et blanc."},
    {"Diese Seite trotzdem verwenden?", "Use this page anyway?", "Utiliser quand meme cette page ?"},
    {"'%s' ist keine Orvella Scan - Datei", "'%s' is not an Orvella Scan project file",
     "'%s' n'est pas un fichier Orvella Scan"},
    {"Die temporaere Datei fuer '%s' kann nicht geschrieben werden: %s",
     "Can't write the temporary file for '%s': %s",
     "Impossible d'ecrire le fichier temporaire de '%s' : %s"},
    {"BMP: beschaedigte Datei, sie enthaelt nur %lld der %lld Bytes Bilddaten ihrer Zeilen",
     "BMP: damaged file, it holds only %lld of the %lld bytes of pixel data its rows need",
     "BMP : fichier endommage, il ne contient que %lld des %lld octets de donnees d'image de ses lignes"},
    {"BMP: beschaedigte Datei, die komprimierten Bilddaten enden vor der ersten Zeile",
     "BMP: damaged file, its compressed pixel data ends before the first row",
     "BMP : fichier endommage, ses donnees d'image compressees s'arretent avant la premiere ligne"},
    {"BMP: beschaedigte Datei, die komprimierten Bilddaten enden nach %d von %d Zeilen",
     "BMP: damaged file, its compressed pixel data ends after %d of %d rows",
     "BMP : fichier endommage, ses donnees d'image compressees s'arretent apres %d lignes sur %d"},
};

}  // namespace

// Only code 0 selects German and only 3 selects French; every other code, negative ones included,
// gives 1, English. Example: code 2 gives 1.
int IndexLangue(int16_t langue) {
  if (langue == 0) return 0;
  if (langue == 3) return 2;
  return 1;
}

const char* TexteMessage(NumeroMessage numero, int16_t langue) {
  // A number outside the table gives an empty string instead of reading past the table's end, so
  // the result is never null.
  if (numero < 0 || numero >= kNbMessages) return "";
  const Traductions& t = kMessages[numero];
  // The default case serves index 1, the English text, so any code IndexLangue does not single out
  // reads English.
  switch (IndexLangue(langue)) {
    case 0:
      return t.allemand;
    case 2:
      return t.francais;
    default:
      return t.anglais;
  }
}

// LangueInterface is asked on every call with nothing cached, so the language set in the
// preferences at that moment decides the text.
const char* TexteMessage(NumeroMessage numero) { return TexteMessage(numero, LangueInterface()); }
