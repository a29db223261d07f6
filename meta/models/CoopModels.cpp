/*
 * Lays out the co-op event, its requests, answers and server messages on the wire, and registers
 * the battle models with the model factory. The order of the Add calls is the byte order, so
 * moving one changes the format for both ends. Answers differ in where the result code goes: some
 * open with it, while the battle server answer closes with it through its base class. The event
 * also resolves its typed description after each update.
 */
#include "meta/models/CoopModels.h"

#include "meta/database/ItemsDescriptions.h"
#include "meta/events/CoopEventDescriptions.h"
#include "serializer/extensions/DictionaryExtensions.h"
#include "serializer/extensions/EnumTypesExtensions.h"
#include "serializer/extensions/IdTypesExtensions.h"
#include "serializer/extensions/NullableTypesExtensions.h"
#include "serializer/factory/ModelFactory.h"

namespace Shared::Meta::Common {

using Serializer::Extensions::DictionaryExtensions;
using Serializer::Extensions::EnumTypesExtensions;
using Serializer::Extensions::IdTypesExtensions;
using Serializer::Extensions::NullableTypesExtensions;

bool CoopGameEventClientItem::Map::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(MapId);
  EnumTypesExtensions::AddEnumByte(dst, State);
  NullableTypesExtensions::AddNullable(dst, ActivateDate);
  return true;
}

uint8_t CoopGameEventClientItem::ItemDescType() const { return CommonData::ItemType::CoopGameEventId; }

bool CoopGameEventClientItem::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(CollectedRewards);
  dst.Add(InBattleSearch);
  bool ok = dst.Add(RevivePrice);
  ok = dst.Add(Maps) && ok;
  // The price, the maps and the base block are each attempted whatever happened before, and ok
  // carries an earlier failure into the result.
  return GameEventClientItem::Serialize(dst) && ok;
}

void CoopGameEventClientItem::OnUpdate(const Shared::ArvMeta::Items::ItemsDescriptions& itemsDescriptions) {
  GameEventClientItem::OnUpdate(itemsDescriptions);
  // Needs itemDescription from the base update above; null when the description is not a co-op
  // event one.
  coopGameEventDescription = dynamic_cast<const CommonData::Yal::CoopGameEventDescription*>(itemDescription);
}

bool FindCoopBattleRequest::Serialize(Serializer::IBinarySerializer& dst) {
  // The wire order is the reverse of the constructor's, which takes the event id first; both are
  // ItemID, so a swap would still compile.
  IdTypesExtensions::AddId(dst, HeroId);
  IdTypesExtensions::AddId(dst, GameEventId);
  return true;
}

bool FindCoopBattleRequest::Response::Serialize(Serializer::IBinarySerializer& dst) {
  EnumTypesExtensions::AddEnumByte(dst, ResultCode);
  return true;
}

// These three carry no fields, so the message type itself is the whole content and the serializer
// is left untouched.
bool StopCoopBattleSearchingRequest::Serialize(Serializer::IBinarySerializer&) { return true; }
bool CoopBattleSearchFailedRequest::Serialize(Serializer::IBinarySerializer&) { return true; }
bool CoopBattleSearchStoppedRequest::Serialize(Serializer::IBinarySerializer&) { return true; }

bool CompleteCoopBattleRequest::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Success);
  dst.Add(DamagePercent);
  dst.Add(Duration);
  DictionaryExtensions::AddDictionary(dst, HeroFrags);
  return true;
}

bool CompleteCoopBattleRequest::Response::Serialize(Serializer::IBinarySerializer& dst) {
  EnumTypesExtensions::AddEnumByte(dst, ResultCode);
  return dst.Add(DropItems);
}

bool CollectCoopRewardsRequest::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(RewardId);
  IdTypesExtensions::AddId(dst, GameEventId);
  return true;
}

bool CollectCoopRewardsRequest::Response::Serialize(Serializer::IBinarySerializer& dst) {
  EnumTypesExtensions::AddEnumByte(dst, ResultCode);
  return dst.Add(GivenItems);
}

bool CoopBattleRewardsNotification::Serialize(Serializer::IBinarySerializer& dst) { return dst.Add(DropItems); }

bool CoopBattleRequest::Serialize(Serializer::IBinarySerializer&) { return true; }

bool CoopBattleRequest::Response::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(NodeName);
  dst.Add(RemoteClientTransport);
  // The inherited code byte goes last here, unlike the answers above that write their own
  // ResultCode first.
  return Shared::ArvMeta::Response<ResultCode>::Serialize(dst);
}

// A default-constructed object fails, since its fields are all 0; with every field at 1 it passes,
// and a single 0 or negative value rejects it. Serialize does not call this, so the caller has to.
bool CoopBattlePlayerParams::IsValid() const {
  return HeroDescId >= 1 && HeroID >= 1 && HeroGrade >= 1 && HeroLevel >= 1 && WeaponID >= 1 && WeaponGrade >= 1 &&
         WeaponLevel > 0;
}

bool CoopBattlePlayerParams::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(HeroDescId);
  dst.Add(HeroID);
  dst.Add(HeroGrade);
  dst.Add(HeroLevel);
  dst.Add(WeaponID);
  dst.Add(WeaponGrade);
  dst.Add(WeaponLevel);
  return true;
}

bool CoopBattlePlayerParams::Response::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Result);
  return true;
}

bool CoopBattleStartMission::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(MaxPlayers);
  dst.Add(MissionId);
  dst.Add(IsPvP);
  return true;
}

void RegistrateProtoModelsHelperExt::RegistrateProtoModels() {
  using Serializer::ModelFactory;
  using Serializer::TypedModelConstructor;
  // Each id is written out beside its type, so reordering these lines changes no id, while
  // swapping two numbers would pair them with the wrong models.
  ModelFactory::Append(370, std::make_unique<TypedModelConstructor<CoopBattleRequest>>());
  ModelFactory::Append(371, std::make_unique<TypedModelConstructor<CoopBattleRequest::Response>>());
  ModelFactory::Append(372, std::make_unique<TypedModelConstructor<CoopBattlePlayerParams>>());
  ModelFactory::Append(373, std::make_unique<TypedModelConstructor<CoopBattlePlayerParams::Response>>());
  ModelFactory::Append(374, std::make_unique<TypedModelConstructor<CoopBattleStartMission>>());
}

}  // namespace Shared::Meta::Common
