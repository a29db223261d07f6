/*
 * Runs a battle's template bots: it indexes the templates, keeps one world snapshot for them all
 * and turns each bot's behaviour tree into commands. Init has to come first, since before it Tick
 * does nothing and template bots are refused. On a tick, Resources either builds the snapshot or
 * marks it stale, and the first read of a stale one makes the late build. A bot's OnNewTick then
 * carries its remembered indices over to the current snapshot, and ProcessStep lets the tree fill
 * a small queue that is written out as commands.
 */
#include "battle/trusted/ai/AiResources.h"

#include <algorithm>
#include <cfloat>

#include "battle/common/commands/Commands.h"
#include "battle/common/slots/AbilitySlot.h"
#include "battle/common/targeting/TargetSelectors.h"
#include "battle/common/units/AbilitySetComponents.h"
#include "battle/trusted/ai/AbilityTriggers.h"
#include "battle/trusted/ai/StrategyElements.h"
#include "battle/trusted/entities/IServerWorld.h"
#include "battle/trusted/impacts/StrategyFactory.h"
#include "core/diag/Diagnostics.h"

namespace Shared::Battle::Trusted::Ai {

using Common::AbilitySlotType;
using Common::AiTemplateDescData;
using Common::UniversalTarget;
using TargetType = Common::AiTriggerAbilityData::TargetType;

namespace {
// A template bot with its tree, queue and lists takes about this much of
// the arena (its blocks with their headers).
constexpr size_t BOT_BYTES = 2048;
// Init combines these: 3 spawn points give 24 bots, which the minimum raises to 32, so 65536 bytes
// are reserved; 5 points give 40 bots and 81920 bytes.
constexpr size_t BOTS_PER_SPAWNER = 8;
constexpr size_t MIN_BOTS = 32;
}  // namespace

Resources::Resources() { AiConfiguration::RegisterReader(); }
Resources::~Resources() {
  // Bots still alive keep the arena until the last of them goes.
  BotArena::Release(mArena);
}

std::unique_ptr<IAIResourcesHandler> BuildStaticResources() { return std::make_unique<Resources>(); }

void Resources::Init(IServerWorld& serverWorld, const Common::BattleData& battleData, Common::SharedData& mSharedData,
                     ServerOnlyData& mServerData) {
  Init(serverWorld, battleData, mSharedData, SpawnPointsOf(mServerData));
}

void Resources::Init(IServerWorld& serverWorld, const Common::BattleData& battleData, Common::SharedData& mSharedData,
                     std::span<ISpawnPoint* const> spawners) {
  // Only pointers are stored, here and later in the bots, so the descriptions have to outlive
  // both. Null entries are skipped.
  for (const AiTemplateDescData* aiTemplate : battleData.TemplateDescriptions) {
    if (aiTemplate != nullptr) strategyTemplates.insert_or_assign(aiTemplate->templateId, aiTemplate);
  }
  // Room for as many bots as the spawn points are likely to keep alive at
  // once, so that the units spawned later build theirs without the heap;
  // the blocks of the bots that go are handed out again.
  mArena->Reserve(std::max(spawners.size() * BOTS_PER_SPAWNER, MIN_BOTS) * BOT_BYTES);
  // The context has to exist before the builder, which is handed its pool manager.
  aiStrategyContext = std::make_unique<AiStrategyContext>();
  worldStateBuilder = std::make_unique<WorldStateBuilder>(mSharedData, spawners, aiStrategyContext->poolManager);
  // This first snapshot does not count as unread: mRead starts true, so the first Tick builds
  // again in any case.
  worldStateBuilder->BuildNextTick(serverWorld);
}

// Builds eagerly only if the previous snapshot was read or a bot was made since. A battle without
// readers therefore stops building after one unread snapshot, and a late read in tick 5 makes tick
// 6 build at once again.
void Resources::Tick(IServerWorld& world) {
  if (!IsInitialized()) return;
  if (!mRead) {
    // No bot read the last snapshot: none is likely to read this one.
    mStale = true;
    // Kept for CatchUp, so this world has to stay alive until the tick's readers are done.
    mStaleWorld = &world;
  } else {
    mRead = false;
    mStale = false;
    worldStateBuilder->BuildNextTick(world);
  }
  // Runs on skipped ticks too, so avoidance records never last longer than one tick.
  aiStrategyContext->OnNewTick();
}

// Reached through GetData, which sets mRead right afterwards, so the next tick builds without
// waiting for a reader. With mStale cleared, further readers in the same tick share this build.
void Resources::CatchUp() {
  mStale = false;
  if (mStaleWorld != nullptr) worldStateBuilder->BuildNextTick(*mStaleWorld);
  mStaleWorld = nullptr;
}

// Other strategy types go straight to the factory. A template strategy comes back null for an
// unknown template id, before Init or without a unit, so the caller has to check the result.
std::unique_ptr<Strategy> Resources::BuildStrategy(Common::StrategyType strategyType, IUnitImpl* unit, IServerWorld&,
                                                   const Common::AiConfiguration* aiConfig, int32_t templateId) {
  if (strategyType != Common::StrategyType::TemplateStrategy) return Factory::CreateStrategy(strategyType, unit);
  auto found = strategyTemplates.find(templateId);
  if (found == strategyTemplates.end() || !IsInitialized() || unit == nullptr) return nullptr;
  // The new bot reads the next tick's snapshot.
  mRead = true;
  // While this scope is open, BotArena::Allocate draws on the battle's arena instead of the heap,
  // so it has to be opened before the bot is constructed.
  const BotArena::Scope scope(mArena);
  return std::make_unique<StrategyTemplateBot>(*this, unit, *found->second, aiConfig);
}

StrategyTemplateBot::StrategyTemplateBot(Resources& aiResourcesValue, IUnitImpl* unitImpl,
                                         const AiTemplateDescData& aiTemplate,
                                         const Common::AiConfiguration* aiConfigValue)
    : aiResources(&aiResourcesValue), selfUnit(unitImpl), mTemplate(&aiTemplate) {
  if (const AiConfiguration* config = AiConfiguration::Of(aiConfigValue)) {
    // A list that is present but empty still sets mCustomWp, and BuildStrategy then prefers it to
    // the unit's own waypoints.
    if (config->CustomWp) mCustomWp.emplace(config->CustomWp->begin(), config->CustomWp->end());
  }
}

// Indices are positions in one snapshot and may mean another unit in the next. The old ones are
// therefore translated with the previous time and ids first, and only then are the new time and
// ids stored for the next call.
void StrategyTemplateBot::OnNewTick(Battle::IWorld&) {
  // Fetched before anything else: this makes the build the tick may have skipped, and it marks the
  // snapshot as read.
  const AiStateData& data = aiResources->GetData();
  World& world = *data.world;
  StateWorld& state = *data.state;
  const BotArena::Scope scope(aiResources->Arena());
  if (strategy) {
    const Actualizer actualizer = aiResources->GetActualizer(lastTime, oldIds);
    selfIndex = actualizer.ActualizeIndex(selfIndex);
    strategy->Actualize(actualizer);
    // An own index lost in translation is looked up again by id. While it stays negative the tree
    // is kept, but neither it nor ProcessStep runs for this bot.
    if (selfIndex < 0) selfIndex = world.GetUnitIndexById(selfUnit->Id());
  } else {
    selfIndex = world.GetUnitIndexById(selfUnit->Id());
    // A unit not in the snapshot yet builds its tree on the tick it is.
    if (selfIndex >= 0) strategy = BuildStrategy(world, state);
  }
  // The snapshot's ids, gathered once by the builder for every bot; copied
  // only when they are not the list the bot already holds.
  if (oldIdsVersion != aiResources->UnitIdsVersion()) {
    const ListGrowable<EntityId>& ids = aiResources->UnitIds();
    const EntityId* snapshotIds = ids.begin();
    oldIds.Assign(ids.Count(), [snapshotIds](int32_t i) { return snapshotIds[i]; });
    oldIdsVersion = aiResources->UnitIdsVersion();
  }
  lastTime = state.time;
  if (strategy && selfIndex >= 0) strategy->OnNewTick(selfIndex, world, state);
}

void StrategyTemplateBot::ProcessStep(IServerWorld& world, CommandWriter& commandSet) {
  // Cleared before the early return, so that a bot without a tree or a place in the snapshot does
  // not leave an earlier step's commands in the queue.
  cmdQueue.Clear();
  if (!strategy || selfIndex < 0) return;
  // The tree's lists (aggro records, routes) grow in the arena.
  const BotArena::Scope scope(aiResources->Arena());
  const AiStateData& data = aiResources->GetData();
  const int32_t dt = world.TickSpan().Length().MilliSeconds();
  // For a tick shorter than 1 ms StrategyBase returns without running the tree; the queue then
  // stays empty and Execute pushes nothing.
  strategy->Tick(cmdQueue, selfIndex, *data.world, *data.state, dt);
  // The snapshot's record of the bot's unit carries its id: no call into
  // the unit for it.
  cmdQueue.Execute(world, commandSet, selfUnit, data.world->GetUnit(selfIndex).id, *data.world);
}

// Puts under one root, in this order, the triggers not aimed at the current target, the fight
// branch and the movement branch. selfIndex has to be valid already, because the unit's snapshot
// record is read at once.
std::unique_ptr<IEngineStrategy> StrategyTemplateBot::BuildStrategy(World& world, StateWorld& state) {
  const AiTemplateDescData& aiTemplate = *mTemplate;
  AiStrategyContext& context = aiResources->StrategyContext();
  const Vector selfPosition = state.GetUnit(selfIndex).Position();
  auto blackboard = std::make_unique<EngineStrategyBlackboard>();
  blackboard->destination = selfUnit->Position();
  blackboard->returnPoint = selfPosition;

  ElementList rootChildren;
  // FLT_MAX means that no such trigger was found, which leaves the minimum taken for the chase
  // range unaffected.
  float otherTriggerRange = FLT_MAX;
  const float startAngle = selfUnit->InitDirection().AngleDegrees();
  const auto& triggers = aiTemplate.abilityTriggers;
  for (size_t i = 0; i < triggers.size(); ++i) {
    if (triggers[i] == nullptr || triggers[i]->targetType == TargetType::CurrentTarget) continue;
    float range = 0;
    std::unique_ptr<StrategyElementEventAbility> element = CreateEventAbility(*triggers[i], selfUnit, range, TriggerOwner(aiTemplate, i));
    if (!element) continue;
    otherTriggerRange = std::min(otherTriggerRange, range);
    element->startAngleDegrees = startAngle;
    rootChildren.push_back(std::move(element));
  }

  if (aiTemplate.canAttack) {
    blackboard->sosSignalsPool = context.sosSignalsPool;
    // The blackboard's destructor gives this set back, and the shared pointer stored just before
    // keeps the pool alive until then.
    blackboard->sosSignals = context.sosSignalsPool->Take();
    float baseAbilityRange = 0;
    ElementList fightChildren;
    for (size_t i = 0; i < triggers.size(); ++i) {
      if (triggers[i] == nullptr || triggers[i]->targetType != TargetType::CurrentTarget) continue;
      float range = 0;
      std::unique_ptr<StrategyElementEventAbility> element =
          CreateEventAbility(*triggers[i], selfUnit, range, TriggerOwner(aiTemplate, i));
      if (!element) continue;
      element->startAngleDegrees = startAngle;
      fightChildren.push_back(std::move(element));
      // With several base abilities the last one that yields an element sets the range. With none
      // it stays 0, and so does the chase range.
      if (triggers[i]->isBaseAbility) baseAbilityRange = range;
    }
    // Made after the loop because it needs the range found there, yet placed ahead of the fight
    // children in the sequence.
    auto finder = std::make_unique<StrategyElementFindAttackTarget>(aiTemplate, baseAbilityRange);
    finder->AddService(std::make_unique<StrategyElementUpdateReturnPoint>());
    // The chase closes in to the shorter range: base 5 with other triggers of 3 and 8 gives 3.
    // Without other triggers it stays 5, and a smallest range of 0 is ignored rather than forcing
    // contact.
    float chaseRange = baseAbilityRange;
    if (otherTriggerRange > 0) chaseRange = std::min(chaseRange, otherTriggerRange);
    if (aiTemplate.movementType != AiTemplateDescData::MovementType::Stand) {
      auto chase = std::make_unique<StrategyElementMoveToDestination>(context);
      chase->unitMovementType = selfUnit->MovementType();
      chase->AddService(std::make_unique<StrategyElementTargetToDestination>(chaseRange, Vector::Zero));
      fightChildren.push_back(std::move(chase));
    }
    if (aiTemplate.followTarget) {
      fightChildren.push_back(std::make_unique<StrategyElementAimToTarget>());
    } else {
      fightChildren.push_back(std::make_unique<StrategyElementTrue>());
    }
    ElementList sequence;
    sequence.push_back(std::move(finder));
    sequence.push_back(std::make_unique<StrategyElementSelector>(std::move(fightChildren)));
    rootChildren.push_back(std::make_unique<StrategyElementSequence>(std::move(sequence)));
  }

  if (aiTemplate.movementType != AiTemplateDescData::MovementType::Stand) {
    auto move = std::make_unique<StrategyElementMoveToDestination>(context);
    move->unitMovementType = selfUnit->MovementType();
    if (aiTemplate.movementType == AiTemplateDescData::MovementType::FolowPatron) {
      // Services run in the order they are added, so this one runs before the service that turns
      // the target into a destination.
      move->AddService(std::make_unique<StrategyElementPatronToTarget>());
      move->AddService(std::make_unique<StrategyElementTargetToDestination>(
          aiTemplate.folowRange, Vector(aiTemplate.patronOffsetX, aiTemplate.patronOffsetY)));
    } else if (aiTemplate.movementType == AiTemplateDescData::MovementType::MoveByWaypoints) {
      auto wayPoints = std::make_unique<StrategyElementMoveByWayPoints>(aiTemplate);
      // Custom waypoints come first, then those of the unit's snapshot record. Without either,
      // points stays unset, which SetWayPoints can tell from an empty list.
      std::optional<std::span<const Vector>> points;
      if (mCustomWp) {
        points = std::span<const Vector>(*mCustomWp);
      } else if (const std::vector<Vector>* group = world.GetUnit(selfIndex).GetWayPoints()) {
        points = std::span<const Vector>(*group);
      }
      wayPoints->SetWayPoints(*blackboard, points, selfPosition);
      move->AddService(std::move(wayPoints));
    }
    rootChildren.push_back(std::move(move));
  }

  auto root = std::make_unique<StrategyElementSelector>(std::move(rootChildren));
  // A missing tag and an empty one are treated alike: neither adds the service.
  if (aiTemplate.patronTag && !aiTemplate.patronTag->empty()) {
    root->AddService(std::make_unique<StrategyElementPatronTag>(*aiTemplate.patronTag));
  }
  return std::make_unique<StrategyBase>(std::move(root), std::move(blackboard));
}

void StrategyTemplateBot::SingleCommandQueue::Execute(IServerWorld& world, CommandWriter& commandSet,
                                                      IUnitImpl* mControlledUnit, World& aiWorld) {
  Execute(world, commandSet, mControlledUnit, mControlledUnit->Id(), aiWorld);
}

void StrategyTemplateBot::SingleCommandQueue::Execute(IServerWorld& world, CommandWriter& commandSet,
                                                      IUnitImpl* mControlledUnit, EntityId self, World& aiWorld) {
  using namespace Common::Commands;
  if (wpCommandsCount > 0) {
    commandSet.Push(SendWpReachedCommandData::Construct(self, world.TickStart(), wpReachedCommands[0].wpIndex));
  }
  if (mCommandsCount > 0) {
    const CommandMove& move = moveCommands[0];
    // The span starts with the tick and lasts as long as the move: a duration of 50 covers the
    // tick's first 50 ms.
    commandSet.Push(MoveToCommandData::Construct(self, TimeSpan(world.TickStart(), DeltaTime(move.duration)),
                                                 move.delta, move.rotation, move.isTryJump, move.isTryCrouch));
  }
  if (aCommandsCount <= 0) return;
  const CommandAbility& cast = abilityCommands[0];
  const IAbilitySet* set = mControlledUnit->AbilitySet();
  const Common::IAbilitySlotInfo* slotInfo =
      set != nullptr ? set->GetSlotInfo(AbilitySlotType::Active, cast.slotIndex) : nullptr;
  // Without slot information the target stays None. The later use of slotInfo relies on None
  // failing the validity check, so that check has to stay ahead of it.
  const UniversalTarget target =
      slotInfo != nullptr ? BuildTarget(cast.target, *slotInfo, world, aiWorld, mControlledUnit) : UniversalTarget::None;
  if (slotInfo == nullptr) {
    DBG::Diagnostics::Assert(false, "AI. Attack failed. Target is not valid. Slot [{0}, {1}], owner [id = {2}, descId = {3}]",
                             "Active", int32_t(cast.slotIndex.SerializeTo()), self.ToString(),
                             int32_t(mControlledUnit->DescriptionId()));
  }
  if (!target.IsValid()) return;
  // An id is drawn only once the target is valid, so a failed cast uses none up. Without an id
  // source the cast carries 0.
  IDSource<Common::ICastAttempt>* castIds = world.CastIdSource();
  const ID<Common::ICastAttempt> castId(castIds != nullptr ? castIds->GenNewId() : 0);
  commandSet.Push(TryCastAbilityCommandData::Construct(self, AbilitySlotType::Active, cast.slotIndex, target,
                                                       slotInfo->AbilityId(), castId, false));
}

// Turns the tree's target, a snapshot index or an aim point, into one the cast command accepts.
// The result stays None without a selector, for an index past the snapshot, or when the unit is no
// longer in the live world.
UniversalTarget StrategyTemplateBot::SingleCommandQueue::BuildTarget(const AbilityTarget& abilityTarget,
                                                                     const Common::IAbilitySlotInfo& slotInfo,
                                                                     IServerWorld& world, World& iWorld,
                                                                     IUnitImpl* mControlledUnit) {
  UniversalTarget result = UniversalTarget::None;
  const Common::ITargetSelectorData* selector = slotInfo.TargetSelector();
  if (selector != nullptr) {
    const Common::TargetSelectorProcessor processor = Common::TargetSelectorLogic::Construct(selector);
    Common::TargetSelectorParams params;
    // Index -1 aims at the point, and so does a valid index if the selector accepts a position in
    // place of a unit. With 4 units in the snapshot, index 3 is looked up and index 4 is not.
    if (abilityTarget.targetIndex < 0 || processor.AllowTargetAsPosition()) {
      result = processor.AimTo(world, mControlledUnit, abilityTarget.targetPoint, params, false);
    } else if (abilityTarget.targetIndex < iWorld.GetUnitsCount()) {
      // The index means something only in the snapshot, so the live unit is found through its id.
      if (const Battle::IUnit* target = world.FindUnit(iWorld.GetUnit(abilityTarget.targetIndex).id)) {
        result = processor.AimTo(world, mControlledUnit, target, params, false);
      }
    }
  }
  DBG::Diagnostics::Assert(result.IsValid(),
                           "AI. Attack failed. Target is not valid. Slot [{0}, {1}], owner [id = {2}, descId = {3}]",
                           "Active", int32_t(slotInfo.SlotTypeId().SerializeTo()), mControlledUnit->Id().ToString(),
                           int32_t(mControlledUnit->DescriptionId()));
  return result;
}

}  // namespace Shared::Battle::Trusted::Ai
