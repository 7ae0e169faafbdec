// G clef recogniser (plain, octava and octava bassa).
//
// Each recogniser scores one shape graph for its kind: 0 when absent, else a probability on the
// kind's own scale, with `pos` the reference point of the occurrence (row, column) in strip
// coordinates.
#pragma once
#include <cstdint>

#include "engine/records/GraphElt.h"
#include "engine/storage/Offscreen.h"
#include "toolbox/Types.h"

/// pos = (one interline above the clef's lowest row, its left column).
int16_t DetermineProbPresenceCleSol(GraphElt* graphe, float interligne, Point* pos);

/// Octave sign of a clef whose ink covers columns gauche .. droite - 1 and row `milieu` of
/// `bande` (a staff strip with its lines removed): the small 8 drawn just above or just below the
/// clef. From row `milieu` the clef's columns are followed up and down to the first row where they
/// hold no ink (the clef's end); a shape standing within two interlines past that end, centred
/// over the clef, an 8's size (0.6 to 1.9 interlines high, narrower than high) and crossed three
/// times by its middle column (the 8's top, waist and bottom strokes), is the sign.
/// \return +1 for an 8 above the clef, -1 for an 8 below it, 0 for none.
int16_t ChercheHuitCle(const VueImage& bande, int gauche, int droite, int milieu, float interligne);
