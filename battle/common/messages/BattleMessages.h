/*
 * Defines pooled messages that a static factory fills, Serialize puts on or takes off the wire,
 * and Collect returns to default values before the object is used again. They fall into two
 * families: LogicMessage types carry state of the battle, and BlueprintMessage types carry events,
 * whose target entity, where they have one, sits in the base class. SpawnTimes differs from the
 * rest: it is a long-lived record with a change flag, and SpawnTimesMessage points at it instead
 * of copying it. A new field generally needs attention in three places, the factory, Serialize and
 * Collect.
 */
#pragma once

// The messages the trusted world sends its clients while a tick runs (state
// messages and blueprint events), the battle's respawn and wave times that
// one of them carries, and the small records they hold: team results and
// ability parameter values.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "battle/common/abilitydata/RecordEnums.h"
#include "battle/common/descriptions/AbilityData.h"
#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/descriptions/Team.h"
#include "battle/common/data/EntityIds.h"
#include "battle/common/events/ComponentEvents.h"
#include "battle/common/geometry/Vector.h"
#include "battle/common/messages/MessageBases.h"
#include "battle/common/movement/IMovement.h"
#include "core/collections/HashDictionary.h"
#include "core/ids/ID.h"
#include "core/pools/Collectable.h"
#include "core/pools/ObjectPool.h"
#include "core/time/DateTime.h"
#include "core/time/Time.h"
#include "serializer/binary/IDataStruct.h"
#include "serializer/binary/ModelRef.h"

namespace Shared::Battle::Common {

class LogicTick;
// Serves only as a tag for ID<>, like LogicTick above, so an incomplete type is enough and the
// full headers stay out.
class SpawnPointData;
using SpawnPointId = ID<SpawnPointData>;

enum class BattleFinishState : uint8_t { Normal = 0, NoPlayers = 1, Surrender = 2, Cheat = 3 };
// Held in a byte here but sent as an int32 by TeamResult. Reading keeps the low byte, so a wire
// value of 257 would come out as 1, which is Win.
enum class PlayerResultType : uint8_t { Unknown = 0, Win = 1, DefeatHeroDeath = 2, DefeatTimeout = 3, DefeatLeave = 4 };
// The numbers are written out so that a name can be moved or added without shifting the others.
// Warning is 0, so a zeroed value looks like a real ping and not like an unset one.
enum class PingNotification : uint8_t {
  Warning = 0, Roshan = 1, Spider = 2, AttackTurret = 3, DefendTurret = 4, Defend = 5, Attack = 6, Retreat = 7,
  Gather = 8, PushLane = 9, TakeMercenary = 10, FarmJungle = 11, WellPlayed = 12, Thanks = 13, Sorry = 14, Ok = 15,
  EnemyMissed = 16,
};
enum class ChatMessageGroup : uint8_t { Message = 0, Emoji = 1, Custom = 2 };
enum class SurrenderMessageGroup : uint8_t { No = 0, Yes = 1 };

// One team's outcome with one outcome per player role (written in place).
struct TeamResult {
  struct RoleResultPair {
    // A default pair names no valid role, so it can be told from a filled one before Serialize has
    // read into it.
    PlayerRole Role = PlayerRole::InvalidRole;
    PlayerResultType Result = PlayerResultType::Unknown;
    RoleResultPair() = default;
    RoleResultPair(PlayerRole role, PlayerResultType result) : Role(role), Result(result) {}
    // The role's byte, then the result as int32 (the low byte kept).
    bool Serialize(Serializer::IBinarySerializer& dst);
    // TeamResult's own defaulted comparison relies on this one to compare the elements of its
    // vector.
    bool operator==(const RoleResultPair&) const = default;
  };

  Common::Team TeamID = Common::Team::Unknown;
  PlayerResultType Result = PlayerResultType::Unknown;
  std::vector<RoleResultPair> resultByRole;

  TeamResult() = default;
  // Every role gets the team's result.
  TeamResult(Common::Team teamID, PlayerResultType result, const std::vector<PlayerRole>& roles);
  void SetPersonalResult(PlayerRole role, PlayerResultType result);
  // An empty optional is a different answer from Unknown: the first gives no result for the role,
  // the second gives a result whose value is Unknown.
  std::optional<PlayerResultType> GetResultForRole(PlayerRole role) const;
  // TeamID and Result as int32 each, then the pairs as an array.
  bool Serialize(Serializer::IBinarySerializer& dst);
  // The comparison includes the order of resultByRole. Two results with the same pairs in a
  // different order are unequal.
  bool operator==(const TeamResult&) const = default;
};

// A trusted value shown in an ability's description.
class AbilityParamValue final : public Shared::Collectable, public Serializer::IDataStruct {
 public:
  AbilityParamValue() = default;
  // Takes the id alone, so ParamValue has to be set on the returned object separately.
  static AbilityParamValue* Constuct(int16_t placeholderId);
  bool Serialize(Serializer::IBinarySerializer& dst) override;

  int16_t PlaceholderId = 0;
  float ParamValue = 0.0f;

 protected:
  // Restores the values of the member initialisers, so a reused object does not show the number of
  // the ability it served before.
  void Collect() override {
    PlaceholderId = 0;
    ParamValue = 0.0f;
  }
};

// Read-only view of the spawn times. Each query answers through the out parameter and returns a
// bool beside it, so test the bool before using the time.
class ISpawnTimes {
 public:
  virtual ~ISpawnTimes() = default;
  virtual bool RespawnTimeForUnit(EntityId id, Time& time) const = 0;
  virtual bool StartSpawnTimeForSpawner(SpawnPointId id, Time& time) const = 0;
};

// When dead units respawn and spawn points start their next wave. The maps
// enumerate in insertion order; a map travels with a one-byte count, so a
// record holding more than 255 entries in a map refuses to be written.
class SpawnTimes final : public ISpawnTimes, public Serializer::IDataStruct {
 public:
  using RespawnMap = Shared::HashDictionary<EntityId, Time>;
  using SpawnerMap = Shared::HashDictionary<SpawnPointId, Time>;
  // The largest count one byte can hold. With 256 entries the byte would wrap to 0 and the reader
  // would take the entries for whatever data comes next, hence the refusal.
  static constexpr int32_t MAX_WIRE_ENTRIES = 255;

  SpawnTimes();

  bool RespawnTimeForUnit(EntityId id, Time& time) const override;
  bool StartSpawnTimeForSpawner(SpawnPointId id, Time& time) const override;
  // The reference points into the map held at the moment of the call. UpdateFrom swaps in another
  // record's map, which can destroy the old one, so don't keep the reference across it.
  const RespawnMap& EnumUnitsRespawns() const { return *mRespawnTimes; }
  const SpawnerMap& EnumSpawnersStartSpawns() const { return *mSpawnerTimes; }

  // Reading the flag does not lower it. Whoever acts on a change has to call ClearChanged, or the
  // same change is reported again.
  bool IsChanged() const { return mChangeFlag; }
  void ClearChanged() { mChangeFlag = false; }
  void OnUnitWillRespawn(EntityId unitId, Time time);
  void OnSpawnerStartWave(SpawnPointId spawnerId, Time time);
  void OnUnitRespawned(EntityId id);
  void Changed() { mChangeFlag = true; }
  // Shares the other record's maps (not copied) and marks itself changed.
  void UpdateFrom(const SpawnTimes& times);
  bool Serialize(Serializer::IBinarySerializer& serializer) override;

 private:
  // Belongs to this record alone, even when the maps are shared with another record through
  // UpdateFrom.
  bool mChangeFlag = false;
  // Shared so that UpdateFrom costs two pointer copies. After it both records see the same map: an
  // entry added in place through one shows up in the other, whose change flag is not raised by it.
  // The Enum methods dereference the pointer without a test, so it must not be null.
  std::shared_ptr<RespawnMap> mRespawnTimes;
  std::shared_ptr<SpawnerMap> mSpawnerTimes;
};

// --- State messages ---------------------------------------------------------

class SyncTimeMessage final : public LogicMessage {
 public:
  SyncTimeMessage() = default;
  // The client's tick id and acknowledgement time travel together with the server's two clocks, so
  // one message relates a client tick to both logic time and real time.
  static SyncTimeMessage* Construct(ID<LogicTick> clientTick, Time logicTime, DateTime realTime,
                                    DateTime clientTickAckTime);
  ID<LogicTick> ClientTickId() const { return mClientTick; }
  Time ServerLogicTime() const { return mLogicTime; }
  DateTime ServerRealTime() const { return mRealTime; }
  DateTime ClientTickAckTime() const { return mClientTickAckTime; }
  bool Serialize(Serializer::IBinarySerializer& saver) override;

 protected:
  void Collect() override {
    mProtocolVersion = 0;
    mClientTick = ID<LogicTick>::Invalid;
    mLogicTime = Time();
    mRealTime = DateTime();
    mClientTickAckTime = DateTime();
    // The base part is reset last, after the fields of this class.
    LogicMessage::Collect();
  }

 private:
  // Has neither an accessor nor a parameter in Construct, so outside Serialize it stays at 0.
  uint8_t mProtocolVersion = 0;
  ID<LogicTick> mClientTick = ID<LogicTick>::Invalid;
  // Logic time is a Time, while the two fields below are DateTime values. They are different
  // clocks and can't be compared or subtracted directly.
  Time mLogicTime;
  DateTime mRealTime;
  DateTime mClientTickAckTime;
};

class TimeScaleMessage final : public LogicMessage {
 public:
  TimeScaleMessage() = default;
  static TimeScaleMessage* Construct(float scale);
  bool Serialize(Serializer::IBinarySerializer& saver) override;
  float Scale = 1.0f;

 protected:
  void Collect() override {
    // The neutral scale is 1 and not 0: a reused message left at 0 would ask for time to stand
    // still.
    Scale = 1.0f;
    LogicMessage::Collect();
  }
};

class RefreshAIPolicyMessage final : public LogicMessage {
 public:
  RefreshAIPolicyMessage() = default;
  static RefreshAIPolicyMessage* Construct(bool pauseAllStrategies);
  bool PauseAllStrategies() const { return mPauseAllStrategies; }
  bool Serialize(Serializer::IBinarySerializer& saver) override;

 protected:
  void Collect() override {
    mPauseAllStrategies = false;
    LogicMessage::Collect();
  }

 private:
  bool mPauseAllStrategies = false;
};

class SetAreaPassabilityMessage final : public LogicMessage {
 public:
  SetAreaPassabilityMessage() = default;
  static SetAreaPassabilityMessage* Construct(int32_t areaId, CollisionMask mask);
  bool Serialize(Serializer::IBinarySerializer& saver) override;
  int32_t AreaID = 0;
  // Kept as a plain int32, although Construct takes a CollisionMask, so code that reads it has to
  // convert it back to the mask type.
  int32_t Mask = 0;

 protected:
  void Collect() override {
    AreaID = 0;
    Mask = 0;
    LogicMessage::Collect();
  }
};

class ChangeControllableUnitSetMessage final : public LogicMessage {
 public:
  ChangeControllableUnitSetMessage() = default;
  // The list is optional, and no list is not the same as an empty one. Pass std::nullopt for the
  // first and an empty vector for the second; ControllableUnits keeps the two apart.
  static ChangeControllableUnitSetMessage* Constuct(int32_t controlledUnitId, std::optional<std::vector<EntityId>> allUnits);
  int32_t ControlledUnitId() const { return mControlledUnitId; }
  const std::optional<std::vector<EntityId>>& ControllableUnits() const { return mControllableUnits; }
  bool Serialize(Serializer::IBinarySerializer& saver) override;

 protected:
  void Collect() override {
    mControlledUnitId = 0;
    // Uses reset and not clear, since a cleared vector would still count as a present, empty list.
    mControllableUnits.reset();
    LogicMessage::Collect();
  }

 private:
  int32_t mControlledUnitId = 0;
  std::optional<std::vector<EntityId>> mControllableUnits;
};

// Carries the live record: written with its state of the moment. A read
// message owns the record it read.
class SpawnTimesMessage final : public LogicMessage {
 public:
  SpawnTimesMessage() = default;
  // Stores the pointer without copying the record, so the record must stay alive until the message
  // has been written, and changes made before that moment are sent too.
  static SpawnTimesMessage* Construct(Time time, SpawnTimes* spawnTimes);
  // For a message that was read, the pointer is good only as long as the message holds its record.
  // To keep the data longer, pass it to UpdateFrom of another SpawnTimes, which shares the maps
  // and so keeps them alive.
  SpawnTimes* GetSpawnTimes() const { return mSpawnTimes; }
  bool Serialize(Serializer::IBinarySerializer& saver) override;

 protected:
  void Collect() override;

 private:
  // Borrowed when the message was constructed for sending. After reading it refers to the record
  // in mOwned. It is null in a default message.
  SpawnTimes* mSpawnTimes = nullptr;
  // Filled only on the reading side. Deleting through mSpawnTimes instead would destroy either the
  // live record or one that this pointer destroys again.
  std::unique_ptr<SpawnTimes> mOwned;
};

class TrustedUnitInfoMessage final : public LogicMessage {
 public:
  // Flags follow the index in mValues: value i has the flag 1 << i. Armor is index 1 and has flag
  // 2, and CooldownReduction is index 12 and has flag 4096. Moving a value means moving its flag
  // and its accessors with it.
  static constexpr int16_t HEALTH_REGENERATION_FLAG = 1;
  static constexpr int16_t ARMOR_FLAG = 2;
  static constexpr int16_t MAGIC_RESISTANCE_FLAG = 4;
  static constexpr int16_t LIFE_STEAL_FLAG = 8;
  static constexpr int16_t SPELL_VAMP_FLAG = 16;
  static constexpr int16_t TENACITY_FLAG = 32;
  static constexpr int16_t ABILITY_POWER_FLAG = 64;
  static constexpr int16_t ATTACK_DAMAGE_FLAG = 128;
  static constexpr int16_t MAGIC_PENETRATION_FLAG = 256;
  static constexpr int16_t ARMOR_PENETRATION_FLAG = 512;
  static constexpr int16_t CRITICAL_STRIKE_CHANCE_FLAG = 1024;
  static constexpr int16_t CRITICAL_STRIKE_DAMAGE_FLAG = 2048;
  static constexpr int16_t COOLDOWN_REDUCTION_FLAG = 4096;
  // This is bit 13, just past the thirteen floats, so it has no slot in mValues and must not be
  // used to derive an index. Only 16384 is left below the sign bit of the int16.
  static constexpr int16_t ABILITY_FLAG = 8192;
  // Sizes mValues and has to match the number of float flags, 1 up to 4096. A new float also needs
  // a free bit, and ABILITY_FLAG already takes the next one.
  static constexpr int32_t FLOATS_COUNT = 13;

  TrustedUnitInfoMessage() = default;
  ~TrustedUnitInfoMessage() override;
  static TrustedUnitInfoMessage* Constuct(EntityId unitId);
  // True when at least one bit of the mask is set. With flags 2 and mask 3 it returns true
  // although bit 0 is missing, so pass a single flag to test for a single value.
  static bool HasFlag(int16_t flags, int16_t mask) { return (flags & mask) != 0; }
  // Returns the combined flags and leaves the argument as it was, so the result has to be
  // assigned. The OR is computed as int, which is why it is cast back.
  static int16_t SetFlags(int16_t flags, int16_t mask) { return int16_t(flags | mask); }

  EntityId UnitId() const { return mUnitId; }
  // The thirteen floats in flag order (HealthRegeneration .. CooldownReduction).
  float& Value(int32_t index) { return mValues[size_t(index)]; }
  // The literal indexes in these accessors repeat the flag order. Value takes any index unchecked,
  // so callers must stay within 0 to FLOATS_COUNT - 1.
  float HealthRegeneration() const { return mValues[0]; }
  void SetHealthRegeneration(float v) { mValues[0] = v; }
  float Armor() const { return mValues[1]; }
  void SetArmor(float v) { mValues[1] = v; }
  float MagicResistance() const { return mValues[2]; }
  void SetMagicResistance(float v) { mValues[2] = v; }
  float CooldownReduction() const { return mValues[12]; }
  void SetCooldownReduction(float v) { mValues[12] = v; }
  // Owned by the message.
  std::vector<Serializer::ModelRef<AbilityParamValue>>& AbilityParams() { return mAbilityParams; }
  bool Serialize(Serializer::IBinarySerializer& saver) override;

 protected:
  void Collect() override;

 private:
  EntityId mUnitId = EntityId::Invalid;
  // Zeroed at construction, so a value nobody has set reads as 0.
  float mValues[FLOATS_COUNT] = {};
  std::vector<Serializer::ModelRef<AbilityParamValue>> mAbilityParams;
};

class InitialPassabilityMessage final : public LogicMessage {
 public:
  InitialPassabilityMessage() = default;
  static InitialPassabilityMessage* Construct(IMovement& movement);
  bool Serialize(Serializer::IBinarySerializer& saver) override;
  // Area ids and values are kept in two separate vectors. The type does not tie their lengths
  // together, so code that fills them must keep them in step.
  std::vector<int32_t> AreaIDs;
  std::vector<int32_t> Values;

 protected:
  void Collect() override {
    AreaIDs.clear();
    Values.clear();
  }
};

class DisconnectMessage final : public LogicMessage {
 public:
  DisconnectMessage() = default;
  // Results may be absent altogether, which std::nullopt expresses. An empty vector says instead
  // that there is a result list with no teams in it.
  static DisconnectMessage* Construct(std::optional<std::vector<TeamResult>> teamResults, BattleFinishState finishState);
  const std::optional<std::vector<TeamResult>>& TeamResults() const { return mTeamResults; }
  BattleFinishState State() const { return mFinishState; }
  // The reason is never sent.
  bool Serialize(Serializer::IBinarySerializer& saver) override;

 protected:
  void Collect() override {
    mTeamResults.reset();
    mFinishState = BattleFinishState::Normal;
    mReason.clear();
    LogicMessage::Collect();
  }

 private:
  std::optional<std::vector<TeamResult>> mTeamResults;
  BattleFinishState mFinishState = BattleFinishState::Normal;
  std::string mReason;
};

// --- Blueprint messages -----------------------------------------------------

class CheatResponse final : public BlueprintMessage {
 public:
  // Success is 0 and failure is -1, so the status can't be read as a truth value. Compare it with
  // STATUS_OK.
  enum class CHEAT_EXECUTION_STATUS : int32_t { STATUS_OK = 0, STATUS_FAILED = -1 };
  CheatResponse() = default;
  // The affected entity has no field in this class; it belongs to the target kept by
  // BlueprintMessage.
  static CheatResponse* Construct(EntityId affectedTargetId, int32_t seqId, CHEAT_EXECUTION_STATUS status,
                                  std::string chatCommand);
  int32_t SequenceID() const { return mSeqId; }
  CHEAT_EXECUTION_STATUS Status() const { return mExecutionStatus; }
  const std::string& ChatCommand() const { return mChatCommand; }
  bool Serialize(Serializer::IBinarySerializer& saver) override;

 protected:
  void Collect() override;

 private:
  int32_t mSeqId = 0;
  CHEAT_EXECUTION_STATUS mExecutionStatus = CHEAT_EXECUTION_STATUS::STATUS_OK;
  std::string mChatCommand;
};

class HPChange final : public BlueprintMessage {
 public:
  HPChange() = default;
  // Caster and target are both EntityId, so swapping them compiles. Only the caster is stored
  // here, the target goes to the base class.
  static HPChange* Construct(EntityId caster, EntityId target, bool isCritical, Common::ChangeHPMode mode,
                             int32_t hpDelta);
  int32_t HPDelta() const { return mHPDelta; }
  EntityId Caster() const { return mCaster; }
  bool IsCritical() const { return mIsCritical; }
  // The accessor has the same name as the enum and hides it inside the class, which is why the
  // type is written with Common:: throughout.
  Common::ChangeHPMode ChangeHPMode() const { return mChangeHPMode; }
  bool Serialize(Serializer::IBinarySerializer& saver) override;

 protected:
  void Collect() override;

 private:
  int32_t mHPDelta = 0;
  EntityId mCaster = EntityId::Invalid;
  bool mIsCritical = false;
  Common::ChangeHPMode mChangeHPMode = Common::ChangeHPMode::None;
};

class KillUnit final : public BlueprintMessage {
 public:
  KillUnit() = default;
  // The victim comes first and the killer second, while the roles run the other way round, slayer
  // before killed. The four int16 arguments go description then skin for the slayer, then the same
  // for the killed unit. The compiler can't catch a swap within any of these groups.
  static KillUnit* Construct(EntityId target, EntityId killerId, PlayerRole slayer, PlayerRole killed,
                             int16_t descriptionIdSlayer, int16_t skinIdSlayer, int16_t descriptionIdKilled,
                             int16_t skinIdKilled, std::string killedTag, Time killingTime);
  EntityId SlayerUnitId() const { return mSlayerId; }
  // The killed unit is the target of the base class, so there is no separate field for it here.
  EntityId KilledUnitID() const { return mTarget; }
  PlayerRole SlayerRole() const { return mSlayerRole; }
  PlayerRole KilledRole() const { return mKilledRole; }
  int16_t DescriptionIdSlayer() const { return mDescriptionIdSlayer; }
  int16_t SkinIdSlayer() const { return mSkinIdSlayer; }
  int16_t DescriptionIdKilled() const { return mDescriptionIdKilled; }
  int16_t SkinIdKilled() const { return mSkinIdKilled; }
  const std::string& KilledTag() const { return mKilledTag; }
  Time KillingTime() const { return mKillingTime; }
  bool Serialize(Serializer::IBinarySerializer& saver) override;

 protected:
  // A field added to this class has to be reset here as well, or a reused message would report
  // part of an earlier kill.
  void Collect() override;

 private:
  EntityId mSlayerId = EntityId::Invalid;
  PlayerRole mSlayerRole = PlayerRole::InvalidRole;
  PlayerRole mKilledRole = PlayerRole::InvalidRole;
  int16_t mDescriptionIdSlayer = 0;
  int16_t mDescriptionIdKilled = 0;
  int16_t mSkinIdSlayer = 0;
  int16_t mSkinIdKilled = 0;
  std::string mKilledTag;
  Time mKillingTime;
};

class MoveCameraToPoint final : public BlueprintMessage {
 public:
  MoveCameraToPoint() = default;
  // The bool stands between floats, and the two convert into each other implicitly, so arguments
  // in the wrong order still compile.
  static MoveCameraToPoint* Construct(Geom2d::Vector position, float distance, float moveToTargetDuration,
                                      bool isReturnToPlayer, float stayAtTargetDuration, float returnDuration);
  bool Serialize(Serializer::IBinarySerializer& saver) override;
  Geom2d::Vector Position;
  float Distance = 0.0f;
  float MoveToTargetDuration = 0.0f;
  bool ReturnToPlayer = false;
  float StayAtTargetDuration = 0.0f;
  float ReturnDuration = 0.0f;

 protected:
  void Collect() override;
};

class ReturnCameraToPlayer final : public BlueprintMessage {
 public:
  ReturnCameraToPlayer() = default;
  static ReturnCameraToPlayer* Construct(float time);
  bool Serialize(Serializer::IBinarySerializer& saver) override;
  // Hides the type Time inside this class. A member of that type would have to be written as
  // Shared::Time.
  float Time = 0.0f;

 protected:
  void Collect() override {
    Time = 0.0f;
    BlueprintMessage::Collect();
  }
};

class TryCastResult final : public BlueprintMessage {
 public:
  TryCastResult() = default;
  static TryCastResult* Construct(EntityId target, AbilitySlotType slotType, int32_t slotTypeId, Shared::Time commandTime,
                                  bool result);
  AbilitySlotType SlotType() const { return mSlotType; }
  int32_t SlotTypeId() const { return mSlotTypeId; }
  // Shares one uint16 with the slot. Slot type 2, slot id 5 and a true result give 2 + (5 << 3) +
  // (1 << 9) = 2 + 40 + 512 = 554.
  bool Result() const { return mResult; }
  Shared::Time CommandTime() const { return mCommandTime; }
  // The time, the target cut to 16 bits, then slot type (bits 0-2), slot id
  // (bits 3-8) and result (bit 9) in one uint16.
  bool Serialize(Serializer::IBinarySerializer& saver) override;

 protected:
  void Collect() override;

 private:
  AbilitySlotType mSlotType = AbilitySlotType::Invalid;
  // Marks the absence of a slot. On the wire the id has six bits, so ids counted from 0 can go no
  // higher than 63; a larger one would need a new layout of the packed word.
  int32_t mSlotTypeId = -1;
  bool mResult = false;
  Shared::Time mCommandTime;
};

// Nothing on the wire, not even the target.
class EndBattle final : public BlueprintMessage {
 public:
  EndBattle() = default;
  static EndBattle* Construct();
  // Succeeds without touching the stream, for writing and reading alike. The class adds no fields,
  // so it needs no Collect of its own either.
  bool Serialize(Serializer::IBinarySerializer&) override { return true; }
};

class PlayerPing final : public BlueprintMessage {
 public:
  PlayerPing() = default;
  static PlayerPing* Construct(EntityId target, PingNotification notify, Geom2d::Vector position);
  PingNotification Notification() const { return mNotification; }
  Geom2d::Vector Position() const { return mPosition; }
  bool Serialize(Serializer::IBinarySerializer& saver) override;

 protected:
  void Collect() override;

 private:
  // The default is a real ping kind, so an unfilled message can't be recognised by this field.
  PingNotification mNotification = PingNotification::Warning;
  Geom2d::Vector mPosition;
};

class SurrenderState final : public BlueprintMessage {
 public:
  enum class VoteState : int32_t { Undefined = 0, Cooldown = 1, Voting = 2 };
  using Vote = std::pair<PlayerRole, bool>;
  // The limit of the one-byte vote count, the same as MAX_WIRE_ENTRIES in SpawnTimes.
  static constexpr int32_t MAX_WIRE_VOTES = 255;

  SurrenderState() = default;
  // The votes are kept only while voting.
  static SurrenderState* Construct(VoteState state, Shared::Time starTime, Shared::Time endTime, int32_t teamSize,
                                   const std::vector<Vote>* votes);
  VoteState State() const { return mState; }
  Shared::Time StarTime() const { return mStarTime; }
  Shared::Time EndTime() const { return mEndTime; }
  // One byte, although Construct accepts an int32, so a team of more than 255 can't be
  // represented.
  uint8_t TeamSize() const { return mTeamSize; }
  // Empty in the Undefined and Cooldown states, so check the optional before reading it. While
  // voting, each pair joins a role with its bool vote.
  const std::optional<std::vector<Vote>>& Votes() const { return mVotes; }
  std::string ToString() const;
  // No target. More votes than the one-byte count holds are refused.
  bool Serialize(Serializer::IBinarySerializer& saver) override;

 protected:
  void Collect() override;

 private:
  VoteState mState = VoteState::Undefined;
  // Infinity stands for a start that does not come, so a default state is not taken for one that
  // began at time zero.
  Shared::Time mStarTime = Shared::Time::Infinity();
  Shared::Time mEndTime;
  uint8_t mTeamSize = 0;
  std::optional<std::vector<Vote>> mVotes;
};

class PlayerChatMessage final : public BlueprintMessage {
 public:
  PlayerChatMessage() = default;
  static PlayerChatMessage* Construct(EntityId target, ChatMessageGroup messageGroup, int16_t messageId);
  ChatMessageGroup MessageGroup() const { return mMessageGroup; }
  int16_t MessageId() const { return mMessageId; }
  bool Serialize(Serializer::IBinarySerializer& saver) override;

 protected:
  void Collect() override;

 private:
  ChatMessageGroup mMessageGroup = ChatMessageGroup::Message;
  int16_t mMessageId = 0;
};

class ChangeResource final : public BlueprintMessage {
 public:
  ChangeResource() = default;
  // Owner and target are two different EntityId arguments: the owner is stored in this class and
  // the target in the base.
  static ChangeResource* Construct(EntityId owner, EntityId target, UnitResourcesType resourceType, int32_t value);
  // Owner in the model; Owner() of a pooled object is its pool.
  EntityId ResourceOwner() const { return mOwner; }
  int32_t Value() const { return mValue; }
  UnitResourcesType ResourceType() const { return mResourceType; }
  bool Serialize(Serializer::IBinarySerializer& saver) override;

 protected:
  void Collect() override;

 private:
  EntityId mOwner = EntityId::Invalid;
  int32_t mValue = 0;
  UnitResourcesType mResourceType = UnitResourcesType::Unknown;
};

class PlayAnimationOnCamera final : public BlueprintMessage {
 public:
  PlayAnimationOnCamera() = default;
  // As in MoveCameraToPoint, the bool and the floats convert into each other, so check the
  // argument order by eye.
  static PlayAnimationOnCamera* Construct(std::string clipPath, bool isReturnToPlayer, float stayAtTargetDuration,
                                          float returnDuration, float curtainsOpenDelay);
  bool Serialize(Serializer::IBinarySerializer& saver) override;
  std::string ClipPath;
  bool ReturnToPlayer = false;
  float StayAtTargetDuration = 0.0f;
  float ReturnDuration = 0.0f;
  float CurtainsOpenDelay = 0.0f;

 protected:
  // Has to clear the path and put each number and the flag back to its default, so that a reused
  // message does not replay an earlier clip's settings.
  void Collect() override;
};

}  // namespace Shared::Battle::Common
