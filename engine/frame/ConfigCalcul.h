// Recognition configuration on files and views: the configuration block of project files and of
// the standard configuration "VeskStd.cfg" (preferences folder), the configuration window on a
// working copy, and the parameter view with its 26 number fields.
//
// The window and view are plain functions here; the user interface calls them and draws them.
//
// Public functions: ChargeConfigStd, SauveConfigStd, ChargeConfigCalculDocument,
// ChargeConfigCalculFichier, SauveConfigCalculDocument, LitTagConfigCalcul,
// SaisieConfigCalculDocument, ChargeConfigFenetreConfigCalcul, SauveStdFenetreConfigCalcul,
// DefautFenetreConfigCalcul, TexteConfirmationConfigCalcul, OuvreViewParamCalcul,
// FermeViewParamCalcul, SaisieValeursViewParamCalcul, InjecteValeursViewParamCalcul,
// DefautViewParamCalcul, BasculeDebugViewParamCalcul, NomChampParamCalcul, PlageChampParamCalcul,
// NumeroChampParamCalcul, ChampParamCalcul.
#pragma once
#include <cstdio>
#include <functional>

#include "engine/frame/ParamCalcul.h"

inline constexpr const char* kNomFichierConfigStd = "VeskStd.cfg";

/// Numbers of the confirmations asked by the configuration window.
inline constexpr int kConfirmationSauveConfigStd = 52;
inline constexpr int kConfirmationDefautConfig = 53;

/// Sets every field of `config` to its default, then reads "VeskStd.cfg" from the preferences
/// folder up to "FinConfig" when it opens. A missing or unreadable file leaves the defaults.
/// The current folder is unchanged.
void ChargeConfigStd(ConfigCalcul& config);
/// Writes `config` as one configuration block to "VeskStd.cfg"; false when a write fails.
bool SauveConfigStd(const ConfigCalcul& config);

/// Reads tag lines of the open tagged file `fichier` into `config` until "FinConfig" (the caller
/// has met "DebutConfig"). The previously current tagged file is current again afterwards.
/// \return true when "FinConfig" was met.
bool ChargeConfigCalculDocument(std::FILE* fichier, ConfigCalcul& config);
/// Reads the configuration block ("DebutConfig" to "FinConfig") of the file at `chemin` into
/// `config`; false when the file does not open or holds no block (`config` keeps what was read).
bool ChargeConfigCalculFichier(const char* chemin, ConfigCalcul& config);
/// Writes the configuration block at the current level of the current tagged file; false when a
/// write fails.
bool SauveConfigCalculDocument(const ConfigCalcul& config);

/// The configuration tag reader (a TagWaitPtr handler, `contexte` is a ConfigCalcul): an exact
/// match of a tag name reads one short integer into its field (the low byte for byte fields);
/// any other word skips the rest of its line. Always true.
bool LitTagConfigCalcul(const char* mot, void* contexte);

/// Asks the user a numbered confirmation; true for yes.
using ConfirmationConfig = std::function<bool(int numero)>;

/// The configuration window: `fenetre` shows and edits a working copy of `config` and returns true
/// when the user confirms; the copy then replaces `config` and the project is marked modified.
/// \return true when confirmed.
bool SaisieConfigCalculDocument(ConfigCalcul& config, const std::function<bool(ConfigCalcul& copie)>& fenetre);
/// Window button: load the configuration block of a file chosen by the user into the copy.
bool ChargeConfigFenetreConfigCalcul(const char* chemin, ConfigCalcul& copie);
/// Window button: after confirmation 52, save the copy as the standard configuration.
bool SauveStdFenetreConfigCalcul(const ConfigCalcul& copie, const ConfirmationConfig& confirme);
/// Window button: after confirmation 53, reset the copy to the defaults.
bool DefautFenetreConfigCalcul(ConfigCalcul& copie, const ConfirmationConfig& confirme);
/// Text of confirmation 52 or 53 ("" for another number).
const char* TexteConfirmationConfigCalcul(int numero);

/// Number of number fields of the parameter view.
inline constexpr int kNbChampsParamCalcul = 26;

/// The parameter view: its number fields while it is open.
struct ViewParamCalcul {
  bool ouverte = false;
  float valeurs[kNbChampsParamCalcul] = {};
};

extern ViewParamCalcul viewParamCalcul;

/// Opens the view and shows the current parameters in it.
void OuvreViewParamCalcul();
void FermeViewParamCalcul();
/// When the view is open, copies its 26 fields into listeFichiers.paramCalcul; otherwise changes
/// nothing. Called at the start of every page pipeline.
void SaisieValeursViewParamCalcul();
/// When the view is open, shows the 26 numbers of listeFichiers.paramCalcul in it.
void InjecteValeursViewParamCalcul();
/// View button: refills the fields with the defaults; the parameters themselves change at the
/// next SaisieValeursViewParamCalcul.
void DefautViewParamCalcul();
/// View toggle `numero` (0..5: boules, horiz, verts, courbes, lignes vert, accroche) of the debug
/// switches of listeFichiers.paramCalcul; false for another number.
bool BasculeDebugViewParamCalcul(int numero);

/// Field name shown as the label of field `numero` (0..25); null outside.
const char* NomChampParamCalcul(int numero);
/// The range the parameter view and the command line accept for field `numero` (0..25), bounds
/// included; false outside.
bool PlageChampParamCalcul(int numero, float* minimum, float* maximum);
/// The number of the field named `nom` (exactly, as NomChampParamCalcul gives it); -1 when none.
int NumeroChampParamCalcul(const char* nom);
/// The field `numero` (0..25) of `param`; null outside.
float* ChampParamCalcul(ParamCalcul& param, int numero);
