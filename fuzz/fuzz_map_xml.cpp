// A map file as storage XML, read, used and written back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/MapXmlFuzz.h"

CLIENT_FUZZ_TARGET(map_xml) {
  if (!Shared::Battle::Common::Fuzz::RunMapXml(data, size)) std::abort();
  return 0;
}
