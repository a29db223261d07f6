// Any bytes loaded as the item database "ItemsDb".
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/ItemsDbFuzz.h"

CLIENT_FUZZ_TARGET(items_db) {
  if (!Shared::CommonData::Yal::Fuzz::RunItemsDb(data, size)) std::abort();
  return 0;
}
