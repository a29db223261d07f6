/*
 * Hands everything after the first byte to one of two decoders and returns whether it read; an
 * empty input has no byte to choose with and counts as unread.
 */
#include "fuzz/bodies/RelayControlFuzz.h"

#include <span>
#include <string>

#include "battle/common/protocol/BattleDescription.h"
#include "battle/common/protocol/BattleResults.h"
#include "servers/control/BattleOrders.h"

namespace Servers::Fuzz {

bool RelayControlInput(const uint8_t* data, size_t size) {
  if (size == 0) return false;
  const std::span<const uint8_t> bytes(data + 1, size - 1);
  std::string error;
  if ((data[0] & 1) == 0) {
    const auto order = Control::DecodeBattleOrder(bytes, error);
    if (!order) return false;
    // What reads is whole: every participant with a key and a description.
    for (const Relay::RelayParticipant& p : *order) {
      // Traps instead of returning false, because false only means refused input.
      if (p.SessionKey.empty() || p.Description == nullptr) __builtin_trap();
    }
    return true;
  }
  const auto ended = Control::DecodeEnded(bytes, error);
  return ended.has_value();
}

}  // namespace Servers::Fuzz
