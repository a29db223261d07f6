#include "battle/trusted/host/AsyncPveBattleHost.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <string_view>
#include <thread>
#include <typeinfo>
#include <utility>

#include "battle/common/descriptions/BalancePowerCoefficientHelper.h"
#include "battle/common/descriptions/MapData.h"
#include "battle/common/descriptions/SubtractiveRandom.h"
#include "battle/common/movement/MovementUtils.h"
#include "battle/common/movement/PhysicsQueryMovement.h"
#include "battle/common/targeting/TargetSelectors.h"
#include "battle/common/tick/TrustedTransports.h"
#include "battle/trusted/ai/AiResources.h"
#include "battle/trusted/algorithms/UnitFormulas.h"
#include "battle/trusted/scripts/BattleStatistics.h"
#include "battle/trusted/world/ConstructBattleScriptHeper.h"
#include "battle/trusted/world/FactoryMap.h"
#include "battle/trusted/world/ReplayTransports.h"
#include "battle/trusted/world/TrustedLogic.h"
#include "core/MD5Helper.h"
#include "core/logic/PeriodicLogicThreadedDriver.h"
#include "core/time/DateTimeProviders.h"
#include "core/time/UnixTime.h"
#include "log/Log.h"
#include "log/LogMessage.h"
#include "net/models/BattleDescription.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/factory/ModelFactory.h"

namespace Shared::Battle::Trusted {

namespace Common = Shared::Battle::Common;

namespace {

// A model copied through its own wire form (the battle description owns
// its topology and players; the host keeps its own).
template <class T>
std::unique_ptr<T> HostCopyOf(const T& model) {
  Serializer::ModelFactory factory;
  Serializer::DataWriter writer(factory);
  // Lent to the writer, which only reads it.
  std::unique_ptr<T> lent(const_cast<T*>(&model));
  const bool written = writer.Add(lent);
  (void)lent.release();
  if (!written) return nullptr;
  const std::vector<uint8_t> bytes = writer.ToArray();
  Serializer::DataReader reader(factory, nullptr);
  reader.Reader.Reset(bytes, 0, -1);
  std::unique_ptr<T> copy;
  if (!reader.Add(copy)) return nullptr;
  return copy;
}

}  // namespace

// Parts of the host's battle (a member type of it cannot come from an
// anonymous namespace).
namespace HostParts {

// The reader's checks assert (they log and go on): while a replay plays,
// the first of the reader's failed checks logged on the battle's thread is
// its verdict. Other assertions of the battle are no verdict: they fail the
// same way live.
class PlaybackVerdict final : public Log::ILogConsumer {
 public:
  PlaybackVerdict() : mThread(std::this_thread::get_id()) { Log::AddConsumer(this, false); }
  ~PlaybackVerdict() override { Log::RemoveConsumer(this); }
  PlaybackVerdict(const PlaybackVerdict&) = delete;
  PlaybackVerdict& operator=(const PlaybackVerdict&) = delete;

  void Message(const Log::MessageData& message) override {
    if (message.Level() != Log::Severity::ERROR || std::this_thread::get_id() != mThread) return;
    std::string text;
    message.WriteMessageTo(text);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    if (!IsReaderCheck(text)) return;
    std::lock_guard<std::mutex> lock(mMutex);
    if (mFirst.empty()) mFirst = text;
  }
  // Owned by the battle, which removes it before it goes.
  void AddRef() override {}
  void Release() override {}

  std::string First() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mFirst;
  }

 private:
  // The state snapshot, the random check and the time check.
  static bool IsReaderCheck(const std::string& text) {
    static constexpr std::string_view kPrefix = "Assertion failed: ";
    if (text.rfind(kPrefix, 0) != 0) return false;
    const std::string_view check = std::string_view(text).substr(kPrefix.size());
    for (const std::string_view head : {"Verify Error", "Wrong random", "WrongTime"}) {
      if (check.rfind(head, 0) == 0) return true;
    }
    return false;
  }

  std::thread::id mThread;
  mutable std::mutex mMutex;
  std::string mFirst;
};

// The replay reader's layer is never shared, and the world treats its
// clients by that (updates built per client, the players' AI start delay):
// live battles run the same way, whether or not they are recorded.
class UnsharedHostLayer final : public Common::TrustedSideTransportWrapped {
 public:
  using TrustedSideTransportWrapped::TrustedSideTransportWrapped;
  bool IsSharedTransport() const override { return false; }
};

}  // namespace HostParts

// --- Stars ------------------------------------------------------------------------

void PveQuestStars::Take(const QuestInfo& info) { mQuests.Set(info.ID, Last{info.State, info.Stars}); }

int32_t PveQuestStars::Achieved() const {
  int32_t stars = 0;
  for (const auto& [id, last] : mQuests) {
    if (last.State == PVEQuestState::Done) stars += last.Stars;
  }
  return stars;
}

int32_t PveQuestStars::Possible() const {
  int32_t stars = 0;
  for (const auto& [id, last] : mQuests) stars += last.Stars;
  return stars;
}

// --- One battle ---------------------------------------------------------------------

// Everything of one battle, built, stepped and destroyed on the world's
// thread.
class AsyncPveBattleHost::Battle {
 public:
  Battle(const PveBattleStart& start, const PveHostOptions& options, IPVEExtTransportTrusted& channel)
      : mStart(start), mOptions(options), mChannel(channel) {}

  ~Battle() {
    if (mWorld != nullptr) mWorld->Destroy();
    mWorld.reset();
    if (mShared != nullptr) mShared->Destroy();
  }

  // False with the reason when the battle cannot be built.
  bool Build(std::string& failure);
  // One logic tick; false once the run is over (finished, time limit,
  // playback failed).
  bool Step();
  // The result of the run so far (the stars are the caller's).
  void Report(PveBattleOutcome& outcome);

  bool Failed() const { return !mFailure.empty(); }
  const std::string& Failure() const { return mFailure; }
  TrustedLogic* World() const { return mWorld.get(); }
  PlayerRole Role() const { return mRole; }
  int32_t Ticks() const { return mTicks; }

 private:
  class Logic final : public Common::SharedLogic {
   public:
    explicit Logic(TrustedLogic& world) : mOrder(world) {}
    void OnTick(DeltaTime delta) override { mOrder.Tick(delta); }

   private:
    Common::BattleTrustedOnly mOrder;
  };

  void Progress();
  // The players under the player's role.
  static std::unique_ptr<Common::PlayerDataSet> PlayersFor(const Common::PlayerDataSet& players, PlayerRole role,
                                                          std::string& failure);

  PveBattleStart mStart;
  const PveHostOptions& mOptions;
  IPVEExtTransportTrusted& mChannel;

  std::unique_ptr<Common::BattleTopology> mTopology;
  std::unique_ptr<Common::PlayerDataSet> mPlayers;
  PlayerRole mRole = PlayerRole::InvalidRole;
  int32_t mSeed = 1;
  int64_t mBattleId = 0;
  std::unique_ptr<ThreadSafeDateTime> mClock;
  std::unique_ptr<Common::SubtractiveRandom> mRandom;
  std::unique_ptr<Common::IMovement> mMovement;
  std::unique_ptr<FactoryMap> mFactory;
  std::unique_ptr<Common::SharedData> mShared;
  std::unique_ptr<Common::BattleData> mData;
  std::unique_ptr<BattleStatisticsTracker> mTracker;
  Common::TrustedTransportVoid mVoid;
  HostParts::UnsharedHostLayer mUnshared{mVoid};
  std::unique_ptr<Common::TransportVirtual> mVirtual;
  std::unique_ptr<ReplayWriterTransport> mWriter;
  std::unique_ptr<ReplayReadTransportWrapper> mReader;
  std::unique_ptr<IAIResourcesHandler> mAi;
  std::unique_ptr<TrustedLogic> mWorld;
  std::unique_ptr<Logic> mLogic;
  std::unique_ptr<HostParts::PlaybackVerdict> mVerdict;
  int32_t mTicks = 0;
  bool mReplayCut = false;
  std::string mFailure;
};

bool AsyncPveBattleHost::Battle::Build(std::string& failure) {
  if (mStart.Mission == nullptr || mStart.Map == nullptr || mStart.Descriptions == nullptr) {
    failure = "the battle start lacks its mission, map or unit descriptions";
    return false;
  }
  // Per thread: the unit type of formulas and the selector kinds both
  // battle sides register.
  UnitType::EnsureRegistered();
  Common::TargetSelectorConstructor::RegisterAdditionalTargetSelectors();

  Common::ReplayLog* playback = mOptions.Playback;
  DateTime clock = mOptions.Clock;
  if (playback != nullptr) {
    if (playback->battleTopology == nullptr || playback->dataSet == nullptr) {
      failure = "the replay head has no topology or players";
      return false;
    }
    if (playback->missionId != mStart.Mission->Uid) {
      failure = "the replay is of mission '" + playback->missionId + "', not '" + mStart.Mission->Uid + "'";
      return false;
    }
    // The head's teams carry the coefficients the battle started with.
    mTopology = HostCopyOf(*playback->battleTopology);
    mPlayers = HostCopyOf(*playback->dataSet);
    mSeed = playback->rndSeed;
    mBattleId = playback->battleId;
    clock = UnixTime::UnixTimeToDateTime(playback->createdTime);
    if (mTopology == nullptr || mPlayers == nullptr) {
      failure = "the replay head does not copy";
      return false;
    }
    // The player is the one client of the first player team.
    const Common::BattleTeam& team = mTopology->GetPlayerTeamAt(0);
    mRole = team.Players().empty() ? PlayerRole::InvalidRole : team.FirstRole();
  } else {
    if (mStart.Players == nullptr) {
      failure = "the battle start has no players";
      return false;
    }
    mTopology = Common::BattleTopologyExt::AsyncTopology(mOptions.PlayerId, mStart.Mission->Type, 1, false);
    ApplyMobCoefficients(*mTopology, *mStart.Mission, mOptions.TargetPower, mOptions.SummPower, mOptions.MissionPower,
                         mOptions.TryIndex);
    mSeed = mOptions.Seed;
    mBattleId = mOptions.BattleId;
    mRole = mTopology->FindPlayer(mOptions.PlayerId);
    mPlayers = PlayersFor(*mStart.Players, mRole, failure);
    if (mPlayers == nullptr) return false;
  }
  if (mRole == PlayerRole::InvalidRole || mPlayers->GetPlayerRoleHeroes(mRole) == nullptr) {
    failure = "the players hold no heroes for the player's role " + mRole.ToString();
    return false;
  }

  mClock = std::make_unique<ThreadSafeDateTime>(clock);
  mRandom = std::make_unique<Common::SubtractiveRandom>(mSeed);
  if (const Common::CollisionData* collisions = mStart.Map->Collisions()) {
    mMovement = std::make_unique<Common::PhysicsQueryMovement>(*collisions);
  } else {
    mMovement = std::make_unique<Common::FakeMovement>();
  }
  mFactory = FactoryMap::CreateFactoryMap();
  mShared = std::make_unique<Common::SharedData>(mTopology.get(), mRandom.get(), mMovement.get(), *mFactory);
  // Nobody plays the active hero: it keeps its bot like the others.
  mShared->mActivateHeroStrategyLocked = true;
  mData = std::make_unique<Common::BattleData>(Common::BattleScriptType::BattleScene_PVE_1,
                                               Common::MatchMakerBasketType::Common, Common::BattleMode::AsyncPVE,
                                               *mStart.Mission, mStart.Map, mStart.Descriptions, mStart.AiTemplates,
                                               nullptr);
  mTracker = std::make_unique<BattleStatisticsTracker>(*mTopology, mClock.get());

  // The player sits behind no connection: a virtual one over a transport
  // without clients, recorded or replaced by the replay layers.
  mVirtual = std::make_unique<Common::TransportVirtual>(mUnshared);
  Common::ITrustedSideTransport* transport = mVirtual.get();
  if (playback != nullptr) {
    mReader = std::make_unique<ReplayReadTransportWrapper>(*playback, mRole, *mVirtual);
    mVerdict = std::make_unique<HostParts::PlaybackVerdict>();
    transport = mReader.get();
  } else if (mOptions.Record != nullptr) {
    mWriter = std::make_unique<ReplayWriterTransport>(*mOptions.Record, *mVirtual);
    transport = mWriter.get();
  }

  std::unique_ptr<IBattleScript> script = ConstructBattleScriptHeper::ConstructPVEBattleScript(*mTopology, mChannel);
  mAi = Ai::BuildStaticResources();
  mWorld = ConstructBattleScriptHeper::ConstructTrustedLogic(
      mTopology->Environment().FirstRole(), *mFactory, *mData, std::move(script), *mShared, nullptr, *transport, false,
      mPlayers.get(), mOptions.LogicInfo, mTracker.get(), mAi.get(), *mClock);
  if (mWorld == nullptr) {
    failure = "the trusted world could not be built";
    return false;
  }
  mLogic = std::make_unique<Logic>(*mWorld);
  mLogic->Construct(mShared.get());
  if (mWriter != nullptr) {
    mWriter->Init(*mWorld);
    Common::ReplayWriterHelper::WriteHead(*mOptions.Record, UnixTime::DateTimeToUnixTime(clock), mSeed, mBattleId,
                                          mStart.Mission->Uid, Common::BattleMode::AsyncPVE,
                                          Common::BattleScriptType::BattleScene_PVE_1,
                                          Common::MatchMakerBasketType::Common, *mTopology, *mPlayers);
  }
  if (mReader != nullptr) mReader->Init(*mWorld);
  // The player's role joins; it sends nothing.
  mVirtual->Connect(mRole);
  mTracker->StartBattle();
  return true;
}

bool AsyncPveBattleHost::Battle::Step() {
  if (mLogic->IsFinished() || Failed()) return false;
  if (int64_t(mTicks) * PveHostOptions::TICK_MS >= mOptions.TimeLimitMs) return false;
  try {
    mLogic->Tick(DeltaTime(PveHostOptions::TICK_MS));
  } catch (const std::exception& e) {
    mFailure = e.what();
    // A replay that ends before its battle was cut (a battle that stopped
    // while writing leaves a readable prefix).
    mReplayCut = mReader != nullptr && mReader->Replay().ticks.empty();
    if (mReplayCut) mFailure = "the replay ends on tick " + std::to_string(mTicks) + " before its battle: " + mFailure;
    return false;
  }
  ++mTicks;
  if (mVerdict != nullptr) {
    std::string verdict = mVerdict->First();
    if (!verdict.empty()) {
      mFailure = "tick " + std::to_string(mTicks) + " does not verify: " + verdict;
      return false;
    }
  }
  if (int64_t(mTicks) * PveHostOptions::TICK_MS % PveHostOptions::PROGRESS_MS == 0) Progress();
  if (mLogic->IsFinished()) {
    if (mReader != nullptr && !mReader->Replay().ticks.empty()) {
      mFailure = "the battle ended on tick " + std::to_string(mTicks) + " but the replay holds " +
                 std::to_string(mReader->Replay().ticks.size()) + " more ticks";
    }
    return false;
  }
  return true;
}

std::unique_ptr<Common::PlayerDataSet> AsyncPveBattleHost::Battle::PlayersFor(const Common::PlayerDataSet& players,
                                                                             PlayerRole role, std::string& failure) {
  if (players.GetPlayerRoleHeroes(role) != nullptr || players.PlayerHeroes().Count() != 1) {
    std::unique_ptr<Common::PlayerDataSet> copy = HostCopyOf(players);
    if (copy == nullptr) failure = "the players do not copy";
    return copy;
  }
  // The one player of the set is the player, whatever role it was stored
  // under: the battle's topology decides the role.
  const auto& [stored, data] = *players.PlayerHeroes().begin();
  std::unique_ptr<Common::PlayerData> player = data != nullptr ? HostCopyOf(*data) : nullptr;
  if (player == nullptr) {
    failure = "the player does not copy";
    return nullptr;
  }
  if (stored != role) {
    Log::w("The player's data set holds the player as {0}; the battle's role of the player is {1}", stored.ToString(),
           role.ToString());
  }
  auto set = std::make_unique<Common::PlayerDataSet>();
  set->Add(role, std::move(player));
  return set;
}

void AsyncPveBattleHost::Battle::Progress() {
  if (!mOptions.OnProgress) return;
  PveProgress progress;
  progress.TimeMs = int64_t(mTicks) * PveHostOptions::TICK_MS;
  for (int32_t i = 0; i < mTopology->PlayerTeamCount(); ++i) {
    progress.Teams.push_back(
        PveTeamState{int32_t(Common::TeamExt::GetTeamId(mTopology->GetPlayerTeamAt(i))), 0, 0});
  }
  for (IUnitImpl* unit : mWorld->UnitRepository().All()) {
    if (!unit->IsAlive()) continue;
    const int32_t team = int32_t(Common::TeamExt::GetTeamId(*mTopology, unit->Role()));
    for (PveTeamState& state : progress.Teams) {
      if (state.Team != team) continue;
      ++state.Alive;
      state.Health += unit->Health();
    }
  }
  mOptions.OnProgress(progress);
}

void AsyncPveBattleHost::Battle::Report(PveBattleOutcome& outcome) {
  outcome.Ticks = mTicks;
  outcome.Finished = mLogic->IsFinished();
  outcome.GameTimeMs = mLogic->GameTime().MilliSeconds();
  outcome.PlayerTeam = Common::TeamExt::GetTeamId(*mTopology, mRole);
  if (!mFailure.empty()) {
    outcome.Verified = false;
    outcome.Failure = mFailure;
    outcome.ReplayCut = mReplayCut;
  }
  Protocol::BattleDescription description(HostCopyOf(*mTopology), mRole, mOptions.PlayerId, mStart.Mission->Uid,
                                          Common::BattleScriptType::BattleScene_PVE_1,
                                          Common::MatchMakerBasketType::Common, HostCopyOf(*mPlayers), mBattleId,
                                          nullptr, false);
  outcome.Result = mTracker->PrepareBattleResult(description, Common::BattleMode::AsyncPVE,
                                                 *mLogic->StatisticsSummary(), outcome.GameTimeMs);
}

// --- The world on its own thread ---------------------------------------------------------

class AsyncPveBattleHost::ThreadedLogic final : public IPeriodicLogic {
 public:
  ThreadedLogic(const PveBattleStart& start, const PveHostOptions& options, IPVEExtTransportTrusted& channel,
                PveBattleOutcome& outcome)
      : mStart(start), mOptions(options), mChannel(channel), mOutcome(outcome) {}

  bool LogicStarted(ILogicDriverCtl* driver) override {
    mDriver = driver;
    return true;
  }

  void LogicTick() override {
    if (mDone) return;
    try {
      if (mBattle == nullptr) {
        mBattle = std::make_unique<Battle>(mStart, mOptions, mChannel);
        std::string failure;
        if (!mBattle->Build(failure)) {
          mOutcome.Failure = failure;
          mOutcome.Verified = false;
          mBattle.reset();
          End();
          return;
        }
      }
      if (mBattle->Step()) return;
      mBattle->Report(mOutcome);
    } catch (const std::exception& e) {
      mOutcome.Failure = e.what();
      mOutcome.Verified = false;
    }
    End();
  }

  // The battle goes on the thread it was built on.
  void LogicStopped() override {
    mBattle.reset();
    std::lock_guard<std::mutex> lock(mMutex);
    mStopped = true;
    mWake.notify_all();
  }

  void WaitStopped() {
    std::unique_lock<std::mutex> lock(mMutex);
    mWake.wait(lock, [this] { return mStopped; });
  }

 private:
  void End() {
    mDone = true;
    mDriver->Stop();
  }

  const PveBattleStart& mStart;
  const PveHostOptions& mOptions;
  IPVEExtTransportTrusted& mChannel;
  PveBattleOutcome& mOutcome;
  ILogicDriverCtl* mDriver = nullptr;
  std::unique_ptr<Battle> mBattle;
  bool mDone = false;
  std::mutex mMutex;
  std::condition_variable mWake;
  bool mStopped = false;
};

// --- The host -----------------------------------------------------------------------

AsyncPveBattleHost::AsyncPveBattleHost(const PveBattleStart& start, PveHostOptions options)
    : mStart(start), mOptions(std::move(options)) {}

AsyncPveBattleHost::~AsyncPveBattleHost() = default;

void AsyncPveBattleHost::ApplyMobCoefficients(Common::BattleTopology& topology, const Common::MissionInfo& mission,
                                              int32_t targetPower, int32_t summPower, int32_t missionPower,
                                              int32_t tryIndex) {
  using Common::BalancePowerCoefficientHelper;
  using Common::MobStat;
  auto coefficient = [&](MobStat stat) {
    return BalancePowerCoefficientHelper::GetCoefficient(mission.Uid, targetPower, summPower, missionPower,
                                                         mission.Type, stat, tryIndex);
  };
  topology.SetMobHpCoef(coefficient(MobStat::Health));
  topology.SetMobAdCoef(coefficient(MobStat::AttackDamage));
  topology.SetMobApCoef(coefficient(MobStat::AbilityPower));
}

std::string AsyncPveBattleHost::DigestOf(const Meta::BattleResult& result, int32_t stars) {
  // The start time is the wall clock's: the digest leaves it out.
  auto& model = const_cast<Meta::BattleResult&>(result);
  const DateTime start = model.StartTime();
  model.SetStartTime(DateTime::MinValue());
  Serializer::DataWriter writer(Serializer::TrivialFactory::Instance());
  model.Serialize(writer);
  writer.Add(stars);
  model.SetStartTime(start);
  const std::vector<uint8_t> bytes = writer.ToArray();
  return MD5Helper::GetMd5Hash(std::span<const uint8_t>(bytes));
}

void AsyncPveBattleHost::Count(PVEEventEnumerable* events) {
  if (events == nullptr) return;
  for (const PVEBattleScriptEvent* evt : *events) {
    if (const auto* quest = dynamic_cast<const QuestInfo*>(evt)) mStars.Take(*quest);
  }
}

bool AsyncPveBattleHost::Begin(std::string& failure) {
  if (mRan) {
    failure = "the host has run its battle already";
    return false;
  }
  mRan = true;
  mChannel = std::make_unique<PVEExtTransportVoid>();
  mBattle = std::make_unique<Battle>(mStart, mOptions, *mChannel);
  if (mBattle->Build(failure)) return true;
  mBattle.reset();
  return false;
}

bool AsyncPveBattleHost::Tick() {
  if (mBattle == nullptr) return false;
  const bool more = mBattle->Step();
  // The client's end of a channel on one thread: what the script sent is
  // out at the next extraction.
  Count(mChannel->ExtractEvents(Time::Zero()));
  return more;
}

PveBattleOutcome AsyncPveBattleHost::End() {
  PveBattleOutcome outcome;
  if (mBattle == nullptr) {
    outcome.Verified = false;
    outcome.Failure = "the host has no battle";
    return outcome;
  }
  mBattle->Report(outcome);
  mBattle.reset();
  Count(mChannel->ExtractEvents(Time::Zero()));
  outcome.Stars = mStars.Achieved();
  outcome.PossibleStars = mStars.Possible();
  if (outcome.Result != nullptr) outcome.Digest = DigestOf(*outcome.Result, outcome.Stars);
  return outcome;
}

TrustedLogic* AsyncPveBattleHost::World() const { return mBattle != nullptr ? mBattle->World() : nullptr; }

PlayerRole AsyncPveBattleHost::Player() const {
  return mBattle != nullptr ? mBattle->Role() : PlayerRole::InvalidRole;
}

int32_t AsyncPveBattleHost::Ticks() const { return mBattle != nullptr ? mBattle->Ticks() : 0; }

PveBattleOutcome AsyncPveBattleHost::Run() {
  if (!mOptions.OwnThread || mOptions.Playback != nullptr) {
    PveBattleOutcome failed;
    failed.Verified = false;
    if (!Begin(failed.Failure)) return failed;
    while (Tick()) {
    }
    return End();
  }
  PveBattleOutcome outcome;
  if (mRan) {
    outcome.Verified = false;
    outcome.Failure = "the host has run its battle already";
    return outcome;
  }
  mRan = true;
  // The client's end reads after the world has stopped: everything the
  // script sent is due by then.
  PVEExtMemoryTransport channel;
  {
    ThreadedLogic logic(mStart, mOptions, channel, outcome);
    PeriodicLogicThreadedDriver driver(DeltaTime(0), 0, {}, std::string("pve battle"));
    if (!driver.Start(&logic, nullptr)) {
      outcome.Verified = false;
      outcome.Failure = "the battle thread did not start";
      return outcome;
    }
    logic.WaitStopped();
  }
  Count(channel.ExtractEvents(Time(INT32_MAX)));
  outcome.Stars = mStars.Achieved();
  outcome.PossibleStars = mStars.Possible();
  if (outcome.Result != nullptr) outcome.Digest = DigestOf(*outcome.Result, outcome.Stars);
  return outcome;
}

}  // namespace Shared::Battle::Trusted
