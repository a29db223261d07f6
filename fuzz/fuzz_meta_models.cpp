// Any bytes read as the meta protocol's item update push, its items
// resolved, and as the co-op battle's models; the factory's models are the
// meta_models_<k> targets' (same seeds).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/MetaModelsFuzz.h"

CLIENT_FUZZ_TARGET(meta_models) {
  if (!Meta::Common::Fuzz::RunMetaModelsPush(data, size)) std::abort();
  return 0;
}
