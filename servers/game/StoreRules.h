#pragma once

// The store and the shops on the offline meta server.
//
// A store purchase ("PurchaseItemInStore") buys the store item of the
// request's id from the store database the given number of times: the
// item's price, times the count, leaves the player's currencies and shards
// and its drop, times the count, is given (Grants.h); the reply lists what
// was given. An unknown store item, a count outside 1 to 1000, a price the
// player cannot pay or a drop that cannot be given (a skin owned already)
// is refused with a text and changes nothing.
//
// An offer of the player's ("AcceptOffer") is bought for its first stage's
// price: that stage's content is given and the offer becomes Accepted (its
// new state goes to the player). An offer that is not the player's, no
// longer active, without a stage or content, or whose price the player
// cannot pay is refused with a text and changes nothing.
//
// A shop building (the black market, the arena shop) sells its slots'
// goods ("AsyncPvpArena.PurchaseItemInShop"): the slot's offer must be the
// one the request names and not sold out; its price comes from the offer's
// description in the shop's stage, its generated drop is given and one of
// its count is used up (an offer of count 0 sells without limit). The goods
// are drawn again by weight when the stage's period has passed (looked at
// when the player connects and before a purchase) and, for the price of
// the description's reroll step, on the player's demand
// ("AsyncPvpArena.ForceRerollShopSlots"); a shop whose description names no
// reroll price refuses a forced one.

#include "servers/game/MetaGame.h"

namespace Servers::Game {

// `store`: none refuses store purchases.
void RegisterStoreRules(RuleTable& rules, const Shared::CommonData::Yal::StoreDescriptions* store);

}  // namespace Servers::Game
