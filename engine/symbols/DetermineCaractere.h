// Candidate characters of a staff: the table of every music character that the recognisers find
// on the shape graphs of the current staff, with its probability and position.
//
// Public functions: ConstruitTableauPossibiliteCaracteres, LibereTableauPossibiliteCaracteres.
#pragma once
#include <cstdint>

/// Builds the candidate table of the current staff for staff space `interligne`.
/// \return false when the user broke off.
bool ConstruitTableauPossibiliteCaracteres(float interligne);

/// Frees the candidate table; pageScan.nbProbCar becomes 0.
void LibereTableauPossibiliteCaracteres();
