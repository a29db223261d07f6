#pragma once

// What the offline meta server takes from a player and hands out, for every
// rule module. A price is checked whole before anything is taken, so that a
// refused request changes nothing: a `Bill` sums what one or more prices ask
// (a count of purchases times each), says what is lacking, and is paid from
// the player's currencies and shards, spread over every item of a kind.
//
// Given items: a currency or a shard adds to the player's item of that
// description (made when missing, a currency at its start stage; a currency
// at its stage's maximum, when it has one, keeps that maximum); a skin
// (once), a weapon or another piece of equipment is a new item for each one
// given. Other kinds (heroes, containers, runes, buildings) are not handed
// out here: the check says so, and a drop given unchecked leaves them out
// with a warning.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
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

// The items asked by prices, summed by description (one may stand in
// several prices, or twice in one).
class Bill {
 public:
  Bill() = default;
  explicit Bill(const Shared::CommonData::Yal::Price* price, int32_t times = 1) { Add(price, times); }
  void Add(const Shared::CommonData::Yal::Price* price, int32_t times = 1);
  // Empty when the player holds everything asked, else what is lacking
  // ("not enough of item 13 ('Gold'): 150 asked, 149 held").
  std::string Lacking(RuleContext& context) const;
  // Takes what is asked; Lacking() was empty just before.
  void Take(RuleContext& context) const;

 private:
  std::vector<std::pair<int16_t, int64_t>> mAsked;
  // The first description a price asks a negative count of; 0 for none.
  int16_t mNegative = 0;
  bool mHasNegative = false;
};

// Pays `bill`, or says what is lacking and changes nothing.
std::string Charge(RuleContext& context, const Bill& bill);

// Whether the player can pay `price` `times` over (1 to MAX_PURCHASE_COUNT).
bool CanPay(RuleContext& context, const Shared::CommonData::Yal::Price& price, int32_t times, std::string& failure);
// Takes `price` `times` over; CanPay held just before.
void Pay(RuleContext& context, const Shared::CommonData::Yal::Price& price, int32_t times);

// Whether `count` of `descId` can be given to the player.
bool CanGive(RuleContext& context, int16_t descId, int64_t count, std::string& failure);
// Gives them; the item ids given with their counts (one entry for a
// counted item, one per piece for the others). CanGive held just before.
std::vector<Shared::ArvMeta::ItemIdWithCount> Give(RuleContext& context, int16_t descId, int32_t count);

// The same over the plain items of a drop, `times` over (loot tables and
// actions are not rolled here: the callers refuse a drop that has them).
bool CanGiveDrop(RuleContext& context, const Shared::CommonData::Yal::RecordList<Shared::CommonData::Yal::DropItem>& items,
                 int32_t times, std::string& failure);
void GiveDrop(RuleContext& context, const Shared::CommonData::Yal::RecordList<Shared::CommonData::Yal::DropItem>& items,
              int32_t times, Shared::ArvMeta::ItemsDropData& given);
// A rule's own drop (a reward, a step's), given unchecked: what cannot be
// given is left out with a warning naming `what`.
void GiveDrop(RuleContext& context, const Shared::CommonData::Yal::DropItems* drop, const std::string& what,
              Shared::ArvMeta::ItemsDropData& given);
std::unique_ptr<Shared::ArvMeta::ItemsDropData> GiveDrop(RuleContext& context,
                                                          const Shared::CommonData::Yal::DropItems* drop,
                                                          const std::string& what);

}  // namespace Servers::Game
