// Hollow note heads: the search for white interiors closed by black, the hollow head with a stem
// (half note) and the whole note.
#pragma once
#include <cstdint>

#include "engine/records/GraphElt.h"
#include "toolbox/Types.h"

/// A white area enclosed by black: its columns (strip coordinates) and rows (graph rows).
struct CorpsVide {
  int16_t premiereColonne = 0;
  int16_t derniereColonne = 0;
  int16_t haut = 0;
  int16_t bas = 0;
};
inline constexpr int kMaxCorpsVides = 10;

/// Finds up to kMaxCorpsVides hollow interiors of `graphe` into `corps`; returns their number.
int16_t RechercheCorpsVides(GraphElt* graphe, float interligne, bool ronde, CorpsVide* corps);

/// Hollow head with a stem on `graphe` (the next one not yet reported, counted in
/// graphe->compteurTmp): a closed hollow interior beside a stem; a chord's heads share one stem.
/// \return how well the head sits beside its stem: 900 when the interior's middle lies 0.75 space
///         from the stem, 400 less per space of offset; 0 when there is no further head. *pos is
///         the head's middle row and inside first column (strip coordinates).
int16_t DetermineProbPresenceCorpsBlanche(GraphElt* graphe, float interligne, Point* pos);
/// Whole-note head on `graphe`: a column of closed hollow heads one space each (the next one not yet
/// reported, counted in graphe->compteurTmp), or a head in a space opened by the removal of the
/// lines above and below it, left as two facing arcs of which `graphe` is the left one.
/// \return 501 when a head is found (the note assembly takes every whole head alike), 0 when not;
///         *pos is then the head's inside first column and middle row (strip coordinates), left
///         unchanged otherwise.
int16_t DetermineProbPresenceCorpsRonde(GraphElt* graphe, float interligne, Point* pos);

/// True when the shape `forme` (strip coordinates) of a head candidate on `graphe` stands off the
/// staff lines with a neighbour of its table beside it that reads as the next letter of a word: a
/// fraction of a space away, on the same baseline, of a letter's height against it. Text beside a
/// staff (tempo words, titles, lyrics) has holes like a hollow head; a note stands clear of others
/// at its height.
bool DansUneLigneDeLettres(const GraphElt& graphe, const Rect& forme, float interligne);

/// Number of whole-note tests made (a statistic).
extern int32_t nbTestsRonde;
