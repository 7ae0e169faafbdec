// Shape graph (`GraphElt`): one connected black shape of a cleaned staff strip, as a table of
// horizontal runs per row plus the parts recognisers reason about (balls, vertical strokes, curves,
// horizontal strokes), computed lazily. x values are strip columns; y values of runs and parts are
// rows inside the graph (row 0 is the top of `bound`).
//
// Ownership: the graph table owns its graphs; a graph owns its rows and its four part lists.
// LibereGraphe and LibereTableauGraphes (symbols/ExtraitFormes) release them.
#pragma once
#include <cstdint>

#include "engine/records/PorteeScan.h"
#include "toolbox/Types.h"

struct TableGraphes;

/// One run of a row.
struct PtElt {
  int16_t x = 0;          // centre column: (first + last) / 2, truncated
  int16_t epaisseur = 0;  // run length, pixels
  int16_t used = 0;       // 1 once a part finder consumed it

  int Debut() const { return x - (epaisseur - 1) / 2; }  // first column of the run
  int Fin() const { return x + epaisseur / 2; }          // last column of the run
};

/// One row of a graph: its runs in increasing x.
struct LigneElt {
  int16_t nbPoints = 0;
  PtElt* pt = nullptr;
};

/// Filled blob the size of a note head.
struct BouleElt {
  uint8_t actif = 1;
  int16_t x = 0;
  int16_t y = 0;
  int16_t taille = 0;  // diameter, pixels
  int16_t proba = 100;
  BouleElt* suivante = nullptr;
};

/// Vertical stroke.
struct LigneVertElt {
  uint8_t actif = 1;
  int16_t x1 = 0, y1 = 0;  // centre and row of the first run
  int16_t x2 = 0, y2 = 0;  // centre of the last run; row one past it
  int16_t epaisseur = 0;   // mean run length
  LigneVertElt* suivante = nullptr;
};

/// Run of rows with a constant number of runs.
struct CourbeElt {
  uint8_t actif = 1;
  int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int16_t deltaXPlus = 0;   // largest rightward deviation from the chord, >= 0
  int16_t deltaXMoins = 0;  // largest leftward deviation, >= 0
  int16_t epaisseur = 0;
  CourbeElt* suivante = nullptr;
};

/// Thick horizontal stroke (beam or bar).
struct LigneHorizElt {
  uint8_t actif = 1;
  int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int16_t epaisseur = 0;  // rows the stroke spans
  LigneHorizElt* suivante = nullptr;
};

struct GraphElt {
  uint32_t tag = 0;
  uint8_t actif = 1;
  Rect bound;                  // bottom is the last row holding a pixel, not one past it
  int16_t compteurTmp = 0;
  int32_t nbPixAllumes = 0;
  Rect boundTravail;
  int16_t nbBoules = -1;       // -1 until computed
  BouleElt* premiereBoule = nullptr;
  int16_t nbLignesVert = -1;
  LigneVertElt* premiereLigneVert = nullptr;
  int16_t nbCourbes = -1;
  CourbeElt* premiereCourbe = nullptr;
  int16_t nbLignesHoriz = -1;
  LigneHorizElt* premiereLigneHoriz = nullptr;
  int16_t nbLignes = 0;        // bound.bottom - bound.top
  LigneElt* ligne = nullptr;   // nbLignes rows, all in one block
  // Where the graph comes from, so that its parts and the recognisers reach the staff's geometry
  // and the other graphs without a global: the staff it was cut from and the table it belongs to.
  // A graph made by merging takes the staff and the table of its first source: it lives beside
  // that table (the caller owns and frees it, the table does not hold it) and its parts measure
  // against the same staff.
  const PorteeScan* portee = nullptr;
  TableGraphes* table = nullptr;
  // The flag reading of the graph (a stem with its flags), made once for the four flag kinds that
  // ask for it, for the staff space `interligne`: etat -1 until read, 0 when the graph has no
  // stem, 1 when nbCroches, score and pos hold the reading.
  struct {
    int8_t etat = -1;
    int16_t nbCroches = 0;
    int32_t score = 0;
    Point pos;
    float interligne = 0.0f;
  } lectureCroches;
};

/// The graphs of one staff strip (`tabGraphe`, `nbGraphes`), in the order the column scan found
/// them, left to right. The table owns its graphs.
struct TableGraphes {
  int16_t nbGraphes = 0;
  GraphElt** tabGraphe = nullptr;
  const PorteeScan* portee = nullptr;  // the staff the strip belongs to
  Rect aireTravail;                    // the strip's work area: {0, 0, height, width}
};
