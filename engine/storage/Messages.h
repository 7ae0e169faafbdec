// The texts the engine shows to the user, in German, English and French, and the one switch that
// picks the interface language (LangueInterface, 0 German, 3 French, any other value English).
//
// Public functions: TexteMessage, IndexLangue.
//
// Every alert and status message a user can meet is a numbered entry of one table. The numbers are
// stable: add new entries at the end and never renumber or reuse one. Entries with printf fields
// keep the same fields in the same order in every language. Alerts that name an engine function
// ("PushOffscreen: erreur") report states that should not occur and stay as they are.
#pragma once
#include <cstdint>

enum NumeroMessage : int16_t {
  MSG_FICHIER_INTROUVABLE = 0,        // %s: image file name
  MSG_FORMAT_INVALIDE = 1,            // %s: image file name
  MSG_ERREUR_INCONNUE = 2,            // %d: loader status
  MSG_INTERLIGNE_TROP_PETIT = 3,
  MSG_AUCUNE_PORTEE = 4,
  MSG_CONSEIL_RESOLUTION = 5,         // %d: resolution in dpi
  MSG_OUVERTURE_RESULTAT = 6,         // %s: path
  MSG_CREATION_DOSSIER = 7,           // %s: path
  MSG_OUVERTURE_TEMPORAIRE = 8,
  MSG_EXECUTION_INTERROMPUE = 9,
  MSG_ECRITURE_FICHIER = 10,          // %s: path
  MSG_QUALITE_0 = 11,                 // the ten quality words, 0 to 99 ... 900 to 1000
  MSG_QUALITE_9 = 20,
  MSG_BMP_SANS_DONNEES = 21,
  MSG_BMP_LIGNES_MANQUANTES = 22,     // %d: rows missing, %d: rows of the image
  MSG_TIFF_ERREUR = 23,               // %s: libtiff's reason
  MSG_TIFF_MEMOIRE = 24,              // %s: file, %d x %d: size
  MSG_DONNEES_EN_TROP = 25,
  MSG_DOCUMENT_VIDE = 26,
  MSG_FICHIER_INTERMEDIAIRE = 27,     // the page result file is not as written
  MSG_PARTITION_VIDE = 28,
  MSG_ECRITURE_RESULTAT = 29,         // %s: path
  MSG_SCAN_PAS_NOIR_BLANC = 30,       // %d: bits per pixel of the scanned image
  MSG_SCAN_GARDER = 31,
  MSG_PAS_UN_PROJET = 32,             // %s: file name
  MSG_ECRITURE_TEMPORAIRE = 33,       // %s: image file name, %s: the system's reason
  MSG_BMP_DONNEES_INSUFFISANTES = 34,  // %lld: bytes of pixel data in the file, %lld: bytes the rows need
  MSG_BMP_RLE_SANS_LIGNE = 35,
  MSG_BMP_RLE_INSUFFISANT = 36,        // %d: rows reached, %d: rows of the image
  kNbMessages = 37,
};

/// Row of a language in the table: 0 German, 2 French, 1 English (every other value).
int IndexLangue(int16_t langue);

/// Text of message `numero` in `langue`; "" for a number outside the table.
const char* TexteMessage(NumeroMessage numero, int16_t langue);
/// Text of message `numero` in the interface language.
const char* TexteMessage(NumeroMessage numero);
