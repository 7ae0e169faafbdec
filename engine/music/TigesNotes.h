// Stems of note heads: the vertical line that serves a head as its stem, found among the vertical
// lines of its staff, gives the head its stem direction, stem length, beam count and beam id.
//
// Public functions: CalculePosTigeNote, LocaliseLigneVertPourTige.
#pragma once
#include <cstdint>

#include "engine/records/PorteeScan.h"
#include "toolbox/Types.h"

/// Chooses among the vertical lines of `portee` whose column lies in [zone.left, zone.right) the
/// stem of a head at the centre of `zone`: a line whose top end lies in the zone hangs down from
/// the head, one whose bottom end lies in it rises; a line spanning the zone goes the way of its
/// farther end. The line with the most beams wins (the first of equal ones); the length is the
/// longest found. Without `autoriserCorpsInverse`, heads on the unusual side of their stem
/// (QUEUE_HAUT_GAUCHE, QUEUE_BAS_DROITE) get no stem.
/// \param posQueue receives the direction last taken (PAS_DE_QUEUE when none).
/// \param longueur receives the length from the zone's centre row to the stem's far end.
/// \return the index of the chosen line, or -1.
int16_t LocaliseLigneVertPourTige(const PorteeScan& portee, Rect zone, bool autoriserCorpsInverse, int16_t* posQueue,
                                  int16_t* longueur);
/// The same with the project's configuration flag autoriserCorpsInverse.
int16_t LocaliseLigneVertPourTige(const PorteeScan& portee, Rect zone, int16_t* posQueue, int16_t* longueur);

/// Stem of the head of character `code` at strip position (x, y) (its left edge and centre row) on
/// staff `portee` of pageScan: looks for a line within TigeToleranceX staff spaces across and
/// half TigeToleranceY staff spaces up and down, and marks the lines within half a staff space of
/// the chosen one as stems of that direction.
/// \return the stem position (PositionQueue); with no stem everything is 0.
int16_t CalculePosTigeNote(int16_t portee, int16_t x, int16_t y, int16_t code, int16_t* hauteurQueue,
                           int16_t* nbDivDuree, int16_t* idAccroche);
