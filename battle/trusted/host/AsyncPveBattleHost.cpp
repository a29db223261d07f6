/*
 * Runs one battle against the environment to its end with no client connected, live or from a
 * replay log, and turns it into an outcome of units, timeline, quests and digests. A Battle builds
 * the world and its transports, steps it tick by tick and reports; the host counts the script's
 * quest events and adds stars, quest names and the digest. Control takes one of two routes: Begin,
 * Tick and End on the caller's thread, or Run with a ThreadedLogic that builds, steps and destroys
 * the battle on a driver's thread. Both routes share the star book and the mRan flag, so a host
 * serves for one battle. Replays take the first route whatever the options say.
 */
#include "battle/trusted/host/AsyncPveBattleHost.h"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <map>
#include <exception>
#include <mutex>
#include <string_view>
#include <thread>
#include <typeinfo>
#include <utility>

#include "battle/common/descriptions/BalancePowerCoefficientHelper.h"
#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/descriptions/MapData.h"
#include "battle/common/descriptions/SubtractiveRandom.h"
#include "battle/common/movement/MovementUtils.h"
#include "battle/common/movement/PhysicsQueryMovement.h"
#include "battle/common/targeting/TargetSelectors.h"
#include "battle/common/tick/TrustedTransports.h"
#include "battle/trusted/ai/AiResources.h"
#include "battle/trusted/algorithms/UnitFormulas.h"
#include "battle/trusted/scripts/BattleStatistics.h"
#include "battle/trusted/scripts/UnitSpawner.h"
#include "core/storage/StorageFolder.h"
#include "battle/trusted/world/ConstructBattleScriptHelper.h"
#include "battle/trusted/world/FactoryMap.h"
#include "battle/trusted/world/ReplayTransports.h"
#include "battle/trusted/world/TrustedLogic.h"
#include "core/MD5Helper.h"
#include "core/logic/PeriodicLogicThreadedDriver.h"
#include "core/time/DateTimeProviders.h"
#include "core/time/UnixTime.h"
#include "log/Log.h"
#include "log/LogMessage.h"
#include "battle/common/protocol/BattleDescription.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/factory/ModelFactory.h"
#include "serializer/factory/WireCopy.h"

namespace Shared::Battle::Trusted {

namespace Common = Shared::Battle::Common;

// Parts of the host's battle (a member type of it cannot come from an
// anonymous namespace).
namespace HostParts {

// The reader's checks assert (they log and go on): while a replay plays,
// the first of the reader's failed checks logged on the battle's thread is
// its verdict. Other assertions of the battle are no verdict: they fail the
// same way live.
class PlaybackVerdict final : public Log::ILogConsumer {
 public:
  // Remembers the constructing thread as the one to listen to, so it has to be created on the
  // thread that later steps the battle.
  PlaybackVerdict() : mThread(std::this_thread::get_id()) { Log::AddConsumer(this, false); }
  ~PlaybackVerdict() override { Log::RemoveConsumer(this); }
  PlaybackVerdict(const PlaybackVerdict&) = delete;
  PlaybackVerdict& operator=(const PlaybackVerdict&) = delete;

  // The level and thread tests come first, so messages of other threads or severities are dropped
  // before any text is formatted.
  void Message(const Log::MessageData& message) override {
    if (message.Level() != Log::Severity::ERROR || std::this_thread::get_id() != mThread) return;
    std::string text;
    message.WriteMessageTo(text);
    // A message may arrive wrapped in quotes, which would hide the prefix looked for at position
    // 0. The size test keeps a lone quote character from counting as both the opening and the
    // closing one.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    if (!IsReaderCheck(text)) return;
    std::lock_guard<std::mutex> lock(mMutex);
    // An empty string stands for "no verdict yet", so the first matching message stays and later
    // ones, often consequences of it, are dropped.
    if (mFirst.empty()) mFirst = text;
  }
  // Owned by the battle, which removes it before it goes.
  void AddRef() override {}
  void Release() override {}

  // Returns a copy, so the caller keeps no reference into the string once the lock is released.
  std::string First() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mFirst;
  }

 private:
  // The state snapshot, the random check and the time check.
  static bool IsReaderCheck(const std::string& text) {
    static constexpr std::string_view PREFIX = "Assertion failed: ";
    // Searching backwards from position 0 can match at the very start and nowhere else, which
    // makes this a prefix test. "Assertion failed: Wrong random 5" leaves "Wrong random 5" and
    // counts; "Assertion failed: no target" does not.
    if (text.rfind(PREFIX, 0) != 0) return false;
    const std::string_view check = std::string_view(text).substr(PREFIX.size());
    for (const std::string_view head : {"Verify Error", "Wrong random", "WrongTime"}) {
      if (check.rfind(head, 0) == 0) return true;
    }
    return false;
  }

  std::thread::id mThread;
  mutable std::mutex mMutex;
  std::string mFirst;
};

// Where a battle that is not recorded writes its records: nowhere. The
// snapshot of every tick is still taken, for the state digest.
class DiscardingLogWriter final : public Common::ILogWriter {
 public:
  const std::string& CommitSHA() const override { return mCommit; }
  bool FullState() const override { return false; }
  void Write(const uint8_t*, int32_t, int32_t) override {}
  void Close() override {}

 private:
  // Stays empty. It is a member because CommitSHA returns a reference, which needs a string that
  // outlives the call.
  std::string mCommit;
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

std::string PveQuest::StateName() const {
  // A value outside the three named states falls through the switch and is shown as its number, so
  // the text is never empty.
  switch (State) {
    case PVEQuestState::InProgress: return "in progress";
    case PVEQuestState::Done: return "done";
    case PVEQuestState::Fail: return "failed";
  }
  return std::to_string(int32_t(State));
}

// Stores a report and tells whether it changed anything, which Count uses to decide on a timeline
// entry. A quest in progress at 3 of 5 reported again at 3 of 5 gives false, and 4 of 5 gives
// true. A change of state is stored in either direction, while a new ProgressInfo text alone is no
// change.
bool PveQuestStars::Take(const QuestInfo& info) {
  PveQuest* known = mQuests.TryGet(info.ID);
  if (known != nullptr && known->State == info.State) {
    // An ended quest keeps the progress it ended with: the script's reports
    // of it at the end of the battle change nothing.
    if (known->State != PVEQuestState::InProgress) return false;
    if (known->Progress == info.CurrValue && known->Goal == info.MaxValue && known->Stars == info.Stars) return false;
  }
  // The whole record is replaced rather than patched. Its name stays unset here; Finish fills it
  // in from the map.
  PveQuest quest;
  quest.Id = info.ID;
  quest.State = info.State;
  quest.Progress = info.CurrValue;
  quest.Goal = info.MaxValue;
  quest.Stars = info.Stars;
  quest.ProgressInfo = info.ProgressInfo;
  mQuests.Set(info.ID, std::move(quest));
  return true;
}

// Sums the stars of quests whose last reported state is Done. With quests of 1 and 2 stars done
// and one of 3 stars failed, this gives 3 and Possible gives 6.
int32_t PveQuestStars::Achieved() const {
  int32_t stars = 0;
  for (const auto& [id, last] : mQuests) {
    if (last.State == PVEQuestState::Done) stars += last.Stars;
  }
  return stars;
}

// Counts quests whatever their state, but a quest that the script has not reported yet is unknown
// here and adds nothing.
int32_t PveQuestStars::Possible() const {
  int32_t stars = 0;
  for (const auto& [id, last] : mQuests) stars += last.Stars;
  return stars;
}

std::vector<PveQuest> PveQuestStars::Quests() const {
  std::vector<PveQuest> quests;
  for (const auto& [id, quest] : mQuests) quests.push_back(quest);
  return quests;
}

// --- One battle ---------------------------------------------------------------------

// Everything of one battle, built, stepped and destroyed on the world's
// thread.
class AsyncPveBattleHost::Battle {
 public:
  // The start is copied, while the options and the channel are kept by reference and must outlive
  // the battle. Nothing is built yet; Build has to succeed before Step or Report is called, as
  // both use mLogic unchecked.
  Battle(const PveBattleStart& start, const PveHostOptions& options, IPVEExtTransportTrusted& channel)
      : mStart(start), mOptions(options), mChannel(channel) {}

  // The world goes first, while the shared data, factory and transports it was built on still
  // exist. The shared data is then shut down before the topology, random and movement it points to
  // are freed as members. Either pointer is null when Build stopped early.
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

  // The failure text doubles as the flag: once it is set, Step refuses to go on and Report marks
  // the outcome as not verified.
  bool Failed() const { return !mFailure.empty(); }
  const std::string& Failure() const { return mFailure; }
  TrustedLogic* World() const { return mWorld.get(); }
  PlayerRole Role() const { return mRole; }
  int32_t Ticks() const { return mTicks; }
  bool OtherContent() const { return mOtherContent; }
  // The tick count is widened before the multiplication, so a long run does not overflow 32 bits.
  int64_t LogicTimeMs() const { return int64_t(mTicks) * PveHostOptions::TICK_MS; }

 private:
  // Gives the world a SharedLogic front, through which the battle ticks it and asks for its
  // finish, game time and statistics; the tick itself is passed on to mOrder.
  class Logic final : public Common::SharedLogic {
   public:
    explicit Logic(TrustedLogic& world) : mOrder(world) {}
    void OnTick(DeltaTime delta) override { mOrder.Tick(delta); }

   private:
    Common::BattleTrustedOnly mOrder;
  };

  void Progress();
  // Chains the tick's snapshot into the state digest.
  void ChainState(const uint8_t* data, int32_t size);
  // The players under the player's role.
  static std::unique_ptr<Common::PlayerDataSet> PlayersFor(const Common::PlayerDataSet& players, PlayerRole role,
                                                          std::string& failure);

  PveBattleStart mStart;
  const PveHostOptions& mOptions;
  IPVEExtTransportTrusted& mChannel;

  // The declaration order matters. Members are destroyed from the last to the first, and the later
  // ones hold pointers or references to earlier ones: the shared data to topology, random and
  // movement, the transport layers to the ones below them, the world to nearly all of them.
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
  HostParts::DiscardingLogWriter mDiscard;
  std::unique_ptr<PveUnitTracker> mUnits;
  // Empty until the first snapshot, then 32 hex characters that stand for the whole sequence of
  // states so far.
  std::string mStateDigest;
  Md5Digest mChain;
  std::unique_ptr<ReplayWriterTransport> mWriter;
  std::unique_ptr<ReplayReadTransportWrapper> mReader;
  std::unique_ptr<IAIResourcesHandler> mAi;
  std::unique_ptr<TrustedLogic> mWorld;
  std::unique_ptr<Logic> mLogic;
  std::unique_ptr<HostParts::PlaybackVerdict> mVerdict;
  int32_t mTicks = 0;
  int64_t mTimeLimitMs = 0;
  // Set when a tick throws with no ticks left in the replay, so that a recording that stops early
  // can be told from one that does not match.
  bool mReplayCut = false;
  bool mOtherContent = false;
  std::string mFailure;
};

// Settles first where the battle comes from (the replay head or the start and options), then
// builds the world on it, and last writes or attaches the records and joins the player. After
// false, the battle can do nothing but be destroyed.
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
  mTimeLimitMs = mOptions.TimeLimitMs;
  // For a replay, the topology, players, seed, battle id, clock and recorded time limit come from
  // its head and not from the options, since any other value could lead the world away from the
  // recorded states.
  if (playback != nullptr) {
    if (playback->battleTopology == nullptr || playback->dataSet == nullptr) {
      failure = "the replay head has no topology or players";
      return false;
    }
    if (playback->missionId != mStart.Mission->Uid) {
      failure = "the replay is of mission '" + playback->missionId + "', not '" + mStart.Mission->Uid + "'";
      return false;
    }
    const std::string recorded = playback->ContentFingerprint();
    // The fingerprints are compared when both are known; an empty one on either side skips the
    // test and leaves it to the per-tick checks to find a difference.
    if (!recorded.empty() && !mOptions.ContentFingerprint.empty() && recorded != mOptions.ContentFingerprint) {
      failure = "the replay was recorded with other content (its fingerprint " + recorded + ", this content's " +
                mOptions.ContentFingerprint + ")";
      // Lets the caller tell this refusal from the other failures. Begin reads it before it drops
      // the battle.
      mOtherContent = true;
      return false;
    }
    // The head's teams carry the coefficients the battle started with.
    mTopology = Serializer::WireCopy(*playback->battleTopology);
    // The battle works on copies of its own, so the log's head stays as it was read.
    mPlayers = Serializer::WireCopy(*playback->dataSet);
    mSeed = playback->rndSeed;
    mBattleId = playback->battleId;
    // A replay plays under the time limit it was recorded under.
    mTimeLimitMs = playback->TimeLimitMs().value_or(mOptions.TimeLimitMs);
    // This reverses the conversion made when the head is written, so the replayed battle starts
    // from the recorded time.
    clock = UnixTime::UnixTimeToDateTime(playback->createdTime);
    if (mTopology == nullptr || mPlayers == nullptr) {
      failure = "the replay head does not copy";
      return false;
    }
    // The player is the one client of the first player team.
    const Common::BattleTeam& team = mTopology->GetPlayerTeamAt(0);
    // An empty team gives the invalid role, which the check after both branches turns into a
    // failure.
    mRole = team.Players().empty() ? PlayerRole::InvalidRole : team.FirstRole();
  } else {
    if (mStart.Players == nullptr) {
      failure = "the battle start has no players";
      return false;
    }
    mTopology = Common::BattleTopologyExt::AsyncTopology(mOptions.PlayerId, mStart.Mission->Type, 1, false);
    // The coefficients go into the topology before the world is built on it and before the head is
    // written, which is why the replay branch finds them in the head and does not compute them
    // again.
    ApplyMobCoefficients(*mTopology, *mStart.Mission, mOptions.TargetPower, mOptions.SummPower, mOptions.MissionPower,
                         mOptions.TryIndex);
    mSeed = mOptions.Seed;
    mBattleId = mOptions.BattleId;
    mRole = mTopology->FindPlayer(mOptions.PlayerId);
    mPlayers = PlayersFor(*mStart.Players, mRole, failure);
    if (mPlayers == nullptr) return false;
  }
  // Both branches meet here. A set of several players that lacks the battle's role passes
  // PlayersFor as a plain copy and is refused at this point, before any part of the world is made.
  if (mRole == PlayerRole::InvalidRole || mPlayers->GetPlayerRoleHeroes(mRole) == nullptr) {
    failure = "the players hold no heroes for the player's role " + mRole.ToString();
    return false;
  }

  mClock = std::make_unique<ThreadSafeDateTime>(clock);
  mRandom = std::make_unique<Common::SubtractiveRandom>(mSeed);
  // A map without collision data still needs a movement object, as the shared data is given one in
  // either case.
  if (const Common::CollisionData* collisions = mStart.Map->Collisions()) {
    mMovement = std::make_unique<Common::PhysicsQueryMovement>(*collisions);
  } else {
    mMovement = std::make_unique<Common::FakeMovement>();
  }
  mFactory = FactoryMap::CreateFactoryMap();
  // Takes plain pointers and a reference; the battle stays the owner and keeps them alive longer
  // than the shared data.
  mShared = std::make_unique<Common::SharedData>(mTopology.get(), mRandom.get(), mMovement.get(), *mFactory);
  // Nobody plays the active hero: it keeps its bot like the others.
  mShared->mActivateHeroStrategyLocked = true;
  mData = std::make_unique<Common::BattleData>(Common::BattleScriptType::BattleScene_PVE_1,
                                               Common::MatchMakerBasketType::Common, Common::BattleMode::AsyncPVE,
                                               *mStart.Mission, mStart.Map, mStart.Descriptions, mStart.AiTemplates,
                                               nullptr);
  mTracker = std::make_unique<BattleStatisticsTracker>(*mTopology, mClock.get());
  mUnits = std::make_unique<PveUnitTracker>(*mStart.Descriptions);

  // The player sits behind no connection: a virtual one over a transport
  // without clients, recorded or replaced by the replay layers.
  mVirtual = std::make_unique<Common::TransportVirtual>(mUnshared);
  // Both branches below replace this pointer, so the world is handed the reader or the writer,
  // each wrapped around the virtual connection.
  Common::ITrustedSideTransport* transport = mVirtual.get();
  if (playback != nullptr) {
    mReader = std::make_unique<ReplayReadTransportWrapper>(*playback, mRole, *mVirtual);
    // Listening starts before the world exists, so a reader check that fails while the world is
    // built or initialised is caught too and fails the first Step.
    mVerdict = std::make_unique<HostParts::PlaybackVerdict>();
    transport = mReader.get();
    mReader->Reader().ObserveState([this](const uint8_t* data, int32_t size) { ChainState(data, size); });
  } else {
    // An unrecorded battle runs through the writer as well, because the snapshots for the state
    // digest come from it; the discarding writer takes the records.
    Common::ILogWriter& record = mOptions.Record != nullptr ? *mOptions.Record : mDiscard;
    mWriter = std::make_unique<ReplayWriterTransport>(record, *mVirtual);
    // The callback holds this battle's address, so the battle must stay in place while the
    // transport lives. Both owners keep it behind a unique_ptr.
    mWriter->ObserveState([this](const uint8_t* data, int32_t size) { ChainState(data, size); });
    transport = mWriter.get();
  }

  // The script is given the channel here; quest and dialog events that the host later extracts
  // come out of it. The script itself is then moved into the world.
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
  // The head is written after the world is up but before the first tick. It takes the topology
  // with its coefficients, the players, the seed, the battle id and the start time, which the
  // playback branch above reads back.
  if (mWriter != nullptr) {
    mWriter->Init(*mWorld);
    Common::ReplayWriterHelper::WriteHead(mOptions.Record != nullptr ? *mOptions.Record : mDiscard, UnixTime::DateTimeToUnixTime(clock), mSeed, mBattleId,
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

// Runs at most one tick and returns whether another may follow, so false can also follow a tick
// that ran and counted. The limit is tested before the tick: with a limit of ten TICK_MS the tenth
// tick still runs and the eleventh call returns false, and a limit of 0 runs none.
bool AsyncPveBattleHost::Battle::Step() {
  if (mLogic->IsFinished() || Failed()) return false;
  if (int64_t(mTicks) * PveHostOptions::TICK_MS >= mTimeLimitMs) return false;
  try {
    mLogic->Tick(DeltaTime(PveHostOptions::TICK_MS));
  } catch (const std::exception& e) {
    // A tick that throws is not added to mTicks, so the reported time covers completed ticks. The
    // exception becomes the failure text instead of leaving Step.
    mFailure = e.what();
    // A replay that ends before its battle was cut (a battle that stopped
    // while writing leaves a readable prefix).
    mReplayCut = mReader != nullptr && mReader->Replay().TicksLeft() == 0;
    if (mReplayCut) mFailure = "the replay ends on tick " + std::to_string(mTicks) + " before its battle: " + mFailure;
    return false;
  }
  // Counted before the checks below, so their messages number ticks from 1 and LogicTimeMs gives
  // the end of the tick just run.
  ++mTicks;
  if (mReader != nullptr) {
    // Any value the replaying world did not reproduce fails the replay.
    if (const auto& mismatch = mReader->Reader().FirstMismatch()) {
      mFailure = mismatch->ToString();
      return false;
    }
  }
  // Comes after the reader's own mismatch, so when both exist the failure text is the mismatch.
  if (mVerdict != nullptr) {
    std::string verdict = mVerdict->First();
    if (!verdict.empty()) {
      mFailure = "tick " + std::to_string(mTicks) + " does not verify: " + verdict;
      return false;
    }
  }
  // Has to follow every verified tick, since the tracker finds spawns, waves and deaths by
  // comparing the world with what it saw at the previous call.
  mUnits->Watch(*mWorld, *mTopology, LogicTimeMs(), mTracker.get());
  // Fires when the logic time is a multiple of the interval. If a tick were 50 ms and the interval
  // 1000 ms, that would be each twentieth tick.
  if (int64_t(mTicks) * PveHostOptions::TICK_MS % PveHostOptions::PROGRESS_MS == 0) Progress();
  if (mLogic->IsFinished()) {
    // A replayed battle has to end together with its log: ticks left over mean that the recorded
    // battle went on longer, which is a failure even though every tick so far matched.
    if (mReader != nullptr && mReader->Replay().TicksLeft() != 0) {
      mFailure = "the battle ended on tick " + std::to_string(mTicks) + " but the replay holds " +
                 std::to_string(mReader->Replay().TicksLeft()) + " more ticks";
    }
    return false;
  }
  return true;
}

std::unique_ptr<Common::PlayerDataSet> AsyncPveBattleHost::Battle::PlayersFor(const Common::PlayerDataSet& players,
                                                                             PlayerRole role, std::string& failure) {
  // A set that already holds the role, or that has no player or several, is copied as it stands,
  // since there is no single player to move. Past this test the set has exactly one entry, so
  // taking its first is valid.
  if (players.GetPlayerRoleHeroes(role) != nullptr || players.PlayerHeroes().Count() != 1) {
    std::unique_ptr<Common::PlayerDataSet> copy = Serializer::WireCopy(players);
    if (copy == nullptr) failure = "the players do not copy";
    return copy;
  }
  // The one player of the set is the player, whatever role it was stored
  // under: the battle's topology decides the role.
  const auto& [stored, data] = *players.PlayerHeroes().begin();
  std::unique_ptr<Common::PlayerData> player = data != nullptr ? Serializer::WireCopy(*data) : nullptr;
  if (player == nullptr) {
    failure = "the player does not copy";
    return nullptr;
  }
  if (stored != role) {
    Log::w("The player's data set holds the player as {0}; the battle's role of the player is {1}", stored.ToString(),
           role.ToString());
  }
  // The new set holds the one player under the battle's role, so the lookup by role in Build finds
  // its heroes.
  auto set = std::make_unique<Common::PlayerDataSet>();
  set->Add(role, std::move(player));
  return set;
}

void AsyncPveBattleHost::Battle::Progress() {
  // Without a listener the walk over the units is skipped.
  if (!mOptions.OnProgress) return;
  mOptions.OnProgress(PveUnitTracker::Progress(*mWorld, *mTopology, LogicTimeMs()));
}

// --- Units ------------------------------------------------------------------------

PveProgress PveUnitTracker::Progress(TrustedLogic& world, const Common::BattleTopology& topology, int64_t nowMs) {
  // The teams are listed first with zeros, so a team with no living unit still appears. Two living
  // units with 300 and 200 health make Alive 2 and Health 500; a unit whose team is not among the
  // player teams is left out.
  PveProgress progress;
  progress.TimeMs = nowMs;
  for (int32_t i = 0; i < topology.PlayerTeamCount(); ++i) {
    progress.Teams.push_back(PveTeamState{int32_t(Common::TeamExt::GetTeamId(topology.GetPlayerTeamAt(i))), 0, 0});
  }
  for (IUnitImpl* unit : world.UnitRepository().All()) {
    if (!unit->IsAlive()) continue;
    const int32_t team = int32_t(Common::TeamExt::GetTeamId(topology, unit->Role()));
    for (PveTeamState& state : progress.Teams) {
      if (state.Team != team) continue;
      ++state.Alive;
      state.Health += unit->Health();
    }
  }
  return progress;
}

// An unknown description gives an empty name, which AppendUnit shows as "unit".
std::string PveUnitTracker::NameOf(int16_t descriptionId) const {
  const auto* description = mDescriptions.GetUnitDescription(descriptionId);
  return description != nullptr ? description->Name() : std::string();
}

// Searches the unit's slots for the ability id and takes the first hit. Empty slots and items are
// passed over, and an unknown unit or ability gives an empty name.
std::string PveUnitTracker::AbilityName(int16_t descriptionId, int32_t abilityId) const {
  const auto* description = mDescriptions.GetUnitDescription(descriptionId);
  const Common::AbilitySetData* abilities = description != nullptr ? description->Abilities() : nullptr;
  if (abilities == nullptr) return {};
  for (const auto& slot : abilities->Slots) {
    if (slot == nullptr) continue;
    for (const auto& item : slot->SlotItems) {
      if (item != nullptr && item->AbilityId == abilityId) return item->Name;
    }
  }
  return {};
}

namespace {
void AppendNumber(std::string& out, int64_t value) {
  // The longest 64-bit value, the lowest negative one, takes 20 characters, so the conversion
  // always fits and its error code needs no check. No terminator is written, hence the explicit
  // length below.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, size_t(end - digits));
}

// A unit named Wolf with id 12 becomes "Wolf (12)"; without a name it becomes "unit (12)".
void AppendUnit(std::string& out, const std::string& name, int32_t id) {
  out += name.empty() ? std::string_view("unit") : std::string_view(name);
  out += " (";
  AppendNumber(out, id);
  out += ')';
}
}  // namespace

PveUnitTracker::PveUnitTracker(const Common::Descriptions& descriptions) : mDescriptions(descriptions) {
  // A battle's notes fit without growing (a longer one grows them once in a
  // while): no tick allocates for them.
  mTexts.reserve(16 * 1024);
  mNotes.reserve(256);
  mSpawned.reserve(64);
}

// The caller has already appended the text from begin on; the note closes the range at the
// buffer's present end. Offsets are kept instead of pointers because the buffer may move when it
// grows.
void PveUnitTracker::Note(int64_t timeMs, const char* kind, size_t begin) {
  mNotes.push_back(TimelineNote{timeMs, kind, uint32_t(begin), uint32_t(mTexts.size())});
}

// Cuts each note's text out of the shared buffer and leaves the notes in place, so it can be
// called again.
std::vector<PveTimelineEntry> PveUnitTracker::Timeline() const {
  std::vector<PveTimelineEntry> timeline;
  timeline.reserve(mNotes.size());
  for (const TimelineNote& note : mNotes) {
    timeline.push_back(PveTimelineEntry{note.TimeMs, note.Kind, mTexts.substr(note.Begin, note.End - note.Begin)});
  }
  return timeline;
}

// Notes and texts must be cleared together, because the notes are offsets into the texts. The unit
// rows and the waves already seen stay, so nothing is announced twice afterwards.
std::vector<PveTimelineEntry> PveUnitTracker::TakeTimeline() {
  std::vector<PveTimelineEntry> timeline = Timeline();
  mNotes.clear();
  mTexts.clear();
  return timeline;
}

// Meant to be called once after each tick, with now as the tick's end. Waves and spawns are dated
// one tick earlier, at its start, and deaths at now. A second call with the same now would write
// the death lines again, since they are chosen by that time.
void PveUnitTracker::Watch(TrustedLogic& world, const Common::BattleTopology& topology, int64_t now,
                           const BattleStatisticsTracker* tracker) {
  // The texts are written straight into one kept buffer: a tick with a
  // spawn, a wave or a death allocates nothing.
  // A spawn group that began a wave during the tick.
  for (ISpawnPoint* point : world.Spawners()) {
    const auto* spawner = dynamic_cast<const UnitSpawner*>(point);
    if (spawner == nullptr) continue;
    const Common::SpawnPointData& data = spawner->Data();
    for (const SpawnGroupState* group : spawner->Groups()) {
      if (group == nullptr) continue;
      // Holds the last wave noted for this pair of spawn point and group. A group that moves from
      // wave 1 to wave 3 within one tick gets a single note, for wave 3.
      int32_t& seen = mWaves[{data.IDProp, group->GroupIndex()}];
      if (group->Wave() <= seen) continue;
      seen = group->Wave();
      const int32_t limit = group->WavesCountLimit();
      const size_t begin = mTexts.size();
      mTexts += "spawn point ";
      AppendNumber(mTexts, data.IDProp);
      mTexts += " '";
      mTexts += data.Name();
      mTexts += '\'';
      // The group's name is added when it says more than the point's, as in "spawn point 7 'gate',
      // group 'left': wave 2 of 5".
      if (!group->Name().empty() && group->Name() != data.Name()) {
        mTexts += ", group '";
        mTexts += group->Name();
        mTexts += '\'';
      }
      mTexts += ": wave ";
      AppendNumber(mTexts, seen);
      // A negative limit means there is no total to show, so the "of" part is left out.
      if (limit >= 0) {
        mTexts += " of ";
        AppendNumber(mTexts, limit);
      }
      Note(now - PveHostOptions::TICK_MS, "wave", begin);
    }
  }
  mSpawned.clear();
  mPresent.Clear();
  for (IUnitImpl* unit : world.UnitRepository().All()) {
    const int32_t id = unit->Id().mId;
    mPresent.Set(id, true);
    PveUnitRow* row = mRows.TryGet(id);
    // A unit that is already dead when first seen matches neither this test nor the one below, so
    // it gets no row and no lines in the timeline.
    if (row == nullptr && unit->IsAlive()) {
      PveUnitRow fresh;
      fresh.UnitId = id;
      fresh.DescriptionId = unit->DescriptionId();
      fresh.Name = NameOf(fresh.DescriptionId);
      fresh.Team = int32_t(Common::TeamExt::GetTeamId(topology, unit->Role()));
      fresh.Hero = unit->ClassType().Matches(Common::UnitClassType::Hero, false);
      fresh.Boss = unit->ClassType().Matches(Common::UnitClassType::Boss, false);
      // Alive at the end of the tick: it came during it.
      fresh.SpawnedMs = now - PveHostOptions::TICK_MS;
      mSpawned.push_back({fresh.Team, id});
      mRows.Set(id, std::move(fresh));
      continue;
    }
    // A negative DiedMs marks a unit as still living. It is overwritten once, so the first death's
    // time stays even if the unit is alive again later.
    if (row != nullptr && row->DiedMs < 0 && !unit->IsAlive()) row->DiedMs = now;
  }
  for (auto& [id, row] : mRows) {
    // Gone from the world without dying first: it left at this tick.
    if (row.DiedMs < 0 && !mPresent.ContainsKey(id)) row.DiedMs = now;
  }
  // One line per team, the lowest team first, its units in the order seen.
  for (size_t done = 0; done < mSpawned.size();) {
    // Each round picks the lowest team not yet written and marks its units with id -1. For the
    // pairs (2, 10), (1, 11), (2, 12) the first round writes team 1 with unit 11, the second team
    // 2 with units 10 and 12. The loop ends when done reaches the list's size, which relies on
    // unit ids not being negative.
    int32_t team = 0;
    bool found = false;
    for (const auto& [t, id] : mSpawned) {
      if (id >= 0 && (!found || t < team)) {
        team = t;
        found = true;
      }
    }
    const size_t begin = mTexts.size();
    mTexts += "team ";
    AppendNumber(mTexts, team);
    mTexts += ": ";
    bool first = true;
    for (auto& [t, id] : mSpawned) {
      if (id < 0 || t != team) continue;
      if (!first) mTexts += ", ";
      first = false;
      // The row exists for certain: the walk above stored one for each id it put in the list.
      AppendUnit(mTexts, mRows.TryGet(id)->Name, id);
      id = -1;
      ++done;
    }
    Note(now - PveHostOptions::TICK_MS, "spawn", begin);
  }
  for (auto& [id, row] : mRows) {
    // Picks both kinds of end, a death seen in the walk and a disappearance, as both were stamped
    // with now.
    if (row.DiedMs != now) continue;
    const auto* tally = tracker != nullptr ? tracker->UnitTallies().TryGet(EntityId(id)) : nullptr;
    const size_t begin = mTexts.size();
    AppendUnit(mTexts, row.Name, id);
    mTexts += ", team ";
    AppendNumber(mTexts, row.Team);
    // The killer's name comes from the description id in the tally and not from the rows, so it
    // needs no row of its own.
    if (tally != nullptr && tally->KilledBy.IsValid()) {
      mTexts += ", killed by ";
      const auto* killer = mDescriptions.GetUnitDescription(tally->KilledByDescriptionId);
      static const std::string NO_NAME;
      AppendUnit(mTexts, killer != nullptr ? killer->Name() : NO_NAME, tally->KilledBy.mId);
    }
    Note(now, "death", begin);
  }
}

std::vector<PveUnitRow> PveUnitTracker::Rows(const BattleStatisticsTracker* tracker) const {
  std::vector<PveUnitRow> rows;
  for (const auto& [id, seen] : mRows) {
    // Works on a copy, so the tracker's rows stay free of tallies and this can be called during
    // the battle. A unit without a tally keeps the row's initial counters.
    PveUnitRow row = seen;
    const auto* tally = tracker != nullptr ? tracker->UnitTallies().TryGet(EntityId(id)) : nullptr;
    if (tally != nullptr) {
      row.DamageDealt = tally->DamageDealt;
      row.DamageTaken = tally->DamageTaken;
      row.Healing = tally->Healing;
      row.Kills = tally->Kills;
      if (tally->KilledBy.IsValid()) {
        row.KilledBy = tally->KilledBy.mId;
        row.KilledByName = NameOf(tally->KilledByDescriptionId);
      }
      for (const auto& [ability, count] : tally->Casts) {
        row.CastsByAbility.push_back(PveUnitRow::Casts{ability, AbilityName(row.DescriptionId, ability), count});
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

void AsyncPveBattleHost::Battle::ChainState(const uint8_t* data, int32_t size) {
  // The digest of the last chain value's text followed by this state's
  // digest text, taken without heap use: this runs every tick.
  char tick[32];
  // With H for MD5 as hex text, the first state S1 gives H(H(S1)), as the digest is still empty,
  // and the next gives H(D1 + H(S2)), where D1 is the first result. A difference in one tick
  // therefore carries into every later value. The code relies on FinishHex leaving mChain ready
  // for a new message.
  mChain.Update(std::span<const uint8_t>(data, size_t(size)));
  mChain.FinishHex(tick);
  mChain.Update(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(mStateDigest.data()), mStateDigest.size()));
  mChain.Update(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(tick), sizeof tick));
  char next[32];
  mChain.FinishHex(next);
  mStateDigest.assign(next, sizeof next);
}

// Can be called before the battle has ended; Finished then stays false and the figures are those
// so far. Verified is written here only on failure, so a good run keeps the value the outcome came
// with.
void AsyncPveBattleHost::Battle::Report(PveBattleOutcome& outcome) {
  outcome.Ticks = mTicks;
  outcome.LogicTimeMs = int64_t(mTicks) * PveHostOptions::TICK_MS;
  if (mUnits != nullptr) {
    outcome.Timeline = mUnits->Timeline();
    outcome.Units = mUnits->Rows(mTracker.get());
  }
  outcome.StateDigest = mStateDigest;
  outcome.Finished = mLogic->IsFinished();
  outcome.GameTimeMs = mLogic->GameTime().MilliSeconds();
  outcome.PlayerTeam = Common::TeamExt::GetTeamId(*mTopology, mRole);
  if (!mFailure.empty()) {
    outcome.Verified = false;
    outcome.Failure = mFailure;
    outcome.ReplayCut = mReplayCut;
  }
  // The description is given copies of the topology and players, so the battle keeps its own for
  // the rest of its life.
  Protocol::BattleDescription description(Serializer::WireCopy(*mTopology), mRole, mOptions.PlayerId, mStart.Mission->Uid,
                                          Common::BattleScriptType::BattleScene_PVE_1,
                                          Common::MatchMakerBasketType::Common, Serializer::WireCopy(*mPlayers), mBattleId,
                                          nullptr, false);
  outcome.Result = mTracker->PrepareBattleResult(description, Common::BattleMode::AsyncPVE,
                                                 *mLogic->StatisticsSummary(), outcome.GameTimeMs);
}

// --- The world on its own thread ---------------------------------------------------------

class AsyncPveBattleHost::ThreadedLogic final : public IPeriodicLogic {
 public:
  // Everything is held by reference and must outlive this object. The outcome is written on the
  // driver's thread and must not be read elsewhere before WaitStopped has returned.
  ThreadedLogic(const PveBattleStart& start, const PveHostOptions& options, IPVEExtTransportTrusted& channel,
                PveBattleOutcome& outcome)
      : mStart(start), mOptions(options), mChannel(channel), mOutcome(outcome) {}

  bool LogicStarted(ILogicDriverCtl* driver) override {
    mDriver = driver;
    return true;
  }

  // The battle is built on the first tick and not in the constructor, so that its per-thread
  // registrations, its steps and its end share one thread. Ticks that still arrive after the end
  // return at once. An exception becomes the outcome's failure instead of leaving the thread.
  void LogicTick() override {
    if (mDone) return;
    try {
      if (mBattle == nullptr) {
        mBattle = std::make_unique<Battle>(mStart, mOptions, mChannel);
        std::string failure;
        if (!mBattle->Build(failure)) {
          mOutcome.Failure = failure;
          mOutcome.Verified = false;
          // A battle that failed to build is dropped without a report, since Report needs the
          // logic and tracker that Build makes last.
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
    // The battle is freed before the flag is set, because the waiting thread may then read the
    // channel the battle refers to. Notifying under the lock keeps the waiter from returning, and
    // destroying this object, before the call is through.
    mBattle.reset();
    std::lock_guard<std::mutex> lock(mMutex);
    mStopped = true;
    mWake.notify_all();
  }

  void WaitStopped() {
    std::unique_lock<std::mutex> lock(mMutex);
    // Testing the flag covers both a stop that came before the wait began and a wake-up without
    // cause.
    mWake.wait(lock, [this] { return mStopped; });
  }

 private:
  void End() {
    // Set before the stop is asked for, so a tick that still comes in finds the battle done.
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

// Asks for three coefficients with the same inputs except the stat, and stores them in the
// topology, from where they reach both the world and the replay head.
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

std::string AsyncPveBattleHost::DigestOf(const Meta::BattleResult& result, int32_t stars,
                                         const std::string& stateDigest) {
  // The start time is the wall clock's: the digest leaves it out.
  auto& model = const_cast<Meta::BattleResult&>(result);
  // The start time is blanked for the serialization and put back afterwards, so the caller sees
  // the result unchanged. Since the object is altered meanwhile, no other thread may use it during
  // the call.
  const DateTime start = model.StartTime();
  model.SetStartTime(DateTime::MinValue());
  Serializer::DataWriter writer(Serializer::TrivialFactory::Instance());
  model.Serialize(writer);
  // Stars and the state digest follow the result in this order; changing the order would change
  // the digest of every battle.
  writer.Add(stars);
  std::string state = stateDigest;
  writer.Add(state);
  model.SetStartTime(start);
  const std::vector<uint8_t> bytes = writer.ToArray();
  return MD5Helper::GetMd5Hash(std::span<const uint8_t>(bytes));
}

// Takes quest reports into the star book and notes changes in the script's timeline. A negative
// time means the moment is unknown: stars are still counted, but no entry is made.
void AsyncPveBattleHost::Count(PVEEventEnumerable* events, int64_t timeMs) {
  if (events == nullptr) return;
  for (const PVEBattleScriptEvent* evt : *events) {
    if (const auto* quest = dynamic_cast<const QuestInfo*>(evt)) {
      // Take has to stand first in the test, so that the quest is recorded even when no timeline
      // entry follows.
      if (!mStars.Take(*quest) || timeMs < 0) continue;
      PveQuest told;
      told.State = quest->State;
      std::string text = "quest " + std::to_string(quest->ID) + " " + told.StateName() + ", " +
                         std::to_string(quest->CurrValue) + " of " + std::to_string(quest->MaxValue);
      if (!quest->ProgressInfo.empty()) text += " (" + quest->ProgressInfo + ")";
      mScriptTimeline.push_back(PveTimelineEntry{timeMs, "quest", text});
    } else if (const auto* dialog = dynamic_cast<const ShowDialog*>(evt)) {
      if (timeMs >= 0) mScriptTimeline.push_back(PveTimelineEntry{timeMs, "dialog", "dialog '" + dialog->Dialog.ID + "'"});
    }
  }
}

// The world's and the script's entries in one battle order (stable: at one
// time, the world's first).
static void MergeTimelines(std::vector<PveTimelineEntry>& world, const std::vector<PveTimelineEntry>& script) {
  // Appending the script's entries behind the world's is what makes the stable sort keep the world
  // first at equal times: world entries at 100 and 300 with a script entry at 100 give world 100,
  // script 100, world 300.
  world.insert(world.end(), script.begin(), script.end());
  std::stable_sort(world.begin(), world.end(),
                   [](const PveTimelineEntry& a, const PveTimelineEntry& b) { return a.TimeMs < b.TimeMs; });
}

bool AsyncPveBattleHost::Begin(std::string& failure) {
  if (mRan) {
    failure = "the host has run its battle already";
    return false;
  }
  // Set before the build, so a failed attempt uses up the host as well and a second Begin is
  // refused.
  mRan = true;
  mChannel = std::make_unique<PVEExtTransportVoid>();
  mBattle = std::make_unique<Battle>(mStart, mOptions, *mChannel);
  if (mBattle->Build(failure)) return true;
  mOtherContent = mBattle->OtherContent();
  mBattle.reset();
  return false;
}

bool AsyncPveBattleHost::Tick() {
  if (mBattle == nullptr) return false;
  // The result is held back until the events are counted, so what the script sent during the last
  // tick is not lost. The time passed on is already that of the tick's end.
  const bool more = mBattle->Step();
  // The client's end of a channel on one thread: what the script sent is
  // out at the next extraction.
  Count(mChannel->ExtractEvents(Time::Zero()), mBattle->LogicTimeMs());
  return more;
}

PveBattleOutcome AsyncPveBattleHost::End() {
  PveBattleOutcome outcome;
  if (mBattle == nullptr) {
    outcome.Verified = false;
    outcome.Failure = "the host has no battle";
    return outcome;
  }
  // Read now, because the battle is gone by the time the last events are dated.
  const int64_t end = mBattle->LogicTimeMs();
  mBattle->Report(outcome);
  mBattle.reset();
  // Collects what was sent since the last Tick, including anything sent while the battle was
  // reported and destroyed. It must come before the merge and Finish, which use the timeline and
  // stars it may add to.
  Count(mChannel->ExtractEvents(Time::Zero()), end);
  MergeTimelines(outcome.Timeline, mScriptTimeline);
  Finish(outcome);
  return outcome;
}

void AsyncPveBattleHost::Finish(PveBattleOutcome& outcome) const {
  // The stars are set first because the digest at the end covers them.
  outcome.Stars = mStars.Achieved();
  outcome.PossibleStars = mStars.Possible();
  outcome.Quests = mStars.Quests();
  // The map names its quests.
  std::map<int32_t, std::string> names;
  if (mStart.Map != nullptr && mStart.Map->QuestsData() != nullptr) {
    for (const auto& item : mStart.Map->QuestsData()->Items()) {
      // Items that are not folders are skipped. When two share an ID the later name wins, and a
      // quest the map does not list keeps an empty name.
      auto* folder = dynamic_cast<Shared::Storage::StorageFolder*>(item.get());
      if (folder != nullptr) names[folder->GetItemAsInt("ID")] = folder->GetItemAsString("Name");
    }
  }
  for (PveQuest& quest : outcome.Quests) {
    if (const auto found = names.find(quest.Id); found != names.end()) quest.Name = found->second;
  }
  // Without a result, as after a failed build on the battle's thread, the digest is left unset.
  if (outcome.Result != nullptr) outcome.Digest = DigestOf(*outcome.Result, outcome.Stars, outcome.StateDigest);
}

// Null before Begin has succeeded and again after End, so the pointer must not be kept past End.
TrustedLogic* AsyncPveBattleHost::World() const { return mBattle != nullptr ? mBattle->World() : nullptr; }

PlayerRole AsyncPveBattleHost::Player() const {
  return mBattle != nullptr ? mBattle->Role() : PlayerRole::InvalidRole;
}

int32_t AsyncPveBattleHost::Ticks() const { return mBattle != nullptr ? mBattle->Ticks() : 0; }

PveBattleOutcome AsyncPveBattleHost::Run() {
  if (!mOptions.OwnThread || mOptions.Playback != nullptr) {
    PveBattleOutcome failed;
    failed.Verified = false;
    if (!Begin(failed.Failure)) {
      failed.OtherContent = mOtherContent;
      return failed;
    }
    // The body is empty because Tick both steps the battle and collects its events.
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
    // The driver is declared after the logic it runs and so is destroyed before it, while the
    // channel lies outside the block because it is read afterwards.
    ThreadedLogic logic(mStart, mOptions, channel, outcome);
    PeriodicLogicThreadedDriver driver(DeltaTime(0), 0, {}, std::string("pve battle"));
    // Returns without waiting, since WaitStopped depends on a stop signal from a driver that is
    // running.
    if (!driver.Start(&logic, nullptr)) {
      outcome.Verified = false;
      outcome.Failure = "the battle thread did not start";
      return outcome;
    }
    logic.WaitStopped();
  }
  // The largest time makes every event due at once. As their moments are not known here, -1 is
  // passed: they count towards the stars, and the timeline holds the world's entries alone.
  Count(channel.ExtractEvents(Time(INT32_MAX)), -1);
  Finish(outcome);
  return outcome;
}

}  // namespace Shared::Battle::Trusted
