// The battle session's own frame work: the sample mission's first 20 s
// (400 frames of 50 ms) through the battle state machine and the PvE nest
// (its service, tick clock, event forwards and view update) against the
// same in-process battle ticked bare (a logic tick and a visual tick per
// frame). Aim: at most 1.03x, and allocations per frame no more than the
// bare battle's. Both sides build and tear down the battle untimed and must
// reach the same battle time and living units before timing.
//
// A session leaves its battle by freeing the thread's singletons (the
// object pools among them) and fills the pools again with its warm-up
// before the next battle: the bare battle starts from the same pools, so
// that what the two sides' frames allocate differs by the session's own
// work alone (the battle's first use of a pool grows it on both sides).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/trusted/content/FolderResourcesProvider.h"
#include "battle/trusted/host/AsyncPveBattleHost.h"
#include "battle/trusted/scripts/BattleStatistics.h"
#include "battle/trusted/world/ConstructBattleScriptHelper.h"
#include "battle/trusted/world/TrustedLogic.h"
#include "bench/BenchSupport.h"
#include "client/battle/session/AsyncBattle.h"
#include "client/battle/session/AsyncBattleNest.h"
#include "client/battle/session/BattleStateMachine.h"
#include "client/battle/session/WarmUp.h"
#include "battle/trusted/algorithms/StaticDataFactory.h"
#include "core/threading/ThreadSingleton.h"
#include "client/battle/world/ClientMessages.h"
#include "core/time/DateTimeProviders.h"
#include "battle/common/model/BattleModelIds.h"
#include "net/models/NetModels.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/factory/ModelFactory.h"
#include "testing/battle/SessionRig.h"
#include "testing/trusted/SampleContent.h"
#include "serializer/factory/WireCopy.h"

namespace {

namespace CB = Client::Battle;
namespace Common = Shared::Battle::Common;
namespace Trusted = Shared::Battle::Trusted;

constexpr int32_t FRAMES = 400;

struct Sample {
  Sample() : content(CLIENT_CONTENT_DIR), provider(CLIENT_CONTENT_DIR), resources(provider) {
    // The tick blocks' row joins the battle tables, then the client forms
    // replace the messages.
    Shared::Protocol::RegisterNetBattleModels();
    Common::RegistrateProtoModelsHelper::RegistrateProtoModels();
    Common::RegistrateProtoModelsHelperExt::RegistrateProtoModels();
    Client::Battle::Untrusted::ExtendProtoModelsHelper::ExtendProtoModels();
    Client::Battle::Untrusted::ExtendProtoModelsHelperBP::ExtendProtoModelsBP();
    if (content.Loaded()) start = content.Start();
  }
  bool Loaded() const { return start.Mission != nullptr; }
  std::unique_ptr<Common::BattleTopology> Topology() const {
    auto topology = Common::BattleTopologyExt::AsyncTopology(Common::ClientId(1), start.Mission->Type, 1, false);
    Trusted::AsyncPveBattleHost::ApplyMobCoefficients(*topology, *start.Mission, 2500, 7500, 7500, 1);
    return topology;
  }
  std::unique_ptr<Common::PlayerDataSet> Players(const Common::BattleTopology& topology) const {
    auto players = std::make_unique<Common::PlayerDataSet>();
    const auto& [stored, data] = *start.Players->PlayerHeroes().begin();
    (void)stored;
    players->Add(topology.FindPlayer(Common::ClientId(1)), Serializer::WireCopy(*data));
    return players;
  }
  Testing::Trusted::SampleContent content;
  Trusted::Content::FolderResourcesProvider provider;
  Mixed::FolderBattleResources resources;
  Trusted::PveBattleStart start;
  Shared::ThreadSafeDateTime clock{Shared::DateTime(2026, 1, 1, 0, 0, 0, 0, Shared::DateTimeKind::Utc)};
};

Sample& TheSample() {
  static Sample sample;
  return sample;
}

struct Figures {
  int32_t TimeMs = 0;
  int32_t Alive = 0;
  bool operator==(const Figures&) const = default;
};

int32_t AliveIn(Trusted::TrustedLogic& world) {
  int32_t alive = 0;
  for (Trusted::IUnitImpl* unit : world.UnitRepository().All()) alive += unit->IsAlive() ? 1 : 0;
  return alive;
}

// The session: machine, nest, wrapper, in-process battle, started.
class SessionRun {
 public:
  SessionRun()
      : mContext(Common::BattleMode::AsyncPVE,
                 [this](CB::IBattleEventListener& listener, Mixed::IPVEBattleEventListener& pve,
                        Shared::Battle::ILogicInfoPresenterProxy& proxy) -> std::unique_ptr<Shared::Battle::IBattleNest> {
                   Sample& sample = TheSample();
                   auto topology = sample.Topology();
                   auto players = sample.Players(*topology);
                   Mixed::AsyncNestServices services;
                   services.Resources = &sample.resources;
                   services.Clock = &sample.clock;
                   services.Seed = 1;
                   auto nest = Mixed::CreateAsyncPveBattleNest(
                       Common::ClientId(1), Common::BattleScriptType::BattleScene_PVE_1,
                       Common::MatchMakerBasketType::Common, *sample.start.Mission, *sample.start.Descriptions,
                       std::move(players), std::move(topology), listener, pve, &proxy, 1, services);
                   mNest = nest.get();
                   return nest;
                 }) {
    mServices.Views = &mViews;
    mMachine = std::make_unique<CB::BattleStateMachine>(mContext, mServices);
    // Prepared, loaded and started: the battle's first frame is the next.
    for (int32_t i = 0; i < 10 && mMachine->CurrentStateType() != CB::BattleStateType::Battle; ++i) {
      mMachine->Update(0.0f);
    }
  }
  ~SessionRun() {
    mMachine->Destroy();
    mMachine->Update(0.05f);
  }
  void Frames(int32_t frames) {
    for (int32_t i = 0; i < frames; ++i) mMachine->Update(0.05f);
  }
  Figures Now() const {
    auto* wrapper = dynamic_cast<Shared::Battle::BattleWrapper*>(mNest->ClientBattle());
    auto* battle = dynamic_cast<Mixed::AsyncBattle*>(wrapper->Battle());
    return Figures{mNest->ClientBattle()->Time().MilliSeconds(), AliveIn(battle->TrustedWorld())};
  }

 private:
  Mixed::AsyncPveBattleNest* mNest = nullptr;
  Testing::Session::FuncSessionContext mContext;
  Testing::Session::HeadlessViewFactory mViews;
  CB::BattleSessionServices mServices;
  std::unique_ptr<CB::BattleStateMachine> mMachine;
};

// The same battle ticked bare (drawing the replay's random check as the
// nest's unrecorded battle does).
class BareRun {
 public:
  BareRun() {
    // As a session's exit leaves them: the static data back first, its
    // arrays live in the thread's byte pool.
    Trusted::StaticDataFactory::Instance().ClearDataCache();
    if (Shared::ThreadSingletonContext* active = Shared::ThreadSingletonContext::tActiveContext) active->Free();
    Sample& sample = TheSample();
    mTopology = sample.Topology();
    mPlayers = sample.Players(*mTopology);
    const Common::PlayerRole role = mTopology->FindPlayer(Common::ClientId(1));
    mMap = sample.resources.LoadMapData(sample.start.Mission->PathToMapData);
    mTemplates = sample.resources.LoadAiTemplatesData();
    std::vector<const Common::AiTemplateDescData*> ai;
    for (const auto& t : mTemplates->data) ai.push_back(t.get());
    mData = std::make_unique<Common::BattleData>(Common::BattleScriptType::BattleScene_PVE_1,
                                                 Common::MatchMakerBasketType::Common, Common::BattleMode::AsyncPVE,
                                                 *sample.start.Mission, mMap.get(), sample.start.Descriptions, ai,
                                                 &mItems);
    mTracker = std::make_unique<Trusted::BattleStatisticsTracker>(*mTopology, &sample.clock);
    mConstruction = Client::Battle::Untrusted::SyncClientConstructionDataBuilder(&mView).Build();
    mExtension = std::make_unique<Mixed::PVEExtension>(mPve, mChannel);
    // As the session's loading state does before its battle is built.
    Mixed::WarmUp::WarmUpLogic();
    auto battle = Mixed::AsyncBattle::Build(
        nullptr, Trusted::ConstructBattleScriptHeper::ConstructPVEBattleScript(*mTopology, mChannel), role, *mData,
        *mConstruction, mPlayers.get(), &mProxy, mTracker.get(), nullptr, nullptr, 1, &sample.clock, nullptr,
        true);
    mInner = battle.get();
    mWrapper = std::make_unique<Mixed::PVEBattleWrapper>(*mExtension, std::move(battle));
  }
  ~BareRun() { mWrapper->Destroy(); }
  void Frames(int32_t frames) {
    for (int32_t i = 0; i < frames; ++i) {
      mWrapper->Tick(Shared::DeltaTime(50));
      mWrapper->VisualTick(Shared::DeltaTime(50));
    }
  }
  Figures Now() const { return Figures{mWrapper->Time().MilliSeconds(), AliveIn(mInner->TrustedWorld())}; }

 private:
  class Pve final : public Mixed::IPVEBattleEventListener {
   public:
    void SetPVEUserInputHandler(Mixed::IPVEUserInputHandler*) override {}
    void ShowDialog(const Trusted::PVEDialog&) override {}
    void CloseDialog() override {}
    void ChangeHudElementVisibility(int32_t, bool) override {}
    void HighlightElement(int32_t, const std::string&) override {}
    void HighlightOffElement(int32_t, const std::string&) override {}
    void TooltipShow(const std::string&, const std::string&) override {}
    void TooltipHide(const std::string&) override {}
    void CloseBattleHelpWindow() override {}
    void UpdatePVEQuest(const Trusted::QuestInfo&) override {}
    void FireFunnelEvent(const std::string&) override {}
    void SetSceneMovie(int32_t, int32_t, bool) override {}
    void ManageWindow(const Trusted::ManageWindowEvent&) override {}
    Mixed::IPVEDebugEventListener* DebugListener() override { return nullptr; }
  };

  // The logic-info proxy the state machine is, switched off as in a game.
  class Proxy final : public Shared::Battle::ILogicInfoPresenterProxy {
   public:
    Shared::Battle::ILogicInfoPresenter& Presenter() override { return mView; }
    bool IsEnabled() const override { return false; }

   private:
    Testing::Session::HeadlessBattleView mView;
  };

  Proxy mProxy;
  std::unique_ptr<Common::BattleTopology> mTopology;
  std::unique_ptr<Common::PlayerDataSet> mPlayers;
  std::unique_ptr<Common::IMapData> mMap;
  std::unique_ptr<Common::AiTemplateDescContainer> mTemplates;
  Shared::CommonData::Yal::ItemsDescriptions mItems;
  std::unique_ptr<Common::BattleData> mData;
  std::unique_ptr<Trusted::BattleStatisticsTracker> mTracker;
  Trusted::PVEExtTransportVoid mChannel;
  Testing::Session::HeadlessBattleView mView;
  Pve mPve;
  std::unique_ptr<Client::Battle::Untrusted::SyncClientConstructionData> mConstruction;
  std::unique_ptr<Mixed::PVEExtension> mExtension;
  Mixed::AsyncBattle* mInner = nullptr;
  std::unique_ptr<Mixed::PVEBattleWrapper> mWrapper;
};

// One timed iteration: the frames of a battle built and torn down untimed.
// "allocs/op" counts set-up and tear-down too; "frame allocs" only the
// timed frames.
template <class Run>
void TimedFrames(benchmark::State& state) {
  BenchSupport::AllocationCount count(state, FRAMES);
  uint64_t frameAllocations = 0;
  uint64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto run = std::make_unique<Run>();
    state.ResumeTiming();
    const uint64_t before = BenchSupport::Allocations();
    run->Frames(FRAMES);
    frameAllocations += BenchSupport::Allocations() - before;
    frames += FRAMES;
    state.PauseTiming();
    benchmark::DoNotOptimize(run->Now());
    run.reset();
    state.ResumeTiming();
  }
  state.counters["frame allocs"] = frames > 0 ? double(frameAllocations) / double(frames) : 0.0;
}

void SessionFrames(benchmark::State& state) {
  if (!BenchSupport::Check(state, TheSample().Loaded(), "the sample content is not compiled")) return;
  Figures ours;
  Figures peer;
  // Each side from the pools a session's exit and warm-up leave, after a
  // first session has made what a process makes once.
  uint64_t oursAllocations = 0;
  uint64_t peerAllocations = 0;
  {
    SessionRun first;
    first.Frames(FRAMES);
  }
  {
    SessionRun session;
    const uint64_t before = BenchSupport::Allocations();
    session.Frames(FRAMES);
    oursAllocations = BenchSupport::Allocations() - before;
    ours = session.Now();
  }
  {
    BareRun bare;
    const uint64_t before = BenchSupport::Allocations();
    bare.Frames(FRAMES);
    peerAllocations = BenchSupport::Allocations() - before;
    peer = bare.Now();
  }
  if (!BenchSupport::Check(state, ours == peer && ours.TimeMs == FRAMES * 50,
                           "the session and the bare battle reach other states")) {
    return;
  }
  if (!BenchSupport::Check(state, oursAllocations <= peerAllocations,
                           "the session's frames allocate beyond the bare battle's")) {
    return;
  }
  TimedFrames<SessionRun>(state);
}

void BareFrames(benchmark::State& state) {
  if (!BenchSupport::Check(state, TheSample().Loaded(), "the sample content is not compiled")) return;
  TimedFrames<BareRun>(state);
}

BENCHMARK(SessionFrames)->Name("SessionFrames/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BareFrames)->Name("SessionFrames/bare")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return BenchSupport::RunWithRatios(argc, argv, "battle session", {{"ours", "bare", 1.03}});
}
