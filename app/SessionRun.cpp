#include "app/SessionRun.h"

#include "app/view/SessionView.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/descriptions/MapData.h"
#include "battle/trusted/content/FolderResourcesProvider.h"
#include "battle/trusted/world/TrustedLogic.h"
#include "battle/common/tick/TrustedSideTransport.h"
#include "client/battle/server/LocalBattleServerFactory.h"
#include "client/battle/session/AsyncBattle.h"
#include "client/battle/session/AsyncBattleNest.h"
#include "client/battle/session/BattleStateMachine.h"
#include "client/battle/world/ClientMessages.h"
#include "core/collections/HashDictionary.h"
#include "core/time/DateTimeProviders.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/factory/ModelFactory.h"
#include "serializer/factory/WireCopy.h"

namespace ClientApp {

namespace {

namespace CB = Client::Battle;
namespace Common = Shared::Battle::Common;
namespace Trusted = Shared::Battle::Trusted;

// The view of a run without a screen: it counts the quests' stars and
// leaves the after-battle window on the next frame.
class HeadlessView final : public CB::IgnoringBattleEvents<CB::IBattleView> {
 public:
  explicit HeadlessView(Trusted::PveQuestStars& stars) : mStars(stars) {}

  // Every battle event is ignored.

  void AddLogicVisualizer(const Shared::Battle::ILogicInfo&) override {}
  void UpdateLogicVisualizer(const Shared::Battle::ILogicInfoUpdate&) override {}
  void RemoveLogicVisualizer(Shared::Battle::LogicInfoId) override {}

  void SetPVEUserInputHandler(Mixed::IPVEUserInputHandler*) override {}
  void ShowDialog(const Trusted::PVEDialog&) override {}
  void CloseDialog() override {}
  void ChangeHudElementVisibility(int32_t, bool) override {}
  void HighlightHudElement(int32_t, const std::string&) override {}
  void HighlightOffHudElement(int32_t, const std::string&) override {}
  void TooltipShow(const std::string&, const std::string&) override {}
  void TooltipHide(const std::string&) override {}
  void CloseBattleHelpWindow() override {}
  void UpdatePVEQuest(const Trusted::QuestInfo& info) override { mStars.Take(info); }
  void SetSceneMovie(int32_t, int32_t, bool) override {}
  void ManageWindow(const Trusted::ManageWindowEvent&) override {}

  void OnBattleEnter() override {}
  void FinishBattle(Common::PlayerResultType) override { mLeave = true; }
  void DisconnectFromBattle() override {}
  void Destroy() override {}
  void Update(float) override {
    if (!mLeave) return;
    mLeave = false;
    if (OnContinueAfterBattleResults) OnContinueAfterBattleResults();
  }
  int32_t BattleGameTimeSeconds() const override { return -1; }
  int32_t HeroSwitchCount() const override { return 0; }
  int32_t OwnHeroOutputDamagePercent() const override { return 0; }
  Common::IDashboard* Dashboard() override { return nullptr; }
  CB::IDashboardForStatistics* DashboardForStatistics() override { return nullptr; }

 private:
  Trusted::PveQuestStars& mStars;
  bool mLeave = false;
};

class HeadlessViews final : public CB::IBattleViewFactory {
 public:
  explicit HeadlessViews(Trusted::PveQuestStars& stars) : mStars(stars) {}
  std::unique_ptr<CB::IBattleView> CreateView(Common::PlayerRole, const Common::PlayerDataSet&, Common::BattleMode,
                                              const Common::MissionInfo&, const Common::IMapData&) override {
    return std::make_unique<HeadlessView>(mStars);
  }

 private:
  Trusted::PveQuestStars& mStars;
};

// Between the nest and the state machine: the script's quest changes and
// dialogs join the run's timeline at the logic time they came, as the
// trusted host's run notes them, whatever view the machine shows them on.
class ScriptTimeline final : public Mixed::IPVEBattleEventListener {
 public:
  using Clock = std::function<int64_t()>;
  // `machine` outlives this; `now` is the battle's logic time.
  ScriptTimeline(Mixed::IPVEBattleEventListener& machine, Clock now) : mMachine(machine), mNow(std::move(now)) {}

  std::vector<Trusted::PveTimelineEntry> Take() { return std::move(mEntries); }

  void SetPVEUserInputHandler(Mixed::IPVEUserInputHandler* handler) override { mMachine.SetPVEUserInputHandler(handler); }
  void ShowDialog(const Trusted::PVEDialog& dialog) override {
    mEntries.push_back(Trusted::PveTimelineEntry{mNow(), "dialog", "dialog '" + dialog.ID + "'"});
    mMachine.ShowDialog(dialog);
  }
  void CloseDialog() override { mMachine.CloseDialog(); }
  void ChangeHudElementVisibility(int32_t element, bool value) override {
    mMachine.ChangeHudElementVisibility(element, value);
  }
  void HighlightElement(int32_t element, const std::string& actionId) override {
    mMachine.HighlightElement(element, actionId);
  }
  void HighlightOffElement(int32_t element, const std::string& actionId) override {
    mMachine.HighlightOffElement(element, actionId);
  }
  void TooltipShow(const std::string& id, const std::string& text) override { mMachine.TooltipShow(id, text); }
  void TooltipHide(const std::string& id) override { mMachine.TooltipHide(id); }
  void CloseBattleHelpWindow() override { mMachine.CloseBattleHelpWindow(); }
  void UpdatePVEQuest(const Trusted::QuestInfo& info) override {
    mEntries.push_back(Trusted::PveTimelineEntry{mNow(), "quest", QuestText(info)});
    mMachine.UpdatePVEQuest(info);
  }
  void FireFunnelEvent(const std::string& funnelId) override { mMachine.FireFunnelEvent(funnelId); }
  void SetSceneMovie(int32_t movieId, int32_t state, bool isActive) override {
    mMachine.SetSceneMovie(movieId, state, isActive);
  }
  void ManageWindow(const Trusted::ManageWindowEvent& eventData) override { mMachine.ManageWindow(eventData); }
  Mixed::IPVEDebugEventListener* DebugListener() override { return mMachine.DebugListener(); }

 private:
  static std::string QuestText(const Trusted::QuestInfo& quest) {
    static const char* const kStates[] = {"in progress", "done", "failed"};
    const int32_t state = int32_t(quest.State);
    std::string text = "quest " + std::to_string(quest.ID) + " " +
                       (state >= 0 && state < 3 ? std::string(kStates[state]) : std::to_string(state)) + ", " +
                       std::to_string(quest.CurrValue) + " of " + std::to_string(quest.MaxValue);
    if (!quest.ProgressInfo.empty()) text += " (" + quest.ProgressInfo + ")";
    return text;
  }

  Mixed::IPVEBattleEventListener& mMachine;
  Clock mNow;
  std::vector<Trusted::PveTimelineEntry> mEntries;
};

// The lobby's asynchronous PvE context for the one mission.
class MissionContext final : public CB::IBattleSessionContext {
 public:
  MissionContext(const Trusted::PveBattleStart& start, Mixed::AsyncNestServices services)
      : mStart(start), mServices(std::move(services)) {}

  Common::BattleMode Mode() const override { return Common::BattleMode::AsyncPVE; }
  const Common::PlayerDataSet* AsyncPlayersData() const override { return nullptr; }

  std::unique_ptr<Shared::Battle::IBattleNest> CreateBattleNest(
      CB::IBattleEventListener& listener, Mixed::IPVEBattleEventListener& pve,
      Shared::Battle::ILogicInfoPresenterProxy& proxy) override {
    auto topology = Common::BattleTopologyExt::AsyncTopology(PLAYER, mStart.Mission->Type, 1, false);
    Trusted::AsyncPveBattleHost::ApplyMobCoefficients(*topology, *mStart.Mission, 2500, 7500, 7500, 1);
    const Common::PlayerRole role = topology->FindPlayer(PLAYER);
    auto players = std::make_unique<Common::PlayerDataSet>();
    if (mStart.Players == nullptr || mStart.Players->PlayerHeroes().Count() == 0) return nullptr;
    const auto& [stored, data] = *mStart.Players->PlayerHeroes().begin();
    (void)stored;
    if (data == nullptr) return nullptr;
    std::unique_ptr<Common::PlayerData> player = Serializer::WireCopy(*data);
    if (player == nullptr) return nullptr;
    players->Add(role, std::move(player));
    // The script's events are dispatched after the logic tick that made
    // them: the battle's time is that tick's end.
    Script = std::make_unique<ScriptTimeline>(pve, [this]() -> int64_t {
      return Nest != nullptr && Nest->ClientBattle() != nullptr ? Nest->ClientBattle()->Time().MilliSeconds() : 0;
    });
    auto nest = Mixed::CreateAsyncPveBattleNest(PLAYER, Common::BattleScriptType::BattleScene_PVE_1,
                                                Common::MatchMakerBasketType::Common, *mStart.Mission,
                                                *mStart.Descriptions, std::move(players), std::move(topology),
                                                listener, *Script, &proxy, 1, mServices);
    Nest = nest.get();
    // Before the machine's own handler, which leaves the battle: the last
    // tick is still there to be seen.
    nest->SubscribeBattleFinished([this](const Shared::Meta::BattleResult&) {
      if (OnFinished) OnFinished();
    });
    return nest;
  }

  static constexpr Common::ClientId PLAYER = Common::ClientId(1);
  // Good from CreateBattleNest until the machine's exit callback returns.
  Mixed::AsyncPveBattleNest* Nest = nullptr;
  // Told when the nest finishes its battle, while the battle still lives.
  std::function<void()> OnFinished;
  // The script's entries of the timeline; made with the nest, outlives it.
  std::unique_ptr<ScriptTimeline> Script;

 private:
  const Trusted::PveBattleStart& mStart;
  Mixed::AsyncNestServices mServices;
};

// In front of the local server's memory transport, on the logic thread:
// each trusted tick's end is shown to `watch` with the world that made it.
class TickWatchLayer final : public Common::TrustedSideTransportWrapped {
 public:
  using Watch = std::function<void(Trusted::TrustedLogic& world, int64_t nowMs, int64_t gameTimeMs)>;
  TickWatchLayer(Common::ITrustedSideTransport& transport, Watch watch)
      : TrustedSideTransportWrapped(transport), mWatch(std::move(watch)) {}

  void PrepareForTick(Shared::Battle::IWorld& world) override {
    mWorld = dynamic_cast<Trusted::TrustedLogic*>(&world);
    TrustedSideTransportWrapped::PrepareForTick(world);
  }
  void SendTickData(Shared::ID<Common::LogicTick> tickId, Shared::TimeSpan tickSpan, Shared::Time gameTime) override {
    if (mWorld != nullptr && mWatch) mWatch(*mWorld, tickSpan.End().MilliSeconds(), gameTime.MilliSeconds());
    TrustedSideTransportWrapped::SendTickData(tickId, tickSpan, gameTime);
  }

 private:
  Watch mWatch;
  Trusted::TrustedLogic* mWorld = nullptr;
};

// The local server of the nest's battle, while there is one.
Mixed::AsyncServerBattle* LocalServerOf(Mixed::AsyncPveBattleNest* nest) {
  if (nest == nullptr) return nullptr;
  auto* wrapper = dynamic_cast<Shared::Battle::BattleWrapper*>(nest->ClientBattle());
  return wrapper != nullptr ? dynamic_cast<Mixed::AsyncServerBattle*>(wrapper->Battle()) : nullptr;
}

// The trusted world of the nest's in-process battle, while there is one.
Trusted::TrustedLogic* WorldOf(Mixed::AsyncPveBattleNest* nest) {
  if (nest == nullptr) return nullptr;
  auto* wrapper = dynamic_cast<Shared::Battle::BattleWrapper*>(nest->ClientBattle());
  auto* battle = wrapper != nullptr ? dynamic_cast<Mixed::AsyncBattle*>(wrapper->Battle()) : nullptr;
  return battle != nullptr ? &battle->TrustedWorld() : nullptr;
}

}  // namespace

Trusted::PveBattleOutcome PlaySession(const Trusted::PveBattleStart& start, const SessionOptions& options,
                                      Trusted::Content::FolderResourcesProvider& provider, std::string& replayPath) {
  Trusted::PveBattleOutcome outcome;
  if (start.Mission == nullptr || start.Map == nullptr || start.Descriptions == nullptr) {
    outcome.Failure = "the battle start lacks its mission, map or unit descriptions";
    outcome.Verified = false;
    return outcome;
  }
  // The client world reads the trusted messages in their client forms.
  Client::Battle::Untrusted::ExtendProtoModelsHelper::ExtendProtoModels();
  Client::Battle::Untrusted::ExtendProtoModelsHelperBP::ExtendProtoModelsBP();
  Shared::ThreadSafeDateTime clock(options.Clock);
  Mixed::FolderBattleResources resources(provider);
  Mixed::AsyncNestServices nestServices;
  nestServices.Resources = &resources;
  nestServices.Clock = &clock;
  nestServices.Seed = options.Seed;
  nestServices.Replay = options.Playback;
  nestServices.Flags.writeReplays = options.Playback == nullptr && !options.ReplayFolder.empty();
  nestServices.ReplayFolder = options.ReplayFolder;
  nestServices.CommitSHA = options.BuildText;
  // With the local server the trusted ticks are watched on its logic
  // thread; what the watch keeps is read here once that thread has ended.
  std::function<void(Trusted::TrustedLogic&, int64_t, int64_t)> onServerTick;
  std::unique_ptr<Mixed::LocalBattleServerFactory> servers;
  if (options.LocalServer && options.Playback == nullptr) {
    nestServices.Flags.multiThreadAsync = true;
    nestServices.Flags.writeReplays = false;
    servers = std::make_unique<Mixed::LocalBattleServerFactory>(
        Mixed::SteadyLocalClock::Instance(),
        [&onServerTick](Mixed::MemoryTransport& memory) -> std::shared_ptr<Common::ITrustedSideTransport> {
          return std::make_shared<TickWatchLayer>(memory, onServerTick);
        },
        true);
    nestServices.LocalServer = servers.get();
  }
  MissionContext context(start, nestServices);

  Trusted::PveQuestStars stars;
  HeadlessViews views(stars);
  CB::BattleSessionServices services;
  App::View::ISessionView* view = options.LocalServer ? nullptr : options.View;
  services.Views = view != nullptr ? &view->Views(stars) : &views;
  if (view != nullptr) services.Templates = view->Templates();
  CB::BattleStateMachine machine(context, services);
  bool showing = view != nullptr;
  bool finished = false;
  int64_t viewTime = 0;

  Trusted::PveUnitTracker watch(*start.Descriptions);
  bool exited = false;
  CB::ExitReason reason = CB::ExitReason::Unknown;
  std::unique_ptr<Shared::Meta::BattleResult> result;
  std::string playbackFailure;
  int64_t lastTime = 0;
  int64_t gameTime = 0;
  // Read while the nest still lives: in the exit callback at the latest.
  auto takeFigures = [&] {
    Mixed::AsyncPveBattleNest* nest = context.Nest;
    if (nest == nullptr) return;
    if (result == nullptr) result = nest->TakeResult();
    playbackFailure = nest->PlaybackFailure();
    replayPath = nest->ReplayPath();
    outcome.Units = watch.Rows(nest->StatisticsTracker());
    outcome.PlayerTeam = Common::TeamExt::GetTeamId(nest->Topology(), nest->Role());
  };
  machine.OnExit = [&](CB::ExitReason r, const Common::MissionInfo*, const CB::PlayerFinishBattleInfo*) {
    if (view != nullptr) view->Exited();
    reason = r;
    exited = true;
    takeFigures();
    context.Nest = nullptr;
  };

  const float frame = float(options.FrameMs) / 1000.0f;
  bool timeUp = false;
  constexpr int64_t TICK_MS = Trusted::PveHostOptions::TICK_MS;
  // After a frame, and when the battle finishes (the machine leaves it in
  // the same frame): a tick not seen yet goes to the tracker.
  auto observe = [&] {
    Mixed::AsyncPveBattleNest* nest = context.Nest;
    Trusted::TrustedLogic* world = WorldOf(nest);
    if (world == nullptr || nest->ClientBattle() == nullptr) return false;
    const int64_t now = nest->ClientBattle()->Time().MilliSeconds();
    gameTime = nest->ClientBattle()->GameTime().MilliSeconds();
    if (now == lastTime) return false;
    lastTime = now;
    watch.Watch(*world, nest->Topology(), now, nest->StatisticsTracker());
    if (options.OnProgress && now % Trusted::PveHostOptions::PROGRESS_MS == 0) {
      options.OnProgress(Trusted::PveUnitTracker::Progress(*world, nest->Topology(), now));
    }
    return true;
  };
  std::atomic<int64_t> serverTime{0};
  std::atomic<int64_t> serverGameTime{0};
  int64_t serverWatched = 0;
  onServerTick = [&](Trusted::TrustedLogic& world, int64_t now, int64_t game) {
    Mixed::AsyncPveBattleNest* nest = context.Nest;
    if (nest == nullptr || now == serverWatched) return;
    serverWatched = now;
    watch.Watch(world, nest->Topology(), now, nest->StatisticsTracker());
    if (options.OnProgress && now % Trusted::PveHostOptions::PROGRESS_MS == 0) {
      options.OnProgress(Trusted::PveUnitTracker::Progress(world, nest->Topology(), now));
    }
    serverGameTime.store(game);
    serverTime.store(now);
  };
  // The local server's client world: whether this frame moved it.
  int64_t clientTime = -1;
  auto observeServer = [&] {
    Mixed::AsyncPveBattleNest* nest = context.Nest;
    if (nest == nullptr || nest->ClientBattle() == nullptr) return false;
    const int64_t client = nest->ClientBattle()->Time().MilliSeconds();
    const bool moved = client != clientTime;
    clientTime = client;
    const int64_t now = serverTime.load();
    gameTime = serverGameTime.load();
    if (now != lastTime) lastTime = now;
    return moved;
  };
  context.OnFinished = [&] {
    finished = true;
    if (servers != nullptr) {
      observeServer();
    } else {
      observe();
    }
  };
  // A frame runs at most one tick: the loop is bounded by the ticks the
  // limit holds times the frames a tick needs, and some frames of set-up.
  const int64_t framesPerTick = (TICK_MS + options.FrameMs - 1) / options.FrameMs;
  const int64_t maxFrames = (options.TimeLimitMs / TICK_MS + 2) * framesPerTick + 1000;
  // Frames in which the local server's client world waits for the logic
  // thread do not count; a logic thread that stops moving ends the run.
  constexpr int32_t MAX_IDLE_FRAMES = 60000;
  int32_t idleFrames = 0;
  for (int64_t i = 0; i < maxFrames && !exited; ++i) {
    machine.Update(frame);
    if (view != nullptr) {
      // The view sees each frame while it shows the battle; then its
      // after-battle window is left as the headless view leaves it.
      const bool observed = !exited && observe();
      // The battle's last tick is observed as it finishes, inside the frame.
      const bool ticked = lastTime != viewTime;
      viewTime = lastTime;
      if (showing) {
        const bool wasFinished = finished;
        Trusted::TrustedLogic* world = WorldOf(context.Nest);
        showing = view->AfterFrame(frame, ticked, lastTime / TICK_MS, world,
                                   world != nullptr ? context.Nest->ClientBattle() : nullptr);
        // The after-battle window may be looked at for as long as it is.
        if (showing && wasFinished) --i;
      }
      if (!showing) view->Leave();
      if (!observed) continue;
    } else if (servers != nullptr) {
      if (!observeServer()) {
        if (++idleFrames > MAX_IDLE_FRAMES) break;
        --i;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      idleFrames = 0;
    } else if (!observe()) {
      continue;
    }
    Mixed::AsyncPveBattleNest* nest = context.Nest;
    if (nest == nullptr || nest->ClientBattle() == nullptr) continue;
    if (lastTime >= options.TimeLimitMs && machine.CurrentStateType() == CB::BattleStateType::Battle) {
      // The battle as it stands when the limit comes; the logic thread
      // ends first, so that its figures hold still.
      if (Mixed::AsyncServerBattle* server = LocalServerOf(nest)) {
        server->LogicManager().Stop(Shared::DeltaTime(Mixed::AsyncServerBattle::TerminateWaitTimeMs));
        lastTime = serverTime.load();
        gameTime = serverGameTime.load();
      }
      timeUp = true;
      const Common::IStatisticsSummary* summary = nest->ClientBattle()->StatisticsSummary();
      if (summary != nullptr && nest->StatisticsTracker() != nullptr && nest->Description() != nullptr) {
        result = nest->StatisticsTracker()->PrepareBattleResult(*nest->Description(), Common::BattleMode::AsyncPVE,
                                                                *summary, gameTime);
      }
      takeFigures();
      machine.Destroy();
    }
  }
  if (!exited) machine.Destroy();
  for (int32_t i = 0; i < 4 && !exited; ++i) machine.Update(frame);

  outcome.Finished = !timeUp && reason == CB::ExitReason::BattleFinished;
  outcome.Ticks = int32_t(lastTime / TICK_MS);
  outcome.LogicTimeMs = lastTime;
  outcome.GameTimeMs = gameTime;
  outcome.Timeline = watch.TakeTimeline();
  // The local server's script events reach this thread with the client
  // world's lagging time: as with the trusted host's own thread, the
  // timeline holds the world's entries alone then.
  if (context.Script != nullptr && servers == nullptr) {
    // One battle order; at one time the world's entries first.
    std::vector<Trusted::PveTimelineEntry> script = context.Script->Take();
    if (view != nullptr) {
      std::vector<Trusted::PveTimelineEntry> player = view->TakeTimeline();
      script.insert(script.end(), std::make_move_iterator(player.begin()), std::make_move_iterator(player.end()));
    }
    outcome.Timeline.insert(outcome.Timeline.end(), std::make_move_iterator(script.begin()),
                            std::make_move_iterator(script.end()));
    std::stable_sort(outcome.Timeline.begin(), outcome.Timeline.end(),
                     [](const Trusted::PveTimelineEntry& a, const Trusted::PveTimelineEntry& b) {
                       return a.TimeMs < b.TimeMs;
                     });
  }
  outcome.Stars = stars.Achieved();
  outcome.PossibleStars = stars.Possible();
  if (result == nullptr) {
    outcome.Verified = false;
    outcome.Failure = "the battle session ended without a result (" + std::string(CB::ToString(reason)) + ")";
    return outcome;
  }
  if (options.Playback != nullptr && !playbackFailure.empty()) {
    outcome.Verified = false;
    outcome.Failure = playbackFailure;
  }
  outcome.Result = std::move(result);
  outcome.Digest = Trusted::AsyncPveBattleHost::DigestOf(*outcome.Result, outcome.Stars, "");
  return outcome;
}

}  // namespace ClientApp
