#pragma once

// The player's currencies as the rules spend and give them: what a price
// lacks, paying it, and a drop given into the currencies. Every count is
// the sum over the player's currency items of that description.

#include <memory>
#include <optional>
#include <string>

#include "meta/database/Drops.h"
#include "meta/database/Prices.h"
#include "servers/game/MetaGame.h"

namespace Servers::Game {

// The player's count of currency `descId`.
int64_t Owned(const PlayerState& state, int16_t descId);
// Adds `count` of currency `descId` to the player's, making the currency
// item when the player has none; its item id.
std::optional<ItemID> GiveCurrency(RuleContext& context, int16_t descId, int32_t count);
// Why the player cannot pay `price` ("costs 1000 of item 13; the player
// has 234"), or nothing when they can.
std::optional<std::string> Shortfall(const PlayerState& state, const Shared::CommonData::Yal::Price& price);
// Takes `price` from the player's currencies; false (nothing taken) when
// they cannot pay it.
bool Pay(RuleContext& context, const Shared::CommonData::Yal::Price& price);
// Gives the drop's currencies (other items are left out with a warning
// naming `what`); the given items as the reply's drop.
std::unique_ptr<Shared::ArvMeta::ItemsDropData> GiveDrop(RuleContext& context,
                                                          const Shared::CommonData::Yal::DropItems* drop,
                                                          const std::string& what);

}  // namespace Servers::Game
