// Any bytes as the relay control channel's battle orders and ended battles.
#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/RelayControlFuzz.h"

CLIENT_FUZZ_TARGET(relay_control) {
  Servers::Fuzz::RelayControlInput(data, size);
  return 0;
}
