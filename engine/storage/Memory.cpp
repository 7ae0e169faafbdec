/*
 * Wraps the toolbox handle calls: nested locking through the saved state byte, resizing that keeps
 * the lock state, copying, release that nulls the caller's variable, and free-memory figures with
 * an optional display.
 */
#include "engine/storage/Memory.h"

#include <cstring>

#include "toolbox/Alert.h"

namespace {
std::function<void(const std::string&)> afficheurMemoire;
}

// Example: for a handle an outer caller already locked, the returned state has kHandleLockedBit
// set, so the matching UnLockHandle leaves it locked.
uint8_t LockHandle(Handle handle) {
  const uint8_t etat = HGetState(handle);
  if ((etat & kHandleLockedBit) == 0) HLock(handle);
  return etat;
}

void UnLockHandle(Handle handle, uint8_t etatPrecedent) {
  if ((etatPrecedent & kHandleLockedBit) == 0) HUnlock(handle);
}

bool RetailleHandle(Handle handle, size_t taille) {
  if (handle == nullptr) return false;
  // The lock is lifted only around SetHandleSize and restored afterwards, whether or not the
  // resize succeeded.
  const bool verrouille = (HGetState(handle) & kHandleLockedBit) != 0;
  if (verrouille) HUnlock(handle);
  SetHandleSize(handle, taille);
  const bool reussi = !CheckMemError();
  if (verrouille) HLock(handle);
  return reussi;
}

Handle DupHandle(Handle handle) {
  if (handle == nullptr) return nullptr;
  const size_t taille = GetHandleSize(handle);
  Handle copie = NewHandle(taille);
  if (copie == nullptr) return nullptr;
  // A zero-size handle gives an empty copy without touching the memory.
  if (taille > 0) std::memcpy(*copie, *handle, taille);
  return copie;
}

void LibereHandle(Handle* handle) {
  if (handle == nullptr || *handle == nullptr) return;
  DisposeHandle(*handle);
  *handle = nullptr;
}

void LiberePtr(Ptr* pointeur) {
  if (pointeur == nullptr || *pointeur == nullptr) return;
  DisposePtr(*pointeur);
  *pointeur = nullptr;
}

bool CheckMemError() { return MemError() != noErr; }

// Blocks come from the system's allocator, which has no fragmented heap to purge: the largest
// allocatable block and the total free memory are both the memory the system reports as available.
int64_t MemLibre() { return SystemAvailableMemory(); }
int64_t MemTotale() { return SystemAvailableMemory(); }

void AfficheMemLibre() {
  if (!afficheurMemoire) return;
  const int64_t total = MemTotale();
  // Groups the bytes in thousands: 1234567890 gives "Memoire libre  1234 567 890 octets".
  afficheurMemoire(FormatMessage("Memoire libre  %ld %03ld %03ld octets", static_cast<long>(total / 1000000),
                                 static_cast<long>(total / 1000 % 1000), static_cast<long>(total % 1000)));
}

void FixeAfficheurMemoire(std::function<void(const std::string&)> afficheur) {
  afficheurMemoire = std::move(afficheur);
}
