// The fuzz targets share one executable, fuzz_targets: each fuzz_<name>.cpp
// registers its entry under its name, and fuzz/fuzz_<name> in the build tree
// is a link to the executable that runs that entry (its argv[0] names it).
// One executable over all the layers instead of one per target keeps a
// sanitized build some 3 GB smaller and links once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace FuzzTargets {

using Entry = int (*)(const uint8_t* data, size_t size);

// Called by CLIENT_FUZZ_TARGET at static initialisation; false for a name
// already taken.
bool Register(const char* name, Entry entry);

}  // namespace FuzzTargets

// CLIENT_FUZZ_TARGET(name) { ... return 0; } defines the entry of target `name`
// over `data` and `size`, as LLVMFuzzerTestOneInput would.
#define CLIENT_FUZZ_TARGET(name)                                                          \
  static int FuzzEntry_##name(const uint8_t* data, size_t size);                         \
  [[maybe_unused]] static const bool kFuzzRegistered_##name =                            \
      ::FuzzTargets::Register(#name, &FuzzEntry_##name);                                 \
  static int FuzzEntry_##name(const uint8_t* data, size_t size)
