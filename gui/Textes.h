// The window program's texts in English, French and German. The language is the program's own
// setting (kept in "OrvellaLangue.cfg" in the preferences folder, which the unclean-exit answer deletes with the other configuration files) and is chosen in the preferences
// window; the engine's messages come in its own language.
#pragma once
#include <QString>

enum Langue : int { LANGUE_ANGLAIS = 0, LANGUE_FRANCAIS = 1, LANGUE_ALLEMAND = 2 };

enum NumeroTexte : int {
  T_FICHIER, T_EDITION, T_RECONNAITRE, T_AFFICHAGE,
  T_NOUVEAU, T_OUVRIR, T_OUVRIR_RECENT, T_ENREGISTRER, T_ENREGISTRER_SOUS, T_AJOUTER_PAGES, T_SCANNER_PAGE,
  T_SUPPRIMER_PAGE, T_EXPORTER_MUSICXML, T_JOUER, T_QUITTER,
  T_ANNULER_ACTION, T_PREFERENCES,
  T_CALCULER_DOCUMENT, T_CALCULER_PAGE, T_CALCULER_PORTEES, T_CONFIGURATION, T_PARAMETRES, T_TONALITE,
  T_ZOOM_PLUS, T_ZOOM_MOINS, T_AJUSTER_LARGEUR, T_AJUSTER_PAGE, T_MONTRER_RESULTAT, T_QUALITE_PAGE,
  T_PAGES, T_OUTILS, T_CARACTERES, T_OUTIL_SELECTION, T_OUTIL_EFFACEMENT, T_OUTIL_CARACTERE,
  T_STATUS, T_ANNULER, T_CALCUL_TERMINE, T_CALCUL_ANNULE, T_CALCUL_ECHOUE, T_PAGE_N_SUR, T_ESTIMATION,
  T_SANS_TITRE, T_QUESTION_PERTE, T_SAUVER, T_NE_PAS_SAUVER, T_ALERTE, T_LANGUE, T_DEFAUTS,
  T_SAUVER_STANDARD, T_CHARGER, T_DEBUG, T_TONALITE_ARMURE, T_MESURE_NUMERATEUR, T_MESURE_DIVISEUR,
  T_ROTATION, T_INVERSION, T_SEUIL, T_MARGES, T_POUSSIERE, T_REGLAGES_PAGE, T_APERCU, T_QUALITE,
  T_SORTIE_INCORRECTE, T_PAS_DE_PAGE, T_POINTEUR, T_CALCUL_PORTEES_FINI, T_NOTES_DESSINEES,
  T_NOMBRE_TEXTES
};

/// The interface language now.
Langue LangueGui();
/// Chooses the language (the next texts asked for come in it) and keeps the choice.
void FixeLangueGui(Langue langue, bool garde = true);
/// Reads the kept choice (English when none).
void ChargeLangueGui();
/// Text `numero` in the interface language.
QString Texte(NumeroTexte numero);
