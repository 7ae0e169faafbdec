// Measure tables of the staves: bar lines turned into boundaries, the boundary table itself, and
// the placement of the notes of a page into their measures.
//
// Public functions:
//   bar lines:   TransformeLignesVerticalesEnBarreMesures
//   table:       AjouteMesurePortee, AjouteMesureElt, SupprimeMesureElt, TrieLesMesures,
//                LibereTabMesurePortee
//   notes:       CalculeMesureNote, PlaceNotesPortee, DistribueNotesSurMesures
//
// The table holds boundaries, not spans: measure k runs from boundary k to boundary k + 1.
#pragma once
#include <cstdint>

#include "engine/records/Parametres.h"
#include "engine/records/PorteeScan.h"
#include "engine/records/ProbCar.h"
#include "engine/storage/Offscreen.h"

/// Smallest distance between two boundaries added by AjouteMesurePortee, in interlines.
inline constexpr double kDistanceMinMesures = 2.0;
/// Width right of a new boundary searched for a clef or key change, in interlines.
inline constexpr double kLargeurChangementClef = 6.0;
/// Farthest a bar line may end beyond an outer staff line in the open, in interlines: a bar line
/// stops on the line or runs on to the next staff of its system, while a stem from a head outside
/// the staff or a steep slur ends a space or more beyond it.
inline constexpr double kDepassementBarreMax = 1.0;

/// Columns a bar line's trace may step across from its top to its bottom end, in staff spaces: a
/// printed bar line keeps to its column within a pixel or two of ragged edge and skew (under a
/// third of a space on scanned pages), while the steep end of a slur drifts by most of a space
/// over the height of a staff.
inline constexpr double kDeriveBarreMax = 0.5;

/// Lowest probability of a clef candidate left inside a staff once the notes and the clefs after
/// the bar lines have taken theirs, for it to be read as a clef change: the G and F clef
/// recognisers give 725 to 900 to the clefs drawn inside a staff and seldom more than 500 to other
/// shapes that no note claimed.
inline constexpr int16_t kProbChangementClefMin = 700;

/// True when the two dots of an F clef whose graph starts at column x stand on either side of the
/// staff's second line (the F clef's dots, kPointsCleFaDebut to kPointsCleFaFin staff spaces right
/// of x): a column right of the body holds ink in both spaces around that line, none
/// on the line itself and kBlancEntrePointsCleFa around it, and none in the space above the top line
/// nor in the space under the third line, which a stem or any other tall shape would cross; and the
/// ink in each space is a dot's width across. With `isoles`, each dot must moreover stand alone
/// within kRayonPointCleFa staff spaces: the stroke of a clef's body may cross both spaces of one
/// column with the white of the line between them too.
bool PointsCleFa(const VueImage& bande, const PorteeScan& portee, int16_t x, bool isoles = false);

/// Appends a boundary at x unless one lies closer than 2.0 interlines of the staff.
/// \return the new index, or -1 when nothing was added (or the table could not grow).
int16_t AjouteMesurePortee(PorteeScan& portee, int16_t x);
int16_t AjouteMesurePortee(int16_t portee, int16_t x);

/// Appends a cleared boundary record (no distance test). \return its index, -1 without memory.
int16_t AjouteMesureElt(PorteeScan& portee);
int16_t AjouteMesureElt(int16_t portee);

/// Removes boundary `index`, closing the gap; an index outside the table changes nothing.
void SupprimeMesureElt(PorteeScan& portee, int16_t index);
void SupprimeMesureElt(int16_t portee, int16_t index);

/// Sorts the boundaries by x ascending.
void TrieLesMesures(PorteeScan& portee);
void TrieLesMesures(int16_t portee);

/// Releases the measure table of staff `portee` and sets its count to 0.
void LibereTabMesurePortee(PorteeScan& portee);
void LibereTabMesurePortee(int16_t portee);

/// Room (staff spaces) past the right edge of the signs read after a bar line still taken as theirs:
/// the edge is estimated from the font's glyph, which a printed digit or accidental may pass by a
/// few pixels (on a page scanned at a slant too), while the next bar line lies a note or more away.
inline constexpr double kMargeSignesApresBarre = 0.5;

/// True when column x lies inside the clef, key or time signature read right of one of the
/// boundaries of `portee` (after the boundary's column, up to the signs' right edge and
/// kMargeSignesApresBarre past it): a stroke there, like the stacked digits of a metre reaching
/// from the top line to the bottom one, is no bar line.
bool DansSignesApresBarre(const PorteeScan& portee, int16_t x);

/// Builds the measure table of staff `portee` of pageScan from its unclassified vertical lines
/// that reach from the top to the bottom staff line and end on an outer line or at the strip's edge
/// (they become LIGNE_MESURE), its break signs
/// and the ends of its clef area and of its lines; `bande` is its strip, used to look for a clef
/// or key change right of each new bar line when `config` asks for it.
/// \return false when the user asked for a break (the table found so far is still completed).
bool TransformeLignesVerticalesEnBarreMesures(int16_t portee, OffscreenPtr bande, const ParamCalcul& param,
                                              const ConfigCalcul& config);
/// The same on the current staff of pageScan, its strip and the document's settings.
bool TransformeLignesVerticalesEnBarreMesures();

/// Reads the clef changes drawn inside the measures of `portee` (its table sorted by x) from the
/// active clef candidates `cars` right of its opening clef area that no note claimed and that score
/// at least kProbChangementClefMin (one per shape graph, the best reading): the notes of the
/// measure right of such a clef get its type in `typeCle`, and the next boundary, when it starts a
/// measure and holds no clef of its own, takes it as the clef in force from there on (a clef drawn
/// just before a bar line changes only the following measures). An F clef is taken only when its
/// two dots show in `bande` (the staff's strip, lines removed) around the staff's second line. Each
/// clef used is spent with its family. \return the number of clef changes read.
int TraiteChangementsClefDansMesures(PorteeScan& portee, ProbCar* cars, int16_t nbCars, const VueImage& bande);

/// Measure of a note at column x in a table of nb boundaries sorted by x: the first boundary
/// k with x[k] >= x closes the note's measure k - 1, and the position is the share of that
/// measure left of the note in thousandths. A note left of the first boundary belongs to the
/// first measure at position 0, a note right of the last one to the last measure at 1000; a
/// table of one boundary is one measure open to the right (measure 0, position 0 or 1000).
/// Boundaries at the same column are skipped: the measure found always has a positive width.
/// An empty table gives measure 0, position 0.
void CalculeMesureNote(const MesureScan* mesures, int16_t nb, int16_t x, int16_t* numMesure, int16_t* posMesure);

/// Sets numMesure and posMesure of every note of a staff from its measure table.
void PlaceNotesPortee(PorteeScan& portee);

/// Checks the systems of the page (TraiteCoherenceGroupes) and places the notes of every staff
/// into its measures. \return false when the system check fails.
bool DistribueNotesSurMesures();
