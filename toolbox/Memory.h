// Relocatable memory blocks ("handles"). A handle points at a master pointer that points at the
// data; the data may move when the block is resized unless the block is locked. A locked block
// never moves. Blocks are allocated with malloc, so resizing keeps the contents.
#pragma once
#include <cstddef>
#include <cstdint>

using Ptr = char*;
using Handle = char**;

/// Memory-manager result codes (the last call's, see MemError).
enum : int16_t {
  noErr = 0,
  memFullErr = -108,   // not enough memory
  nilHandleErr = -109, // a null handle was passed
  memLockedErr = -117, // a locked block cannot move
};

/// Lock-state byte: the top bit means locked.
constexpr uint8_t kHandleLockedBit = 0x80;

Handle NewHandle(size_t size);
Handle NewHandleClear(size_t size);
void DisposeHandle(Handle handle);
size_t GetHandleSize(Handle handle);
/// Resizes; a locked block may not move, so growing a locked block fails with memLockedErr.
void SetHandleSize(Handle handle, size_t size);
uint8_t HGetState(Handle handle);
void HSetState(Handle handle, uint8_t state);
void HLock(Handle handle);
void HUnlock(Handle handle);

Ptr NewPtr(size_t size);
Ptr NewPtrClear(size_t size);
void DisposePtr(Ptr pointer);

/// Result of the last memory-manager call.
int16_t MemError();

/// Memory the system reports as available, in bytes (MemAvailable of /proc/meminfo).
int64_t SystemAvailableMemory();
/// Makes SystemAvailableMemory return `bytes` (for tests); a negative value removes the override.
void SetAvailableMemoryOverride(int64_t bytes);
