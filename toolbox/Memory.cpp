/*
 * Emulates relocatable handles with malloc. Each handle is the address of the data pointer inside
 * a heap record that also holds the recorded size and the state byte. Handle and pointer calls
 * store their result code in gMemError, which MemError returns, so a caller checks MemError right
 * after the call it cares about.
 */
#include "toolbox/Memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The master pointer is the first member, so a Handle (address of the master pointer) is also the
// address of its block record.
struct MasterBlock {
  char* data;
  size_t size;
  uint8_t state;
};
static_assert(offsetof(MasterBlock, data) == 0);

int16_t gMemError = noErr;
// A negative value means no override, so SystemAvailableMemory reads the system figure.
int64_t gAvailableOverride = -1;

MasterBlock* BlockOf(Handle handle) { return reinterpret_cast<MasterBlock*>(handle); }

Handle Allocate(size_t size, bool clear) {
  auto* block = static_cast<MasterBlock*>(std::malloc(sizeof(MasterBlock)));
  // Zero-size blocks still get a distinct data address so that callers can lock and resize them.
  char* data = static_cast<char*>(clear ? std::calloc(size ? size : 1, 1) : std::malloc(size ? size : 1));
  // Either allocation may fail alone; both are freed, since free ignores null.
  if (block == nullptr || data == nullptr) {
    std::free(block);
    std::free(data);
    gMemError = memFullErr;
    return nullptr;
  }
  block->data = data;
  // The requested size is recorded, so a zero-size block reports 0 although one byte was
  // allocated.
  block->size = size;
  block->state = 0;
  gMemError = noErr;
  return &block->data;
}

}  // namespace

Handle NewHandle(size_t size) { return Allocate(size, false); }
Handle NewHandleClear(size_t size) { return Allocate(size, true); }

void DisposeHandle(Handle handle) {
  if (handle == nullptr) {
    gMemError = nilHandleErr;
    return;
  }
  MasterBlock* block = BlockOf(handle);
  std::free(block->data);
  std::free(block);
  gMemError = noErr;
}

size_t GetHandleSize(Handle handle) {
  if (handle == nullptr) {
    gMemError = nilHandleErr;
    return 0;
  }
  gMemError = noErr;
  return BlockOf(handle)->size;
}

void SetHandleSize(Handle handle, size_t size) {
  if (handle == nullptr) {
    gMemError = nilHandleErr;
    return;
  }
  MasterBlock* block = BlockOf(handle);
  // Shrinking keeps the allocation and only lowers the recorded size, so it works even on a locked
  // block. A locked 100-byte block may go to 50, but growing it to 200 fails with memLockedErr and
  // it keeps size 100.
  if (size <= block->size) {
    block->size = size;  // shrinking in place never moves the data
    gMemError = noErr;
    return;
  }
  if (block->state & kHandleLockedBit) {
    gMemError = memLockedErr;
    return;
  }
  char* data = static_cast<char*>(std::realloc(block->data, size));
  // realloc leaves the old allocation intact on failure, so the handle keeps its old data and
  // size.
  if (data == nullptr) {
    gMemError = memFullErr;
    return;
  }
  block->data = data;
  block->size = size;
  gMemError = noErr;
}

uint8_t HGetState(Handle handle) {
  if (handle == nullptr) {
    gMemError = nilHandleErr;
    return 0;
  }
  gMemError = noErr;
  return BlockOf(handle)->state;
}

void HSetState(Handle handle, uint8_t state) {
  if (handle == nullptr) {
    gMemError = nilHandleErr;
    return;
  }
  BlockOf(handle)->state = state;
  gMemError = noErr;
}

void HLock(Handle handle) {
  // A null handle is skipped here, so MemError keeps the previous call's result.
  if (handle != nullptr) HSetState(handle, HGetState(handle) | kHandleLockedBit);
}

void HUnlock(Handle handle) {
  if (handle != nullptr) HSetState(handle, HGetState(handle) & ~kHandleLockedBit);
}

Ptr NewPtr(size_t size) {
  Ptr pointer = static_cast<Ptr>(std::malloc(size ? size : 1));
  gMemError = pointer ? noErr : memFullErr;
  return pointer;
}

Ptr NewPtrClear(size_t size) {
  Ptr pointer = static_cast<Ptr>(std::calloc(size ? size : 1, 1));
  gMemError = pointer ? noErr : memFullErr;
  return pointer;
}

void DisposePtr(Ptr pointer) {
  std::free(pointer);
  gMemError = noErr;
}

int16_t MemError() { return gMemError; }

int64_t SystemAvailableMemory() {
  if (gAvailableOverride >= 0) return gAvailableOverride;
  std::FILE* meminfo = std::fopen("/proc/meminfo", "r");
  if (meminfo == nullptr) return 0;
  char line[256];
  long long kilobytes = 0;
  while (std::fgets(line, sizeof line, meminfo) != nullptr) {
    if (std::sscanf(line, "MemAvailable: %lld kB", &kilobytes) == 1) break;
  }
  std::fclose(meminfo);
  // "MemAvailable: 2048 kB" yields 2097152 bytes. A file that cannot be opened, or one with no
  // such line, yields 0.
  return static_cast<int64_t>(kilobytes) * 1024;
}

void SetAvailableMemoryOverride(int64_t bytes) { gAvailableOverride = bytes; }
