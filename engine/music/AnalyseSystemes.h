// Systems of a page: the staves joined at their left ends (a system bar line, a bracket or a
// brace) are grouped into systems, numbered inside their system, and their measure boundaries
// are made to agree.
//
// Public functions:
//   grouping:    GaucheSysteme, ProfilMargeGauche, CalculeConnexionPortees, AnalyseSystemes, DoAnalyseSystemes
//   measures:    IrregulariteGroupes, TraiteCoherenceGroupes
//   geometry:    CalculeHauteurPortee
#pragma once
#include <cstdint>
#include <vector>

#include "engine/records/PageScan.h"
#include "engine/storage/Offscreen.h"

/// Share of the rows between two staves that must hold ink in the left margin to join them.
inline constexpr double kRatioConnexionPortees = 0.7;
/// Half width of the left-margin band, in mean interlines.
inline constexpr double kLargeurMargeGauche = 2.0;
/// Distance in x per step of staff index within which boundaries of a system agree, in interlines.
inline constexpr double kToleranceCoherenceMesures = 2.0;
/// Space left above the first staff and below the last one by CalculeHauteurPortee, in interlines.
inline constexpr double kMargeHauteurPortee = 4.0;
/// Irregularity of a cluster list with one gap, and with none.
inline constexpr double kIrregulariteUnEcart = 500.0;
inline constexpr double kIrregulariteSansEcart = 9999.9;

/// The column where staff `s` meets its system's bar line, bracket or brace: its lines' left end,
/// unless both its neighbours (the one it has, at either end of the page) begin further right. An
/// instrument name written against a staff's lines moves their left end onto the name, never to the
/// right, while the neighbours of a staff in the same system or in the next begin at the system's
/// line (an indented first system lies right of the next ones, so its staves keep their own ends).
/// A staff whose lines begin more than 2.0 mean interlines right of both its neighbours' lost their
/// left end (a faint scan): it takes the nearer neighbour's.
int GaucheSysteme(const PageScan& page, int16_t s);

/// Black pixels per page row in the band of +-2.0 mean interlines around each staff's system left
/// end (GaucheSysteme), rows from the previous area's bottom (the first staff: its area's top) to its
/// area's bottom, so that every row between two staves is measured. Computes every staff's analysis
/// area on the way.
std::vector<int32_t> ProfilMargeGauche(PageScan& page, const VueImage& image);

/// How the margin joins staff s to staff s + 1 over their rows yDerniereLigne(s) ..
/// yPremiereLigne(s + 1) - 1: 0 not joined, 1 joined by a thin line, 2 joined by a brace or
/// bracket (on average more ink per row than one mean interline). No rows: not joined.
int CalculeConnexionPortees(const PageScan& page, const std::vector<int32_t>& profil, int16_t s);

/// Groups the staves of `page` (its bitmap in `image`): numGroupe, indexDansGroupe, accolade,
/// nbGroupesPortees, nbPorteesReelles and retraitPremierGroupe. A staff whose clef was not read
/// then takes the clef (and, when it read none, the key signature) of the staff of the same index
/// in the nearest other system that read one.
/// \return false when the margin profile cannot be made (nbGroupesPortees is then 1).
bool AnalyseSystemes(PageScan& page, const VueImage& image);
/// The same on pageScan and the current page bitmap; alert "DoAnalyseSystemes:no offscreen" and
/// false without one.
bool DoAnalyseSystemes();

/// Irregularity of boundary columns (one per cluster, in order): the mean absolute deviation of
/// the gaps between consecutive ones; 500.0 with one gap, 9999.9 with none.
double IrregulariteGroupes(const std::vector<int16_t>& xs);

/// Makes the measure boundaries of the staves of every system of `page` agree and sets each
/// staff's numMesureJouee. The last boundary of a staff (the end of its lines) is always kept,
/// and no boundary is added within 2.0 interlines left of it or beyond it. \return true.
bool TraiteCoherenceGroupes(PageScan& page);
bool TraiteCoherenceGroupes();

/// Mean staff height and base line, in mean interlines, over the staves of `page` whose
/// indexDansGroupe is `indexDansGroupe`. \return false when there is none.
bool CalculeHauteurPortee(const PageScan& page, int16_t indexDansGroupe, float* hauteur, float* ligneBase);
