/*
 * Runs the trusted world and the client world in one thread, on one SharedData and one random
 * generator. Build makes the transport, the generator and the optional layer, lets the constructor
 * wire both worlds together, and then connects the player. From there logic ticks go through
 * BattleMixed to both worlds, while visual ticks reach the client world alone. Destroy ends the
 * worlds in an order that depends on whether this is a peer battle, and the destructor calls it if
 * nobody has.
 */
#include "client/battle/session/AsyncBattle.h"

#include <chrono>

#include "battle/trusted/ai/AiResources.h"
#include "battle/trusted/world/BattleCheats.h"
#include "battle/trusted/world/ConstructBattleScriptHelper.h"
#include "core/Exceptions.h"
#include "log/Log.h"

namespace Mixed {

namespace Trusted = Shared::Battle::Trusted;

std::unique_ptr<AsyncBattle> AsyncBattle::Build(Trusted::IP2PSynchronizer* p2pSynchronizer,
                                                std::unique_ptr<Trusted::BattleScript> battleScript, PlayerRole role,
                                                const Common::BattleData& battleData,
                                                IUntrustedLogicConstructionDataBuilder& untrustedLogicDataBuilder,
                                                const Common::PlayerDataSet* selectedHeroes,
                                                Shared::Battle::ILogicInfoPresenterProxy* lipProxy,
                                                Trusted::IBattleStatisticsTracker* statisticsTracker,
                                                Telemetry::Telemetries::TelemetryBattle* telemetryBattle,
                                                IFrameStatsProvider* frameStatsProvider, std::optional<int32_t> seed,
                                                const Shared::IDateTimeProvider* dateTimeProvider,
                                                const TrustedSideLayer& trustedSideLayer,
                                                bool drawRandomCheck) {
  auto transport = std::make_unique<VoidTransport>(role);
  VoidTransport* connect = transport.get();
  // The low 32 bits of the steady clock's milliseconds, read as signed: 3000000000 ms gives
  // -1294967296. It serves as the seed when none is given.
  const int32_t tickCount = int32_t(uint32_t(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count()));
  auto random = std::make_unique<Common::SubtractiveRandom>(seed.value_or(tickCount));
  std::unique_ptr<Common::ITrustedSideTransport> layer;
  // A given layer takes precedence, and drawRandomCheck is then not looked at. The references
  // handed out here stay good after the moves below, since moving a unique_ptr leaves its object
  // where it is.
  if (trustedSideLayer) {
    layer = trustedSideLayer(*transport);
  } else if (drawRandomCheck) {
    layer = std::make_unique<RandomCheckDrawTransport>(*transport, *random);
  }
  const Shared::IDateTimeProvider& clock =
      dateTimeProvider != nullptr ? *dateTimeProvider : Shared::UtcNowDateTimeProvider::Instance();
  auto battle = std::make_unique<AsyncBattle>(p2pSynchronizer, std::move(transport), std::move(battleScript), role,
                                              battleData, untrustedLogicDataBuilder, selectedHeroes, lipProxy,
                                              statisticsTracker, std::move(random), clock, telemetryBattle,
                                              frameStatsProvider, std::move(layer));
  // Connecting waits for the constructor: only then do both worlds exist and is the receive
  // handler subscribed. The raw pointer is needed because transport has been moved from.
  connect->FakeConnect();
  return battle;
}

// The order of steps matters, as later parts are given pointers or references to earlier ones. If
// a step throws, the destructor does not run and neither does Destroy; the members made so far are
// freed by their unique_ptrs.
AsyncBattle::AsyncBattle(Trusted::IP2PSynchronizer* p2pSynchronizer, std::unique_ptr<VoidTransport> transport,
                         std::unique_ptr<Trusted::BattleScript> battleScript, PlayerRole role,
                         const Common::BattleData& battleData,
                         IUntrustedLogicConstructionDataBuilder& untrustedLogicDataBuilder,
                         const Common::PlayerDataSet* selectedHeroes, Shared::Battle::ILogicInfoPresenterProxy* lipProxy,
                         Trusted::IBattleStatisticsTracker* statisticsTracker,
                         std::unique_ptr<Common::SubtractiveRandom> random,
                         const Shared::IDateTimeProvider& dateTimeProvider,
                         Telemetry::Telemetries::TelemetryBattle* telemetryBattle,
                         IFrameStatsProvider* frameStatsProvider,
                         std::unique_ptr<Common::ITrustedSideTransport> trustedSide,
                         Client::Battle::Untrusted::IUntrustedSideTransport* clientSide,
                         const Shared::IDateTimeProvider* clientClock)
    : mTransport(std::move(transport)),
      mTrustedSide(std::move(trustedSide)),
      mRandom(std::move(random)),
      mUserRole(role),
      mTelemetryBattle(telemetryBattle),
      mFrameStatsProvider(frameStatsProvider),
      mPeerBattle(p2pSynchronizer != nullptr) {
  if (battleScript == nullptr || battleData.MapData == nullptr) {
    throw Shared::ArgumentNullException("the in-process battle needs its script and map");
  }
  mUntrustedData = untrustedLogicDataBuilder.Build();
  if (mUntrustedData == nullptr || mUntrustedData->UnitDataConstructor == nullptr) {
    throw Shared::ArgumentNullException("the client world's construction data has no unit data constructor");
  }
  mFactoryMap = Trusted::FactoryMap::CreateFactoryMap();
  mMovement = mFactoryMap->CreateMovement(*battleData.MapData);
  // The topology is read from the script, so this has to come before the script is moved into the
  // trusted world. The generator and the movement are lent as raw pointers; the battle owns them.
  mOwnedSharedData = std::make_unique<Common::SharedData>(&battleScript->Topology(), mRandom.get(), mMovement.get(),
                                                          *mUntrustedData->UnitDataConstructor);
  SharedLogic::Construct(mOwnedSharedData.get());
  // Until the player's input steers the hero, it keeps its bot.
  mOwnedSharedData->mActivateHeroStrategyLocked = true;
  mUntrustedData->Setup(role, mOwnedSharedData.get(),
                        clientSide != nullptr ? clientSide : static_cast<IUntrustedSideTransport*>(mTransport.get()),
                        mTransport->IsSharedTransport(), DeltaTime(0),
                        0.0f, nullptr, battleData.BattleScriptType, battleData.BattleMode, nullptr,
                        battleData.UnitDescriptions, battleData.ItemsDescriptions,
                        &battleData.MapData->MissionConstants(), &battleData.MapData->AbilitySlotUpgradeSettings(),
                        clientClock != nullptr ? clientClock : &dateTimeProvider, nullptr);
  mAiResources = Trusted::Ai::BuildStaticResources();
  mTrustedLogic = Trusted::ConstructBattleScriptHeper::ConstructTrustedLogic(
      role, *mFactoryMap, battleData, std::move(battleScript), *mOwnedSharedData, p2pSynchronizer, TrustedSide(), true,
      selectedHeroes, lipProxy, statisticsTracker, mAiResources.get(), dateTimeProvider);
  if (mTrustedLogic == nullptr) throw Shared::InvalidOperationException("the trusted world could not be built");
  mUntrustedWorld = mUntrustedData->Construct();
  // The handler uses mUntrustedWorld unchecked, so it is subscribed after that world is built and
  // dropped in Destroy before the world goes.
  mReceiveSubscription = mTransport->SubscribeOnReceiveEvent(
      [this](Serializer::IDataStruct& message) { mUntrustedWorld->OnReceiveEvent(&message); });
  mTrustedWrapper = std::make_unique<Common::BattleTrustedWrapper>(*mTrustedLogic);
  mBattleLogic = std::make_unique<Common::BattleMixed>(*mTrustedWrapper, *mUntrustedWorld);
}

// Build leaves the hand-over off. The PvE nest calls this on the fresh battle, before its first
// tick.
void AsyncBattle::AllowHandOver() {
  mFactoryMap->AllowOwnUnitCheat(std::string(Trusted::CheatChangeHeroStrategyLock::Name));
  mFactoryMap->AllowOwnUnitCheat(std::string(Trusted::CheatAutopilot::Name));
}

// An exception leaving a destructor would end the program, so a failing end is logged instead.
AsyncBattle::~AsyncBattle() {
  if (!mDestroyed) {
    try {
      Destroy();
    } catch (const std::exception& e) {
      Shared::Log::e("The in-process battle's end failed: {0}", e);
    }
  }
}

void AsyncBattle::OnTick(DeltaTime deltaTime) { mBattleLogic->Tick(deltaTime); }

// Advances no game logic, and does nothing once the battle is finished. It needs the client world,
// so it must not be called after Destroy.
void AsyncBattle::VisualTick(DeltaTime dTime) {
  if (mSharedData->mBattleFinished) return;
  mUntrustedWorld->PrepareInterpolation(dTime);
  if (mTelemetryBattle != nullptr && mFrameStatsProvider != nullptr) {
    mTelemetryBattle->AppendVisualTick(dTime, mFrameStatsProvider->FPS(), mFrameStatsProvider->TimeToCalculateFrame());
    if (mTelemetryBattle->ShouldCollectMemoryStats) {
      mTelemetryBattle->AppendMemoryStats(mFrameStatsProvider->TotalUsedMemory(),
                                          mFrameStatsProvider->TotalReservedMemory());
    }
  }
}

// The flag is set before any work, so a second call returns at once even if the first one threw
// halfway. The shared data is ended but not freed here; it goes with the battle's other members.
void AsyncBattle::Destroy() {
  if (mDestroyed) return;
  mDestroyed = true;
  mTransport->UnsubscribeOnReceiveEvent(mReceiveSubscription);
  // A peer's units hold sync contexts of the trusted world's peer tree, which
  // goes with that world: the client world lets go of its units first.
  if (mPeerBattle && mUntrustedWorld != nullptr) mUntrustedWorld->Destroy();
  if (mTrustedLogic != nullptr) mTrustedLogic->Destroy();
  // Without a peer the trusted world ends first. The two conditions exclude each other, so the
  // client world is destroyed once either way.
  if (!mPeerBattle && mUntrustedWorld != nullptr) mUntrustedWorld->Destroy();
  if (mOwnedSharedData != nullptr) mOwnedSharedData->Destroy();
  // Released in the reverse of their building: the mixer was given the wrapper and the client
  // world, and the wrapper the trusted world.
  mBattleLogic.reset();
  mTrustedWrapper.reset();
  mUntrustedWorld.reset();
  mTrustedLogic.reset();
}

}  // namespace Mixed
