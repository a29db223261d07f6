// A player data set as a peer sends it, read and written back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/PlayerDataSetFuzz.h"

CLIENT_FUZZ_TARGET(player_data_set) {
  if (!Shared::Battle::Common::Fuzz::RunPlayerDataSet(data, size)) std::abort();
  return 0;
}
