// Content sources (the storage-tree XML the content compiler reads), and
// the units' skins and dispatch visuals read from them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/ContentSourceFuzz.h"

CLIENT_FUZZ_TARGET(content_source) {
  if (!Tools::Content::Fuzz::ReadContentSource(data, size)) std::abort();
  return 0;
}
