#pragma once

// What the offline meta server hands out and takes: prices paid from the
// player's currencies and shards, and items given by description id. A
// rule checks first (CanPay, CanGive) and changes only once everything
// passes, so that a refused request changes nothing.
//
// Given items: a currency or a shard adds to the player's one item of that
// description (made when missing; a currency at its stage's maximum, when
// it has one, keeps that maximum); a skin, a weapon or another piece of
// equipment is a new item for each one given. Other kinds (heroes,
// containers, runes, buildings) are not handed out here: the check says so.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "meta/database/Drops.h"
#include "meta/database/Prices.h"
#include "servers/game/MetaGame.h"

namespace Servers::Game {

// Purchases of one request at most this many times over.
constexpr int32_t MAX_PURCHASE_COUNT = 1000;

// How much of description `descId` the player holds (currencies and
// shards; 0 for anything else).
int64_t HeldCount(const PlayerState& state, int16_t descId);

// Whether the player can pay `price` `times` over; the failure names the
// first entry short.
bool CanPay(RuleContext& context, const Shared::CommonData::Yal::Price& price, int32_t times, std::string& failure);
// Takes `price` `times` over; CanPay held just before.
void Pay(RuleContext& context, const Shared::CommonData::Yal::Price& price, int32_t times);

// Whether `count` of `descId` can be given to the player.
bool CanGive(RuleContext& context, int16_t descId, int64_t count, std::string& failure);
// Gives them; the item ids given with their counts (one entry for a
// counted item, one per piece for the others). CanGive held just before.
std::vector<Shared::ArvMeta::ItemIdWithCount> Give(RuleContext& context, int16_t descId, int32_t count);

// The same over the plain items of a drop, `times` over (loot tables and
// actions are not rolled here: CanGiveDrop refuses a drop that has them).
bool CanGiveDrop(RuleContext& context, const Shared::CommonData::Yal::RecordList<Shared::CommonData::Yal::DropItem>& items,
                 int32_t times, std::string& failure);
void GiveDrop(RuleContext& context, const Shared::CommonData::Yal::RecordList<Shared::CommonData::Yal::DropItem>& items,
              int32_t times, Shared::ArvMeta::ItemsDropData& given);

}  // namespace Servers::Game
