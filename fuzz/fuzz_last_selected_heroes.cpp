// The stored record of the heroes last taken into battle, any text.
#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/LastSelectedHeroesFuzz.h"

CLIENT_FUZZ_TARGET(last_selected_heroes) {
  Client::Fuzz::LastSelectedHeroesInput(data, size);
  return 0;
}
