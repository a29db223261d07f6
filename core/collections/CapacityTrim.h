#pragma once

// Tables and lists that grew under a burst keep their storage when they
// empty out: a table sized for thousands of connections would outlive them.
// These give the storage back once a container holds less than an eighth of
// what it has room for (the margin keeps a container that shrinks and grows
// around one size from reallocating every time), and never below a small
// resting size.

#include <cstddef>

namespace Shared::CapacityTrim {

// Buckets or slots a container keeps whatever its size.
inline constexpr size_t KeptSlots = 64;

// An unordered map or set; true when its buckets were given back.
template <class THashed>
bool TrimBuckets(THashed& table) {
  if (table.bucket_count() <= KeptSlots || table.size() * 8 >= table.bucket_count()) return false;
  table.rehash(0);
  return true;
}

// A vector; true when its storage was given back.
template <class TList>
bool TrimStorage(TList& list) {
  if (list.capacity() <= KeptSlots || list.size() * 8 >= list.capacity()) return false;
  list.shrink_to_fit();
  return true;
}

}  // namespace Shared::CapacityTrim
