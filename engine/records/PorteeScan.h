// The staff record (`PorteeScan`, one per staff of the page, top to bottom) with the samples the
// staff search leaves in it, and the tables each staff owns: its notes, measures, slurs and
// vertical lines. Data only, with the functions that release what a staff owns.
#pragma once
#include <cstdint>

#include "engine/records/CleScan.h"
#include "engine/records/LiaisonScan.h"
#include "engine/records/LigneVertScan.h"
#include "engine/records/MesureScan.h"
#include "engine/records/NoteScan.h"
#include "toolbox/Memory.h"
#include "toolbox/Types.h"

/// A run of evenly spaced thin black runs found in one column.
struct SerieLigne {
  int16_t indexPortee = 0;  // staff the series was assigned to
  int16_t x = 0;            // column
  int16_t y = 0;            // row of the centre of the first line
  int16_t nbLigne = 0;      // number of lines
  float espacement = 0.0f;  // spacing of the lines, pixels
};

/// Line-position sample of one vertical slice of the page.
struct PointLigne {
  int16_t groupe = 0;       // label while the samples are cleaned; 0 = invalid
  float x = 0.0f;           // centre column of the slice (page coordinates)
  float y = 0.0f;           // row of the first line (page coordinates); -1 = no measure
  float interligne = 0.0f;  // staff space in this slice; 0 = no measure
};

/// One staff of the page.
struct PorteeScan {
  int16_t numGroupe = 0;                 // system of the staff
  int16_t indexDansGroupe = 0;           // index within its system
  uint8_t accolade = 0;                  // joined to the next staff by a brace or bracket
  int16_t numMesureJouee = 0;            // first measure of the staff's system on the page
  Rect airePorteeDansOffscreenGeneral;   // analysis area, page coordinates
  Rect airePortee;                       // bounding box of the lines, page coordinates
  Rect airePorteeAnalyse;                // analysis area of the last DoCalculeAireOffscreenPortee
  int16_t yPremiereLigne = 0;            // first row of the staff band
  int16_t yDerniereLigne = 0;            // first row below the staff band
  int16_t nbLignes = 0;                  // staff lines; 6 or more is a tablature
  float interligne = 0.0f;               // staff space, pixels
  int16_t largeurAire = 0;               // width of a sampling slice
  int16_t hauteurFonte = 0;              // music font size matching the staff space
  int16_t nbPointLigne = 0;
  Handle tabPointLigne = nullptr;        // PointLigne, one per slice, left to right
  int16_t nbNotes = 0;
  Handle tabNotes = nullptr;             // NoteScan, in order of discovery
  CleScan clef;
  int16_t nbMesures = 0;
  Handle mesures = nullptr;              // MesureScan
  int16_t nbLiaisons = 0;
  Handle liaisons = nullptr;             // LiaisonScan
  int16_t nbLignesVerticales = 0;
  Handle tabLignesVert = nullptr;        // LigneVertScan
  uint8_t isTablature = 0;               // 6 or more lines: not analysed
  uint8_t haveTablature = 0;             // the staff directly below is a tablature
};

/// The line-position samples of a staff, or null.
inline PointLigne* TabPointLigne(const PorteeScan& portee) {
  return portee.tabPointLigne ? reinterpret_cast<PointLigne*>(*portee.tabPointLigne) : nullptr;
}
/// The note records of a staff, or null.
inline NoteScan* TabNotes(const PorteeScan& portee) {
  return portee.tabNotes ? reinterpret_cast<NoteScan*>(*portee.tabNotes) : nullptr;
}
/// The measure records of a staff, or null.
inline MesureScan* TabMesures(const PorteeScan& portee) {
  return portee.mesures ? reinterpret_cast<MesureScan*>(*portee.mesures) : nullptr;
}
/// The slur records of a staff, or null.
inline LiaisonScan* TabLiaisons(const PorteeScan& portee) {
  return portee.liaisons ? reinterpret_cast<LiaisonScan*>(*portee.liaisons) : nullptr;
}
/// The vertical-line records of a staff, or null.
inline LigneVertScan* TabLignesVert(const PorteeScan& portee) {
  return portee.tabLignesVert ? reinterpret_cast<LigneVertScan*>(*portee.tabLignesVert) : nullptr;
}

/// Releases one table of a record and sets its count to 0; harmless when called twice.
void LibereTable(Handle* table, int16_t* nb);

/// Releases every table staff `portee` owns (samples, notes, measures, slurs, vertical lines).
void LiberePorteeScan(PorteeScan& portee);
