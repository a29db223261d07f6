/*
 * Presents one battle unit through two bases at once, the shared wrapper over its data and the
 * server-side interface, and hands out its components through getters. The constructor fills the
 * component pointers; the getters then give them out as interfaces for game logic and as concrete
 * types for tests and tools. Changes of health, position and size, and the end of the life timer,
 * come in through the subscriptions kept at the end of the class. Impacts the unit puts on itself
 * are remembered by id. The circle that area queries find is held by pointer, built by
 * CreateGeometry and removed by DestroyGeometry.
 */
#pragma once

// The trusted side of one battle unit: it wraps the shared unit data, owns
// the unit's trusted components (created and wired in a fixed order, and
// released in another), and is what the world ticks, kills, revives and
// finally destroys. Algorithms, statuses and impacts reach it only through
// IUnitImpl and the components it hands out.
//
// Lifetime: the unit is made with new by the unit builder and deleted by the
// repository's release after OnDestroying and Destroy. Nothing keeps its
// address past that: algorithms hold units by id (their providers look the
// unit up anew), and whatever holds the address on the unit's behalf (its
// logic impacts, statuses on it, dispatches aiming at it, its circle in the
// world's sorted set, its base strategy) is cut loose in OnDestroying.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "battle/common/selection/AreaSelection.h"
#include "battle/common/units/UnitData.h"
#include "battle/trusted/algorithms/TrustedVisualObjectSetComponent.h"
#include "battle/trusted/entities/IServerWorld.h"
#include "battle/trusted/entities/TrustedEntities.h"
#include "battle/trusted/entities/TrustedSynchronizer.h"
#include "battle/trusted/entities/UnitLogicSet.h"
#include "battle/trusted/units/LogicSet.h"
#include "battle/trusted/units/TrustedAbilitySetComponent.h"
#include "battle/trusted/units/TrustedUnitCombatComponents.h"
#include "battle/trusted/units/TrustedUnitMoveComponents.h"
#include "battle/trusted/units/TrustedUnitParamSetComponent.h"
#include "battle/trusted/units/TrustedUnitProgressComponents.h"
#include "battle/trusted/units/TrustedUnitSmallComponents.h"
#include "battle/trusted/units/TrustedUnitSpeedComponent.h"

namespace Shared::Battle::Trusted {

// Both bases describe a unit, so a question such as whether it is alive can reach this object from
// either side and must get the same answer. The one-line overrides that forward to UnitWrapper see
// to that: state stays in the wrapper, and the server interface reads it there.
class UnitImpl final : public Common::UnitWrapper, public IUnitImpl {
 public:
  // The death animation of a unit killed by its health.
  static constexpr uint8_t DEFAULT_DEATH_ANIM = 3;

  // What a polymorphed unit was and is.
  class PolymorphState {
   public:
    // A death animation of 0 counts as not given and is replaced by the default: (12, 40, 0)
    // yields DeathAnimId 3, while (12, 40, 7) keeps 7. The previous description comes first and
    // the new one second; both are int16_t, so swapped arguments would compile without complaint.
    PolymorphState(int16_t prevDescriptionId, int16_t descriptionId, uint8_t deathAnimId)
        : DeathAnimId(deathAnimId != 0 ? deathAnimId : DEFAULT_DEATH_ANIM),
          DescriptionID(descriptionId),
          PrevDescriptionID(prevDescriptionId) {}
    uint8_t DeathAnimId = DEFAULT_DEATH_ANIM;
    int16_t DescriptionID = -1;
    int16_t PrevDescriptionID = -1;
  };

  // Takes one reference on the data; the unit registers its circle in the
  // world's sorted set (when the world has one).
  UnitImpl(Common::UnitData* baseUnitData, IServerWorld& world, IUnitEventNotifier* eventNotifier,
           ISpawnPoint* spawner, ISpawnOwner* spawnOwner, DeltaTime lifeTime, uint8_t timeoutDeathAnim,
           IWrappersFactoryTrusted& wrappersFactory, const UnitP2pSyncInfo& p2PSyncInfo);
  // A copy would hold the same component pointers, circle and subscription tokens as the original,
  // and both objects would then try to give them up.
  UnitImpl(const UnitImpl&) = delete;
  UnitImpl& operator=(const UnitImpl&) = delete;
  // Member destruction frees the strings and the polymorph state, but does nothing for what the
  // raw pointers lead to. Components and the circle need explicit release steps.
  ~UnitImpl() override;

  // The unit the world hands out (a peer world's recording wrapper) becomes
  // what area queries find.
  void SetGeometryPayload(IUnitImpl* payload);

  // Shared unit operations
  Common::WorldType InWorld() const override { return Common::WorldType::Trusted; }
  void OnCreated() override;
  void OnDestroying() override;
  void Destroy() override;
  bool IsReadyToDestroy() const override;
  Battle::UnitMovementType MovementType() const override;
  TimeSpan CurrentIdlePeriod() const override;
  bool IsInArc(Geom2d::Vector directionToTarget) const override;
  // The qualified name in this and the next overrides is essential: a plain Data() here would call
  // this same method again and recurse without end.
  Common::UnitData* Data() const override { return UnitWrapper::Data(); }
  bool IsAlive() const override { return UnitWrapper::IsAlive(); }
  PlayerRole Role() const override { return UnitWrapper::Role(); }
  Common::IUnitSelectedActiveSlotComponent* SelectedActiveSlot() const override {
    return UnitWrapper::SelectedActiveSlot();
  }

  // IUnitImpl
  const UnitP2pSyncInfo& P2PSyncInfo() const override { return mP2PSyncInfo; }
  std::string SkinName() const override { return mSkinName; }
  bool IsActive() const override;
  ITrustedSynchronizerComponent* Synchronizer() override { return mTrustedSynchronizer; }
  ISpawnPoint* Spawner() const override { return mSpawner; }
  void OnConstructInit(const Common::IUnitDataProviderDynamic* unitData) override;
  bool AddEffect(CausePtr cause, VisualObject* visualObject, bool needSync) override;
  bool Rotate(Geom2d::Rotation direction) override;
  bool MoveTime(DeltaTime duration) override;
  bool ForcedMove(DeltaTime duration, Geom2d::Vector delta, UnitMoveType moveType, bool dontRotate) override;
  void KillMe(bool respawn) override;
  void MarkInvulnerable(bool mark) override;
  int32_t SetResource(EntityId targetId, Common::UnitResourcesType resourceType, int32_t value, bool append,
                      bool sendNotify) override;
  // The spans only view the caller's arrays. Ids needed after the call has returned must be copied
  // out.
  void UpdateAggroData(float radius, std::span<const EntityId> newVisibleUnits,
                       std::span<const EntityId> newPossibleTargets, EntityId newCurrentTarget) override;
  Common::EntityCreateMessage* SerializeStaticData() override;
  Geom2d::Vector GeometryPosition() const override;
  float GeometrySize() const override;
  // Returning a component as its interface is a derived-to-base conversion, which needs the
  // component's complete type. That is why this header includes the component headers; with
  // forward declarations these inline getters would not compile. Being const protects only the
  // pointer: a const unit still hands out components that can be changed.
  ITrustedUnitMetaEquipmentComponent* TrustedUnitMetaEquipment() const override {
    return mTrustedUnitMetaEquipmentComponent;
  }
  bool TryChangeActiveSlot() override;
  bool Move(DeltaTime duration, Geom2d::Vector delta, Geom2d::Rotation rotation, bool isTryJump,
            bool isTryCrouch) override;
  void SetCustomSpawnAnimation(const std::string& animationName) override;
  void TurnOnCustomAnimation(const std::string& animationName, bool isLoop) override;
  void TurnOffCustomAnimation(const std::string& animationName) override;
  Geom2d::Rotation InitDirection() const override;
  bool IsRaycastHit() const override;
  Geom2d::Vector RaycastNormal() const override;
  Common::IBaseUnitImpl& BaseUnit() override { return *this; }

  // ITrustedUnit
  IServerWorld* World() const override { return mWorld; }
  // With several bases, the address seen through one interface can differ from the address seen
  // through another. Let the compiler convert between them; a pointer passed through void* and
  // read back as another of the interfaces would be wrong.
  Battle::IUnit* UnitUntrusted() override { return this; }
  EntityId TrustedUnitId() override { return Common::UnitWrapper::Id(); }
  ITrustedUnitParams* TrustedUnitParams() const override { return mTrustedParamSet; }
  IUnitLogicSet* LogicSet() const override { return mLogicSet; }
  ITrustedUnitDefense* TrustedUnitDefense() const override { return mTrustedDefenseData; }
  ITrustedUnitSpeed* TrustedUnitSpeed() const override { return mTrustedSpeedData; }
  ITrustedUnitAttack* TrustedUnitAttack() const override { return mTrustedAttackData; }
  ITrustedUnitAbility* TrustedUnitAbility() const override { return mTrustedAbilityData; }
  ITrustedSpawnerController* TrustedSpawnerController() const override { return mTrustedSpawnerController; }
  ITrustedUnitTag* TrustedUnitTag() const override { return mTrustedUnitTag; }
  ITrustedAbilitySet* TrustedAbilitySet() const override { return mTrustedAbilitySetData; }
  // Gives out the wrapped pointer, not the component itself, so game logic goes through whatever
  // stands in front of the strategy. StrategyComponent() returns the concrete object and bypasses
  // it.
  ITrustedStrategyComponent* TrustedStrategy() const override { return mTrustedStrategyWrapped; }
  ITrustedLifeTime* LifeTime() const override { return mTrustedLifeTime; }
  ITrustedResourcesComponent* TrustedResources() const override { return mTrustedResourcesComponent; }
  ITrustedUnitProgress* TrustedProgress() const override { return mTrustedUnitProgress; }
  ITrustedUnitPosition* TrustedPosition() const override { return mTrustedUnitPosition; }
  // The spelling is that of the interface. Renaming the method here alone would leave override
  // with nothing to match and stop the build.
  void ApplyPolymorhp(int16_t descriptionID, uint8_t deathAnim, bool lockUseAbilities, EntityId casterId) override;
  void ClearPolymorhp() override;
  void Terminate(uint8_t deathAnimId) override;
  std::string Name() const override { return mName; }
  std::string SpawnerName() const override;
  std::string SpawnGroupName() const override;
  std::string Tag() const override;
  bool IsSelfMoving() const override;
  // The Trusted:: prefix is needed because inside the class the bare name CharacterRole means this
  // method, not the type. LogicSet is qualified below for the same reason.
  Trusted::CharacterRole CharacterRole() const override { return mCharacterRole; }

  // ITrustedEntity
  Common::IChangeableComponentManagerEx* ChangeableComponents() const override;
  void Tick() override;
  void FinalizeChunk() override;
  void MarkForDestroy() override;

  // IUnitProvider, ILogicImpactOwner
  EntityId UnitId() const override { return Id(); }
  IUnitImpl* Unit() override { return this; }
  // The argument is the impact itself, while the unit keeps only ids of its impacts, so the two
  // can be matched only by id.
  void ImpactTerminated(LogicImpact* impact) override;

  // Other operations of the class.
  void InitParams(const Common::IInitRPGParams* rpgParams, int16_t generation, int32_t level, bool firstInit);
  TrustedEntityExistenceComponent* Existence() const { return mTrustedExistence; }
  TrustedSynchronizerComponent* SynchronizerComponent() const { return mTrustedSynchronizer; }
  ITrustedUnitSelectedActiveSlotComponent* TrustedUnitSelectedActiveSlot() const {
    return mTrustedUnitSelectedActiveSlot;
  }
  // Overwrites the member in place. P2PSyncInfo() returns a reference to it, so a caller still
  // holding that reference sees the new values.
  void SetP2PSyncInfo(const UnitP2pSyncInfo& info) { mP2PSyncInfo = info; }
  void SetSkinName(std::string name) { mSkinName = std::move(name); }
  void SetName(std::string name) { mName = std::move(name); }
  void SetCharacterRole(Trusted::CharacterRole role) { mCharacterRole = role; }
  // Replaces only the pointer that Spawner() returns; the spawner controller component is not told
  // of the change.
  void SetSpawner(ISpawnPoint* spawner) { mSpawner = spawner; }

  // Reads for tests and tools.
  const PolymorphState* Polymorph() const { return mPolymorphState.get(); }
  ID<LogicImpact> DeathImpactId() const { return mDeathImpactId; }
  ID<LogicImpact> ReviveImpactId() const { return mReviveImpactId; }
  ID<LogicImpact> InitRestrictionsImpactId() const { return mInitRestrictionsImpactId; }
  ID<LogicImpact> InvulnerableImpactId() const { return mInvulnerableImpactId; }
  Time ReviveTime() const { return mReviveTime; }
  bool Respawnable() const { return mRespawnable; }
  bool IsDestroyed() const { return mDestroyed; }
  Trusted::LogicSet* LogicSetComponent() const { return mLogicSet; }
  TrustedUnitDefenseComponent* DefenseComponent() const { return mTrustedDefenseData; }
  TrustedUnitAttackComponent* AttackComponent() const { return mTrustedAttackData; }
  TrustedUnitSpeedComponent* TrustedSpeedComponent() const { return mTrustedSpeedData; }
  TrustedUnitParamSetComponent* ParamSetComponent() const { return mTrustedParamSet; }
  TrustedUnitProgressComponent* ProgressComponent() const { return mTrustedUnitProgress; }
  TrustedAbilitySetComponent* AbilitySetComponent() const { return mTrustedAbilitySetData; }
  TrustedUnitMoveProxyComponent* MoveComponent() const { return mTrustedUnitMoveComponent; }
  TrustedLifeTime* LifeTimeComponent() const { return mTrustedLifeTime; }
  TrustedStrategyComponent* StrategyComponent() const { return mTrustedStrategy; }
  TrustedResourcesComponent* TrustedResourcesPart() const { return mTrustedResourcesComponent; }
  TrustedVisualObjectSetComponent* VisualObjectSet() const { return mTrustedFxObjectSet; }

 protected:
  // The base's collection hook ends in the same Destroy() that can be called directly, so a change
  // to Destroy() has to hold for both ways in.
  void Collect() override { Destroy(); }

 private:
  void OnDie(bool donePassiveAbilities, uint8_t deathAnimId);
  void OnDieByTimer(uint8_t deathAnimId);
  // One handler and one subscription serve both directions, dying and reviving; the flag tells
  // which of them happened.
  void OnDieReviveByHealth(bool isAlive);
  void OnRevive();
  void FinallyRevived();
  void ShowRevive();
  void InitRestrictions(const Common::IInitRestrictions* restrictions);
  void TickRevive();
  void TickRestrictions();
  void ChangePosition(Geom2d::Vector position);
  void ChangeSize(const Geom2d::Shape& shape);
  // The payload is passed apart from this because a query returns the payload, and in a peer world
  // that is the wrapper rather than this object.
  void CreateGeometry(IUnitImpl* payload, Geom2d::Vector position, float size);
  void DestroyGeometry();
  void Unsubscribe();
  // Each component added to the constructor needs its counterpart here, since raw pointers release
  // nothing by themselves.
  void ReleaseComponents();
  ID<LogicImpact> ApplySelfImpact(LogicImpact* impact);

  UnitP2pSyncInfo mP2PSyncInfo;
  std::string mSkinName;
  std::string mName;
  Trusted::CharacterRole mCharacterRole = Trusted::CharacterRole::Undefined;
  ISpawnPoint* mSpawner = nullptr;
  IServerWorld* mWorld = nullptr;
  IUnitEventNotifier* mEventNotifier = nullptr;
  // Invalid marks that no such impact is recorded. Keeping ids instead of pointers means that an
  // impact which has ended leaves no dangling address here.
  ID<LogicImpact> mDeathImpactId = ID<LogicImpact>::Invalid;
  ID<LogicImpact> mReviveImpactId = ID<LogicImpact>::Invalid;
  ID<LogicImpact> mInitRestrictionsImpactId = ID<LogicImpact>::Invalid;
  ID<LogicImpact> mInvulnerableImpactId = ID<LogicImpact>::Invalid;
  bool mRespawnable = true;
  // The timeout is a length of time, while the revive time below is a point on the clock; their
  // separate types keep them from being mixed up.
  DeltaTime mReviveTimeout = DeltaTime::Zero();
  Time mReviveTime = Time::Zero();
  Time mInitRestrictionsTime = Time::Zero();
  // Stays null when the world has no sorted set, so code that touches the circle must allow for
  // that.
  Common::CircleObjectSortedSet<IUnitImpl*>* mGeometrySet = nullptr;
  Common::ICircleObject<IUnitImpl*>* mGeometry = nullptr;
  Geom2d::Vector mShapeOffset;
  // The unit is the sole owner. The pointer from Polymorph() is null when there is no state and is
  // valid only as long as the unit holds that same state.
  std::unique_ptr<PolymorphState> mPolymorphState;
  Common::UnitData* mUnitData = nullptr;
  bool mDestroyed = false;

  // The components, in the order the constructor creates them.
  TrustedSpawnerControllerComponent* mTrustedSpawnerController = nullptr;
  // All these pointers start null, so creation order matters: a component that asks the unit for a
  // later one while being built gets null. The logic set, for instance, is created before the
  // parameter set and cannot reach it from its own constructor.
  TrustedLifeTime* mTrustedLifeTime = nullptr;
  TrustedEntityTimeComponent* mTrustedTimeComponent = nullptr;
  TrustedEntityExistenceComponent* mTrustedExistence = nullptr;
  TrustedUnitSynchronizerComponent* mTrustedSynchronizer = nullptr;
  TrustedUnitPositionComponent* mTrustedUnitPosition = nullptr;
  TrustedVisualObjectSetComponent* mTrustedFxObjectSet = nullptr;
  Trusted::LogicSet* mLogicSet = nullptr;
  TrustedUnitProgressComponent* mTrustedUnitProgress = nullptr;
  TrustedUnitParamSetComponent* mTrustedParamSet = nullptr;
  TrustedUnitDefenseComponent* mTrustedDefenseData = nullptr;
  TrustedUnitSpeedComponent* mTrustedSpeedData = nullptr;
  TrustedUnitAttackComponent* mTrustedAttackData = nullptr;
  TrustedUnitAbilityComponent* mTrustedAbilityData = nullptr;
  TrustedUnitTagComponent* mTrustedUnitTag = nullptr;
  TrustedAbilitySetComponent* mTrustedAbilitySetData = nullptr;
  TrustedStrategyComponent* mTrustedStrategy = nullptr;
  ITrustedStrategyComponent* mTrustedStrategyWrapped = nullptr;
  TrustedResourcesComponent* mTrustedResourcesComponent = nullptr;
  TrustedUnitSelectedActiveSlotComponent* mTrustedUnitSelectedActiveSlot = nullptr;
  TrustedUnitMetaEquipmentComponent* mTrustedUnitMetaEquipmentComponent = nullptr;
  TrustedUnitMoveProxyComponent* mTrustedUnitMoveComponent = nullptr;

  TrustedLifeTime::DieByTimerEvent::Subscription mDieByTimerSubscription = 0;
  uint64_t mDieReviveSubscription = 0;
  uint64_t mPositionSubscription = 0;
  uint64_t mSizeSubscription = 0;
  // These flags, not the token values, record whether a subscription is held, so a token of 0 need
  // not mean that there is none. Set and clear each flag together with its token. The timer
  // subscription has no flag of its own.
  bool mDieReviveSubscribed = false;
  bool mPositionSubscribed = false;
  bool mSizeSubscribed = false;
};

// The unit builder of the world's factory map: a UnitImpl over the data.
IUnitImpl* BuildUnitImpl(const UnitP2pSyncInfo& p2PSyncInfo, Common::UnitData* baseUnitData, IServerWorld& world,
                         IUnitEventNotifier* eventNotifier, ISpawnPoint* spawner, ISpawnOwner* spawnOwner,
                         DeltaTime lifeTime, uint8_t timeoutDeathAnim, IWrappersFactoryTrusted& wrappersFactory);

}  // namespace Shared::Battle::Trusted
