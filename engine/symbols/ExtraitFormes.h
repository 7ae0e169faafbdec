// Shape graphs: the cleaned strip of a staff cut into its 8-connected black shapes, each described
// by its rows of runs and, computed on first request, its parts (balls, vertical strokes, curves,
// horizontal strokes).
//
// Public functions:
//   table:  ConstruitTableauGraphes, LibereTableauGraphes, RechercheGrapheSelonPoint
//   graph:  LibereGraphe, LibereCourbes, SetActiviteGraphe, PrepareGraphe
//   parts:  GetNbBouleGraphe, GetNbLigneVertGraphe, GetNbCourbeGraphe, GetNbLigneHorizGraphe
//   runs:   RecherchePointEnglobant, RecherchePointProche
//   staff geometry at strip columns: CalculeInterligneBande, CalculePremiereLigneBande,
//           CalculeInterligneGraphe, CalculePremiereLigneGraphe
//   records: AlloueGraphe (for the functions that make graphs, such as merging)
//
// The table functions come twice: a core on a TableGraphes and a view, and the checked entry on
// the staff being analysed (pageScan.offscreenPortee of staff pageScan.indexPortee) and the one
// table of that staff.
#pragma once
#include <cstdint>
#include <functional>

#include "engine/records/GraphElt.h"
#include "engine/records/PorteeScan.h"
#include "engine/storage/Offscreen.h"

/// The graph table of the staff being analysed (empty outside the candidate build).
extern TableGraphes tableGraphesPortee;

/// The deepest the shape fill's stack has been (a statistic nothing reads).
extern int32_t profondeurMaxPileRemplissage;

/// Frees `table`, then cuts the strip `bande` of staff `portee` into graphs. The strip is not
/// changed (the cut works on a copy). \return false when the copy cannot be made or the table
/// would pass 32767 graphs (the table then keeps what was cut).
bool ConstruitTableauGraphes(const VueImage& bande, const PorteeScan& portee, TableGraphes& table);
/// The same on the staff being analysed into tableGraphesPortee (false without a strip or staff).
bool ConstruitTableauGraphes();

/// Frees every graph of `table` and the table; nbGraphes = 0.
void LibereTableauGraphes(TableGraphes& table);
void LibereTableauGraphes();

/// The first graph of `table` whose bound contains (x, y) (the bound's last row included), or null.
GraphElt* RechercheGrapheSelonPoint(const TableGraphes& table, int16_t x, int16_t y);
GraphElt* RechercheGrapheSelonPoint(int16_t x, int16_t y);

/// Frees the four part lists, the rows and the record; null does nothing.
void LibereGraphe(GraphElt* graphe);
/// Frees a curve list.
void LibereCourbes(CourbeElt* courbes);

/// Sets actif of the graph and of every element of its four lists, copies bound into
/// boundTravail and sets compteurTmp to 0.
void SetActiviteGraphe(GraphElt* graphe, uint8_t actif);
/// Clears the used mark of every run.
void PrepareGraphe(GraphElt* graphe);

/// The part counts, each computed (with its list) on the first call and stored; -1 never comes
/// back. The staff geometry comes from graphe->portee.
int16_t GetNbBouleGraphe(GraphElt* graphe);
int16_t GetNbLigneVertGraphe(GraphElt* graphe);
int16_t GetNbCourbeGraphe(GraphElt* graphe);
int16_t GetNbLigneHorizGraphe(GraphElt* graphe);

/// Index of the first free run of row `ligne` that covers column x; -1 when none or the row is
/// outside 0..nbLignes-1.
int16_t RecherchePointEnglobant(const GraphElt* graphe, int16_t x, int16_t ligne);
/// As RecherchePointEnglobant; without a covering run, the free run whose centre is nearest to x
/// (the first of equals); -1 when the row is out of range or has no free run.
int16_t RecherchePointProche(const GraphElt* graphe, int16_t x, int16_t ligne);

/// Staff space and row of the first line of `portee` at column x of its strip (the staff's
/// airePorteeDansOffscreenGeneral cut from the page), in strip rows.
double CalculeInterligneBande(const PorteeScan& portee, int16_t x);
double CalculePremiereLigneBande(const PorteeScan& portee, int16_t x);
/// The same for the staff of `graphe` (1 and 0 for a graph without a staff).
double CalculeInterligneGraphe(const GraphElt* graphe, int16_t x);
double CalculePremiereLigneGraphe(const GraphElt* graphe, int16_t x);

/// A new active graph with `bound`, nbLignes rows (each with room for place(i) runs, all rows in
/// one block that LibereGraphe frees), no runs, the four part counts -1 and no staff or table.
/// Null when memory runs out.
GraphElt* AlloueGraphe(const Rect& bound, int16_t nbLignes, const std::function<int32_t(int16_t)>& place);
