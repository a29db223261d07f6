/*
 * Builds battle commands from pooled objects, adds them to a binary serializer and turns them into
 * JSON text for printing. A Construct method takes an object from the pool of its class and fills
 * it, so the caller gets a command ready to queue. Serialize in a command class first runs
 * CommandData::Serialize, which puts the target in front, and then adds its own fields in a fixed
 * order that forms the layout of that command. The type code is not part of that layout, so a
 * reader has to know the class beforehand. ToString relies on the virtual FillDataForPrint, which
 * a class can extend.
 */
#include "battle/common/commands/Commands.h"

#include "log/Log.h"
#include "log/json/JsonObject.h"
#include "log/json/JsonUtils.h"
#include "serializer/binary/IBinarySerializer.h"
#include "serializer/extensions/EnumTypesExtensions.h"
#include "serializer/extensions/IdTypesExtensions.h"
#include "serializer/extensions/TimeExtensions.h"
#include "battle/common/geometry/GeomSerializerExtensions.h"

namespace Shared::Battle::Common {

using Serializer::IBinarySerializer;
using Serializer::Extensions::EnumTypesExtensions;

// The parameter type is added before the text because it decides whether the text follows. With
// Range (2) the data ends after the type, even if Param was set; with Func (4) the text comes
// next. A new type that needs the text has to be added to this condition.
bool AbilityContextParams::Serialize(IBinarySerializer& dst) {
  dst.Add(AbilityId);
  dst.Add(PlaceholderId);
  EnumTypesExtensions::AddEnumNarrowed<uint8_t>(dst, ParamType);
  if (ParamType == AbilityContextParamType::Const || ParamType == AbilityContextParamType::Func) dst.Add(Param);
  return true;
}

}  // namespace Shared::Battle::Common

namespace Shared::Battle::Common::Commands {

using Serializer::IBinarySerializer;
using Serializer::Extensions::EnumTypesExtensions;
using Serializer::Extensions::Geom2dTypesExtensions;
using Serializer::Extensions::IdSByteTypesExtensions;
using Serializer::Extensions::IdTypesExtensions;
using Serializer::Extensions::TimeExtensions;

// FillDataForPrint is virtual, so this one method also prints the fields of the concrete class.
// The JSON object is given back with Free only after its content has been written into text, a
// separate string that outlives it.
std::string CommandData::ToString() const {
  ::JsonFactory::IJsonObject* json = ::JsonFactory::JsonObject::Construct();
  FillDataForPrint(*json);
  std::string text;
  ::JsonFactory::JsonUtils::Serialize(*json, text);
  json->Free();
  return text;
}

// An override calls this first, as MoveToCommandData does, so that the type and target lead the
// output. A class without an override prints just these two numbers.
void CommandData::FillDataForPrint(::JsonFactory::IJsonObject& dst) const {
  dst.AddElement("Type", int64_t(Type()));
  dst.AddElement("Target", int64_t(mTarget.mId));
}

// Overrides call this before adding their own fields. Moving that call in one class would change
// the layout of its data.
bool CommandData::Serialize(IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, mTarget);
  return true;
}

// Keeps only the length of the time span and marks the move as not absolute. An absolute move
// needs the overload that takes a duration.
MoveToCommandData* MoveToCommandData::Construct(EntityId target, TimeSpan timeSpan, Geom2d::Vector delta,
                                                Geom2d::Rotation deltaDirection, bool isTryJump, bool isTryCrouch) {
  return Construct(target, timeSpan.Length(), delta, deltaDirection, isTryJump, isTryCrouch, false);
}

// Sets all the fields of the class and the target, so nothing depends on what the pooled object
// held before.
MoveToCommandData* MoveToCommandData::Construct(EntityId target, DeltaTime duration, Geom2d::Vector delta,
                                                Geom2d::Rotation deltaDirection, bool isTryJump, bool isTryCrouch,
                                                bool isAbsolutePos) {
  MoveToCommandData* c = Shared::ObjectPool<MoveToCommandData>::Allocate();
  c->mTarget = target;
  c->mDuration = duration;
  c->mDelta = delta;
  c->mDirection = deltaDirection;
  c->mIsTryJump = isTryJump;
  c->mIsTryCrouch = isTryCrouch;
  c->mIsAbsolutePos = isAbsolutePos;
  return c;
}

// The three flags are added even when false, unlike in FillDataForPrint, so the layout is the same
// for every move.
bool MoveToCommandData::Serialize(IBinarySerializer& dst) {
  CommandData::Serialize(dst);
  TimeExtensions::AddDeltaTime(dst, mDuration);
  Geom2dTypesExtensions::AddGeom(dst, mDelta);
  Geom2dTypesExtensions::AddGeom(dst, mDirection);
  dst.Add(mIsTryJump);
  dst.Add(mIsTryCrouch);
  dst.Add(mIsAbsolutePos);
  return true;
}

void MoveToCommandData::FillDataForPrint(::JsonFactory::IJsonObject& dst) const {
  CommandData::FillDataForPrint(dst);
  // The texts must live until the object is written: the element keeps a view.
  thread_local std::string duration, delta, direction;
  // These strings are shared by all calls on one thread, so an object has to be written out before
  // the next move command is filled in, as ToString does.
  duration = mDuration.ToString();
  delta = mDelta.ToString();
  direction = mDirection.ToString();
  dst.AddElement("Duration", std::string_view(duration));
  dst.AddElement("Delta", std::string_view(delta));
  dst.AddElement("Direction", std::string_view(direction));
  // A flag missing from the output is false.
  if (mIsAbsolutePos) dst.AddElement("IsAbsolutePos", true);
  if (mIsTryJump) dst.AddElement("TryJump", true);
  if (mIsTryCrouch) dst.AddElement("TryCrouch", true);
}

// The caster is stored both as the target and as the caster id, so Target() and Caster() agree on
// a command built here.
TryCastAbilityCommandData* TryCastAbilityCommandData::Construct(EntityId caster, AbilitySlotType slotType,
                                                                AbilitySlotId slotTypeId, UniversalTarget abilityTarget,
                                                                int32_t abilityId, ID<ICastAttempt> castId,
                                                                bool canCastNonPublicSlot) {
  TryCastAbilityCommandData* c = Shared::ObjectPool<TryCastAbilityCommandData>::Allocate();
  c->mTarget = caster;
  c->mCasterId = caster;
  c->mSlotType = slotType;
  c->mSlotTypeId = slotTypeId;
  c->mAbilityTarget = abilityTarget;
  c->mAbilityId = abilityId;
  c->mCastId = castId;
  c->mCanCastNonPublicSlot = canCastNonPublicSlot;
  return c;
}

// The caster id is added although the base has already added the same entity as the target; both
// are part of the layout.
bool TryCastAbilityCommandData::Serialize(IBinarySerializer& dst) {
  CommandData::Serialize(dst);
  EnumTypesExtensions::AddEnumByte(dst, mSlotType);
  IdSByteTypesExtensions::AddId(dst, mSlotTypeId);
  // The result is kept while the remaining fields are added, so a failure here is reported without
  // cutting the layout short. The results of the other calls are not looked at.
  const bool ok = dst.Add(mAbilityTarget);
  IdTypesExtensions::AddId(dst, mCasterId);
  dst.Add(mAbilityId);
  IdTypesExtensions::AddId(dst, mCastId);
  dst.Add(mCanCastNonPublicSlot);
  return ok;
}

// Serves the cancel, upgrade and reload commands, which add nothing of their own, so a change here
// alters the data of all three.
bool SlotCommandData::Serialize(IBinarySerializer& dst) {
  CommandData::Serialize(dst);
  EnumTypesExtensions::AddEnumByte(dst, mSlotType);
  IdSByteTypesExtensions::AddId(dst, mSlotTypeId);
  IdTypesExtensions::AddId(dst, mCasterId);
  return true;
}

// The time argument is unnamed and not stored, so it has no effect on the command.
TryCancelAbilityCommandData* TryCancelAbilityCommandData::Construct(EntityId caster, Time, AbilitySlotType slotType,
                                                                    AbilitySlotId slotTypeId) {
  TryCancelAbilityCommandData* c = Shared::ObjectPool<TryCancelAbilityCommandData>::Allocate();
  c->Init(caster, slotType, slotTypeId);
  return c;
}

TryUpgradeAbilityCommandData* TryUpgradeAbilityCommandData::Construct(EntityId caster, Time, AbilitySlotType slotType,
                                                                      AbilitySlotId slotTypeId) {
  TryUpgradeAbilityCommandData* c = Shared::ObjectPool<TryUpgradeAbilityCommandData>::Allocate();
  c->Init(caster, slotType, slotTypeId);
  return c;
}

// Passes Invalid for slot type and id, the same values that Collect restores, so the command names
// a caster but no slot.
TryUpgradeAbilityCommandData* TryUpgradeAbilityCommandData::Construct(EntityId caster, Time time) {
  return Construct(caster, time, AbilitySlotType::Invalid, AbilitySlotId::Invalid);
}

ReloadAbilitySlotClipCommandData* ReloadAbilitySlotClipCommandData::Construct(EntityId caster, Time,
                                                                              AbilitySlotType slotType,
                                                                              AbilitySlotId slotTypeId) {
  ReloadAbilitySlotClipCommandData* c = Shared::ObjectPool<ReloadAbilitySlotClipCommandData>::Allocate();
  c->Init(caster, slotType, slotTypeId);
  return c;
}

SetActiveHeroCommandData* SetActiveHeroCommandData::Construct(EntityId target, Time, int32_t idx, PlayerRole playerRole) {
  SetActiveHeroCommandData* c = Shared::ObjectPool<SetActiveHeroCommandData>::Allocate();
  c->mTarget = target;
  c->mSlotIdx = idx;
  c->mSourcePlayerRole = playerRole;
  return c;
}

bool SetActiveHeroCommandData::Serialize(IBinarySerializer& dst) {
  CommandData::Serialize(dst);
  dst.Add(mSlotIdx);
  dst.Add(mSourcePlayerRole);
  return true;
}

// The text is taken by value and moved in, so passing a temporary avoids a copy. Target and caster
// are separate arguments and may differ, unlike in the slot commands.
CheatCommandData* CheatCommandData::Construct(EntityId target, Time, PlayerRole playerRole, EntityId casterId,
                                              std::string commandLine, int32_t sequenceId) {
  CheatCommandData* c = Shared::ObjectPool<CheatCommandData>::Allocate();
  c->mTarget = target;
  c->mSourcePlayerRole = playerRole;
  c->mCasterId = casterId;
  c->mCommandLine = std::move(commandLine);
  c->mSequenceId = sequenceId;
  return c;
}

// The layout follows the order of these calls, not the order in which the class declares its
// fields: the role comes before the text.
bool CheatCommandData::Serialize(IBinarySerializer& dst) {
  CommandData::Serialize(dst);
  dst.Add(mSourcePlayerRole);
  dst.Add(mCommandLine);
  IdTypesExtensions::AddId(dst, mCasterId);
  dst.Add(mSequenceId);
  return true;
}

UpdateAggroDataCommandData* UpdateAggroDataCommandData::Construct(EntityId target, Time, float attackRange,
                                                                  std::vector<EntityId> visibleUnits,
                                                                  std::vector<EntityId> possibleTargets,
                                                                  EntityId currentTarget) {
  UpdateAggroDataCommandData* c = Shared::ObjectPool<UpdateAggroDataCommandData>::Allocate();
  c->mTarget = target;
  c->mAttackRange = attackRange;
  c->mVisibleUnits = std::move(visibleUnits);
  c->mPossibleTargets = std::move(possibleTargets);
  c->mCurrentTarget = currentTarget;
  return c;
}

// Both lists have the same element type, so swapping their calls would compile and yet make a
// reader take visible units for possible targets.
bool UpdateAggroDataCommandData::Serialize(IBinarySerializer& dst) {
  CommandData::Serialize(dst);
  dst.Add(mAttackRange);
  IdTypesExtensions::AddId(dst, mVisibleUnits);
  IdTypesExtensions::AddId(dst, mPossibleTargets);
  IdTypesExtensions::AddId(dst, mCurrentTarget);
  return true;
}

void PlayerMessageCommandData::Init(EntityId target, PlayerMessageType type, uint8_t group, int16_t id,
                                    Geom2d::Vector position) {
  mTarget = target;
  mMessageType = type;
  mTypeGroup = group;
  mMessageId = id;
  mPosition = position;
}

// The notification is narrowed to a byte, so its value has to fit 0 to 255; 256 would be stored as
// 0. A ping has no message id and passes 0.
PlayerMessageCommandData* PlayerMessageCommandData::Construct(EntityId target, TimeSpan, PingNotification notify,
                                                              Geom2d::Vector position) {
  PlayerMessageCommandData* c = Shared::ObjectPool<PlayerMessageCommandData>::Allocate();
  c->Init(target, PlayerMessageType::Ping, uint8_t(notify), 0, position);
  return c;
}

// A chat message has no position, so zero is stored and Serialize leaves it out.
PlayerMessageCommandData* PlayerMessageCommandData::Construct(EntityId target, TimeSpan, ChatMessageGroup group,
                                                              int16_t id) {
  PlayerMessageCommandData* c = Shared::ObjectPool<PlayerMessageCommandData>::Allocate();
  c->Init(target, PlayerMessageType::Chat, uint8_t(group), id, Geom2d::Vector::Zero);
  return c;
}

// The group byte says it all here: id and position are fillers, and neither is serialized.
PlayerMessageCommandData* PlayerMessageCommandData::Construct(EntityId target, TimeSpan, SurrenderMessageGroup group) {
  PlayerMessageCommandData* c = Shared::ObjectPool<PlayerMessageCommandData>::Allocate();
  c->Init(target, PlayerMessageType::Surrender, uint8_t(group), 0, Geom2d::Vector::Zero);
  return c;
}

// The type precedes the tail because it tells which tail follows. Chat message 12 in group 3 gives
// the target, type 1, group 3 and id 12, with no position.
bool PlayerMessageCommandData::Serialize(IBinarySerializer& dst) {
  CommandData::Serialize(dst);
  EnumTypesExtensions::AddEnumByte(dst, mMessageType);
  dst.Add(mTypeGroup);
  switch (mMessageType) {
    case PlayerMessageType::Ping:
      Geom2dTypesExtensions::AddGeom(dst, mPosition);
      break;
    case PlayerMessageType::Chat:
      dst.Add(mMessageId);
      break;
    case PlayerMessageType::Surrender:
      break;
    // An unlisted type is logged and its data ends after the group, while the result stays true. A
    // new type with a tail needs its own case.
    default:
      Shared::Log::e("PlayerMessageCommandData.Serialize() unexpected MessageType={0}", int32_t(mMessageType));
      break;
  }
  return true;
}

bool ItemCommandData::Serialize(IBinarySerializer& dst) {
  CommandData::Serialize(dst);
  dst.Add(mDescId);
  return true;
}

TryGetTrustedUnitInfoCommandData* TryGetTrustedUnitInfoCommandData::Construct(
    EntityId target, Time, std::vector<AbilityContextParams> abilContextParams) {
  TryGetTrustedUnitInfoCommandData* c = Shared::ObjectPool<TryGetTrustedUnitInfoCommandData>::Allocate();
  c->mTarget = target;
  c->AbilContextParams.clear();
  // Each entry becomes a heap object owned by the command. The vector is a by-value parameter, so
  // moving out of it leaves a caller's own list untouched.
  for (auto& p : abilContextParams) c->AbilContextParams.push_back(std::make_unique<AbilityContextParams>(std::move(p)));
  return c;
}

bool TryGetTrustedUnitInfoCommandData::Serialize(IBinarySerializer& dst) {
  CommandData::Serialize(dst);
  return dst.Add(AbilContextParams);
}

SendAfkStateCommandData* SendAfkStateCommandData::Construct(EntityId target, Time, Common::Commands::AfkState afkState) {
  SendAfkStateCommandData* c = Shared::ObjectPool<SendAfkStateCommandData>::Allocate();
  c->mTarget = target;
  c->mAfkState = afkState;
  return c;
}

// The state goes through AddEnumInt, while slot and message types go through AddEnumByte.
// Exchanging the helpers would change the layout.
bool SendAfkStateCommandData::Serialize(IBinarySerializer& dst) {
  CommandData::Serialize(dst);
  EnumTypesExtensions::AddEnumInt(dst, mAfkState);
  return true;
}

RespawnCommandData* RespawnCommandData::Construct(EntityId target) {
  RespawnCommandData* c = Shared::ObjectPool<RespawnCommandData>::Allocate();
  c->mTarget = target;
  return c;
}

// The caster becomes the target, as this command has no separate caster field.
TryChangeWeaponCommandData* TryChangeWeaponCommandData::Construct(EntityId caster, Time) {
  TryChangeWeaponCommandData* c = Shared::ObjectPool<TryChangeWeaponCommandData>::Allocate();
  c->mTarget = caster;
  return c;
}

SendWpReachedCommandData* SendWpReachedCommandData::Construct(EntityId caster, Time, int32_t wpIndex) {
  SendWpReachedCommandData* c = Shared::ObjectPool<SendWpReachedCommandData>::Allocate();
  c->mTarget = caster;
  c->mWpIndex = wpIndex;
  return c;
}

bool SendWpReachedCommandData::Serialize(IBinarySerializer& dst) {
  CommandData::Serialize(dst);
  dst.Add(mWpIndex);
  return true;
}

}  // namespace Shared::Battle::Common::Commands
