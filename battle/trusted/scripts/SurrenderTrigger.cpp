/*
 * Runs a team's surrender vote as a small state machine driven from Tick. GetVoteState builds a
 * team's state on its first event, Setup replaces its time window, votes and voting flag together,
 * and Process closes the window, counts and reports. While no voting runs, mTimeToStartVotes is
 * the moment from which the next vote may open one. Events are applied before Process within a
 * tick, so a vote counts in the tick that brings it. Setup wipes the votes through Clear, so a
 * result has to be read before it is called.
 */
#include "battle/trusted/scripts/SurrenderTrigger.h"

#include <algorithm>

#include "battle/common/descriptions/MissionConstants.h"
#include "battle/common/descriptions/SubtractiveRandom.h"
#include "battle/trusted/events/EventManager.h"
#include "battle/trusted/world/ClientDB.h"

namespace Shared::Battle::Trusted {

using Common::TeamExt;

// --- Team vote state -----------------------------------------------------------

SurrenderTrigger::TeamVoteState::TeamVoteState(PlayerRole role, Common::Team opponentTeamId,
                                               ITrustedWorldController& world)
    : mWorld(world), mRole(role), mOpponentTeamId(opponentTeamId) {
  // OwnTeam() looks mRole up in the topology, so the world must already have one. The size is
  // taken once here, and Process compares the votes with this stored number.
  mTeamSize = OwnTeam().Size();
  const Common::IMissionConstants* constants = World().MissionConstants();
  int32_t accept = 0;
  if (constants != nullptr) {
    const Common::ISurrenderConstants& surrender = constants->Surrender();
    mVotingPeroid = surrender.VotingPeriod();
    mVotingDelay = surrender.BotVotingDelay();
    mVotingCooldown = surrender.Cooldown();
    // A set count is capped at the team size so that it stays reachable: 5 in a team of 3 becomes
    // 3. With 0, a team of 3 needs 3 / 2 + 1 = 2 votes and a team of 4 needs 3.
    accept = surrender.AcceptVotesCount();
  }
  // Without a set count a simple majority of the team accepts.
  mAcceptVotesCount = int32_t(uint8_t(accept != 0 ? std::min(accept, mTeamSize) : mTeamSize / 2 + 1));
  const DeltaTime startDelay = constants != nullptr ? constants->Surrender().StartDelay() : DeltaTime::Zero();
  const Shared::Time now = World().TickStart();
  // Setup derives the end of the voting from mVotingPeroid, so it has to run after the constants
  // are read.
  Setup(now < Shared::Time::Zero() + startDelay ? startDelay : DeltaTime::Zero(), false);
}

const Common::BattleTeam& SurrenderTrigger::TeamVoteState::OwnTeam() const {
  const Common::BattleTopology* topology = World().Topology();
  return topology->FindTeam(mRole);
}

int32_t SurrenderTrigger::TeamVoteState::AcceptedVotes() const {
  return int32_t(std::count_if(mVotes.begin(), mVotes.end(), [](const Vote& v) { return v.second; }));
}

bool SurrenderTrigger::TeamVoteState::IsCooldown() const { return World().TickStart() < mTimeToStartVotes; }

std::vector<Shared::Time> SurrenderTrigger::TeamVoteState::DelayedVoteTimes() const {
  std::vector<Shared::Time> times;
  for (const DelayedVote& delayed : mDelayedVotes) times.push_back(delayed.Due);
  return times;
}

void SurrenderTrigger::TeamVoteState::Clear() {
  mVotes.clear();
  mDelayedVotes.clear();
  mTimeToEndVotes = Shared::Time::Zero();
  mTimeToStartVotes = Shared::Time::Infinity();
  mVoting = false;
  mChanged = false;
}

// With an offset of 60 s and a voting period of 30 s at tick start 100 s, votes are refused until
// 160 s and the end is set to 190 s.
void SurrenderTrigger::TeamVoteState::Setup(DeltaTime startOffset, bool start) {
  Clear();
  mTimeToStartVotes = Shared::Time::CropInfinity(World().TickStart(), startOffset);
  mTimeToEndVotes = Shared::Time::CropInfinity(mTimeToStartVotes, mVotingPeroid);
  mVoting = start;
}

bool SurrenderTrigger::TeamVoteState::HasVoted(PlayerRole role) const {
  return std::any_of(mVotes.begin(), mVotes.end(), [role](const Vote& v) { return v.first == role; });
}

// During a cooldown the vote is dropped and the sender just gets the current state. Otherwise the
// first vote opens the voting and counts in it, whether it is a yes or a no.
void SurrenderTrigger::TeamVoteState::TrySetVote(PlayerRole role, bool vote) {
  if (IsCooldown()) {
    SendStateTo(role);
    return;
  }
  TryStartVoting();
  SetVote(role, vote, true);
}

void SurrenderTrigger::TeamVoteState::TryStartVoting() {
  if (mVoting) return;
  // This has to come before the loop: TrySetDelayedVote does nothing while mVoting is false, and
  // Setup would wipe delayed votes queued earlier.
  Setup(DeltaTime::Zero(), true);
  for (const PlayerRole role : RolesOf(OwnTeam())) {
    if (!World().ClientDB().IsConnected(role)) TrySetDelayedVote(role, true);
  }
}

void SurrenderTrigger::TeamVoteState::SetVote(PlayerRole role, bool vote, bool removeDelayed) {
  if (!mVoting) return;
  // A player's own vote cancels the pending automatic one. ProcessDelayed passes false because it
  // has already taken its entries out.
  if (removeDelayed) RemoveDelayed(role);
  // The first vote stands; a later one from the same role changes nothing.
  if (HasVoted(role)) return;
  mChanged = true;
  mVotes.emplace_back(role, vote);
}

void SurrenderTrigger::TeamVoteState::TrySetDelayedVote(PlayerRole role, bool vote) {
  if (!mVoting || HasVoted(role)) return;
  RemoveDelayed(role);
  // A delay longer than the voting leaves no room to draw in: the vote falls
  // due at the delay itself.
  const int32_t bound = std::max(0, (mVotingPeroid - mVotingDelay).MilliSeconds());
  // With a period of 30 s and a delay of 5 s the bound is 25000 ms, so a draw of 7000 makes the
  // vote due 12 s after the start.
  const int32_t r = World().Random()->Next(bound);
  const Shared::Time due =
      Shared::Time::CropInfinity(Shared::Time::CropInfinity(mTimeToStartVotes, mVotingDelay), DeltaTime(r));
  mDelayedVotes.push_back(DelayedVote{role, due, vote});
}

void SurrenderTrigger::TeamVoteState::RemoveDelayed(PlayerRole role) {
  std::erase_if(mDelayedVotes, [role](const DelayedVote& d) { return d.Role == role; });
}

void SurrenderTrigger::TeamVoteState::ProcessDelayed(Shared::Time now) {
  std::vector<DelayedVote> due;
  std::erase_if(mDelayedVotes, [&due, now](const DelayedVote& d) {
    if (d.Due > now) return false;
    due.push_back(d);
    return true;
  });
  for (const DelayedVote& d : due) SetVote(d.Role, d.Vote, false);
}

// Enough yes votes alone do not end the voting; it runs until its end time or until the whole team
// has voted.
bool SurrenderTrigger::TeamVoteState::Process() {
  if (!mVoting) return false;
  const Shared::Time now = World().TickStart();
  ProcessDelayed(now);
  const bool ended = now >= mTimeToEndVotes || Votes() >= mTeamSize;
  // Read before Setup, which clears mVotes and would leave a count of 0.
  const bool accepted = AcceptedVotes() >= mAcceptVotesCount;
  if (ended) Setup(mVotingCooldown, false);
  // Setup has reset mChanged as well, hence the separate test of ended. After an end the teammates
  // receive the cooldown state with no votes in it.
  if (ended || mChanged) SendStateToTeammates();
  const bool finished = ended && accepted;
  if (finished) {
    const Common::BattleTopology* topology = World().Topology();
    const Common::Team ownTeam = TeamExt::GetTeamId(*topology, mRole);
    std::vector<Common::TeamResult> results;
    results.emplace_back(mOpponentTeamId, Common::PlayerResultType::Win,
                         RolesOf(TeamExt::FindTeam(*topology, mOpponentTeamId)));
    results.emplace_back(ownTeam, Common::PlayerResultType::DefeatHeroDeath, RolesOf(OwnTeam()));
    mWorld.FinishBattle(std::move(results), Common::BattleFinishState::Surrender);
  }
  mChanged = false;
  return finished;
}

void SurrenderTrigger::TeamVoteState::SendStateTo(PlayerRole role) {
  if (!OwnTeam().HasRole(role)) return;
  using VoteState = Common::SurrenderState::VoteState;
  World().SendMessage(role, Common::SurrenderState::Construct(mVoting ? VoteState::Voting : VoteState::Cooldown,
                                                             mTimeToStartVotes, mTimeToEndVotes, mTeamSize, &mVotes));
}

void SurrenderTrigger::TeamVoteState::SendStateToTeammates() {
  for (const PlayerRole role : RolesOf(OwnTeam())) SendStateTo(role);
}

void SurrenderTrigger::TeamVoteState::StartVote() {
  // A running voting is dropped together with its votes.
  Setup(DeltaTime::Zero(), false);
  SendStateToTeammates();
}

// --- Trigger -------------------------------------------------------------------

bool SurrenderTrigger::Start() {
  IServerWorld& world = World();
  const Common::IMissionConstants* constants = world.MissionConstants();
  return constants != nullptr && constants->Surrender().Enabled() && world.BattleMode() == Common::BattleMode::SyncPVP;
}

SurrenderTrigger::TeamVoteState* SurrenderTrigger::FindVoteState(int32_t teamId) {
  std::unique_ptr<TeamVoteState>* found = mVoteStates.TryGet(teamId);
  return found != nullptr ? found->get() : nullptr;
}

SurrenderTrigger::TeamVoteState& SurrenderTrigger::GetVoteState(PlayerRole role) {
  std::unique_ptr<TeamVoteState>& state = mVoteStates[role.TeamId()];
  if (state == nullptr) {
    const Common::Team team = TeamExt::GetTeamId(*World().Topology(), role);
    state = std::make_unique<TeamVoteState>(role, TeamExt::GetOpponentTeam(team), mWorld);
  }
  return *state;
}

void SurrenderTrigger::ProcessConnection(const Events::PlayerConnectionEvent& event) {
  TeamVoteState& state = GetVoteState(event.Role);
  // Outside a voting nothing is queued, since TryStartVoting checks who is offline when one opens.
  if (!state.IsVoting()) return;
  if (!event.Connected) {
    state.TrySetDelayedVote(event.Role, true);
  } else {
    state.RemoveDelayed(event.Role);
    state.SendStateTo(event.Role);
  }
}

void SurrenderTrigger::Tick() {
  IServerWorld& world = World();
  if (world.IsFinished()) return;
  // Connections go first, so a player who returns in this tick loses the delayed vote before
  // Process could cast it.
  for (Events::PlayerConnectionEvent* evt : world.EventManager().Events<Events::PlayerConnectionEvent>()) {
    ProcessConnection(*evt);
  }
  for (Events::SurrenderVotingEvent* evt : world.EventManager().Events<Events::SurrenderVotingEvent>()) {
    GetVoteState(evt->Role).TrySetVote(evt->Role, evt->Vote);
  }
  for (auto& [team, state] : mVoteStates) {
    // Stopping here keeps a second team from finishing the same battle again in this tick.
    if (state->Process()) break;
  }
}

void SurrenderTrigger::StartVote() {
  for (auto& [team, state] : mVoteStates) state->StartVote();
}

}  // namespace Shared::Battle::Trusted
