#include "servers/game/PlayerNames.h"

#include <array>
#include <string_view>

#include "meta/models/CurrencyModels.h"

namespace Servers::Game {

namespace {

using Shared::ArvMeta::Items::AccountClientItem;

constexpr std::array<std::string_view, 8> FIRST = {"Swift", "Quiet", "Bold", "Bright", "Keen", "Stout", "Wild", "Merry"};
constexpr std::array<std::string_view, 8> SECOND = {"Heron", "Otter", "Lynx", "Falcon", "Badger", "Wolf", "Stag", "Raven"};
// The starter inventory's name, which no player chose.
constexpr std::string_view PLACEHOLDER = "Offline";

}  // namespace

std::string PlayerNameFor(int64_t playerId) {
  // Unsigned, so that any id (a negative one too) picks within the lists.
  const uint64_t id = uint64_t(playerId);
  std::string name(FIRST[id % FIRST.size()]);
  name += ' ';
  name += SECOND[(id / FIRST.size()) % SECOND.size()];
  name += ' ';
  // Three digits, so that no name ends in a lone 0.
  name += std::to_string(100 + id % 900);
  return name;
}

Item* NameThePlayer(PlayerState& state) {
  auto* account = state.FindFirst<AccountClientItem>();
  if (account == nullptr || (!account->Name.empty() && account->Name != PLACEHOLDER)) return nullptr;
  account->Name = PlayerNameFor(state.PlayerId);
  return account;
}

void RegisterPlayerNameRules(RuleTable& rules) {
  rules.OnConnect("player name", [](RuleContext& context) {
    if (Item* named = NameThePlayer(context.State)) context.Changed(*named);
  });
}

}  // namespace Servers::Game
