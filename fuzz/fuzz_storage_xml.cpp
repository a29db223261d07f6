// Storage XML files (map data, design folders) as a data file might hold them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/StorageXmlFuzz.h"

CLIENT_FUZZ_TARGET(storage_xml) {
  if (!Shared::Storage::Fuzz::LoadStorageXml(data, size)) std::abort();
  return 0;
}
