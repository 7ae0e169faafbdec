// Memory-block services of the engine over the toolbox's handles: nested locking, resizing,
// copying, release, and the free-memory figures the driver compares with a page's size.
//
// Public functions: LockHandle, UnLockHandle, RetailleHandle, DupHandle, LibereHandle, LiberePtr,
// CheckMemError, MemLibre, MemTotale, AfficheMemLibre, FixeAfficheurMemoire.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "toolbox/Memory.h"

/// Locks `handle` unless it is locked already. \return its previous lock-state byte, to give back
/// to UnLockHandle.
uint8_t LockHandle(Handle handle);
/// Unlocks `handle` only when `etatPrecedent` (from LockHandle) says it was not locked before, so
/// that an inner lock/unlock pair leaves an outer lock in place.
void UnLockHandle(Handle handle, uint8_t etatPrecedent);
/// Resizes `handle` to `taille` bytes, keeping its contents; a locked handle is unlocked for the
/// resize and locked again. \return false when the memory manager reports an error.
bool RetailleHandle(Handle handle, size_t taille);
/// New handle holding a copy of all bytes of `handle`; null for null or when memory runs out.
Handle DupHandle(Handle handle);
/// Releases a non-null block and sets the variable to null; harmless when called twice.
void LibereHandle(Handle* handle);
void LiberePtr(Ptr* pointeur);
/// True when the last memory-manager call failed.
bool CheckMemError();

/// The largest block that can be allocated, in bytes.
int64_t MemLibre();
/// The total free memory, in bytes.
int64_t MemTotale();

/// When a memory display is installed, shows "Memoire libre  %ld %03ld %03ld octets".
void AfficheMemLibre();
/// Installs (or with an empty function removes) the memory display.
void FixeAfficheurMemoire(std::function<void(const std::string&)> afficheur);
