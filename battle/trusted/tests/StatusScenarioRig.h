#pragma once

// What the statuses' end-to-end and determinism tests share: ability data
// built in code, written as "algorithms.bytes" into a temporary folder and
// read back, and a trusted world of the world's own units that casts it.
// The records: a stacking damage over time, an enemy's control stun, a
// blink, a stasis, a charm and a fear, and a summon.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle/common/abilitydata/AbilityRecords.h"
#include "battle/common/abilitydata/AlgorithmRecords.h"
#include "battle/common/abilitydata/CompiledFunctionData.h"
#include "battle/common/abilitydata/DynamicDataRecords.h"
#include "battle/common/abilitydata/PredicateRecords.h"
#include "battle/common/abilitydata/SlotOperationRecords.h"
#include "battle/common/abilitydata/StatusRecords.h"
#include "battle/common/abilitydata/ValueRecords.h"
#include "battle/common/units/UnitParamSetComponent.h"
#include "battle/trusted/algorithms/Ability.h"
#include "battle/trusted/algorithms/DynamicData.h"
#include "battle/trusted/algorithms/FatAlgorithmContext.h"
#include "battle/trusted/algorithms/UnitFormulas.h"
#include "battle/trusted/entities/CastAction.h"
#include "battle/trusted/entities/StatusInfo.h"
#include "battle/trusted/impacts/BaseStatus.h"
#include "battle/trusted/impacts/ChangeHP.h"
#include "battle/trusted/impacts/CrowdControlImpacts.h"
#include "battle/trusted/impacts/ImpactHolder.h"
#include "battle/trusted/impacts/ImpactKinds.h"
#include "battle/trusted/impacts/MoveStatus.h"
#include "battle/trusted/impacts/RestrictionImpacts.h"
#include "battle/trusted/impacts/StrategyImpacts.h"
#include "battle/trusted/impacts/Summon.h"
#include "battle/trusted/world/UnitImpl.h"
#include "core/pools/ObjectPool.h"
#include "formula/compiler/Compiler.h"
#include "formula/serialization/Serialization.h"
#include "testing/TempFolder.h"
#include "testing/trusted/AlgorithmRig.h"
#include "testing/trusted/TrustedTestNames.h"

namespace StatusScenario {

using namespace TrustedTestNames;

// The cast context's providers: [0] the primal target, [1] the caster,
// [2] the anchor, then [3] the unit a test casts at.
constexpr int32_t TARGET_PROVIDER = 3;

constexpr uint32_t Bit(StatusFlags flag) { return 1u << uint32_t(flag); }

inline std::unique_ptr<CompiledFunctionData> Formula(const char* text) {
  UnitType::EnsureRegistered();
  auto compiler = Quill::Compiler::Compiler::Construct();
  compiler->RegisterType(UnitType::Instance);
  auto built = compiler->Build(text);
  if (!built) return std::make_unique<CompiledFunctionData>();
  return std::make_unique<CompiledFunctionData>(std::string(text),
                                                Quill::Serialization::BaseFactory::Instance().ExprSerialize(built.get()));
}

// The pools of what the statuses build: how many are out.
inline std::vector<int32_t> PooledInUse() {
  return {Shared::ObjectPool<BaseStatus>::Current().UsingCount(),
          Shared::ObjectPool<MoveStatus>::Current().UsingCount(),
          Shared::ObjectPool<StatusInfo>::Current().UsingCount(),
          Shared::ObjectPool<StatusStackableState>::Current().UsingCount(),
          Shared::ObjectPool<InstantaneousImpactHolder>::Current().UsingCount(),
          Shared::ObjectPool<ContinuousImpactHolder>::Current().UsingCount(),
          Shared::ObjectPool<ChangeHP>::Current().UsingCount(),
          Shared::ObjectPool<Stun>::Current().UsingCount(),
          Shared::ObjectPool<Stasis>::Current().UsingCount(),
          Shared::ObjectPool<TotalRestrictionImpact>::Current().UsingCount(),
          Shared::ObjectPool<Charm>::Current().UsingCount(),
          Shared::ObjectPool<Fear>::Current().UsingCount(),
          Shared::ObjectPool<Summon>::Current().UsingCount(),
          Shared::ObjectPool<ImpactSpawner>::Current().UsingCount(),
          Shared::ObjectPool<BasicRangeAttack>::Current().UsingCount()};
}

// Description 8: a creep of 1,000 health; 9: the same with a tenacity of 0.25.
inline RigOptions Options() {
  RigOptions options;
  options.realUnits = true;
  options.sharedTransport = true;
  options.describe = [](std::vector<std::unique_ptr<UnitDescriptionData>>& units) {
    for (auto& unit : units) {
      if (unit->DescriptionId == 8 || unit->DescriptionId == 9) {
        unit->Health = std::make_unique<IntGrowParameter>(1000, 0, 0);
      }
      if (unit->DescriptionId == 9) unit->TenacityBase = std::make_unique<FloatGrowParameter>(0.25f, 0.0f, 0.0f);
    }
  };
  return options;
}

// Ability data built in code, written as "algorithms.bytes" into a
// temporary folder and installed from the file read back. Each ability
// creates one status on its primal target (or its caster) at once; the
// cast context holds [0] the primal target, [1] the caster, [2] the anchor.
// Records take their ids in the order they are added, and the compiler picks
// the order of a call's arguments: a call adds at most one record in them.
class AbilityFile {
 public:
  AbilityFile() {
    PredicateSData yes;
    mTrue = mData.Add(118, yes);
    FatAlgorithmContextSData plain;
    mPlainContext = mData.Add(43, plain);
  }
  ~AbilityFile() { AlgorithmData::Uninstall(); }
  AbilityFile(const AbilityFile&) = delete;
  AbilityFile& operator=(const AbilityFile&) = delete;

  AlgorithmData& Data() { return mData; }
  AlgorithmID True() const { return mTrue; }
  AlgorithmID PlainContext() const { return mPlainContext; }

  // A status context whose providers copy these of the cast context.
  AlgorithmID CopyingContext(std::vector<int32_t> castProviders) {
    FatAlgorithmContextSData context;
    context.ContextDDataProvidersParentContext.emplace();
    for (int32_t provider : castProviders) {
      DDataCopySData copy;
      copy.DataStreamId = provider;
      context.ContextDDataProvidersParentContext->push_back(mData.Add(38, copy));
    }
    return mData.Add(43, context);
  }
  // A status context that copies these providers of the cast context,
  // then adds these data sources over the copies (each after the copies).
  AlgorithmID SourcesContext(std::vector<int32_t> castProviders, std::vector<AlgorithmID> sources) {
    FatAlgorithmContextSData context;
    context.ContextDDataProvidersParentContext.emplace();
    for (int32_t provider : castProviders) {
      DDataCopySData copy;
      copy.DataStreamId = provider;
      context.ContextDDataProvidersParentContext->push_back(mData.Add(38, copy));
    }
    context.ContextDDataProvidersCurrentContext.emplace(std::move(sources));
    return mData.Add(43, context);
  }
  AlgorithmID Continuous(int32_t row, auto& impact) {
    ContinuousImplactHolderSData holder;
    holder.Predicate = mTrue;
    holder.Impact = mData.Add(row, impact);
    holder.ImpactActiveTime = Rune<DeltaTimeRuneStaticData>({DeltaTime::Infinity()});
    holder.ImpactPeriod = Rune<DeltaTimeRuneStaticData>({DeltaTime::Infinity()});
    return mData.Add(76, holder);
  }
  AlgorithmID Instant(int32_t row, auto& impact, int32_t periodMs) {
    InstantaneousImpactHolderSData holder;
    holder.Predicate = mTrue;
    holder.Impact = mData.Add(row, impact);
    holder.Offset = DeltaTime(0);
    holder.OneTime = periodMs == 0;
    holder.Period = Rune<DeltaTimeRuneStaticData>({DeltaTime(periodMs)});
    return mData.Add(77, holder);
  }
  // Ability `id` whose one action creates `status` (row 141 or 142) in
  // `statusContext`; `functions` are its compiled functions.
  // `slots` are the ability's custom slots: a signal's name and the action
  // it runs. `createKind` is the action's row: a status (6) or a target
  // dispatch (7).
  void AddAbility(int32_t id, AlgorithmID status, AlgorithmID statusContext, std::vector<const char*> functions = {},
                  std::vector<std::pair<std::string, AlgorithmID>> slots = {}, int32_t lifeTimeMs = 100,
                  int32_t createKind = 6) {
    CreateFatAlgorithmSData create;
    create.FatAlgorithm = status;
    create.FatAlgorithmContext = statusContext;
    AbilityMacroactionSData macro;
    macro.Actions.emplace(std::vector<AlgorithmID>{mData.Add(createKind, create)});
    macro.RunCount = Rune<IntRuneStaticData>({1});
    macro.Period = Rune<DeltaTimeRuneStaticData>({DeltaTime(0)});
    macro.StartOffset = Rune<DeltaTimeRuneStaticData>({DeltaTime(0)});
    BasicRangeAbilitySData ability;
    ability.ActionList.emplace(std::vector<AlgorithmID>{mData.Add(12, macro)});
    ability.LifeTime = Rune<DeltaTimeRuneStaticData>({DeltaTime(lifeTimeMs)});
    if (!slots.empty()) ability.CustomSlots.emplace();
    for (auto& [name, action] : slots) {
      auto slot = std::make_unique<SlotSData>();
      slot->Name = name;
      slot->OnAction = action;
      ability.CustomSlots->push_back(std::move(slot));
    }
    ability.CoolDown = Rune<DeltaTimeRuneStaticData>({DeltaTime(0)});
    ability.CoolDownFuncId = CompiledFunctionId::Invalid;
    ability.Functions.emplace();
    for (const char* text : functions) ability.Functions->push_back(Formula(text));
    mData.File().AddAbility(id, 0, "ability " + std::to_string(id), mData.Add(1, ability), mPlainContext);
  }
  // A slot's action set that creates `status` in `statusContext`.
  AlgorithmID CreateStatusOnSignal(AlgorithmID status, AlgorithmID statusContext) {
    CreateFatAlgorithmSData create;
    create.FatAlgorithm = status;
    create.FatAlgorithmContext = statusContext;
    SlotActionSetSData set;
    set.Actions.emplace(std::vector<AlgorithmID>{mData.Add(6, create)});
    return mData.Add(15, set);
  }
  // The file's bytes as they stand.
  std::vector<uint8_t> Bytes() { return mData.File().Bytes(); }
  // Writes the file into the folder and installs what reads back from it.
  void Install() {
    const std::string path = mFolder.Write("algorithms.bytes", mData.File().Bytes());
    StaticDataFactory::SetDataProvider(std::make_shared<const BlobDataProvider>(Testing::TempFolder::Read(path)));
    StaticDataFactory::Instance();
    RegisterImpactKinds();
  }

 private:
  Testing::TempFolder mFolder;
  AlgorithmData mData;
  AlgorithmID mTrue;
  AlgorithmID mPlainContext;
};

// A trusted world of the world's own units over an ability file.
class StatusWorld {
 public:
  explicit StatusWorld(RigOptions options = Options()) : Rig(std::move(options)) {}
  StatusWorld(const StatusWorld&) = delete;
  StatusWorld& operator=(const StatusWorld&) = delete;

  // Ends what still runs and lets it go back to its pools.
  void Drain() {
    for (auto* status : Rig.World->ServerData().mStatuses) status->Terminate();
    for (auto* running : Rig.World->ServerData().mAbilities) {
      if (auto* ability = dynamic_cast<Ability*>(running)) ability->Cancel();
    }
    for (int32_t i = 0; i < 120; ++i) Rig.Tick();
  }

  UnitImpl* Spawn(int32_t id, PlayerRole role, int16_t description, Geom2d::Vector at) {
    return dynamic_cast<UnitImpl*>(Rig.SpawnUnit(EntityId(id), role, description, at));
  }
  // A cast at a position (the caster's own cast there); a cast at a unit
  // also offers the unit (as the cast context's provider 3), and any more
  // after it, to the statuses the ability makes.
  bool Cast(UnitImpl& caster, int32_t ability, Geom2d::Vector at) {
    return CastAt(caster, ability,
                  UniversalTarget::CreateEntityPositionDirection(caster.Id(), at, Geom2d::Vector(1, 0))) != nullptr;
  }
  bool Cast(UnitImpl& caster, int32_t ability, UnitImpl& target, std::vector<UnitImpl*> more = {}) {
    Ability* cast = CastAt(caster, ability, UniversalTarget::CreateEntity(target.Id()));
    if (cast == nullptr || cast->Context()->DDataCount() != TARGET_PROVIDER) return false;
    more.insert(more.begin(), &target);
    for (UnitImpl* unit : more) {
      UnitProviderWrapper* provider = UnitProviderWrapper::Create(unit);
      cast->Context()->AppendDData(provider);
      provider->Release();
    }
    return true;
  }
  Ability* CastAt(UnitImpl& caster, int32_t ability, UniversalTarget target) {
    CastAction cast(ID<ICastAttempt>(++mCasts), caster.Id(), ability, target, AbilitySlotType::Active,
                    AbilitySlotId(2), 0);
    if (!Rig.World->ApplyCast(cast, true, nullptr)) return nullptr;
    return dynamic_cast<Ability*>(Rig.World->ServerData().mAbilities.back());
  }
  int32_t Now() const { return int32_t(Rig.World->TickStart().FromZero().MilliSeconds()); }
  // Ticks until the tick that starts at `ms` has run.
  void RunTill(int32_t ms) {
    while (Now() < ms) Rig.Tick();
  }
  std::vector<BaseStatus*> StatusesOn(const IUnitImpl& unit) const {
    std::vector<BaseStatus*> found;
    for (auto* running : Rig.World->ServerData().mStatuses) {
      auto* status = dynamic_cast<BaseStatus*>(running);
      if (status != nullptr && !status->IsDead() && status->Target() == unit.Id()) found.push_back(status);
    }
    return found;
  }
  static int32_t Health(const UnitImpl& unit) { return unit.Data()->HealthComponent()->Health(); }
  static const UnitParamSetComponent& Params(const UnitImpl& unit) {
    return *dynamic_cast<const UnitParamSetComponent*>(unit.Data()->UnitParams());
  }

  AbilityFile File;
  TrustedWorldRig Rig;

 private:
  // Strategies' steps reach the points they ask for.
  const bool mOpen = (Rig.Movement.AvoidanceReachesTarget = true);
  int32_t mCasts = 0;
};


// --- the records -----------------------------------------------------------------------------

// A damage over time of the ability's first formula (or `formula`).
inline ChangeHPSData DotDamage(ChangeHPMode mode = ChangeHPMode::Pure, int32_t formula = 0) {
  ChangeHPSData damage;
  damage.FormulaId = CompiledFunctionId(formula);
  damage.ChangeMode = mode;
  damage.ChangeType = ChangeHPType::Dot;
  return damage;
}

// A status of one stack that lasts `ttlMs` on `target`, with no affector
// unless one is named.
inline BaseStatusSData PlainStatus(int32_t ttlMs, int32_t affector = -1, int32_t target = TARGET_PROVIDER) {
  BaseStatusSData status;
  status.TargetDData = target;
  status.AffectorDData = affector;
  status.NameId = 1;
  status.Ttl = Rune<DeltaTimeRuneStaticData>({DeltaTime(ttlMs)});
  status.MaxStackCount = Rune<ByteRuneStaticData>({uint8_t(0)});
  return status;
}

// Three stacks, refreshed by each application, 2,000 ms; a pure -10 every
// 500 ms on the cast's unit, scaled by half a step for every stack beyond
// the first.
inline void AddDamageOverTime(AbilityFile& file, int32_t ability, int32_t target = TARGET_PROVIDER) {
  ChangeHPSData damage = DotDamage();
  damage.ModifyValueByStatusStack = 0.5f;
  BaseStatusSData status = PlainStatus(2000, -1, target);
  status.MaxStackCount = Rune<ByteRuneStaticData>({uint8_t(3)});
  status.Flags = Bit(StatusFlags::Stack_RefreshLifeTime);
  status.ImpactsHolders.emplace(std::vector<AlgorithmID>{file.Instant(87, damage, 500)});
  file.AddAbility(ability, file.Data().Add(141, status), file.PlainContext(), {"-10"});
}

// A control stun of 2,000 ms on the cast's unit.
inline void AddStun(AbilityFile& file, int32_t ability, int32_t target = TARGET_PROVIDER) {
  ImpactSData plain;
  BaseStatusSData stun;
  stun.TargetDData = target;
  stun.AffectorDData = -1;
  stun.NameId = 2;
  stun.Ttl = Rune<DeltaTimeRuneStaticData>({DeltaTime(2000)});
  stun.MaxStackCount = Rune<ByteRuneStaticData>({uint8_t(0)});
  stun.Flags = Bit(StatusFlags::Control) | Bit(StatusFlags::StunAndKnock);
  stun.ImpactsHolders.emplace(std::vector<AlgorithmID>{file.Continuous(72, plain)});
  file.AddAbility(ability, file.Data().Add(141, stun), file.PlainContext());
}

// The caster's blink to the cast position: there at once, in the blink
// for 1,000 ms.
inline void AddBlink(AbilityFile& file, int32_t ability) {
  TwoPointsTrajectoryDDataSourceSData line;
  line.StartProviderId = 0;
  line.EndProviderId = 1;
  line.FixedStartPosition = true;
  line.FixedEndPosition = true;
  line.UseLifeTime = true;
  line.Velocity = Testing::Trusted::Number(10.0f);
  line.LifeTime = Duration(1000);
  line.StartOffset = Duration(0);
  MoveStatusSData blink;
  blink.TargetDData = 1;
  blink.AffectorDData = -1;
  blink.NameId = 3;
  blink.Ttl = Rune<DeltaTimeRuneStaticData>({DeltaTime(1000)});
  blink.MaxStackCount = Rune<ByteRuneStaticData>({uint8_t(0)});
  blink.Flags = Bit(StatusFlags::Move);
  blink.SetMoveType(UnitMoveType::TeleportBlink);
  // After the two copies (anchor, primal target) and the status's own
  // target and lifetime.
  blink.TrajectoryProviderId = 4;
  blink.Offset = DeltaTime(0);
  const AlgorithmID status = file.Data().Add(142, blink);
  file.AddAbility(ability, status, file.SourcesContext({2, 0}, {file.Data().Add(36, line)}));
}

// The caster's own stasis, 1,000 ms.
inline void AddStasis(AbilityFile& file, int32_t ability) {
  ImpactSData plain;
  BaseStatusSData stasis;
  stasis.TargetDData = 1;
  stasis.AffectorDData = -1;
  stasis.NameId = 4;
  stasis.Ttl = Rune<DeltaTimeRuneStaticData>({DeltaTime(1000)});
  stasis.MaxStackCount = Rune<ByteRuneStaticData>({uint8_t(0)});
  stasis.ImpactsHolders.emplace(std::vector<AlgorithmID>{file.Continuous(70, plain)});
  file.AddAbility(ability, file.Data().Add(141, stasis), file.PlainContext());
}

// A charm of 60 s walking the cast's unit to 1 from the caster (row 44),
// or a fear of 1 s sending it to 3 from the caster (row 45).
inline void AddControllerStrategy(AbilityFile& file, int32_t ability, bool charm, int32_t target = TARGET_PROVIDER) {
  ControllerSlaveStrategySData impact;
  impact.ControllerProviderId = 0;
  impact.Distance = charm ? 1.0f : 3.0f;
  impact.IgnoreUnitSize = true;
  BaseStatusSData status;
  status.TargetDData = target;
  status.AffectorDData = -1;
  status.NameId = uint16_t(charm ? 5 : 6);
  status.Ttl = Rune<DeltaTimeRuneStaticData>({DeltaTime(charm ? 60000 : 1000)});
  status.MaxStackCount = Rune<ByteRuneStaticData>({uint8_t(0)});
  status.Flags = Bit(StatusFlags::Control) | Bit(StatusFlags::FearCharmTaunt);
  status.ImpactsHolders.emplace(std::vector<AlgorithmID>{file.Continuous(charm ? 44 : 45, impact)});
  const AlgorithmID created = file.Data().Add(141, status);
  file.AddAbility(ability, created, file.CopyingContext({1}));
}

// A summon of description 8 on the caster's side at the cast position,
// standing still for 30 s.
inline void AddSummon(AbilityFile& file, int32_t ability) {
  PointTrajectoryDDataSourceSData point;
  point.ProviderId = 0;
  point.FixedPosition = true;
  point.LifeTime = Duration(100000);
  SummonSData summon;
  summon.UnitDescriptionID = 8;
  summon.SkinID = 0;
  summon.Strategy = StrategyType::NOP;
  summon.TimeToLife = Rune<DeltaTimeRuneStaticData>({DeltaTime(30000)});
  summon.TimeoutDeathAnim = 2;
  // After the copy and the status's own target and lifetime.
  summon.TrajectoryProviderId = 3;
  summon.Tag = std::string("Imp");
  summon.Side = SpawnSide::Ally;
  BaseStatusSData status;
  status.TargetDData = 1;
  status.AffectorDData = -1;
  status.NameId = 7;
  status.Ttl = Rune<DeltaTimeRuneStaticData>({DeltaTime(100)});
  status.MaxStackCount = Rune<ByteRuneStaticData>({uint8_t(0)});
  status.ImpactsHolders.emplace(std::vector<AlgorithmID>{file.Instant(94, summon, 0)});
  const AlgorithmID created = file.Data().Add(141, status);
  file.AddAbility(ability, created, file.SourcesContext({0}, {file.Data().Add(32, point)}));
}

// Every record above, abilities 301 to 307, and those on the cast's unit
// also on the caster itself, 311 to 314.
inline void AddEveryStatus(AbilityFile& file) {
  AddDamageOverTime(file, 301);
  AddStun(file, 302);
  AddBlink(file, 303);
  AddStasis(file, 304);
  AddControllerStrategy(file, 305, true);
  AddControllerStrategy(file, 306, false);
  AddSummon(file, 307);
  AddDamageOverTime(file, 311, 1);
  AddStun(file, 312, 1);
  AddControllerStrategy(file, 313, true, 1);
  AddControllerStrategy(file, 314, false, 1);
}

// The impact spawners of the world.
inline std::vector<ImpactSpawner*> ImpactSpawners(const TrustedWorldRig& rig) {
  std::vector<ImpactSpawner*> found;
  for (ISpawnPoint* spawner : rig.World->Spawners()) {
    if (auto* typed = dynamic_cast<ImpactSpawner*>(spawner)) found.push_back(typed);
  }
  return found;
}

}  // namespace StatusScenario
