// Any bytes as the offline servers' player state file in the data folder.
#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/PlayerStateFileFuzz.h"

CLIENT_FUZZ_TARGET(player_state_file) {
  Servers::Fuzz::PlayerStateFileInput(data, size);
  return 0;
}
