// Beam strokes (accroches) of the current staff: the thick horizontal or sloping strokes that join
// the ends of stems. Each stroke is measured column by column, its beam level (1 to 4 beams) is
// written onto the vertical lines it touches (nbCroche, idAccroche), and it is erased from the
// strip so that the later searches do not meet it.
//
// Public functions: DoRechercheAccroches (over the core RechercheAccroches), and the steps of one
// stroke: ParcourtColonnesAccroche, LisseNbSegments, PenteAccrocheAcceptable,
// ClasseColonnesAccroche, LigneVertCoupeAccroche, NbCrocheAutourX, EffaceAccroche.
//
// The scan runs on a block-filtered copy of the strip in which only solid ink is left (beams and
// note heads; stems, thin lines and staff remnants are gone). From every black pixel a column walk
// follows the stroke to the right; a stroke long enough, flat enough and touching at least two
// vertical lines at the same end is accepted. A stroke shorter than the configured beam length
// (two eighths set close) is accepted only as a bar no thicker than a beam that runs from the end
// of one stem to the end of another.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/records/Parametres.h"
#include "engine/records/PorteeScan.h"
#include "engine/storage/Offscreen.h"

/// One column of a stroke.
struct ColonneAccroche {
  uint16_t debut = 0;     // row of the topmost black pixel of the stroke
  uint16_t longueur = 0;  // from debut to the end (exclusive) of the lowest run of the stroke
  uint16_t nb = 0;        // separate black runs; rewritten to the beam level by the classification
  uint16_t ecart = 9999;  // smallest white gap between two runs
};

/// Column table of one stroke: entry i is column x0 + i. It holds one entry per column of the
/// strip, so that a walk to the strip's right end fits; nbColonnes entries are in use.
struct TableAccroche {
  std::vector<ColonneAccroche> colonnes;
  int16_t nbColonnes = 0;  // columns walked (every one holds ink)
  int16_t x0 = 0;          // strip column of entry 0
  /// n of the stroke: columns walked minus 2.
  int16_t N() const { return static_cast<int16_t>(nbColonnes - 2); }
};

/// Finds the beam strokes of the current staff (pageScan.indexPortee) on its strip
/// (pageScan.offscreenPortee), marks the vertical lines they reach and erases them from the strip.
/// \return false only when the cleaned working bitmap cannot be made (no strip, no staff, or no
///         memory).
bool DoRechercheAccroches();

/// The core of the search: scans `travail`, the block-filtered copy of `bande` (same size), from
/// column `xDebut` to its right edge, and treats every stroke it meets. Accepted strokes mark the
/// vertical lines of `portee` and are erased from both bitmaps; their ids count from 1.
/// \return the number of accepted strokes.
int16_t RechercheAccroches(const VueImage& travail, const VueImage& bande, PorteeScan& portee,
                           const ParamCalcul& param, int16_t xDebut);

/// Analyses the stroke starting at the black pixel (x0, y0) of `travail`: accepted, it gets id
/// `idAccroche`, marks the lines of `portee` and is erased from `travail` and `bande`. A line
/// takes the largest level of the stroke's columns within AccrocheMargeXIntersecteLigneVert of it
/// that lie nearer to it than to any other line the stroke touches half a space or more away (a
/// neighbour's hook is that neighbour's beam); a line none of whose columns is nearer to it takes
/// the largest level within the whole margin. `table` must hold at least
/// travail.largeur entries. \return true when the stroke is accepted.
bool AnalyseAccroche(const VueImage& travail, const VueImage& bande, PorteeScan& portee, const ParamCalcul& param,
                     int16_t x0, int16_t y0, int16_t idAccroche, TableAccroche& table);

/// Column walk from (x0, y0) into `table` (resized to the strip's width when shorter): in each
/// column the stroke's top is found by climbing runs less than `interligne` apart, then its runs
/// are collected downwards; the walk stops at the first column without ink or at the strip's
/// right edge. \return the number of columns walked.
int16_t ParcourtColonnesAccroche(const VueImage& travail, int16_t x0, int16_t y0, double interligne,
                                 TableAccroche& table);

/// Smoothing: every run of columns of equal count that is followed by another run and is shorter
/// than `largeurMin` columns takes the values of the column before it (of the column after it for
/// a run at the very start).
void LisseNbSegments(TableAccroche& table, double largeurMin);

/// Slope test: the mean step of the start row between neighbouring columns, counting only steps
/// smaller than `interligne`, must stay below `penteLimite`. A stroke with no such step fails.
bool PenteAccrocheAcceptable(const TableAccroche& table, double interligne, double penteLimite);

/// Contact between the stroke in `table` and vertical line `ligne`, margins `margeX` and `margeY`
/// in pixels. \return -1 at the line's top end, 1 at its bottom end or crossing it, 0 none.
int16_t LigneVertCoupeAccroche(const TableAccroche& table, const LigneVertScan& ligne, double margeX, double margeY);

/// Beam levels: rewrites the count of every column to its level 1..4, from the mean thickness of
/// the columns of each count; `aBas` says that most lines meet the stroke at their bottom end.
void ClasseColonnesAccroche(TableAccroche& table, bool aBas, double interligne, const ParamCalcul& param);

/// The largest level among the columns within `margeX` pixels of strip column x (only columns of
/// the table and of the strip count); 0 when none.
int16_t NbCrocheAutourX(const TableAccroche& table, int16_t x, double margeX, int16_t largeurBande);

/// Paints white the stroke's area in `image`: the columns from -margeX to n + margeY + t1 around
/// x0 (each taking the rows of the nearest table column 2 .. n - 1), from two rows above the
/// column's start to `marge` rows below its end; everything clipped to the bitmap.
void EffaceAccroche(const VueImage& image, const TableAccroche& table, double margeX, double margeY, int16_t t1,
                    int16_t marge);
