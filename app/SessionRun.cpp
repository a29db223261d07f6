#include "app/SessionRun.h"

#include "app/view/SessionView.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/BattleWatch.h"
#include "app/HeadlessBattleView.h"
#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/descriptions/MapData.h"
#include "battle/common/tick/TrustedSideTransport.h"
#include "battle/trusted/content/FolderResourcesProvider.h"
#include "battle/trusted/world/TrustedLogic.h"
#include "client/battle/server/LocalBattleServerFactory.h"
#include "client/battle/session/AsyncBattle.h"
#include "client/battle/session/AsyncBattleNest.h"
#include "client/battle/session/BattleStateMachine.h"
#include "client/battle/world/BattleInput.h"
#include "client/battle/world/ClientEntities.h"
#include "client/battle/world/ClientMessages.h"
#include "client/battle/world/MovementPrediction.h"
#include "core/time/DateTimeProviders.h"
#include "serializer/factory/WireCopy.h"

namespace ClientApp {

namespace {

namespace CB = Client::Battle;
namespace Common = Shared::Battle::Common;
namespace Trusted = Shared::Battle::Trusted;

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
    // A change only, and an ended quest once, as the host's run notes them.
    if (mTold.Take(info)) mEntries.push_back(Trusted::PveTimelineEntry{mNow(), "quest", QuestText(info)});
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
    Trusted::PveQuest told;
    told.State = quest.State;
    std::string text = "quest " + std::to_string(quest.ID) + " " + told.StateName() + ", " +
                       std::to_string(quest.CurrValue) + " of " + std::to_string(quest.MaxValue);
    if (!quest.ProgressInfo.empty()) text += " (" + quest.ProgressInfo + ")";
    return text;
  }

  Mixed::IPVEBattleEventListener& mMachine;
  Clock mNow;
  std::vector<Trusted::PveTimelineEntry> mEntries;
  Trusted::PveQuestStars mTold;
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

// The player's hero predicted, with its correction, while the trusted
// world runs on the local server's thread; off again after.
class PredictionWhileApart {
 public:
  explicit PredictionWhileApart(bool apart) : mOn(apart && !CB::Untrusted::UnitImplYal::HasPredictionFactory()) {
    if (mOn) CB::Untrusted::PredictionComponentYal::InstallAsPrediction(CB::Untrusted::PredictionKind::WithCorrection);
  }
  ~PredictionWhileApart() {
    if (!mOn) return;
    CB::Untrusted::UnitImplYal::SetPredictionFactory(nullptr);
    CB::Untrusted::PredictionComponentYal::SetKind(CB::Untrusted::PredictionKind::Trusted);
  }
  PredictionWhileApart(const PredictionWhileApart&) = delete;
  PredictionWhileApart& operator=(const PredictionWhileApart&) = delete;

 private:
  bool mOn;
};

// One mission through the client's battle session, step by step as the
// battle state machine goes: the nest's services, the machine over the
// lobby's context, the frames of the battle, the machine left, the outcome.
class SessionPlay {
 public:
  SessionPlay(const Trusted::PveBattleStart& start, const SessionOptions& options,
              Trusted::Content::FolderResourcesProvider& provider)
      : mStart(start),
        mOptions(options),
        mClock(options.Clock),
        mResources(provider),
        mView(options.LocalServer ? nullptr : options.View),
        mPrediction(options.LocalServer && options.Playback == nullptr),
        mViews(mStars, true),
        mFrame(float(options.FrameMs) / 1000.0f) {}
  ~SessionPlay() {
    // The battle and its view's windows go before the store they write; the
    // view, which outlives the session, keeps no pointer to it.
    mMachine.reset();
    mContext.reset();
    if (mView != nullptr) mView->UseInput(nullptr);
  }
  SessionPlay(const SessionPlay&) = delete;
  SessionPlay& operator=(const SessionPlay&) = delete;

  // BattleLoading: what the nest builds the battle with; with the local
  // server, the trusted world goes to its logic thread, where its ticks
  // are watched (what the watch keeps is read here once that thread has ended).
  void ServeNests() {
    // The client world reads the trusted messages in their client forms.
    CB::Untrusted::ExtendProtoModelsHelper::ExtendProtoModels();
    CB::Untrusted::ExtendProtoModelsHelperBP::ExtendProtoModelsBP();
    mNestServices.Resources = &mResources;
    mNestServices.Clock = &mClock;
    mNestServices.Seed = mOptions.Seed;
    mNestServices.Replay = mOptions.Playback;
    mNestServices.Flags.writeReplays = mOptions.Playback == nullptr && !mOptions.ReplayFolder.empty();
    mNestServices.ReplayFolder = mOptions.ReplayFolder;
    mNestServices.CommitSHA = mOptions.BuildText;
    // The session's input store: its view's controls write it, the human
    // input of its client world reads it.
    if (mView != nullptr) {
      mView->UseInput(&mInput);
      mNestServices.PlayerInput = &mInput;
    }
    if (!OnLocalServer()) return;
    mNestServices.Flags.multiThreadAsync = true;
    mNestServices.Flags.writeReplays = false;
    mServers = std::make_unique<Mixed::LocalBattleServerFactory>(
        Mixed::SteadyLocalClock::Instance(),
        [this](Mixed::MemoryTransport& memory) -> std::shared_ptr<Common::ITrustedSideTransport> {
          return std::make_shared<TickWatchLayer>(memory, [this](Trusted::TrustedLogic& world, int64_t now, int64_t game) {
            if (mContext->Nest != nullptr) mWatch.ObserveServerTick(world, *mContext->Nest, now, game);
          });
        },
        true);
    mNestServices.LocalServer = mServers.get();
  }

  // The state machine over the lobby's context, its battle seen through the
  // run's view or the headless one; its exit takes the battle's figures.
  void MakeMachine() {
    mContext = std::make_unique<MissionContext>(mStart, mNestServices);
    CB::BattleSessionServices services;
    services.Views = mView != nullptr ? &mView->Views(mStars) : &mViews;
    if (mView != nullptr) services.Templates = mView->Templates();
    mMachine = std::make_unique<CB::BattleStateMachine>(*mContext, services);
    mShowing = mView != nullptr;
    mMachine->OnExit = [this](CB::ExitReason reason, const Common::MissionInfo*, const CB::PlayerFinishBattleInfo*) {
      if (mView != nullptr) mView->Exited();
      mReason = reason;
      mExited = true;
      TakeFigures();
      mContext->Nest = nullptr;
    };
    mContext->OnFinished = [this] {
      mFinished = true;
      if (mServers != nullptr) {
        ObserveServer();
      } else {
        Observe();
      }
    };
  }

  // Battle: frames of virtual time, one logic tick at most each, until the
  // machine leaves the battle. The loop is bounded by the ticks the limit
  // holds times the frames a tick needs, and some frames of set-up; frames
  // in which the local server's client world waits for the logic thread
  // do not count, but a logic thread that stops moving ends the run.
  void PlayFrames() {
    constexpr int64_t TICK_MS = Trusted::PveHostOptions::TICK_MS;
    const int64_t framesPerTick = (TICK_MS + mOptions.FrameMs - 1) / mOptions.FrameMs;
    const int64_t maxFrames = (mOptions.TimeLimitMs / TICK_MS + 2) * framesPerTick + 1000;
    for (int64_t i = 0; i < maxFrames && !mExited; ++i) {
      mMachine->Update(mFrame);
      bool ticked = false;
      if (mView != nullptr) {
        ticked = FrameSeen(i);
      } else if (mServers != nullptr) {
        if (!FrameOnServer(i)) break;
        ticked = mServerMoved;
      } else {
        ticked = Observe();
      }
      if (ticked) StopAtTimeLimit();
    }
  }

  // AfterBattle: the machine leaves (at once when it has not) and is
  // stepped until its exit is told.
  void LeaveBattle() {
    if (!mExited) mMachine->Destroy();
    for (int32_t i = 0; i < 4 && !mExited; ++i) mMachine->Update(mFrame);
  }

  // The outcome as the trusted host's run fills it. The local server's
  // script events reach this thread with the client world's lagging time:
  // as with the trusted host's own thread, the timeline holds the world's
  // entries alone then.
  Trusted::PveBattleOutcome Outcome(std::string& replayPath) {
    std::vector<Trusted::PveTimelineEntry> script;
    if (mContext->Script != nullptr && mServers == nullptr) {
      script = mContext->Script->Take();
      // The player's own entries (the hand-over) join the script's.
      if (mView != nullptr) {
        std::vector<Trusted::PveTimelineEntry> player = mView->TakeTimeline();
        script.insert(script.end(), std::make_move_iterator(player.begin()), std::make_move_iterator(player.end()));
      }
    }
    const bool hasResult = mWatch.HasResult();
    Trusted::PveBattleOutcome outcome =
        mWatch.Outcome(!mTimeUp && mReason == CB::ExitReason::BattleFinished, mStars, std::move(script));
    replayPath = mWatch.ReplayPath();
    if (!hasResult) {
      outcome.Verified = false;
      outcome.Failure = "the battle session ended without a result (" + std::string(CB::ToString(mReason)) + ")";
      return outcome;
    }
    if (mOptions.Playback != nullptr && !mWatch.PlaybackFailure().empty()) {
      outcome.Verified = false;
      outcome.Failure = mWatch.PlaybackFailure();
    }
    return outcome;
  }

 private:
  bool OnLocalServer() const { return mOptions.LocalServer && mOptions.Playback == nullptr; }

  // Read while the nest still lives: in the exit callback at the latest.
  void TakeFigures() {
    if (mContext->Nest != nullptr) mWatch.TakeFigures(*mContext->Nest, true);
  }

  // After a frame of the in-process battle: a tick not seen yet goes to the watch.
  bool Observe() {
    Mixed::AsyncPveBattleNest* nest = mContext->Nest;
    return nest != nullptr && mWatch.Observe(*nest);
  }

  void ObserveServer() {
    Mixed::AsyncPveBattleNest* nest = mContext->Nest;
    mServerMoved = nest != nullptr && mWatch.ObserveServer(*nest);
  }

  // A frame the run's view sees while it shows the battle; then its
  // after-battle window is left as the headless view leaves it. The
  // after-battle window may be looked at for as long as it is: such frames
  // do not count (`frame` steps back). True when the frame ran a tick.
  bool FrameSeen(int64_t& frame) {
    const bool observed = !mExited && Observe();
    // The battle's last tick is observed as it finishes, inside the frame.
    const bool ticked = mWatch.LastTimeMs() != mViewTime;
    mViewTime = mWatch.LastTimeMs();
    if (mShowing) {
      const bool wasFinished = mFinished;
      Trusted::TrustedLogic* world = InProcessWorldOf(mContext->Nest);
      mShowing = mView->AfterFrame(mFrame, ticked, mWatch.LastTimeMs() / Trusted::PveHostOptions::TICK_MS, world,
                                   world != nullptr ? mContext->Nest->ClientBattle() : nullptr);
      if (mShowing && wasFinished) --frame;
    }
    if (!mShowing) mView->Leave();
    return observed;
  }

  // A frame with the local server; false once its logic thread has stood
  // still too long.
  bool FrameOnServer(int64_t& frame) {
    constexpr int32_t MAX_IDLE_FRAMES = 60000;
    ObserveServer();
    if (mServerMoved) {
      mIdleFrames = 0;
      return true;
    }
    if (++mIdleFrames > MAX_IDLE_FRAMES) return false;
    --frame;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
  }

  // The battle as it stands when the limit comes; the logic thread ends
  // first, so that its figures hold still.
  void StopAtTimeLimit() {
    Mixed::AsyncPveBattleNest* nest = mContext->Nest;
    if (nest == nullptr || nest->ClientBattle() == nullptr) return;
    if (mWatch.LastTimeMs() < mOptions.TimeLimitMs || mMachine->CurrentStateType() != CB::BattleStateType::Battle) {
      return;
    }
    if (Mixed::AsyncServerBattle* server = LocalServerOf(nest)) {
      server->LogicManager().Stop(Shared::DeltaTime(Mixed::AsyncServerBattle::TerminateWaitTimeMs));
      mWatch.TakeServerTime();
    }
    mTimeUp = true;
    const Common::IStatisticsSummary* summary = nest->ClientBattle()->StatisticsSummary();
    if (summary != nullptr && nest->StatisticsTracker() != nullptr && nest->Description() != nullptr) {
      mWatch.SetResult(nest->StatisticsTracker()->PrepareBattleResult(*nest->Description(), Common::BattleMode::AsyncPVE,
                                                                      *summary, mWatch.GameTimeMs()));
    }
    TakeFigures();
    ShowTimeLimit();
    mMachine->Destroy();
  }

  // The time-limit window over the battle as it stands: the view goes on
  // with frames of its own (the battle ticks no more) until it has been
  // seen. A window run leaves when its window is closed; frames and
  // headless runs after their set time.
  void ShowTimeLimit() {
    constexpr int64_t MAX_END_FRAMES = 100000000;
    if (mView == nullptr || !mShowing || !mView->TimeLimit()) return;
    const int64_t ticks = mWatch.LastTimeMs() / Trusted::PveHostOptions::TICK_MS;
    for (int64_t k = 0; k < MAX_END_FRAMES && mShowing; ++k) {
      mShowing = mView->AfterFrame(mFrame, false, ticks, nullptr, nullptr);
    }
    mView->Leave();
  }

  const Trusted::PveBattleStart& mStart;
  const SessionOptions& mOptions;
  Shared::ThreadSafeDateTime mClock;
  Mixed::FolderBattleResources mResources;
  App::View::ISessionView* mView;
  PredictionWhileApart mPrediction;
  Trusted::PveQuestStars mStars;
  HeadlessBattleViews mViews;
  BattleWatch mWatch{*mStart.Descriptions, mOptions.OnProgress};
  const float mFrame;
  BattleInput mInput;
  Mixed::AsyncNestServices mNestServices;
  std::unique_ptr<Mixed::LocalBattleServerFactory> mServers;
  std::unique_ptr<MissionContext> mContext;
  std::unique_ptr<CB::BattleStateMachine> mMachine;
  bool mShowing = false;
  bool mFinished = false;
  bool mExited = false;
  bool mTimeUp = false;
  bool mServerMoved = false;
  int32_t mIdleFrames = 0;
  int64_t mViewTime = 0;
  CB::ExitReason mReason = CB::ExitReason::Unknown;
};

}  // namespace

Trusted::PveBattleOutcome PlaySession(const Trusted::PveBattleStart& start, const SessionOptions& options,
                                      Trusted::Content::FolderResourcesProvider& provider, std::string& replayPath) {
  if (start.Mission == nullptr || start.Map == nullptr || start.Descriptions == nullptr) {
    Trusted::PveBattleOutcome refused;
    refused.Failure = "the battle start lacks its mission, map or unit descriptions";
    refused.Verified = false;
    return refused;
  }
  SessionPlay play(start, options, provider);
  play.ServeNests();
  play.MakeMachine();
  play.PlayFrames();
  play.LeaveBattle();
  return play.Outcome(replayPath);
}

}  // namespace ClientApp
