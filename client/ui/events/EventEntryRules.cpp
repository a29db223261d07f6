/*
 * Turns plain counts and a price into values ready to show: a bulk offer, a reward point's state
 * and place, and a progress text with its fill. Nothing is kept between calls, so a caller asks
 * again after a count changes.
 */
#include "client/ui/events/EventEntryRules.h"

#include <algorithm>

#include "client/ui/framework/AnimationMachine.h"

namespace Client::UI {

std::optional<StoreBuyAllOffer> StoreBuyAllOffer::From(const Shared::CommonData::Yal::Price* oneItemPrice,
                                                        int32_t owned) {
  if (oneItemPrice == nullptr || oneItemPrice->Items().empty() || oneItemPrice->Items()[0] == nullptr) {
    return std::nullopt;
  }
  const auto& first = *oneItemPrice->Items()[0];
  // With a unit of 30, owning 100 gives 3 units at a price of 90; owning 20 gives 0 units, yet the
  // price shown stays at one unit, 30.
  const int32_t unit = first.Count;
  if (unit < 1) return std::nullopt;
  StoreBuyAllOffer offer;
  offer.itemDescId = first.ItemDescId;
  offer.units = std::max(owned, 0) / unit;
  // A multiple of the unit no larger than what is owned, so it fits 32 bits.
  offer.priceCount = std::max(offer.units * unit, unit);
  return offer;
}

RewardPointView RewardPointView::From(int32_t current, int32_t minStars, bool collected, int32_t maxStars) {
  RewardPointView view;
  const bool reached = current >= minStars;
  const bool done = reached && collected;
  view.buttonEnabled = reached && !done;
  view.stateTag = !reached ? AnimationMachineStateTag::CannotBeCollected
                           : (done ? AnimationMachineStateTag::AlreadyCollected : AnimationMachineStateTag::ReadyToCollect);
  // A point at 15 of 60 stars sits at 0.25; without a positive maximum the division is skipped and
  // the point goes to the bar's end.
  view.anchor = maxStars > 0 ? std::clamp(float(minStars) / float(maxStars), 0.0f, 1.0f) : 1.0f;
  return view;
}

std::string ProgressLabel(int32_t currentCount, int32_t maxCount) {
  return std::to_string(currentCount) + "/" + std::to_string(maxCount);
}

float ProgressFill(int32_t currentCount, int32_t maxCount) {
  if (maxCount <= 0) return 1.0f;
  return std::clamp(float(currentCount) / float(maxCount), 0.0f, 1.0f);
}

}  // namespace Client::UI
