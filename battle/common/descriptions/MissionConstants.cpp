/*
 * Moves tunable battle numbers between typed records and StorageFolder trees, and answers two
 * lookups on the loaded data: a weight interpolated between table points and a coefficient by
 * index. MissionConstants drives the nested records, handing sub-folders to its two weight tables
 * and its surrender settings. Most scalar reads pass the field's current value as the fallback, so
 * a partial folder overrides only what it names. Weight tables and coefficient lists are replaced
 * as a whole instead. Interpolate relies on the order that WeightTable::Deserialize establishes.
 */
#include "battle/common/descriptions/MissionConstants.h"

#include <algorithm>

#include "core/storage/StorageFolder.h"
#include "core/storage/StorageValues.h"
#include "log/Log.h"

namespace Shared::Battle::Common {

using Shared::Storage::StorageBool;
using Shared::Storage::StorageFloat;
using Shared::Storage::StorageFolder;
using Shared::Storage::StorageInt;

void SurrenderConstants::Deserialize(StorageFolder* from) {
  if (!from) return;
  mEnabled = from->GetItemAsBool(FN_ENABLED, mEnabled);
  mStartDelay = from->GetItemAsFloat(FN_START_DELAY, mStartDelay);
  mVotingPeriod = from->GetItemAsFloat(FN_VOTING_PERIOD, mVotingPeriod);
  mCooldown = from->GetItemAsFloat(FN_COOLDOWN, mCooldown);
  mBotVotingDelay = from->GetItemAsFloat(FN_BOT_VOTING_DELAY, mBotVotingDelay);
  mAcceptVotesCount = from->GetItemAsInt(FN_ACCEPT_VOTES_COUNT, mAcceptVotesCount);
}

void SurrenderConstants::Serialize(StorageFolder& to) const {
  to.AddItem(std::make_shared<StorageBool>(FN_ENABLED, mEnabled));
  to.AddItem(std::make_shared<StorageFloat>(FN_START_DELAY, mStartDelay));
  to.AddItem(std::make_shared<StorageFloat>(FN_VOTING_PERIOD, mVotingPeriod));
  to.AddItem(std::make_shared<StorageFloat>(FN_COOLDOWN, mCooldown));
  to.AddItem(std::make_shared<StorageFloat>(FN_BOT_VOTING_DELAY, mBotVotingDelay));
  // A float holds whole numbers exactly up to 16,777,216, so a vote count of ordinary size loses
  // nothing in this cast.
  to.AddItem(std::make_shared<StorageFloat>(FN_ACCEPT_VOTES_COUNT, float(mAcceptVotesCount)));
}

void WeightTable::Item::Deserialize(StorageFolder& from) {
  // A missing item gives 0 here, not the earlier value: a folder holding only Weight becomes a
  // point at 0.
  Value = from.GetItemAsFloat("Value", 0.0f);
  Weight = from.GetItemAsFloat("Weight", 0.0f);
}

void WeightTable::Item::Serialize(StorageFolder& to) const {
  to.AddItem(std::make_shared<StorageFloat>("Value", Value));
  to.AddItem(std::make_shared<StorageFloat>("Weight", Weight));
}

std::vector<WeightTable::Item> WeightTable::Deserialize(StorageFolder& folder) {
  std::vector<Item> items;
  items.reserve(size_t(folder.Count()));
  for (const auto& child : folder.Items()) {
    // The cast also yields null for a null child, so one test covers both cases, and the log call
    // has to check child before asking for its name.
    auto* itemFolder = dynamic_cast<StorageFolder*>(child.get());
    if (!itemFolder) {
      Log::e("Weight table {0}: item {1} is not a folder, skipped", folder.Name().value_or(""),
             child ? child->Name().value_or("") : std::string());
      continue;
    }
    Item item;
    item.Deserialize(*itemFolder);
    items.push_back(item);
  }
  // Interpolate needs ascending points. A stable sort keeps points of equal Value in folder order,
  // which decides whose weight applies at a duplicated point.
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.Value < b.Value; });
  return items;
}

void WeightTable::Serialize(StorageFolder& to) const {
  for (const Item& item : Items) {
    // The sub-folders share one name because Deserialize walks the children in turn and does not
    // look them up by name.
    auto folder = std::make_shared<StorageFolder>("item");
    item.Serialize(*folder);
    to.AddItem(folder);
  }
}

float WeightTable::Interpolate(float v) const {
  if (Items.empty()) return 1.0f;
  for (size_t i = 0; i < Items.size(); ++i) {
    // Looks for the first point strictly above v. A v equal to a point therefore lands on that
    // point's own weight, and with duplicates on the last of them.
    if (Items[i].Value > v) {
      if (i == 0) return Items[0].Weight;
      const Item& p = Items[i - 1];
      // The divisor is above zero because p.Value <= v < Items[i].Value. With points (10, 1) and
      // (20, 3), v = 15 gives t = 0.5 and a result of 2.
      const float t = (v - p.Value) / (Items[i].Value - p.Value);
      return (1.0f - t) * p.Weight + t * Items[i].Weight;
    }
  }
  return Items.back().Weight;
}

void MissionConstants::Deserialize(StorageFolder* from) {
  if (!from) {
    Log::e("GlobalConstants not inited");
    return;
  }
  mStandartSpeed = from->GetItemAsFloat(FN_STANDART_SPEED, mStandartSpeed);
  // A missing table is logged but does not stop the load: the table keeps its earlier items, and
  // the remaining settings are still read.
  if (auto health = from->GetFolder(FN_HEALTH_PRIORITY_WEIGHTS)) {
    mHealthPriorityWeightTable.Items = WeightTable::Deserialize(*health);
  } else {
    Log::e("Missing health weights table in Descriptions.xml");
  }
  if (auto distance = from->GetFolder(FN_DISTANCE_PRIORITY_WEIGHTS)) {
    mDistancePriorityWeightTable.Items = WeightTable::Deserialize(*distance);
  } else {
    Log::e("Missing distance weights table in Descriptions.xml");
  }
  mAiActivationStartBatlleTime = from->GetItemAsFloat(FN_AI_START_BATTLE_ACTIVATION_DELAY, mAiActivationStartBatlleTime);
  mAiActivationDisconnectTime = from->GetItemAsFloat(FN_AI_DISCONNECT_ACTIVATION_DELAY, mAiActivationDisconnectTime);
  mBotsAiActivationStartBatlleTime =
      from->GetItemAsFloat(FN_BOTS_AI_START_BATTLE_ACTIVATION_DELAY, mBotsAiActivationStartBatlleTime);
  mBattleItemsSlotsCount = from->GetItemAsInt(FN_BATTLE_ITEMS_SLOTS_COUNT, mBattleItemsSlotsCount);
  // Absence is not logged here, since Serialize leaves this folder out when the surrender settings
  // are all at their defaults.
  if (auto surrender = from->GetFolder(FN_SURRENDER)) mSurrender.Deserialize(surrender.get());
}

void MissionConstants::Serialize(StorageFolder& to) const {
  to.AddItem(std::make_shared<StorageFloat>(FN_STANDART_SPEED, mStandartSpeed));
  auto health = std::make_shared<StorageFolder>(FN_HEALTH_PRIORITY_WEIGHTS);
  mHealthPriorityWeightTable.Serialize(*health);
  to.AddItem(health);
  auto distance = std::make_shared<StorageFolder>(FN_DISTANCE_PRIORITY_WEIGHTS);
  mDistancePriorityWeightTable.Serialize(*distance);
  to.AddItem(distance);
  to.AddItem(std::make_shared<StorageFloat>(FN_AI_START_BATTLE_ACTIVATION_DELAY, mAiActivationStartBatlleTime));
  to.AddItem(std::make_shared<StorageFloat>(FN_AI_DISCONNECT_ACTIVATION_DELAY, mAiActivationDisconnectTime));
  to.AddItem(std::make_shared<StorageFloat>(FN_BOTS_AI_START_BATTLE_ACTIVATION_DELAY, mBotsAiActivationStartBatlleTime));
  to.AddItem(std::make_shared<StorageInt>(FN_BATTLE_ITEMS_SLOTS_COUNT, mBattleItemsSlotsCount));
  if (!mSurrender.IsEmpty()) {
    auto surrender = std::make_shared<StorageFolder>(FN_SURRENDER);
    mSurrender.Serialize(*surrender);
    to.AddItem(surrender);
  }
}

void PeriodicValueParams::Deserialize(StorageFolder* from) {
  if (!from) return;
  mStartDelay = from->GetItemAsFloat(FN_START_DELAY, mStartDelay);
  mPeriod = from->GetItemAsFloat(FN_PERIOD, mPeriod);
  mStartValue = from->GetItemAsInt(FN_START_VALUE, mStartValue);
  mPeriodicValue = from->GetItemAsInt(FN_PERIODIC_VALUE, mPeriodicValue);
}

void PeriodicValueParams::Serialize(StorageFolder& to) const {
  to.AddItem(std::make_shared<StorageFloat>(FN_START_DELAY, mStartDelay));
  to.AddItem(std::make_shared<StorageFloat>(FN_PERIOD, mPeriod));
  to.AddItem(std::make_shared<StorageInt>(FN_START_VALUE, mStartValue));
  to.AddItem(std::make_shared<StorageInt>(FN_PERIODIC_VALUE, mPeriodicValue));
}

float SerialKillingExpCoefficients::GetCoefficient(int32_t index) const {
  // The null test must come first, as size() is read through the optional. The index is checked
  // for a negative value before it is cast to size_t.
  if (!Coefficients || index < 0 || index >= int32_t(Coefficients->size())) return 0.0f;
  return (*Coefficients)[size_t(index)];
}

void SerialKillingExpCoefficients::Serialize(StorageFolder& to) const {
  if (!Coefficients) return;
  for (size_t i = 0; i < Coefficients->size(); ++i) {
    to.AddItem(std::make_shared<StorageFloat>(std::to_string(i), (*Coefficients)[i]));
  }
}

void SerialKillingExpCoefficients::Deserialize(StorageFolder& from) {
  if (from.Count() == 0) return;
  std::vector<float> values;
  values.reserve(size_t(from.Count()));
  // A null child still takes a slot, as 0, so later coefficients keep their index.
  for (const auto& item : from.Items()) values.push_back(item ? item->asFloat() : 0.0f);
  Coefficients = std::move(values);
}

}  // namespace Shared::Battle::Common
