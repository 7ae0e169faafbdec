/*
 * Forwards the progress of a recognition run to a registered StatusSink. OuvreStatus records the
 * page count and opens the status; every later call reaches the sink only while the status is open
 * and a sink is set, until FermeStatus. AlimenteStatistique adds each processed page and its ticks
 * to the list's saturating totals and sends an estimate of the run's duration. A break, set by
 * SetModeBreak or by the sink's Idle returning true, stays pending until SetModeBreak(0).
 */
#include "engine/frame/Status.h"

#include <algorithm>
#include <cstdarg>
#include <limits>

#include "engine/records/ListeFichiers.h"
#include "toolbox/Alert.h"

namespace {
StatusSink* statusSink = nullptr;
int16_t nbPagesRun = 0;
bool statusOuvert = false;
bool modeBreak = false;
}  // namespace

/// Ticks assumed for one page before any page was processed.
constexpr int32_t kTicksParPageParDefaut = 1200;

void FixeStatusSink(StatusSink* sink) { statusSink = sink; }

void OuvreStatus(int16_t nbPages, const char* titre) {
  // A count of zero or less keeps the previous run's count for page numbers and estimates.
  if (nbPages > 0) nbPagesRun = nbPages;
  statusOuvert = true;
  if (statusSink) statusSink->Ouvre(nbPages, titre);
}

void FermeStatus() {
  // Closing an unopened status, or closing without a sink, only clears the flag.
  if (statusOuvert && statusSink) statusSink->Ferme();
  statusOuvert = false;
}

void SetStatusPasse(int16_t numeroPasse) {
  if (statusOuvert && statusSink) statusSink->Passe(numeroPasse);
}

void SetPourcentStatus(int16_t pourcent) {
  if (statusOuvert && statusSink) statusSink->Pourcent(pourcent);
}

void SetStatusPage(int16_t numero) {
  if (statusOuvert && statusSink) statusSink->Page(numero, nbPagesRun);
}

const char* NomPasseStatus(int16_t numeroPasse) {
  switch (numeroPasse) {
    case PASSE_DEBUT_PAGE: return "Preparing the page";
    case PASSE_RECHERCHE_PORTEES: return "Finding staves";
    case PASSE_PORTEES: return "Reading staves";
    case PASSE_SYSTEMES: return "Systems and measures";
    // Passes 10 to 13 have no named constant; an unknown pass gets an empty name.
    case 10: return "Reading page results";
    case 11: return "Building the score";
    case 12: return "Ordering the staves";
    case 13: return "Fitting the measures";
    case PASSE_MISE_EN_FORME_FIN: return "Writing the score";
    default: return "";
  }
}

void SetStatusDiagnostic(const char* texte, uint8_t, int16_t, bool) {
  // Only the text is used. A null text is sent as an empty one and is never flagged as an error.
  if (statusOuvert && statusSink) statusSink->Diagnostic(texte ? texte : "", false);
}

void SetStatusErreur(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string texte = FormatMessageV(format, args);
  va_end(args);
  if (statusOuvert && statusSink) statusSink->Diagnostic(texte, true);
}

namespace {

/// a + b held to the range of int32_t: the totals come from project files and only grow.
int32_t SommeSaturee(int32_t a, int32_t b) {
  int32_t somme = 0;
  if (!__builtin_add_overflow(a, b, &somme)) return somme;
  // An overflow can only go in the direction of b's sign, so the total sticks at the limit:
  // INT32_MAX - 1 plus 5 gives INT32_MAX.
  return b > 0 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
}

}  // namespace

void AlimenteStatistique(int32_t ticks) {
  listeFichiers.nbPagesTraitesTotal = SommeSaturee(listeFichiers.nbPagesTraitesTotal, 1);
  listeFichiers.dureeTraitementTotal = SommeSaturee(listeFichiers.dureeTraitementTotal, ticks);
  if (!statusOuvert || !statusSink) return;
  // Totals a project file left negative tell nothing: the default rate stands in for them.
  const int64_t ticksParPage = listeFichiers.nbPagesTraitesTotal > 0 && listeFichiers.dureeTraitementTotal >= 0
                                   ? listeFichiers.dureeTraitementTotal / listeFichiers.nbPagesTraitesTotal
                                   : kTicksParPageParDefaut;
  // Ticks are divided by 60 to give seconds: 10 pages at 1200 ticks each make 12000 ticks, or 200
  // seconds.
  const int64_t secondes = int64_t{nbPagesRun} * ticksParPage / 60;
  statusSink->Estimation(static_cast<int32_t>(std::min<int64_t>(secondes, std::numeric_limits<int32_t>::max())));
}

void IdleStatus() {
  if (statusOuvert && statusSink && statusSink->Idle()) SetModeBreak(1);
}

void SetModeBreak(int16_t flag) {
  modeBreak = flag != 0;
  if (modeBreak && statusOuvert && statusSink) statusSink->Diagnostic("Break", true);
}

bool BreakUtilisateur() {
  // The sink is polled only while no break is pending, so a pending break is returned without
  // asking the sink again.
  if (!modeBreak) IdleStatus();
  return modeBreak;
}
