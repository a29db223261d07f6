/*
 * Replaces the global operator new and delete so that a test can measure the heap requests of its
 * own thread. The plain, array and nothrow forms of new all go through Detail::Allocate, which
 * updates the thread's record while at least one Scope is alive.
 */
#pragma once

// The replaced global allocation operators behind AllocationProbe::Scope.
// Include from exactly one source file of a test executable. The aligned
// forms stay the runtime's own: they are never mixed with these.

#include <cstdlib>
#include <new>

#include "core/tests/AllocationProbe.h"

namespace AllocationProbe {
namespace Detail {

// All Scopes of a thread share this record, and armed counts those alive. A nested Scope therefore
// resets the figures of the outer one.
struct ThreadRecord {
  int armed;
  size_t largest;
  uint64_t total;
  uint64_t count;
};
// Constant initialisation makes the record usable by allocations that run before any dynamic
// initialiser.
constinit thread_local ThreadRecord tRecord{};

inline void* Allocate(size_t size) {
  ThreadRecord& record = tRecord;
  if (record.armed > 0) {
    if (size > record.largest) record.largest = size;
    record.total += size;
    ++record.count;
  }
  // malloc(0) may return null, which operator new would take for a failure, so one byte is
  // requested; the record still counts size 0.
  return std::malloc(size != 0 ? size : 1);
}

}  // namespace Detail

Scope::Scope() {
  Detail::ThreadRecord& record = Detail::tRecord;
  record.largest = 0;
  record.total = 0;
  record.count = 0;
  ++record.armed;
}
Scope::~Scope() { --Detail::tRecord.armed; }
size_t Scope::Largest() const { return Detail::tRecord.largest; }
uint64_t Scope::Total() const { return Detail::tRecord.total; }
uint64_t Scope::Count() const { return Detail::tRecord.count; }

}  // namespace AllocationProbe

void* operator new(size_t size) {
  if (void* p = AllocationProbe::Detail::Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) {
  if (void* p = AllocationProbe::Detail::Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept { return AllocationProbe::Detail::Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return AllocationProbe::Detail::Allocate(size); }
// Every form of delete uses free, to match the malloc in Allocate.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
