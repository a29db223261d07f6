/*
 * Defines battle commands as pooled objects with one abstract base, along with their type codes
 * and an ordered queue to hold them. A static Construct obtains and fills a command, and accessors
 * then expose its fields. Type() returns a CommandType code, by which code that holds only a base
 * reference can tell which class it has. Collect puts the default values back, from the most
 * derived class down to CommandData, so that a reused object starts without old data. A class that
 * adds fields therefore has to cover them in Construct, Collect and Serialize alike.
 */
#pragma once

// What players and bots want to happen in a battle: small pooled records
// with a type code, the entity they concern and their own fields, queued per
// tick, carried in command blocks and applied by the trusted world in queue
// order.

#include <cstdint>
#include <string>
#include <vector>

#include "battle/common/descriptions/AbilityData.h"
#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/data/EntityIds.h"
#include "battle/common/geometry/Vector.h"
#include "battle/common/messages/BattleMessages.h"
#include "battle/common/data/UniversalTarget.h"
#include "core/ids/ID.h"
#include "core/pools/Collectable.h"
#include "core/pools/ObjectPool.h"
#include "core/time/Time.h"
#include "serializer/binary/IDataStruct.h"

namespace JsonFactory {
// Lives in the global JsonFactory namespace, hence the leading :: where code inside Shared names
// it. A forward declaration is enough because only references to it are used here.
class IJsonObject;
}

namespace Shared::Battle::Common {

// Serves here only as the tag type of ID<ICastAttempt>, which keeps cast ids apart from other ids
// at compile time, so its definition is not needed.
class ICastAttempt;

// The adding side of a queue, for code that should neither read nor clear it. Commands are passed
// by value, which suits pointers.
template <class TCommand>
class ICommandQueueWriter {
 public:
  virtual ~ICommandQueueWriter() = default;
  virtual void Push(TCommand cmd) = 0;
};

// The reading side of a queue. Going through the ids from 0 to Count() - 1 visits the commands of
// a CommandQueue in the order they were pushed.
template <class TCommand>
class ICommandQueueReader {
 public:
  virtual ~ICommandQueueReader() = default;
  virtual int32_t Count() const = 0;
  virtual TCommand operator[](int32_t id) const = 0;
};

// The bases are virtual so that a class which reaches the reader or writer by a second path that
// is also virtual still has just one of each, and conversions to them stay unambiguous.
template <class TCommand>
class ICommandQueue : public virtual ICommandQueueWriter<TCommand>, public virtual ICommandQueueReader<TCommand> {
 public:
  virtual void Clear() = 0;
};

// Does not own its commands: Clear forgets them without releasing them.
template <class TCommand>
class CommandQueue : public ICommandQueue<TCommand> {
 public:
  void Clear() override { mCommands.clear(); }
  void Push(TCommand cmd) override { mCommands.push_back(cmd); }
  int32_t Count() const override { return int32_t(mCommands.size()); }
  // The bounds are checked by at(), which throws std::out_of_range. A negative id fails as well:
  // -1 turns into the largest size_t value, which is beyond any size.
  TCommand operator[](int32_t id) const override { return mCommands.at(size_t(id)); }
  // Appends to dst in the same order and keeps what dst already holds. With pointers, both queues
  // then refer to the same commands. dst must not be this queue, since pushing while iterating can
  // reallocate the vector.
  void CopyTo(ICommandQueueWriter<TCommand>& dst) const {
    for (TCommand cmd : mCommands) dst.Push(cmd);
  }

 private:
  std::vector<TCommand> mCommands;
};

// Wraps a single Time in a type of its own, so that an anchor cannot be mixed up with other times
// in a signature.
struct CommandAnchor {
  Time Offset;
  CommandAnchor() = default;
  // Explicit, so a plain Time does not silently turn into an anchor.
  explicit CommandAnchor(Time time) : Offset(time) {}
  static CommandAnchor Zero() { return CommandAnchor(Time::Zero()); }
};

// The enum is 32 bits wide but is narrowed to uint8_t when serialized, so new values have to stay
// within 0 to 255.
enum class AbilityContextParamType : int32_t { Unknown = 0, Cooldown = 1, Range = 2, Const = 3, Func = 4 };

// One request for a trusted value shown in an ability's description.
class AbilityContextParams final : public Serializer::IDataStruct {
 public:
  AbilityContextParams() = default;
  AbilityContextParams(int32_t abilityId, int16_t placeholderId, AbilityContextParamType type, std::string param)
      : AbilityId(abilityId), PlaceholderId(placeholderId), ParamType(type), Param(std::move(param)) {}
  // The name travels only for Const and Func.
  bool Serialize(Serializer::IBinarySerializer& dst) override;

  int32_t AbilityId = 0;
  int16_t PlaceholderId = 0;
  AbilityContextParamType ParamType = AbilityContextParamType::Unknown;
  std::string Param;
};

}  // namespace Shared::Battle::Common

namespace Shared::Battle::Common::Commands {

// Codes are plain int32_t constants, matching the result of Type(). Each has to be unique, because
// the compiler does not reject two constants with the same value.
struct CommandType {
  static constexpr int32_t Invalid = 0;
  static constexpr int32_t Move = 1;
  static constexpr int32_t Cast = 2;
  static constexpr int32_t CancelAbility = 3;
  static constexpr int32_t ActiveHero = 4;
  static constexpr int32_t CheatCommand = 5;
  static constexpr int32_t UpdateAggroData = 6;
  static constexpr int32_t PlayerMessage = 7;
  static constexpr int32_t BuyBattleItem = 8;
  static constexpr int32_t SellBattleItem = 9;
  static constexpr int32_t PreorderBattleItem = 10;
  static constexpr int32_t TrustedUnitInfo = 11;
  static constexpr int32_t SendAfkState = 12;
  static constexpr int32_t UpgradeAbility = 13;
  static constexpr int32_t ReloadAbilitySlotClip = 14;
  static constexpr int32_t Respawn = 15;
  // Both limits are 100, which keeps two ranges apart: the basic codes run from 1 to 15, and the
  // others are the offset plus a number, so 101 is 100 + 1 and 102 is 100 + 2.
  static constexpr int32_t MAX_BASE_TYPE_VALUE = 100;
  static constexpr int32_t Yal_Command_Offset = 100;
  static constexpr int32_t ChangeWeapon = 101;
  static constexpr int32_t SendWpReached = 102;

  // The codes the trusted world takes from a client: 1-7, 11-15, 101, 102.
  static bool AcceptedFromClient(int32_t code) {
    // The item commands 8 to 10 fall into the gap between the ranges and give false, as do 0, 16
    // and 100. A new code gives false until it is added here.
    return (code >= 1 && code <= 7) || (code >= 11 && code <= 15) || code == 101 || code == 102;
  }
};

// The minimum needed to route a command: what it is and whom it concerns, without its fields,
// printing or pooling.
class ICommandDataCtl {
 public:
  virtual ~ICommandDataCtl() = default;
  virtual int32_t Type() const = 0;
  virtual EntityId Target() const = 0;
};

// Holds what the commands have in common, the target. It stays abstract because Type() has no
// body, so each concrete class has to supply its code.
class CommandData : public Shared::Collectable, public Serializer::IDataStruct, public ICommandDataCtl {
 public:
  // The JSON text of FillDataForPrint.
  virtual std::string ToString() const;
  EntityId Target() const override { return mTarget; }
  int32_t Type() const override = 0;
  // The target.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  // "Type" and "Target".
  virtual void FillDataForPrint(::JsonFactory::IJsonObject& dst) const;

 protected:
  CommandData() = default;
  // Overrides reset their own fields and then call this. Without that call, a reused object would
  // keep the target of its previous use.
  void Collect() override { mTarget = EntityId::Invalid; }

  // Invalid means that no entity has been set; Construct replaces it.
  EntityId mTarget = EntityId::Invalid;
};

// Carries one movement step: how long it takes, the shift, the rotation and the jump and crouch
// wishes. It is the one command here that extends FillDataForPrint.
class MoveToCommandData final : public CommandData {
 public:
  MoveToCommandData() = default;
  static MoveToCommandData* Construct(EntityId target, TimeSpan timeSpan, Geom2d::Vector delta,
                                      Geom2d::Rotation deltaDirection, bool isTryJump, bool isTryCrouch);
  // The only overload that can set the absolute flag; the one with a TimeSpan calls it with false.
  static MoveToCommandData* Construct(EntityId target, DeltaTime duration, Geom2d::Vector delta,
                                      Geom2d::Rotation deltaDirection, bool isTryJump, bool isTryCrouch,
                                      bool isAbsolutePos);
  int32_t Type() const override { return CommandType::Move; }
  DeltaTime Duration() const { return mDuration; }
  Geom2d::Vector Delta() const { return mDelta; }
  Geom2d::Rotation Direction() const { return mDirection; }
  bool IsTryJump() const { return mIsTryJump; }
  bool IsTryCrouch() const { return mIsTryCrouch; }
  bool IsAbsolutePos() const { return mIsAbsolutePos; }
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  void FillDataForPrint(::JsonFactory::IJsonObject& dst) const override;

 private:
  // The values match the member initializers below, so a collected object equals a new one. A new
  // field has to be reset here too.
  void Collect() override {
    mDuration = DeltaTime();
    mDelta = Geom2d::Vector();
    mDirection = Geom2d::Rotation();
    mIsTryJump = mIsTryCrouch = mIsAbsolutePos = false;
    CommandData::Collect();
  }

  DeltaTime mDuration;
  Geom2d::Vector mDelta;
  Geom2d::Rotation mDirection;
  bool mIsTryJump = false;
  bool mIsTryCrouch = false;
  bool mIsAbsolutePos = false;
};

// Asks to cast an ability from a slot at a target. It has its own slot fields instead of deriving
// from SlotCommandData, because its layout puts the ability target between the slot and the
// caster.
class TryCastAbilityCommandData final : public CommandData {
 public:
  TryCastAbilityCommandData() = default;
  static TryCastAbilityCommandData* Construct(EntityId caster, AbilitySlotType slotType, AbilitySlotId slotTypeId,
                                              UniversalTarget abilityTarget, int32_t abilityId,
                                              ID<ICastAttempt> castId, bool canCastNonPublicSlot);
  int32_t Type() const override { return CommandType::Cast; }
  AbilitySlotType SlotType() const { return mSlotType; }
  AbilitySlotId SlotTypeId() const { return mSlotTypeId; }
  // Returns a reference into the command, so copy the value if it has to outlast the command's
  // return to the pool.
  const UniversalTarget& AbilityTarget() const { return mAbilityTarget; }
  EntityId Caster() const { return mCasterId; }
  int32_t AbilityId() const { return mAbilityId; }
  ID<ICastAttempt> Id() const { return mCastId; }
  bool CanCastNonPublicSlot() const { return mCanCastNonPublicSlot; }
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 private:
  void Collect() override {
    mSlotType = AbilitySlotType::Invalid;
    mSlotTypeId = AbilitySlotId::Invalid;
    mAbilityTarget = UniversalTarget();
    mCasterId = EntityId::Invalid;
    // -1 stands for no ability, since 0 could not be told apart from an ability with id 0.
    mAbilityId = -1;
    mCastId = ID<ICastAttempt>::Invalid;
    mCanCastNonPublicSlot = false;
    CommandData::Collect();
  }

  AbilitySlotType mSlotType = AbilitySlotType::Invalid;
  AbilitySlotId mSlotTypeId = AbilitySlotId::Invalid;
  UniversalTarget mAbilityTarget;
  EntityId mCasterId = EntityId::Invalid;
  int32_t mAbilityId = -1;
  ID<ICastAttempt> mCastId = ID<ICastAttempt>::Invalid;
  bool mCanCastNonPublicSlot = false;
};

// The slot commands share one layout: slot type, slot id, caster.
class SlotCommandData : public CommandData {
 public:
  AbilitySlotType SlotType() const { return mSlotType; }
  AbilitySlotId SlotTypeId() const { return mSlotTypeId; }
  EntityId Caster() const { return mCasterId; }
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 protected:
  SlotCommandData() = default;
  // Shared by the Construct methods of the derived classes. It sets all the fields, including the
  // target, which is the caster itself.
  void Init(EntityId caster, AbilitySlotType slotType, AbilitySlotId slotTypeId) {
    mTarget = caster;
    mCasterId = caster;
    mSlotType = slotType;
    mSlotTypeId = slotTypeId;
  }
  // The derived slot commands have no fields of their own and so rely on this reset unchanged.
  void Collect() override {
    mSlotType = AbilitySlotType::Invalid;
    mSlotTypeId = AbilitySlotId::Invalid;
    mCasterId = EntityId::Invalid;
    CommandData::Collect();
  }

  AbilitySlotType mSlotType = AbilitySlotType::Invalid;
  AbilitySlotId mSlotTypeId = AbilitySlotId::Invalid;
  EntityId mCasterId = EntityId::Invalid;
};

// Differs from the other slot commands only in its type code; fields, layout and reset come from
// SlotCommandData.
class TryCancelAbilityCommandData final : public SlotCommandData {
 public:
  TryCancelAbilityCommandData() = default;
  static TryCancelAbilityCommandData* Construct(EntityId caster, Time time, AbilitySlotType slotType,
                                                AbilitySlotId slotTypeId);
  int32_t Type() const override { return CommandType::CancelAbility; }
};

class TryUpgradeAbilityCommandData final : public SlotCommandData {
 public:
  TryUpgradeAbilityCommandData() = default;
  static TryUpgradeAbilityCommandData* Construct(EntityId caster, Time time, AbilitySlotType slotType,
                                                 AbilitySlotId slotTypeId);
  // The form without a slot: both slot values are Invalid, so code that applies the command has to
  // expect them.
  static TryUpgradeAbilityCommandData* Construct(EntityId caster, Time time);
  int32_t Type() const override { return CommandType::UpgradeAbility; }
};

class ReloadAbilitySlotClipCommandData final : public SlotCommandData {
 public:
  ReloadAbilitySlotClipCommandData() = default;
  static ReloadAbilitySlotClipCommandData* Construct(EntityId caster, Time time, AbilitySlotType slotType,
                                                     AbilitySlotId slotTypeId);
  int32_t Type() const override { return CommandType::ReloadAbilitySlotClip; }
};

// Names a hero by index, together with the role of the player who asked.
class SetActiveHeroCommandData final : public CommandData {
 public:
  SetActiveHeroCommandData() = default;
  static SetActiveHeroCommandData* Construct(EntityId target, Time time, int32_t idx, PlayerRole playerRole);
  int32_t Type() const override { return CommandType::ActiveHero; }
  int32_t SlotID() const { return mSlotIdx; }
  PlayerRole SourcePlayerRole() const { return mSourcePlayerRole; }
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 private:
  void Collect() override {
    mSlotIdx = 0;
    mSourcePlayerRole = PlayerRole::InvalidRole;
    CommandData::Collect();
  }

  int32_t mSlotIdx = 0;
  PlayerRole mSourcePlayerRole = PlayerRole::InvalidRole;
};

// Carries a command line as text. The target is the entity concerned, while CasterId() tells who
// issued it.
class CheatCommandData final : public CommandData {
 public:
  CheatCommandData() = default;
  static CheatCommandData* Construct(EntityId target, Time time, PlayerRole playerRole, EntityId casterId,
                                     std::string commandLine, int32_t sequenceId);
  int32_t Type() const override { return CommandType::CheatCommand; }
  // The reference is valid only until the command is collected, which clears the string.
  const std::string& CommandLine() const { return mCommandLine; }
  PlayerRole SourcePlayerRole() const { return mSourcePlayerRole; }
  EntityId CasterId() const { return mCasterId; }
  int32_t SequenceId() const { return mSequenceId; }
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 private:
  void Collect() override {
    mCommandLine.clear();
    mSourcePlayerRole = PlayerRole::InvalidRole;
    mCasterId = EntityId::Invalid;
    mSequenceId = 0;
    CommandData::Collect();
  }

  std::string mCommandLine;
  PlayerRole mSourcePlayerRole = PlayerRole::InvalidRole;
  EntityId mCasterId = EntityId::Invalid;
  int32_t mSequenceId = 0;
};

// Hands over a unit's aggro picture: its attack range, the units it sees, those it could attack
// and the one it has chosen. Nothing here checks that the chosen target is in either list.
class UpdateAggroDataCommandData final : public CommandData {
 public:
  UpdateAggroDataCommandData() = default;
  static UpdateAggroDataCommandData* Construct(EntityId target, Time time, float attackRange,
                                               std::vector<EntityId> visibleUnits, std::vector<EntityId> possibleTargets,
                                               EntityId currentTarget);
  int32_t Type() const override { return CommandType::UpdateAggroData; }
  float AttackRange() const { return mAttackRange; }
  // Refers to the list inside the command, which Collect empties.
  const std::vector<EntityId>& VisibleUnits() const { return mVisibleUnits; }
  const std::vector<EntityId>& PossibleTargets() const { return mPossibleTargets; }
  EntityId CurrentTarget() const { return mCurrentTarget; }
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 private:
  void Collect() override {
    mAttackRange = 0.0f;
    mVisibleUnits.clear();
    mPossibleTargets.clear();
    mCurrentTarget = EntityId::Invalid;
    CommandData::Collect();
  }

  float mAttackRange = 0.0f;
  std::vector<EntityId> mVisibleUnits;
  std::vector<EntityId> mPossibleTargets;
  EntityId mCurrentTarget = EntityId::Invalid;
};

// The value is serialized ahead of the tail and selects it, so renumbering would make existing
// data read as another type.
enum class PlayerMessageType : uint8_t { Ping = 0, Chat = 1, Surrender = 2 };

// One class for three kinds of message. The type decides how the group byte is read and whether
// the position, the id or neither is serialized.
class PlayerMessageCommandData final : public CommandData {
 public:
  PlayerMessageCommandData() = default;
  static PlayerMessageCommandData* Construct(EntityId target, TimeSpan timeSpan, PingNotification notify,
                                             Geom2d::Vector position);
  static PlayerMessageCommandData* Construct(EntityId target, TimeSpan timeSpan, ChatMessageGroup group, int16_t id);
  static PlayerMessageCommandData* Construct(EntityId target, TimeSpan timeSpan, SurrenderMessageGroup group);
  int32_t Type() const override { return CommandType::PlayerMessage; }
  PlayerMessageType MessageType() const { return mMessageType; }
  // Changes the type alone; group, id and position stay. Serialize then follows the new type, so a
  // ping turned into a chat message would add id 0 and drop its position.
  void SetMessageType(PlayerMessageType type) { mMessageType = type; }
  // This and the next two accessors cast the same byte without looking at the type. Check
  // MessageType() first: group 1 converts to any of the three enums, but only one reading is
  // meant.
  PingNotification Notification() const { return PingNotification(mTypeGroup); }
  ChatMessageGroup MessageGroup() const { return ChatMessageGroup(mTypeGroup); }
  SurrenderMessageGroup SurrenderGroup() const { return SurrenderMessageGroup(mTypeGroup); }
  void SetTypeGroup(uint8_t group) { mTypeGroup = group; }
  int16_t MessageId() const { return mMessageId; }
  Geom2d::Vector Position() const { return mPosition; }
  // Type, group, then the tail of that type.
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 private:
  void Collect() override {
    mMessageType = PlayerMessageType::Ping;
    mTypeGroup = 0;
    mMessageId = 0;
    mPosition = Geom2d::Vector();
    CommandData::Collect();
  }
  // Common end of the three Construct overloads. It sets every field, so the caller passes fillers
  // for those its type does not use.
  void Init(EntityId target, PlayerMessageType type, uint8_t group, int16_t id, Geom2d::Vector position);

  PlayerMessageType mMessageType = PlayerMessageType::Ping;
  // Holds a PingNotification, ChatMessageGroup or SurrenderMessageGroup value, depending on
  // mMessageType.
  uint8_t mTypeGroup = 0;
  int16_t mMessageId = 0;
  Geom2d::Vector mPosition;
};

// Base of the item commands, which refer to an item by a 16-bit description id. They share its
// layout and reset and differ only in the type code.
class ItemCommandData : public CommandData {
 public:
  int16_t DescId() const { return mDescId; }
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 protected:
  ItemCommandData() = default;
  void Collect() override {
    mDescId = 0;
    CommandData::Collect();
  }
  int16_t mDescId = 0;
};

// Generates a complete item command class. The time argument is ignored, as in the other commands.
// The final semicolon is left out, so each use has to supply it.
#define SHARED_ITEM_COMMAND(ClassName, Code)                                      \
  class ClassName final : public ItemCommandData {                                \
   public:                                                                        \
    ClassName() = default;                                                        \
    static ClassName* Construct(EntityId target, Time, int16_t descId) {          \
      ClassName* c = Shared::ObjectPool<ClassName>::Allocate();                   \
      c->mTarget = target;                                                        \
      c->mDescId = descId;                                                        \
      return c;                                                                   \
    }                                                                             \
    int32_t Type() const override { return CommandType::Code; }                   \
  }

// The second argument is pasted behind CommandType::, so it has to be the name of a constant
// there; BuyBattleItem makes Type() return 8.
SHARED_ITEM_COMMAND(TryBuyBattleItemCommandData, BuyBattleItem);
SHARED_ITEM_COMMAND(TrySellBattleItemCommandData, SellBattleItem);
SHARED_ITEM_COMMAND(PreorderBattleItemCommandData, PreorderBattleItem);

#undef SHARED_ITEM_COMMAND

// Bundles several requests for trusted values about one target, so that a single command can ask
// for all of them.
class TryGetTrustedUnitInfoCommandData final : public CommandData {
 public:
  TryGetTrustedUnitInfoCommandData() = default;
  static TryGetTrustedUnitInfoCommandData* Construct(EntityId target, Time time,
                                                     std::vector<AbilityContextParams> abilContextParams);
  int32_t Type() const override { return CommandType::TrustedUnitInfo; }
  bool Serialize(Serializer::IBinarySerializer& dst) override;

  // The command owns the entries. As unique pointers cannot be copied, the list can only be moved
  // or read in place.
  std::vector<std::unique_ptr<AbilityContextParams>> AbilContextParams;

 protected:
  void Collect() override {
    // Also destroys the entries, so no pointer to one may be kept after the command is collected.
    AbilContextParams.clear();
    CommandData::Collect();
  }
};

enum class AfkState : int32_t { Active = 0, Inactive = 1, Afk = 2 };

class SendAfkStateCommandData final : public CommandData {
 public:
  SendAfkStateCommandData() = default;
  static SendAfkStateCommandData* Construct(EntityId target, Time time, Common::Commands::AfkState afkState);
  int32_t Type() const override { return CommandType::SendAfkState; }
  // Inside this class the accessor hides the enum of the same name, which is why the type is
  // written with its namespace.
  Common::Commands::AfkState AfkState() const { return mAfkState; }
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 private:
  // The reset state is Active, the enum's zero value, so a collected command looks like a report
  // of activity and not like an empty one.
  void Collect() override {
    mAfkState = Common::Commands::AfkState::Active;
    CommandData::Collect();
  }

  Common::Commands::AfkState mAfkState = Common::Commands::AfkState::Active;
};

// Has no fields beyond the target, so the inherited Serialize and Collect are enough.
class RespawnCommandData final : public CommandData {
 public:
  RespawnCommandData() = default;
  static RespawnCommandData* Construct(EntityId target);
  int32_t Type() const override { return CommandType::Respawn; }
};

// Says only who wants to change weapon, not which weapon to take. Its code, 101, is the first one
// above the offset.
class TryChangeWeaponCommandData final : public CommandData {
 public:
  TryChangeWeaponCommandData() = default;
  static TryChangeWeaponCommandData* Construct(EntityId caster, Time time);
  int32_t Type() const override { return CommandType::ChangeWeapon; }
};

// Reports an index that was reached by the unit given as the target.
class SendWpReachedCommandData final : public CommandData {
 public:
  SendWpReachedCommandData() = default;
  static SendWpReachedCommandData* Construct(EntityId caster, Time time, int32_t wpIndex);
  int32_t Type() const override { return CommandType::SendWpReached; }
  int32_t WpIndex() const { return mWpIndex; }
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 private:
  // Index 0 is both the reset value and a possible real index, so it cannot serve as a sign that
  // nothing was set.
  void Collect() override {
    mWpIndex = 0;
    CommandData::Collect();
  }

  int32_t mWpIndex = 0;
};

}  // namespace Shared::Battle::Common::Commands
