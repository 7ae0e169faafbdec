// Status hooks of a recognition run: progress, pass names, diagnostics, statistics and the user's
// break request. The engine calls these; the front end decides how to show them by installing a
// status sink (a progress bar on a terminal, a window in the GUI, nothing in tests).
#pragma once
#include <cstdint>
#include <string>

/// Receiver of the status of a run. Every method has a do-nothing default.
class StatusSink {
 public:
  virtual ~StatusSink() = default;
  virtual void Ouvre(int16_t /*nbPages*/, const char* /*titre*/) {}
  virtual void Ferme() {}
  virtual void Passe(int16_t /*numeroPasse*/) {}
  /// Page `numero` (from 1) of the run's `nbPages` is being worked on.
  virtual void Page(int16_t /*numero*/, int16_t /*nbPages*/) {}
  virtual void Pourcent(int16_t /*pourcent*/) {}
  virtual void Diagnostic(const std::string& /*texte*/, bool /*erreur*/) {}
  /// Estimated seconds for the whole run, after each page.
  virtual void Estimation(int32_t /*secondes*/) {}
  /// Lets the front end handle pending events; returns true when the user asked for a break.
  virtual bool Idle() { return false; }
};

/// Installs the sink (null: none). The caller keeps ownership.
void FixeStatusSink(StatusSink* sink);

void OuvreStatus(int16_t nbPages, const char* titre);
void FermeStatus();
void SetStatusPasse(int16_t numeroPasse);
void SetPourcentStatus(int16_t pourcent);
/// Tells the status which page (from 1) of the run is being worked on.
void SetStatusPage(int16_t numero);

/// Passes of a run shown by SetStatusPasse.
enum PasseStatus : int16_t {
  PASSE_DEBUT_PAGE = 1,
  PASSE_RECHERCHE_PORTEES = 2,
  PASSE_PORTEES = 3,
  PASSE_SYSTEMES = 4,
  PASSE_MISE_EN_FORME = 10,  // 10 to 14: the formatting of the whole score
  PASSE_MISE_EN_FORME_FIN = 14,
};
/// Name of pass `numeroPasse` in English; "" for an unknown number.
const char* NomPasseStatus(int16_t numeroPasse);
/// Colour indexes of diagnostics: the page pipeline starts with "Ok" in blue.
void SetStatusDiagnostic(const char* texte, uint8_t couleur, int16_t style, bool encadre);
void SetStatusErreur(const char* format, ...) __attribute__((format(printf, 1, 2)));
/// Adds one page and `ticks` to the document's statistics and shows the run's estimated time.
void AlimenteStatistique(int32_t ticks);
void IdleStatus();

/// Sets (1) or clears (0) the user's break request.
void SetModeBreak(int16_t flag);
/// The break request, after giving the front end a chance to process events.
bool BreakUtilisateur();
