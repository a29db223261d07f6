// Storage trees (XML) read as AI templates, written back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/AiFuzz.h"

CLIENT_FUZZ_TARGET(ai_template_storage) {
  if (!Shared::Battle::Trusted::Fuzz::RunAiTemplateStorage(data, size)) std::abort();
  return 0;
}
