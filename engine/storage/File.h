// Temporary-file service. Every temporary file of the engine (page swap files, converted image
// rows, filter rows, page results) is created, found and deleted here; files still open at exit
// are closed and deleted.
//
// Public functions: CreeFichierTemporaire, EffaceFichierTemporaire, PurgeFichiersTemporaires,
// FermeFichiersTemporaires, ProcessusVivant, FixeDossierTemporaire, DossierTemporaire, NomFichierTemporaire.
//
// Names are "Vesk<process id>-<counter>.tmp" in the temporary folder: the process id keeps two
// running instances apart, and the counter only increases. Each entry keeps the file's full path,
// so the current folder may change between creation and deletion.
#pragma once
#include <cstdio>
#include <string>

/// Prefix of every temporary file name of the engine.
inline constexpr const char* kPrefixeFichierTemporaire = "Vesk";

/// Creates and opens (read and write) a new temporary file in the temporary folder.
/// \return the open file, owned by the service (release it with EffaceFichierTemporaire);
///         null with the alert "Can't open temporary file" on failure.
std::FILE* CreeFichierTemporaire();

/// Closes and deletes a file made by CreeFichierTemporaire. Null does nothing; a file the service
/// does not know gives the alert "EffaceFichierTemporaire; file not found".
void EffaceFichierTemporaire(std::FILE* file);

/// Deletes the engine's temporary files and folders ("Vesk<process id>-....tmp") left in the
/// temporary folder by instances that are no longer running (those of running instances stay).
/// Stops at the first deletion that fails.
void PurgeFichiersTemporaires();

/// True when a process with this id is running.
bool ProcessusVivant(long pid);

/// Closes and deletes every temporary file still open and releases the table (run at exit).
void FermeFichiersTemporaires();

/// Sets the folder where temporary files are made (the system's temporary folder until set).
void FixeDossierTemporaire(const std::string& folder);
const std::string& DossierTemporaire();

/// Full path of an open temporary file; "" when the service does not know it.
std::string NomFichierTemporaire(std::FILE* file);
