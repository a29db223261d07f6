/*
 * Builds the fixed description of an ability slot and its items from slot data, a construct event
 * or a single ability, and carries it over the wire. Slots and items come from object pools; a
 * slot owns the items in its list and frees them when it is set up again or collected. Every way
 * of building a slot goes through the long Init, which leaves null places for items to be filled
 * afterwards. The wire form is a packed head, two cast limits, a flag word, the optional values
 * and last the items, in the same order both ways.
 */
#include "battle/common/slots/SlotStaticData.h"

#include "core/pools/ObjectPool.h"
#include "log/Log.h"
#include "serializer/binary/IBinarySerializer.h"
#include "serializer/extensions/IdTypesExtensions.h"
#include "serializer/extensions/TimeExtensions.h"

namespace Shared::Battle::Common {

using Serializer::IBinarySerializer;
using Serializer::Extensions::IdSByteTypesExtensions;
using Serializer::Extensions::TimeExtensions;

namespace {

// An item is one 16-bit word: the low 15 bits hold the ability id and the top bit says that a
// timeout follows. Id 1200 with a timeout is 1200 + 32768 = 33968.
constexpr uint16_t ABILITY_ID_MASK = 32767;
constexpr uint16_t ACTIVE_TIMEOUT_MASK = 32768;

constexpr int32_t GLOBAL_COOLDOWN_BIT = 1 << 15;

// Bits of the flag word. Some are a boolean in themselves; those for clip reload, background
// offset, upgrade id and recharge say that a value follows, so the reader needs this word before
// it can read the rest.
constexpr uint16_t REMOVE_ON_DEATH_BIT = 1 << 0;
constexpr uint16_t REMOVE_ON_CAST_LIMIT_BIT = 1 << 1;
constexpr uint16_t AUTO_CONSUME_BIT = 1 << 2;
constexpr uint16_t DATA_CLIP_RELOAD_BIT = 1 << 3;
constexpr uint16_t AUTO_CLIP_RELOAD_BIT = 1 << 4;
constexpr uint16_t BACKGROUND_OFFSET_BIT = 1 << 5;
constexpr uint16_t UPGRADE_ID_BIT = 1 << 6;
constexpr uint16_t DATA_RECHARGE_BIT = 1 << 7;
constexpr uint16_t MODIFY_CLIP_BIT = 1 << 8;

}  // namespace

// --- SlotItemStaticData -------------------------------------------------------

SlotItemStaticData* SlotItemStaticData::Construct(int32_t abilityId, DeltaTime activeTimeout, std::string abilityIcon) {
  SlotItemStaticData* item = Shared::ObjectPool<SlotItemStaticData>::Allocate();
  item->AbilityId = abilityId;
  item->ActiveTimeout = activeTimeout;
  item->AbilityIcon = std::move(abilityIcon);
  return item;
}

SlotItemStaticData* SlotItemStaticData::Construct(const AbilitySlotItemData& data) {
  return Construct(data.AbilityId, data.ActiveTimeout, data.AbilityIcon);
}

SlotItemStaticData* SlotItemStaticData::Construct(const ComponentEvents::AbilitySlotItemConstructEvent& data) {
  return Construct(data.AbilityId, data.ActiveTimeout, std::string());
}

void SlotItemStaticData::Serialize(IBinarySerializer& serializer, const std::vector<SlotItemStaticData*>& data,
                                   int32_t count) {
  // `count` must be no more than data.size(), since each index below it is read.
  for (int32_t i = 0; i < count; ++i) {
    const SlotItemStaticData* item = data[size_t(i)];
    // A null place is written like an item with id -1 and no timeout, so the reader still finds
    // one word for each place. The mask turns -1 into 32767.
    const int32_t abilityId = item != nullptr ? item->AbilityId : -1;
    DeltaTime timeout = item != nullptr ? item->ActiveTimeout : DeltaTime::Zero();
    if (abilityId < 0 || abilityId > ABILITY_ID_MASK) {
      Log::w("Slot item ability id {0} does not fit in 15 bits and travels as {1}", abilityId,
             int32_t(uint32_t(abilityId) & ABILITY_ID_MASK));
    }
    uint16_t raw = uint16_t(uint32_t(abilityId) & ABILITY_ID_MASK);
    if (!timeout.IsZero()) raw = uint16_t(raw | ACTIVE_TIMEOUT_MASK);
    serializer.Add(raw);
    if (!timeout.IsZero()) TimeExtensions::AddDeltaTime(serializer, timeout);
  }
}

void SlotItemStaticData::Deserialize(IBinarySerializer& serializer, std::vector<SlotItemStaticData*>& data,
                                     int32_t count) {
  // The list only grows: places beyond `count` keep what they hold.
  if (int32_t(data.size()) < count) data.resize(size_t(count), nullptr);
  for (int32_t i = 0; i < count; ++i) {
    uint16_t raw = 0;
    serializer.Add(raw);
    DeltaTime timeout;
    if ((raw & ACTIVE_TIMEOUT_MASK) != 0) TimeExtensions::AddDeltaTime(serializer, timeout);
    // A reference into the list, so that a newly allocated item lands in its place; an item
    // already there is reused, not replaced.
    SlotItemStaticData*& place = data[size_t(i)];
    if (place == nullptr) place = Shared::ObjectPool<SlotItemStaticData>::Allocate();
    place->AbilityId = int32_t(raw & ABILITY_ID_MASK);
    place->ActiveTimeout = timeout;
    // The icon does not travel, and a reused item must not keep the one from its earlier use.
    place->AbilityIcon.clear();
  }
}

void SlotItemStaticData::Collect() {
  AbilityId = -1;
  ActiveTimeout = DeltaTime::Zero();
  AbilityIcon.clear();
}

// --- SlotStaticData -------------------------------------------------------------

void SlotStaticData::Init(int16_t id, AbilitySlotType slotType, AbilitySlotId slotTypeId, DeltaTime globalCooldown,
                          int32_t itemsCount, bool removeOnDeath, uint16_t castCountLimit, uint8_t castsInRound,
                          DeltaTime clipReloadCooldown, DeltaTime startBackgroundReloadOffset, bool isAutoClipReload,
                          bool removeOnCastLimit, bool isAutoConsumeCast, uint8_t rechargePoints,
                          uint8_t rechargePointsPerSec, bool modifyClipCount, AbilitySlotId upgradeSynonymId) {
  Id = id;
  SlotType = slotType;
  SlotTypeId = slotTypeId;
  GlobalCooldown = globalCooldown;
  // Must come before the assign below, which would overwrite the pointers and lose the old items
  // without freeing them. With a count of zero or less the list stays empty; otherwise each place
  // is null until it is filled.
  ReleaseItems();
  if (itemsCount > 0) SlotItems.assign(size_t(itemsCount), nullptr);
  RemoveOnDeath = removeOnDeath;
  CastCountLimit = castCountLimit;
  CastsInRound = castsInRound;
  ClipReloadCooldown = clipReloadCooldown;
  StartBackgroundReloadOffset = startBackgroundReloadOffset;
  IsAutoClipReload = isAutoClipReload;
  RemoveOnCastLimit = removeOnCastLimit;
  IsAutoConsumeCast = isAutoConsumeCast;
  RechargePoints = rechargePoints;
  RechargePointsPerSec = rechargePointsPerSec;
  ModifyClipCount = modifyClipCount;
  UpgradeSynonymId = upgradeSynonymId;
}

// Takes only the number of items from the event: the places are null afterwards, and the items
// have to be put in separately.
void SlotStaticData::Init(const ComponentEvents::AbilitySlotConstructEvent& data) {
  Init(data.Id, data.SlotType, data.SlotTypeId, data.GlobalCooldown, data.SlotItemsCount, data.RemoveOnDeath(),
       data.CastCountLimit, data.CastsInRound, data.ClipReloadCooldown, data.StartBackgroundReloadOffset,
       data.IsAutoClipReload(), data.RemoveOnCastLimit(), data.IsAutoConsumeCast(), data.RechargePoints,
       data.RechargePointsPerSec, data.ModifyClipCount(), data.UpgradeSynonymId);
}

SlotStaticData* SlotStaticData::Construct(int16_t id, const IAbilitySlotData& data, AbilitySlotId overridedSlotTypeId) {
  SlotStaticData* slot = Shared::ObjectPool<SlotStaticData>::Allocate();
  const AbilitySlotId slotTypeId = overridedSlotTypeId.IsValid() ? overridedSlotTypeId : data.GetSlotTypeId();
  // The two `false` arguments are removeOnDeath and removeOnCastLimit: a slot built from this data
  // starts with both off. A valid overriding id has already won over the id in the data.
  slot->Init(id, data.GetSlotType(), slotTypeId, data.GetGlobalCooldown(), data.SlotItemsCount(), false,
             data.GetCastCountLimit(), data.GetCastsInRound(), data.GetClipReloadCooldown(),
             data.GetStartBackgroundReloadOffset(), data.GetIsAutoClipReload(), false, data.GetIsAutoConsumeCast(),
             data.GetRechargePoints(), data.GetRechargePointsPerSec(), data.GetModifyClipCount(),
             data.GetUpgradeSynonymId());
  const auto& items = data.GetSlotItems();
  // Stops at the shorter list, as the item count and the items come from separate calls. A null
  // source item becomes a placeholder with id -1 instead of a null place.
  for (size_t i = 0; i < items.size() && i < slot->SlotItems.size(); ++i) {
    slot->SlotItems[i] = items[i] != nullptr ? SlotItemStaticData::Construct(*items[i])
                                             : SlotItemStaticData::Construct(-1, DeltaTime::Zero(), std::string());
  }
  return slot;
}

SlotStaticData* SlotStaticData::Construct(const ComponentEvents::AbilitySlotConstructEvent& data) {
  SlotStaticData* slot = Shared::ObjectPool<SlotStaticData>::Allocate();
  slot->Init(data);
  return slot;
}

SlotStaticData* SlotStaticData::ConstructSimple(int16_t id, int32_t abilityId, AbilitySlotType slotType,
                                                AbilitySlotId slotTypeId, bool removeOnDeath, uint16_t castCountLimit,
                                                uint8_t castsInRound, DeltaTime clipReloadCooldown,
                                                DeltaTime startBackgroundReloadOffset, bool isAutoClipReload,
                                                bool removeOnCastLimit, bool isAutoConsumeCast, uint8_t rechargePoints,
                                                uint8_t rechargePointsPerSec, bool modifyClipCount) {
  SlotStaticData* slot = Shared::ObjectPool<SlotStaticData>::Allocate();
  slot->Init(id, slotType, slotTypeId, DeltaTime::Zero(), 1, removeOnDeath, castCountLimit, castsInRound,
             clipReloadCooldown, startBackgroundReloadOffset, isAutoClipReload, removeOnCastLimit, isAutoConsumeCast,
             rechargePoints, rechargePointsPerSec, modifyClipCount, AbilitySlotId::Invalid);
  slot->SlotItems[0] = SlotItemStaticData::Construct(abilityId, DeltaTime::Zero(), std::string());
  return slot;
}

// The event carries the number of items, narrowed to a byte, but not the items themselves.
ComponentEvents::AbilitySlotConstructEvent SlotStaticData::ToConstructEvent() const {
  ComponentEvents::AbilitySlotConstructEvent evt;
  evt.GlobalCooldown = GlobalCooldown;
  evt.ClipReloadCooldown = ClipReloadCooldown;
  evt.StartBackgroundReloadOffset = StartBackgroundReloadOffset;
  evt.Id = Id;
  evt.CastCountLimit = CastCountLimit;
  evt.SlotType = SlotType;
  evt.SlotTypeId = SlotTypeId;
  evt.UpgradeSynonymId = UpgradeSynonymId;
  evt.SlotItemsCount = uint8_t(SlotItems.size());
  evt.CastsInRound = CastsInRound;
  evt.RechargePoints = RechargePoints;
  evt.RechargePointsPerSec = RechargePointsPerSec;
  using E = ComponentEvents::AbilitySlotConstructEvent;
  evt.SetFlag(E::REMOVE_ON_DEATH_FLAG, RemoveOnDeath);
  evt.SetFlag(E::REMOVE_ON_CAST_LIMIT_FLAG, RemoveOnCastLimit);
  evt.SetFlag(E::AUTO_CLIP_RELOAD_FLAG, IsAutoClipReload);
  evt.SetFlag(E::AUTO_CONSUME_CAST_FLAG, IsAutoConsumeCast);
  evt.SetFlag(E::MODIFY_CLIP_COUNT_FLAG, ModifyClipCount);
  // These last four flags are worked out from the values, so they agree with them. Init does not
  // read them back; it takes the values directly.
  evt.SetFlag(E::START_RELOAD_OFFSET_CDR_FLAG, !StartBackgroundReloadOffset.IsZero());
  evt.SetFlag(E::CLIP_RELOAD_CDR_FLAG, !ClipReloadCooldown.IsZero());
  evt.SetFlag(E::GLOBAL_CDR_FLAG, !GlobalCooldown.IsZero());
  evt.SetFlag(E::HAS_RECHARGE_FLAG, RechargePoints != 0 || RechargePointsPerSec != 0);
  return evt;
}

void SlotStaticData::Serialize(IBinarySerializer& serializer) const {
  const int32_t count = ItemsCount();
  if (SlotTypeId.mId < 0 || SlotTypeId.mId > 63) {
    Log::w("Slot id {0} does not fit in 6 bits and travels as {1}", int32_t(SlotTypeId.mId),
           int32_t(uint32_t(uint8_t(SlotTypeId.mId)) & 63u));
  }
  if (count > 63) Log::w("Slot {0} has {1} items; {2} travel", int32_t(Id), count, count & 63);
  // The same number goes into the head and into the item loop, so the reader expects exactly the
  // items that were written. Six bits hold at most 63.
  const int32_t sent = count & 63;
  // From the low end: 3 bits of type, 6 of slot id, 6 of item count, the global cooldown bit, then
  // Id in the upper 16. Type 1, slot id 3, one item, no cooldown and Id 2 give 1 + 24 + 512 +
  // 131072 = 131609.
  int32_t head = int32_t((uint32_t(SlotType) & 7u) | ((uint32_t(uint8_t(SlotTypeId.mId)) & 63u) << 3) |
                         ((uint32_t(sent) & 63u) << 9) | (GlobalCooldown.IsZero() ? 0u : uint32_t(GLOBAL_COOLDOWN_BIT)) |
                         (uint32_t(uint16_t(Id)) << 16));
  uint16_t castCountLimit = CastCountLimit;
  uint8_t castsInRound = CastsInRound;
  // One flag covers both recharge bytes, so both are written even when just one of them is not
  // zero.
  const bool recharge = RechargePoints != 0 || RechargePointsPerSec != 0;
  uint16_t flags = uint16_t((RemoveOnDeath ? REMOVE_ON_DEATH_BIT : 0) |
                            (RemoveOnCastLimit ? REMOVE_ON_CAST_LIMIT_BIT : 0) |
                            (IsAutoConsumeCast ? AUTO_CONSUME_BIT : 0) |
                            (ClipReloadCooldown.IsZero() ? 0 : DATA_CLIP_RELOAD_BIT) |
                            (IsAutoClipReload ? AUTO_CLIP_RELOAD_BIT : 0) |
                            (StartBackgroundReloadOffset.IsZero() ? 0 : BACKGROUND_OFFSET_BIT) |
                            (UpgradeSynonymId.IsValid() ? UPGRADE_ID_BIT : 0) | (recharge ? DATA_RECHARGE_BIT : 0) |
                            (ModifyClipCount ? MODIFY_CLIP_BIT : 0));
  serializer.Add(head);
  serializer.Add(castCountLimit);
  serializer.Add(castsInRound);
  serializer.Add(flags);
  if (recharge) {
    uint8_t points = RechargePoints;
    uint8_t perSec = RechargePointsPerSec;
    serializer.Add(points);
    serializer.Add(perSec);
  }
  if (UpgradeSynonymId.IsValid()) {
    AbilitySlotId upgrade = UpgradeSynonymId;
    IdSByteTypesExtensions::AddId(serializer, upgrade);
  }
  DeltaTime clip = ClipReloadCooldown;
  DeltaTime offset = StartBackgroundReloadOffset;
  DeltaTime global = GlobalCooldown;
  if (!clip.IsZero()) TimeExtensions::AddDeltaTime(serializer, clip);
  if (!offset.IsZero()) TimeExtensions::AddDeltaTime(serializer, offset);
  if (!global.IsZero()) TimeExtensions::AddDeltaTime(serializer, global);
  SlotItemStaticData::Serialize(serializer, SlotItems, sent);
}

// Reads into locals first: the presence bits decide what to read next, and the slot itself is not
// changed until Init gets all the values at once.
void SlotStaticData::Deserialize(IBinarySerializer& serializer) {
  int32_t head = 0;
  uint16_t castCountLimit = 0;
  uint8_t castsInRound = 0;
  uint16_t flags = 0;
  serializer.Add(head);
  serializer.Add(castCountLimit);
  serializer.Add(castsInRound);
  serializer.Add(flags);
  uint8_t points = 0;
  uint8_t perSec = 0;
  if ((flags & DATA_RECHARGE_BIT) != 0) {
    serializer.Add(points);
    serializer.Add(perSec);
  }
  AbilitySlotId upgrade = AbilitySlotId::Invalid;
  if ((flags & UPGRADE_ID_BIT) != 0) IdSByteTypesExtensions::AddId(serializer, upgrade);
  DeltaTime clip;
  DeltaTime offset;
  DeltaTime global;
  if ((flags & DATA_CLIP_RELOAD_BIT) != 0) TimeExtensions::AddDeltaTime(serializer, clip);
  if ((flags & BACKGROUND_OFFSET_BIT) != 0) TimeExtensions::AddDeltaTime(serializer, offset);
  if ((uint32_t(head) & uint32_t(GLOBAL_COOLDOWN_BIT)) != 0) TimeExtensions::AddDeltaTime(serializer, global);
  // Unsigned, so that a negative Id, which sets the top bit of the head, shifts down without
  // copies of the sign. The int16_t cast then restores it: 0xFFFF becomes -1.
  const uint32_t h = uint32_t(head);
  const int32_t count = int32_t((h >> 9) & 63u);
  Init(int16_t(uint16_t(h >> 16)), AbilitySlotType(h & 7u), AbilitySlotId(int8_t((h >> 3) & 63u)), global, count,
       (flags & REMOVE_ON_DEATH_BIT) != 0, castCountLimit, castsInRound, clip, offset,
       (flags & AUTO_CLIP_RELOAD_BIT) != 0, (flags & REMOVE_ON_CAST_LIMIT_BIT) != 0, (flags & AUTO_CONSUME_BIT) != 0,
       points, perSec, (flags & MODIFY_CLIP_BIT) != 0, upgrade);
  // Has to follow Init, which has freed the old items and made `count` null places; each of them
  // gets an item from the pool here.
  SlotItemStaticData::Deserialize(serializer, SlotItems, count);
}

// Entries below `count` must not be null. The number of slots is not written, so the reader has to
// get it from elsewhere.
void SlotStaticData::Serialize(IBinarySerializer& serializer, const std::vector<SlotStaticData*>& data, int32_t count) {
  for (int32_t i = 0; i < count && size_t(i) < data.size(); ++i) data[size_t(i)]->Serialize(serializer);
}

void SlotStaticData::Deserialize(IBinarySerializer& serializer, int32_t count, std::vector<SlotStaticData*>& out) {
  for (int32_t i = 0; i < count; ++i) {
    SlotStaticData* entry = Shared::ObjectPool<SlotStaticData>::Allocate();
    // Held by `out` before reading, so that a short input leaks nothing.
    out.push_back(entry);
    entry->Deserialize(serializer);
  }
}

// The list is cleared right after freeing, so that no pointer to a freed item is left behind. Both
// Init and Collect rely on this.
void SlotStaticData::ReleaseItems() {
  for (SlotItemStaticData*& item : SlotItems) Shared::Collectable::Free(item);
  SlotItems.clear();
}

// Resets each field that Init sets and frees the items, so that nothing of this slot shows in the
// next use of the pooled object. A field added to Init needs a reset here too.
void SlotStaticData::Collect() {
  Id = 0;
  SlotType = AbilitySlotType::Invalid;
  SlotTypeId = AbilitySlotId::Invalid;
  GlobalCooldown = DeltaTime::Zero();
  ReleaseItems();
  RemoveOnDeath = false;
  RemoveOnCastLimit = false;
  CastCountLimit = 0;
  CastsInRound = 0;
  ClipReloadCooldown = DeltaTime::Zero();
  StartBackgroundReloadOffset = DeltaTime::Zero();
  IsAutoClipReload = false;
  IsAutoConsumeCast = false;
  ModifyClipCount = false;
  RechargePoints = 0;
  RechargePointsPerSec = 0;
  UpgradeSynonymId = AbilitySlotId::Invalid;
}

// The four-argument constructor marks the state as a replacement. ReplaceTillTime ends up in its
// `time`, which is left off the wire when it is zero.
SlotState SlotSynonim::GetSerializedData() const {
  return SlotState(SlotType, SlotTypeId, SynonimSlotTypeId, ReplaceTillTime);
}

}  // namespace Shared::Battle::Common
