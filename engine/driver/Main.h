// Start-up and exit of the program, shared by the command line and the desktop front end.
//
// Start-up (DemarreOrvellaScan), in order: colour indexes; folders (which also purges temporary
// files left by ended instances); the unclean-exit check with its run marker "OrvellaScan.txt" in
// the preferences folder; default recognition parameters and the standard configuration;
// preferences; the application folder becomes current. The hand-over list for a notation program
// is kept from one run to the next (neither start-up nor exit deletes it). The desktop
// front end then opens its views and palettes, reopens the last project when asked, and runs its
// event loop; none of that is here.
//
// The run marker holds the id of the process that wrote it: a marker whose process still runs
// belongs to another instance started beside this one (nothing is said and it is left to it); a
// marker whose process ended is the sign of an unclean exit.
//
// Exit (TermineOrvellaScan): the project is released, every temporary file still open is closed
// and deleted, the private results folder of the run (if any) is removed, and the run marker is
// removed when this process holds it.
//
// Public functions: DemarreOrvellaScan, TermineOrvellaScan, CheminMarqueurExecution.
#pragma once
#include <functional>
#include <string>

/// Run marker of the unclean-exit check, in the preferences folder.
inline constexpr const char* kNomMarqueurExecution = "OrvellaScan.txt";
/// Answer to the unclean-exit question that deletes the configuration files.
inline constexpr int kReponseEffaceConfiguration = 2;

/// Asks the user, after an unclean exit, whether to delete the configuration files; returns the
/// answer (kReponseEffaceConfiguration deletes them).
using QuestionSortieIncorrecte = std::function<int()>;

/// Starts the program. Without a question function, an unclean exit is reported with an alert and
/// the configuration files are kept. \return false when the folders could not be set up.
bool DemarreOrvellaScan(const QuestionSortieIncorrecte& question = {});

/// Ends the program normally: releases the project, closes and deletes the temporary files and
/// removes the run marker.
void TermineOrvellaScan();

/// Full path of the run marker.
std::string CheminMarqueurExecution();
