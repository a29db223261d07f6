/*
 * Doubles that move one stage per call, so a test picks the exact frame at which something
 * happens. A test sets public fields as inputs, such as a game time or a failure flag, lets the
 * session run, then reads the call lists and counters. The nest needs Start, a Service that
 * prepares it, ReadyForBattle and a further Service before it is in battle; Finish, Drop, Fail and
 * Hang then raise an outcome on demand. The lobby context hands the session its nest through a
 * function given by the test, so the same context serves a scripted nest or another one.
 */
#pragma once

// The battle session run headless: a view that records what the state
// machine tells it, the services above the session as small doubles (a
// routine host stepped by hand, a scene load done after a set number of
// frames, an alert that keeps its button), a scripted nest for the state
// machine's runs and the lobby context over either.

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/descriptions/MapData.h"
#include "battle/common/descriptions/MissionsData.h"
#include "battle/common/descriptions/PlayerData.h"
#include "battle/trusted/world/LogicInfoCollector.h"
#include "meta/database/ItemsDescriptions.h"
#include "client/battle/session/BattleNest.h"
#include "client/battle/session/BattleSessionServices.h"
#include "battle/common/protocol/BattleDescription.h"
#include "battle/common/protocol/BattleResults.h"
#include "net/protocol/RelayModels.h"

namespace Testing::Session {

namespace Common = Shared::Battle::Common;
namespace CB = Client::Battle;

// Records the calls the machine makes; everything else is ignored.
class HeadlessBattleView final : public CB::IgnoringBattleEvents<CB::IBattleView> {
 public:
  // Holds the calls whose order matters, as text a test can compare whole. Frames, units and quest
  // updates go to counters instead, so the number of frames run does not change this list.
  std::vector<std::string> Calls;
  // This and the next two numbers are inputs: the view never changes them, it returns them from
  // BattleGameTimeSeconds, HeroSwitchCount and OwnHeroOutputDamagePercent. A test sets them before
  // the machine asks.
  int32_t GameTimeSeconds = -1;
  int32_t SwitchCount = 0;
  int32_t DamagePercent = 0;
  int32_t Frames = 0;
  int32_t Units = 0;
  int32_t Quests = 0;
  bool ThrowOnAddUnit = false;
  Common::PlayerResultType Finished = Common::PlayerResultType::Unknown;

  void ConnectToBattle(CB::Untrusted::IUntrustedWorldCtl&) override { Calls.push_back("ConnectToBattle"); }
  void AddUnit(CB::Untrusted::IUntrustedUnit&) override {
    // Counted before the throw, so Units includes the unit that failed: with ThrowOnAddUnit set,
    // one attempt leaves Units at 1.
    ++Units;
    if (ThrowOnAddUnit) throw std::runtime_error("the view cannot show the unit");
  }

  void AddLogicVisualizer(const Shared::Battle::ILogicInfo&) override {}
  void UpdateLogicVisualizer(const Shared::Battle::ILogicInfoUpdate&) override {}
  void RemoveLogicVisualizer(Shared::Battle::LogicInfoId) override {}

  void SetPVEUserInputHandler(Mixed::IPVEUserInputHandler*) override {}
  void ShowDialog(const Shared::Battle::Trusted::PVEDialog&) override { Calls.push_back("ShowDialog"); }
  void CloseDialog() override {}
  void ChangeHudElementVisibility(int32_t element, bool value) override {
    Calls.push_back("Hud " + std::to_string(element) + (value ? " on" : " off"));
  }
  void HighlightHudElement(int32_t, const std::string&) override {}
  void HighlightOffHudElement(int32_t, const std::string&) override {}
  void TooltipShow(const std::string&, const std::string&) override {}
  void TooltipHide(const std::string&) override {}
  void CloseBattleHelpWindow() override {}
  void UpdatePVEQuest(const Shared::Battle::Trusted::QuestInfo&) override { ++Quests; }
  void SetSceneMovie(int32_t, int32_t, bool) override {}
  void ManageWindow(const Shared::Battle::Trusted::ManageWindowEvent&) override {}

  void OnBattleEnter() override { Calls.push_back("OnBattleEnter"); }
  void FinishBattle(Common::PlayerResultType resultType) override {
    Finished = resultType;
    // The result is written as its enum number, so an expected entry is built with the same
    // int32_t cast, not with the enumerator's name.
    Calls.push_back("FinishBattle " + std::to_string(int32_t(resultType)));
  }
  void DisconnectFromBattle() override { Calls.push_back("DisconnectFromBattle"); }
  void Destroy() override { Calls.push_back("Destroy"); }
  void Update(float) override { ++Frames; }
  int32_t BattleGameTimeSeconds() const override { return GameTimeSeconds; }
  int32_t HeroSwitchCount() const override { return SwitchCount; }
  int32_t OwnHeroOutputDamagePercent() const override { return DamagePercent; }
  Common::IDashboard* Dashboard() override { return nullptr; }
  CB::IDashboardForStatistics* DashboardForStatistics() override { return nullptr; }

  // The player leaves the after-battle window.
  void Continue() {
    // Runs whatever handler was put on the view; with none set the call does nothing, so a test
    // may press too early without a crash.
    if (OnContinueAfterBattleResults) OnContinueAfterBattleResults();
  }
};

// A PvE listener that ignores everything.
class QuietPveListener final : public Mixed::IPVEBattleEventListener {
 public:
  void SetPVEUserInputHandler(Mixed::IPVEUserInputHandler*) override {}
  void ShowDialog(const Shared::Battle::Trusted::PVEDialog&) override {}
  void CloseDialog() override {}
  void ChangeHudElementVisibility(int32_t, bool) override {}
  void HighlightElement(int32_t, const std::string&) override {}
  void HighlightOffElement(int32_t, const std::string&) override {}
  void TooltipShow(const std::string&, const std::string&) override {}
  void TooltipHide(const std::string&) override {}
  void CloseBattleHelpWindow() override {}
  void UpdatePVEQuest(const Shared::Battle::Trusted::QuestInfo&) override {}
  void FireFunnelEvent(const std::string&) override {}
  void SetSceneMovie(int32_t, int32_t, bool) override {}
  void ManageWindow(const Shared::Battle::Trusted::ManageWindowEvent&) override {}
  Mixed::IPVEDebugEventListener* DebugListener() override { return nullptr; }
};

// Makes one view and keeps a pointer to the last made (the machine owns it;
// the pointer is good until the machine's exit).
class HeadlessViewFactory final : public CB::IBattleViewFactory {
 public:
  HeadlessBattleView* Last = nullptr;
  int32_t Made = 0;
  std::vector<std::string>* Journal = nullptr;

  std::unique_ptr<CB::IBattleView> CreateView(Common::PlayerRole, const Common::PlayerDataSet&, Common::BattleMode,
                                              const Common::MissionInfo&, const Common::IMapData&) override {
    auto view = std::make_unique<HeadlessBattleView>();
    // The raw pointer is taken before the return gives ownership away. A later CreateView
    // overwrites it, so a test that compares two views must save the first pointer, and must copy
    // Calls before the owner destroys the view.
    Last = view.get();
    ++Made;
    return view;
  }
};

// A scene load done after `Frames` polls.
class CountedLevelLoader final : public CB::ILevelLoader {
 public:
  // Read when a load starts: changing it later affects the next LoadLevelAsync, not an operation
  // already handed out.
  int32_t Frames = 2;
  std::vector<std::string> Loaded;

  class Operation final : public CB::ILoadOperation {
   public:
    explicit Operation(int32_t frames) : mFrames(frames) {}
    // Asking is what moves the load on, which is why mPolls is mutable in a const method. With 2
    // frames the first call gives false and the second true; with 0 or less the first call already
    // gives true. A caller that asks twice in one frame uses up two polls.
    bool IsDone() const override { return ++mPolls >= mFrames; }
    // Reads the count without advancing it. With 2 frames it goes 0, 0.5, 1 as IsDone is called;
    // min holds it at 1 when polling goes on, and the test for zero or less avoids a division by
    // zero.
    float Progress() const override { return mFrames <= 0 ? 1.0f : float(std::min(mPolls, mFrames)) / float(mFrames); }

   private:
    int32_t mFrames;
    mutable int32_t mPolls = 0;
  };

  std::unique_ptr<CB::ILoadOperation> LoadLevelAsync(const std::string& path) override {
    Loaded.push_back(path);
    return std::make_unique<Operation>(Frames);
  }
};

// Routines stepped by Step, once each, in start order.
class ManualRoutineHost final : public CB::IRoutineHost {
 public:
  int32_t StartRoutine(Routine routine) override {
    // Ids are counted up before use, so the first is 1 and none is reused. The routine is not run
    // here; it waits for the next Step.
    mRoutines.push_back({++mLastId, std::move(routine)});
    return mLastId;
  }
  void StopRoutine(int32_t id) override {
    for (auto& entry : mRoutines) {
      // The entry is emptied, not erased, so the list keeps its shape during the loop. Step later
      // skips and drops it. An unknown id changes nothing.
      if (entry.first == id) entry.second = nullptr;
    }
  }
  void Step() {
    std::vector<std::pair<int32_t, Routine>> now;
    // The list is swapped out first because a routine may call StartRoutine, which would otherwise
    // grow the vector being walked. A routine started during a step lands in mRoutines and first
    // runs at the next Step.
    now.swap(mRoutines);
    for (auto& entry : now) {
      // A routine that returns true stays for the next step, under its old id; one that returns
      // false is gone. If routine 1 returns false and routine 2 true, Running gives 1 afterwards.
      if (entry.second && entry.second()) mRoutines.push_back(std::move(entry));
    }
  }
  // A routine stopped between steps is still counted until the next Step drops its empty entry.
  size_t Running() const { return mRoutines.size(); }

 private:
  std::vector<std::pair<int32_t, Routine>> mRoutines;
  int32_t mLastId = 0;
};

// Keeps the last alert; Press runs its button.
class KeptAlert final : public CB::IAlert {
 public:
  std::string Title, Text, Button;
  std::function<void()> OnClose;
  int32_t Shown = 0;
  void Show(const std::string& title, const std::string& text, const std::string& button,
            std::function<void()> onClose) override {
    Title = title;
    Text = text;
    Button = button;
    OnClose = std::move(onClose);
    ++Shown;
  }
  void Press() {
    // The handler is moved out and the field cleared before the call, so a handler that shows
    // another alert keeps its new OnClose. Clearing afterwards would wipe it. A second Press
    // without a new Show does nothing.
    auto close = std::move(OnClose);
    OnClose = nullptr;
    if (close) close();
  }
};

// Loads queued templates a frame after they start, last queued first,
// starting while at most 10 are pending (so up to 11 at once); keeps the
// most seen in flight. `Busy` more frames of other work may be set ahead.
class CountingTemplateCache final : public CB::ITemplateCache {
 public:
  static constexpr size_t MAX_PENDING = 10;
  std::vector<std::string> Queued;
  std::vector<std::string> Pooled;
  size_t MostInFlight = 0;
  // Each ProcessAsyncCache takes one off. It keeps IsProcessing true but does not hold the loads
  // back: they go on in the same calls.
  int32_t Busy = 0;
  int32_t Released = 0;

  void Queue(const std::string& path) override {
    // A path that is waiting, loading or already pooled is ignored, so Queued holds each path
    // once, in the order of first request. ReleaseMemory leaves Pooled as it is, so a path stays
    // known after it.
    for (const auto* list : {&mWaiting, &mLoading, &Pooled}) {
      if (std::find(list->begin(), list->end(), path) != list->end()) return;
    }
    mWaiting.push_back(path);
    Queued.push_back(path);
  }
  bool IsProcessing() const override { return Busy > 0 || !mWaiting.empty() || !mLoading.empty(); }
  std::optional<std::string> ProcessAsyncCache() override {
    if (Busy > 0) --Busy;
    // What the previous call started is finished before new loads begin, which is what makes a
    // load last one frame. Filling first would mix both batches in mLoading and pool the new ones
    // at once.
    for (const std::string& done : mLoading) Pooled.push_back(done);
    mLoading.clear();
    std::optional<std::string> last;
    // The size is tested before the push, so a load still starts at 10 and the batch ends at 11.
    // With 25 queued, the calls start 11, 11 and 3; the fourth starts none, pools the last 3 and
    // returns nullopt.
    while (!mWaiting.empty() && mLoading.size() <= MAX_PENDING) {
      mLoading.push_back(mWaiting.back());
      // Ends up as the last path started in this call, which is the earliest queued of the batch,
      // since the batch is taken from the back.
      last = mWaiting.back();
      mWaiting.pop_back();
    }
    MostInFlight = std::max(MostInFlight, mLoading.size());
    return last;
  }
  void ReleaseMemory() override { ++Released; }

 private:
  std::vector<std::string> mWaiting;
  std::vector<std::string> mLoading;
};

// Keeps funnel ids in firing order, repeats included, and counts battles begun whatever their
// mode.
class CountingStatistic final : public CB::IBattleStatistic {
 public:
  std::vector<std::string> Funnels;
  int32_t Begun = 0;
  void FireFunnelEvent(const std::string& funnelId) override { Funnels.push_back(funnelId); }
  void BeginBattle(Common::BattleMode) override { ++Begun; }
};

// A nest the test steers: it prepares on its first service, starts when
// ready, and raises what the test asks for.
class ScriptedNest final : public Shared::Battle::BattleNest {
 public:
  // The journal is held by reference, so it must outlive the nest; in return a test can still read
  // the order of calls after the nest is gone. The role is looked up in the topology first because
  // the player data is stored under it.
  explicit ScriptedNest(std::vector<std::string>& journal) : mJournal(journal) {
    mTopology = Common::BattleTopologyExt::AsyncTopology(Common::ClientId(1), Common::MissionType::BasePVE, 1, false);
    mRole = mTopology->FindPlayer(Common::ClientId(1));
    mPlayers = std::make_unique<Common::PlayerDataSet>();
    mPlayers->Add(mRole, std::make_unique<Common::PlayerData>());
    mMission.Uid = "mission.scripted";
    mMission.PathToVisualScene = "Scenes/Scripted";
  }

  bool StartFails = false;
  bool Prepared = false;

  const Shared::Protocol::BattleDescription* Description() const override { return nullptr; }
  bool Start(std::string& error) override {
    mJournal.push_back("Start");
    // A failed start leaves before SetState, so the state stays as it was and a later Service does
    // not prepare the battle. The attempt is in the journal either way.
    if (StartFails) {
      error = "no route to the battle";
      return false;
    }
    SetState(TransportState::Connecting);
    return true;
  }
  void SetDashboard(Common::IDashboard*) override {}
  void WarmUpLogic() override { mJournal.push_back("WarmUpLogic"); }
  void ReadyForBattle() override {
    mJournal.push_back("ReadyForBattle");
    // Just a flag: the battle starts at a later Service. It is never reset, so calling this before
    // the nest is prepared also counts.
    mReady = true;
  }
  Shared::Battle::TelemetryRecords CollectTelemetry() override { return {}; }
  int32_t GetLoadingProgress(Common::PlayerRole) override { return 0; }
  void UpdateLoadingProgress(int32_t) override {}
  void Service(ServiceType) override {
    if (State() == TransportState::Connecting) {
      // The state changes before the callback, so a handler that asks for it sees BeforeBattle.
      // The same order is kept for InBattle below and for AfterBattle in Finish.
      SetState(TransportState::BeforeBattle);
      Prepared = true;
      OnPreparedForBattle(*mTopology, mRole, mMission, mMap, mDescriptions, *mPlayers, mItems);
    } else if (State() == TransportState::BeforeBattle && mReady) {
      SetState(TransportState::InBattle);
      OnBattleStarted(nullptr);
    }
  }
  void LogicTick(Shared::DeltaTime) override { ++Ticks; }
  void VisualTick(Shared::DeltaTime) override {}
  void OnDestroy() override {
    mJournal.push_back("Destroy");
    // Neither branch of Service matches Disconnected, so servicing the nest after this raises
    // nothing more.
    SetState(TransportState::Disconnected);
  }

  // A result with this client's entry of `type`, its team the winner on a win.
  void Finish(Common::PlayerResultType type) {
    Shared::Meta::BattleResult result;
    auto player = std::make_unique<Shared::Meta::BattlePlayerResult>();
    // The same number as the ClientId in the constructor's topology, so the entry belongs to this
    // client.
    player->SetPlayerId(1);
    player->SetResultType(type);
    // The list has to be created before the next line can push into it.
    result.PlayerResults().emplace();
    result.PlayerResults()->push_back(std::move(player));
    // For a win the team comes from the topology, so it agrees with the role the session was
    // given. Any other type, a draw or a defeat alike, names Team::Unknown as the winner.
    result.SetWinnerTeamId(type == Common::PlayerResultType::Win ? Common::TeamExt::GetTeamId(*mTopology, mRole)
                                                                 : Common::Team::Unknown);
    SetState(TransportState::AfterBattle);
    OnBattleFinished(result);
  }
  void Drop(const std::string& source) {
    // Wraps the text in a stop reason for tests that care about the source; the overload below
    // takes a ready reason of another kind. Neither sets the transport state itself.
    OnDisconnected("dropped", std::make_shared<Transport::StopReasons::UnknownRemoteIntention>(source));
  }
  void Drop(const Transport::StopReasonPtr& reason) { OnDisconnected("dropped", reason); }
  void Fail(BattleRelayServer::Protocol::FailBattleReason reason) {
    // Raises the event directly, in whatever state the nest is, and so does Hang; a test can call
    // them at any stage.
    BattleFailed.Invoke(BattleRelayServer::Protocol::BattleFailedMessage(reason));
  }
  void Hang() { LogicHung.Invoke(Shared::Battle::Trusted::LogicStuckException("the logic is stuck")); }

  int32_t Ticks = 0;
  Common::PlayerRole Role() const { return mRole; }

 private:
  std::vector<std::string>& mJournal;
  std::unique_ptr<Common::BattleTopology> mTopology;
  Common::PlayerRole mRole;
  std::unique_ptr<Common::PlayerDataSet> mPlayers;
  Common::MissionInfo mMission;
  Common::MapData mMap;
  Common::Descriptions mDescriptions;
  Shared::CommonData::Yal::ItemsDescriptions mItems;
  bool mReady = false;
};

// The lobby's context over a nest maker.
class FuncSessionContext final : public CB::IBattleSessionContext {
 public:
  using Maker = std::function<std::unique_ptr<Shared::Battle::IBattleNest>(
      CB::IBattleEventListener&, Mixed::IPVEBattleEventListener&, Shared::Battle::ILogicInfoPresenterProxy&)>;
  // The maker is called once per CreateBattleNest, so a maker that moves a prepared nest out has
  // it for one battle. An empty maker would throw std::bad_function_call there.
  FuncSessionContext(Common::BattleMode mode, Maker maker) : mMode(mode), mMaker(std::move(maker)) {}
  Common::BattleMode Mode() const override { return mMode; }
  std::unique_ptr<Shared::Battle::IBattleNest> CreateBattleNest(
      CB::IBattleEventListener& listener, Mixed::IPVEBattleEventListener& pve,
      Shared::Battle::ILogicInfoPresenterProxy& proxy) override {
    return mMaker(listener, pve, proxy);
  }
  const Common::PlayerDataSet* AsyncPlayersData() const override { return Players; }
  // Not owned: the test keeps the data alive while the context may be asked for it. Null until
  // set.
  const Common::PlayerDataSet* Players = nullptr;

 private:
  Common::BattleMode mMode;
  Maker mMaker;
};

}  // namespace Testing::Session
