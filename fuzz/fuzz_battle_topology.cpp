// A battle topology as a peer sends it, read, written back and looked up.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/BattleTopologyFuzz.h"

CLIENT_FUZZ_TARGET(battle_topology) {
  if (!Shared::Battle::Common::Fuzz::RunBattleTopology(data, size)) std::abort();
  return 0;
}
