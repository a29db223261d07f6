#include "fuzz/bodies/PlayerStateFileFuzz.h"

#include <memory>
#include <optional>
#include <string>

#include "servers/game/PlayerState.h"
#include "servers/store/StateFolder.h"

namespace Servers::Fuzz {

bool PlayerStateFileInput(const uint8_t* data, size_t size) {
  if (size == 0) return false;
  // The model table is made once: every input reads with the same one.
  static const Game::PlayerStore store(std::nullopt);
  static const std::string prefix = store.HashPrefix();
  const std::string path = "meta-player-" + std::to_string(FUZZ_PLAYER_ID) + ".state";
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  try {
    const std::string bytes = (data[0] & 1) != 0 ? Store::StateFolder::Parse(path, rest, Game::PlayerStore::STATE_KIND)
                                                  : prefix + rest;
    const std::unique_ptr<Game::PlayerState> state = store.Decode(bytes, FUZZ_PLAYER_ID, path);
    // What reads is whole: every entry holds its item.
    for (const auto& entry : state->Items) {
      if (entry == nullptr || entry->Item == nullptr) __builtin_trap();
    }
    return true;
  } catch (const Store::StateError&) {
    return false;
  }
}

}  // namespace Servers::Fuzz
