// Break signs (repeat bar lines, final bar lines, jump marks) and measure-repeat signs: the
// boundaries and measure flags they give, and the candidates they take away from other kinds.
//
// Public functions:
//   measures:    TypeCodaCaractere, TransformeCarRupturesEnMesure, TraiteCarRepetitionMesure
//   candidates:  ElimineSymbolesSurRepeteMesure, ElimineSymbolesSurRuptures
//
// A candidate counts here only when it is active and its probability reaches kProbMinRupture.
#pragma once
#include <cstdint>

#include "engine/records/Parametres.h"
#include "engine/records/PorteeScan.h"
#include "engine/records/ProbCar.h"
#include "engine/storage/Offscreen.h"

/// Smallest probability of a break or measure-repeat candidate that is acted upon.
inline constexpr int16_t kProbMinRupture = 300;
/// Distance within which a break sign marks an existing boundary, in interlines.
inline constexpr double kDistanceRuptureMesure = 4.0;
/// Half width of the zone a measure-repeat sign clears, in (whole) mean interlines.
inline constexpr int kLargeurRepeteMesure = 3;

/// Break type a character gives a new boundary (37, 222, 253, 254, 255), AUCUN_CODA otherwise.
uint8_t TypeCodaCaractere(int16_t car);

/// Turns the counting break candidates right of the clef area of staff `portee` of pageScan into
/// boundaries, or into break types of a boundary within 4.0 interlines; `bande` is the staff's
/// strip for the clef or key search right of a new boundary when `config` asks for it.
void TransformeCarRupturesEnMesure(int16_t portee, const ProbCar* cars, int16_t nbCars, OffscreenPtr bande,
                                   const ConfigCalcul& config);
/// The same on the current staff of pageScan with its candidates, strip and configuration.
void TransformeCarRupturesEnMesure();

/// Flags the measure that strictly encloses each counting measure-repeat candidate right of the
/// clef area (`repetePrecedente` = 1). The boundaries must be sorted.
void TraiteCarRepetitionMesure(PorteeScan& portee, const ProbCar* cars, int16_t nbCars);
void TraiteCarRepetitionMesure();

/// Deactivates every candidate other than a measure-repeat sign closer than 3 × (int)
/// interligneMoyenne in x to a counting measure-repeat candidate.
void ElimineSymbolesSurRepeteMesure(ProbCar* cars, int16_t nbCars, float interligneMoyenne);
void ElimineSymbolesSurRepeteMesure();

/// Deactivates every active candidate that is not a break sign when a break candidate of the
/// same shape graph reaches kProbMinRupture.
void ElimineSymbolesSurRuptures(ProbCar* cars, int16_t nbCars);
void ElimineSymbolesSurRuptures();
