// Rest recognisers: whole and half rests, the quarter rest and the rests with flags.
//
// Each recogniser scores one shape graph for its kind, wherever a rest of any voice may stand: on
// the staff widened by 2.5 staff spaces above the first line and 3 below the last (a second
// voice's rests stand high or low), a rest above the staff reaching into it. Off the middle of the
// staff, where text, dynamics and the accidentals of chords stand, a quarter rest or a rest with
// flags must score at least 600.
//
// Out-parameter: `pos` is cleared to (0, 0) on entry; when the probability is not 0 it holds the
// reference point of the rest (row, column) in strip coordinates. A graph the recogniser measured
// is left inactive (used up), one refused before measuring stays active.
#pragma once
#include <cstdint>

#include "engine/records/GraphElt.h"
#include "toolbox/Types.h"

/// Whole rest: a solid block about half a space high hanging from a staff line or a ledger line
/// next to the staff. \return 500 when found, else 0; `pos` is the block's last row and first
/// column.
int16_t DetermineProbPresencePause(GraphElt* graphe, float interligne, Point* pos);
/// Half rest: the same block sitting on a staff line or a ledger line next to the staff. \return
/// 500 when found, else 0; `pos` is the block's last row and first column.
int16_t DetermineProbPresenceDemiPause(GraphElt* graphe, float interligne, Point* pos);
/// Quarter rest: a shape two to four and a half spaces tall matched against the quarter-rest
/// silhouette. \return 0, or 480 to 1000 growing with the match; `pos` is the centre of its box.
int16_t DetermineProbPresenceSoupir(GraphElt* graphe, float interligne, Point* pos);
/// Rests with one to four flags (eighth to sixty-fourth): the shapes meeting the graph's box are
/// merged and scored for a stem with the kind's count of knobs left of it. \return 0, or a score
/// up to about 1000 for the kind (each knob or stroke off the count costs 100 to 200); `pos` is
/// the centre of the merged box.
int16_t DetermineProbPresenceDemiSoupir(GraphElt* graphe, float interligne, Point* pos);
int16_t DetermineProbPresenceQuartSoupir(GraphElt* graphe, float interligne, Point* pos);
int16_t DetermineProbPresenceHuitiemeSoupir(GraphElt* graphe, float interligne, Point* pos);
int16_t DetermineProbPresenceSeiziemeSoupir(GraphElt* graphe, float interligne, Point* pos);
