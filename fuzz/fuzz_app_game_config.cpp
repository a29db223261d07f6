// The configuration JSON texts (built-in, external, the account server's).
#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/AppServicesFuzz.h"

CLIENT_FUZZ_TARGET(app_game_config) {
  Client::Fuzz::GameConfigInput(data, size);
  return 0;
}
