// AI template blobs as the client loads them, written back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/AiFuzz.h"

CLIENT_FUZZ_TARGET(ai_templates) {
  if (!Shared::Battle::Trusted::Fuzz::RunAiTemplates(data, size)) std::abort();
  return 0;
}
