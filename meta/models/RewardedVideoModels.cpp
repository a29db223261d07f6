/*
 * Translates between rewarded video ids and keys through one table, links the video item to its
 * description, and serializes the watched-video request and its answer. An id is the key's index
 * in RewardedVideoKeys::ARRAY, so both lookups depend on that order matching the id constants.
 * ResolveKey builds on TryResolveKey and turns its false into an exception.
 */
#include "meta/models/RewardedVideoModels.h"

#include "core/Exceptions.h"
#include "meta/buildings/RewardedVideoDescriptions.h"
#include "meta/database/ItemsDescriptions.h"
#include "serializer/extensions/IdTypesExtensions.h"

namespace Shared::ArvMeta::RewardedVideo {

namespace {
// Digits, underscores and non-ASCII bytes fall outside A to Z and come back unchanged.
char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Ordinal comparison ignoring the case of ASCII letters, as the keys are.
// The fold is ours rather than the C library's, so that no process locale
// (a Turkish one folds 'I' to a dotless i) changes which key matches.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  // Besides ruling out a match early, this keeps b[i] in range in the loop below.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}
}  // namespace

bool RewardedVideoKeyResolver::TryResolveId(std::string_view key, int32_t& id) {
  for (int32_t i = 0; i < RewardedVideoKeys::COUNT; ++i) {
    // "Tower_Reward" fails at index 0 on length, 12 against 10, and matches at index 1, so id
    // becomes 1.
    if (EqualsIgnoreCase(RewardedVideoKeys::ARRAY[size_t(i)], key)) {
      id = i;
      return true;
    }
  }
  id = -1;
  return false;
}

bool RewardedVideoKeyResolver::TryResolveKey(int32_t id, const char*& key) {
  // Ids 0 to 8 pass; OFFER_WALL_ID, which is 100, ends with null and false.
  if (id >= 0 && id < RewardedVideoKeys::COUNT) {
    key = RewardedVideoKeys::ARRAY[size_t(id)];
    return true;
  }
  key = nullptr;
  return false;
}

const char* RewardedVideoKeyResolver::ResolveKey(int32_t id) {
  const char* key = nullptr;
  if (!TryResolveKey(id, key)) throw Shared::ArgumentException("Unknown RewardedVideoKeyId = " + std::to_string(id));
  return key;
}

uint8_t RewardedVideoClientItem::ItemDescType() const { return CommonData::ItemType::RewardedVideoId; }

void RewardedVideoClientItem::OnUpdate(const Items::ItemsDescriptions& itemsDescriptions) {
  Item::OnUpdate(itemsDescriptions);
  // The cast gives null for a description of another class and raises no error.
  rewardedVideoItemDescription = dynamic_cast<const CommonData::Yal::RewardedVideoItemDescription*>(itemDescription);
}

}  // namespace Shared::ArvMeta::RewardedVideo

namespace Shared::Meta::Common {

using Serializer::Extensions::IdTypesExtensions;

bool FinishedWatchingRewardedVideoRequest::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(KeyId);
  IdTypesExtensions::AddId(dst, ItemId);
  IdTypesExtensions::AddId(dst, TaskId);
  dst.Add(QuestId);
  return true;
}

std::unique_ptr<FinishedWatchingRewardedVideoRequest::Response> FinishedWatchingRewardedVideoRequest::Response::CreateAsItems(
    std::unique_ptr<Shared::ArvMeta::ItemsDropData> items) {
  auto response = std::make_unique<Response>();
  response->RewardType = REWARD_TYPE_ITEMS;
  response->GivenItems = std::move(items);
  return response;
}

std::unique_ptr<FinishedWatchingRewardedVideoRequest::Response> FinishedWatchingRewardedVideoRequest::Response::CreateAsEmpty() {
  // The member defaults already describe an empty answer: REWARD_TYPE_EMPTY and no items.
  return std::make_unique<Response>();
}

bool FinishedWatchingRewardedVideoRequest::Response::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(RewardType);
  // Added for an empty answer too, as a null pointer, so the layout does not depend on RewardType.
  return dst.Add(GivenItems);
}

}  // namespace Shared::Meta::Common
