#pragma once

// What the event entries show and offer, worked out apart from their
// widgets: the store event's buy-all offer (everything affordable in whole
// units), the reward points of the events window's progress bar (state,
// button, place along the bar) and the star bar popup's label.

#include <cstdint>
#include <optional>
#include <string>

#include "meta/database/Prices.h"

namespace Client::UI {

struct StoreBuyAllOffer {
  // The price shown: the first element's item, in whole units, at least one.
  int16_t itemDescId = 0;
  int32_t priceCount = 0;
  // Items bought by a tap: the whole units owned (0: the not-enough alert).
  int32_t units = 0;
  bool operator==(const StoreBuyAllOffer&) const = default;

  // None for a price without elements or with a unit count below 1: such a
  // price offers no bulk purchase.
  static std::optional<StoreBuyAllOffer> From(const Shared::CommonData::Yal::Price* oneItemPrice, int32_t owned);
};

struct RewardPointView {
  // AnimationMachineStateTag ReadyToCollect, AlreadyCollected or
  // CannotBeCollected.
  int32_t stateTag = 0;
  bool buttonEnabled = false;
  // Both horizontal anchors: the share of the bar, in [0, 1].
  float anchor = 0;
  bool operator==(const RewardPointView&) const = default;

  static RewardPointView From(int32_t current, int32_t minStars, bool collected, int32_t maxStars);
};

// "{0}/{1}" with the counts as they are (not cut), and the bar's fill
// clamped to [0, 1] (1 for a bar without points).
std::string ProgressLabel(int32_t currentCount, int32_t maxCount);
float ProgressFill(int32_t currentCount, int32_t maxCount);

}  // namespace Client::UI
