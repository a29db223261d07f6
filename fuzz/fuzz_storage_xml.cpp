// Storage XML files (map data, design folders) as a data file might hold them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/bodies/StorageXmlFuzz.h"
#include "log/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Shared::Log::PushContext(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!Shared::Storage::Fuzz::LoadStorageXml(data, size)) std::abort();
  return 0;
}
