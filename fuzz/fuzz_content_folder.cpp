// One file of a content folder (or its mission's map path) replaced by the
// input, then the content check.
// Every input checks the whole folder.
// fuzz-time: 3x
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/ContentFolderFuzz.h"

CLIENT_FUZZ_TARGET(content_folder) {
  if (!Shared::Battle::Trusted::Fuzz::RunContentFolder(data, size)) std::abort();
  return 0;
}
