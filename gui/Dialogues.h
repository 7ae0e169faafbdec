// The window program's dialogs: configuration, parameters, preferences, page settings with a
// preview, page quality, the scanner's quality question, and the key and metre of the manual mode.
// Each works on the engine's records through the engine's own window functions (working copies,
// defaults, the standard configuration).
#pragma once
#include "engine/music/AnalyseArmature.h"
#include "engine/staff/Qualite.h"

class QWidget;

/// The configuration window on the project's configuration. \return true when confirmed.
bool DialogueConfiguration(QWidget* parent);
/// The parameter view: the 26 numbers, reset to the defaults, the debug switches.
/// \return true when confirmed.
bool DialogueParametres(QWidget* parent);
/// The preferences window (every field of the preference record and the interface language).
/// \return true when confirmed.
bool DialoguePreferences(QWidget* parent);
/// The current page's preparation settings with a preview. \return true when confirmed.
bool DialogueReglagesPage(QWidget* parent);
/// The current page's quality: the general mark, its components and the advice.
void DialogueQualitePage(QWidget* parent);
/// The quality question after a scan: a ReponseQualiteScan.
int DialogueQualiteScan(QWidget* parent, const NotesQualite& notes);
/// The key and metre of the manual key mode. \return false when cancelled.
bool DialogueTonalite(QWidget* parent, TonaliteSaisie& saisie);
