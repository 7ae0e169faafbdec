// The recognition state of the page being worked on (`pageScan`).
#pragma once
#include <cstdint>

#include "engine/frame/Offscreen.h"
#include "engine/storage/ListeScan.h"
#include "toolbox/Memory.h"
#include "toolbox/Types.h"

struct PageScan {
  int16_t indexPortee = 0;                  // staff the staff step works on
  char nomFichierSource[kTailleNom] = {};   // page image file name
  int16_t tempsTraitement = 0;              // whole seconds of the page pipeline
  int32_t nbSerieLigne = 0;
  Handle tabSerieLigne = nullptr;           // line series of the staff search
  float interligneMoyenne = 0.0f;           // mean staff space, pixels
  float epaisseurMoyenneLigne = 0.0f;       // mean staff-line thickness, pixels
  int16_t noteHorizontalitePortees = 0;
  int16_t noteProprete = 0;
  Rect airePorteeAnalyse;
  Rect aireTotalePage;
  OffscreenPtr offscreenLignes = nullptr;   // staff strip with its lines
  OffscreenPtr offscreenPortee = nullptr;   // staff strip, lines removed in place
  int16_t nbProbCar = 0;
  Handle tabProbCar = nullptr;
  int16_t nbPortees = 0;
  Handle tabPortees = nullptr;              // array of PorteeScan, top to bottom
  int16_t nbGroupesPortees = 0;
  int16_t nbPorteesReelles = 0;
  float retraitPremierGroupe = 0.0f;
};

extern PageScan pageScan;
