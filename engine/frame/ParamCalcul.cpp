#include "engine/frame/ParamCalcul.h"

#include "engine/storage/ListeScan.h"

void InitDefautParamCalcul() {
  ParamCalcul& param = listeFichiers.paramCalcul;
  const ParamCalcul defaut;
  param.RecherchePorteeNbPixelsConsectifs = defaut.RecherchePorteeNbPixelsConsectifs;
  param.RecherchePorteeNbTransitions = defaut.RecherchePorteeNbTransitions;
  param.RecherchePorteeValSeuil = defaut.RecherchePorteeValSeuil;
  param.LigneVertDistanceMaxSansPoint = defaut.LigneVertDistanceMaxSansPoint;
  param.LigneVertEpaisseurLimite = defaut.LigneVertEpaisseurLimite;
  param.LigneVertHauteurMinimale = defaut.LigneVertHauteurMinimale;
  param.LigneVertToleranceLigneConfonduesX = defaut.LigneVertToleranceLigneConfonduesX;
  param.LigneVertToleranceLigneConfonduesY = defaut.LigneVertToleranceLigneConfonduesY;
  param.LigneIncertitudePosition = defaut.LigneIncertitudePosition;
  param.AccrocheLargeurMinimaleBarre = defaut.AccrocheLargeurMinimaleBarre;
  param.AccrocheMargeXIntersecteLigneVert = defaut.AccrocheMargeXIntersecteLigneVert;
  param.AccrocheMargeYIntersecteLigneVert = defaut.AccrocheMargeYIntersecteLigneVert;
  param.AccrocheLargeurMinimaleMorceauAccroche = defaut.AccrocheLargeurMinimaleMorceauAccroche;
  param.AccrocheEpaisseurMinimaleBarreSimple = defaut.AccrocheEpaisseurMinimaleBarreSimple;
  param.AccrochePenteLimite = defaut.AccrochePenteLimite;
  param.TigeToleranceX = defaut.TigeToleranceX;
  param.TigeToleranceY = defaut.TigeToleranceY;
  param.MesureToleranceRecherche = defaut.MesureToleranceRecherche;
  param.SeuilReconnaissanceCroche = defaut.SeuilReconnaissanceCroche;
  param.SeuilReconnaissanceAlteration = defaut.SeuilReconnaissanceAlteration;
  param.SeuilReconnaissancePointe = defaut.SeuilReconnaissancePointe;
  param.SeuilReconnaissanceNote = defaut.SeuilReconnaissanceNote;
  param.SeuilReconnaissanceClef = defaut.SeuilReconnaissanceClef;
  param.SeuilReconnaissanceAlterationClef = defaut.SeuilReconnaissanceAlterationClef;
  param.SeuilReconnaissanceNotationAbregee = defaut.SeuilReconnaissanceNotationAbregee;
  param.SeuilReconnaissanceChiffre = defaut.SeuilReconnaissanceChiffre;
}

void InitDefautConfigCalcul(ConfigCalcul& config) { config = ConfigCalcul{}; }
