// The surrender vote: thresholds, when a voting ends, delayed yes votes of
// absent teammates drawn from the battle's generator, the state each voter
// is sent, and the finish it leads to.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/common/messages/BattleMessages.h"
#include "battle/trusted/events/EventManager.h"
#include "battle/trusted/scripts/SurrenderTrigger.h"
#include "testing/trusted/TrustedTestNames.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace {

using namespace TrustedTestNames;

// The first number is the team id and the second the player's index in that team. Player teams
// start at id 2, so the kA roles are teammates and kB is the lone player of team 3.
const PlayerRole kA(2, 0);
const PlayerRole kA2(2, 1);
const PlayerRole kA3(2, 2);
const PlayerRole kB(3, 0);

// The defaults give three connected players against one, with no start delay. A count of 0 leaves
// the threshold to the majority rule. A test that shrinks team A to one player must trim connected
// too, or it would name roles outside the team.
struct Rules {
  int32_t teamASize = 3;
  int32_t acceptVotesCount = 0;
  float startDelay = 0.0f;
  bool enabled = true;
  BattleMode mode = BattleMode::SyncPVP;
  std::vector<PlayerRole> connected = {kA, kA2, kA3, kB};
};

// Tests cast votes with Vote, move time with Tick or TickUntil, and read the outcome from the
// trigger's vote state or from States. A vote raised between ticks is read by the next tick, so it
// counts from Now() + 50 ms.
class Surrender {
 public:
  explicit Surrender(const Rules& rules) : Rig(Options(rules)) {
    // The settings go into the map before the trigger is constructed. They are in seconds, while
    // the tests check milliseconds: a voting period of 30.0f shows up as 30000.
    auto& surrender = Rig.Map.mMissionConstants.mSurrender;
    surrender.mEnabled = rules.enabled;
    surrender.mStartDelay = rules.startDelay;
    surrender.mVotingPeriod = 30.0f;
    surrender.mCooldown = 20.0f;
    surrender.mBotVotingDelay = 5.0f;
    surrender.mAcceptVotesCount = rules.acceptVotesCount;
    for (const PlayerRole role : rules.connected) Rig.Pipe.Connect(role);
    // This tick runs with the connections in place and no trigger yet, so a role left out of
    // rules.connected is already absent when the first vote is cast.
    Rig.Tick();
    Trigger = new SurrenderTrigger(*Rig.World);
    // False means that the world did not keep the trigger. The test that expects this reads Kept
    // alone and leaves Trigger untouched.
    Kept = Rig.World->AddTrigger(Trigger);
  }

  // Static because it runs in the initializer of Rig, before the other members exist.
  static RigOptions Options(const Rules& rules) {
    RigOptions options;
    options.battleMode = rules.mode;
    std::vector<ClientId> teamA;
    for (int32_t i = 0; i < rules.teamASize; ++i) teamA.push_back(ClientId(1 + i));
    options.teams = {teamA, {ClientId(100)}};
    return options;
  }
  void Vote(PlayerRole role, bool yes) {
    Rig.World->EventManager().Rise(Events::SurrenderVotingEvent::Construct(role, yes));
  }
  Time Now() const { return Rig.World->TickStart(); }
  // Stops at the first tick start at or after the given time, or sooner if the battle finishes.
  // Callers therefore check IsFinished themselves.
  void TickUntil(Time at) {
    while (Rig.World->TickStart() < at && !Rig.World->IsFinished()) Rig.Tick();
  }
  // The surrender states sent since the last call, as "receiver state start end votes".
  std::vector<std::string> States() {
    std::vector<std::string> out;
    // mRead stays where the last call stopped, so each message is reported once. Tests call States
    // and drop the result to discard earlier messages before the step they check.
    for (; mRead < Rig.Pipe.Delivered.size(); ++mRead) {
      const auto& tick = Rig.Pipe.Delivered[mRead];
      for (size_t i = 0; i < tick.Messages.size(); ++i) {
        auto message = Testing::Battle::TryReadModel<Shared::Battle::Common::LogicMessage>(tick.Messages[i]);
        auto state = message.template TryCast<SurrenderState>();
        if (state == nullptr) continue;
        std::string votes;
        // Without votes the text ends in the space before them, which is why the expected cooldown
        // strings end in a space.
        if (state->Votes()) {
          for (const auto& [role, yes] : *state->Votes()) votes += yes ? "y" : "n";
        }
        out.push_back(tick.Receivers[i] + " " + std::to_string(int32_t(state->State())) + " " +
                      std::to_string(state->StarTime().MilliSeconds()) + " " +
                      std::to_string(state->EndTime().MilliSeconds()) + " " + votes);
      }
    }
    return out;
  }

  TrustedWorldRig Rig;
  SurrenderTrigger* Trigger = nullptr;
  bool Kept = false;

 private:
  size_t mRead = 0;
};

TEST(SurrenderVote, TheThresholdIsAMajorityOrTheSetCountCappedAtTheTeam) {
  struct Case {
    int32_t teamSize;
    int32_t acceptVotesCount;
    int32_t expected;
  };
  // A majority is half the team rounded down plus one: 3 players need 2, 4 need 3 and 1 needs 1. A
  // set count replaces it, even when lower (2 of 4), but is cut to the team size, so 5 becomes 3.
  for (const Case& c : {Case{3, 0, 2}, Case{3, 5, 3}, Case{4, 0, 3}, Case{1, 0, 1}, Case{4, 2, 2}}) {
    Rules rules;
    rules.teamASize = c.teamSize;
    rules.acceptVotesCount = c.acceptVotesCount;
    rules.connected = {kA, kB};
    Surrender s(rules);
    ASSERT_TRUE(s.Kept);
    // A no vote is enough to create the team's vote state, and it cannot finish the battle before
    // the threshold is read.
    s.Vote(kA, false);
    s.Rig.Tick();
    ASSERT_NE(s.Trigger->FindVoteState(2), nullptr);
    EXPECT_EQ(s.Trigger->FindVoteState(2)->AcceptVotesCount(), c.expected)
        << c.teamSize << " players, count " << c.acceptVotesCount;
    EXPECT_EQ(s.Trigger->FindVoteState(3), nullptr) << "the other team had no event";
  }
}

TEST(SurrenderVote, IsKeptOnlyInSynchronousPvpWithSurrenderEnabled) {
  struct Case {
    bool enabled;
    BattleMode mode;
    bool kept;
  };
  // The first case is the only one kept; the others turn surrender off or change the mode.
  for (const Case& c : {Case{true, BattleMode::SyncPVP, true}, Case{false, BattleMode::SyncPVP, false},
                        Case{true, BattleMode::AsyncPVP, false}, Case{true, BattleMode::AsyncPVE, false}}) {
    Rules rules;
    rules.enabled = c.enabled;
    rules.mode = c.mode;
    Surrender s(rules);
    EXPECT_EQ(s.Kept, c.kept);
  }
}

TEST(SurrenderVote, EnoughYesVotesWaitForTheEndOfTheVotingThenTheTeamSurrenders) {
  Surrender s(Rules{});
  const Time opened = s.Now() + DeltaTime(50);  // the tick that reads the votes
  s.Vote(kA, true);
  s.Vote(kA2, true);
  s.Rig.Tick();
  ASSERT_TRUE(s.Trigger->FindVoteState(2)->IsVoting());
  EXPECT_EQ(s.Trigger->FindVoteState(2)->TimeToEndVotes(), opened + DeltaTime(30000));
  // Two yes votes already meet the threshold of 2, but the voting runs its full 30 s while a
  // connected player has not voted. This is the last tick before the end.
  s.TickUntil(opened + DeltaTime(29950));
  EXPECT_FALSE(s.Rig.World->IsFinished()) << "the third player is connected and silent";
  s.TickUntil(opened + DeltaTime(30000));
  ASSERT_TRUE(s.Rig.World->IsFinished());
  const auto& summary = s.Rig.Shared->StatSummary();
  EXPECT_EQ(summary.FinishState(), BattleFinishState::Surrender);
  ASSERT_TRUE(summary.TeamResults().has_value());
  ASSERT_EQ(summary.TeamResults()->size(), 2u);
  // The winner is listed first, although the team that surrendered has the lower id. kA3 never
  // voted and still shares its team's defeat.
  EXPECT_EQ((*summary.TeamResults())[0].TeamID, Team::Red2);
  EXPECT_EQ((*summary.TeamResults())[0].Result, PlayerResultType::Win);
  EXPECT_EQ((*summary.TeamResults())[1].TeamID, Team::Blue1);
  EXPECT_EQ((*summary.TeamResults())[1].Result, PlayerResultType::DefeatHeroDeath);
  EXPECT_EQ(summary.GetResultForRole(kA3), PlayerResultType::DefeatHeroDeath);
  EXPECT_EQ(summary.GetResultForRole(kB), PlayerResultType::Win);
}

TEST(SurrenderVote, ARejectedVoteStartsTheCooldownAndVotesDuringItOnlyAnswerTheVoter) {
  Surrender s(Rules{});
  s.States();
  const Time opened = s.Now() + DeltaTime(50);
  s.Vote(kA, true);
  s.Vote(kA2, false);
  s.Vote(kA3, false);
  s.Vote(kA3, true);  // a second vote of the same role is ignored
  s.Rig.Tick();
  EXPECT_FALSE(s.Rig.World->IsFinished()) << "everybody voted: ended at once, rejected";
  auto* state = s.Trigger->FindVoteState(2);
  EXPECT_FALSE(state->IsVoting());
  // The expected state has value 1, starts when the 20 s cooldown ends and ends one voting period
  // later, at 20 + 30 = 50 s after the opening.
  const std::string cooldown = " 1 " + std::to_string((opened + DeltaTime(20000)).MilliSeconds()) + " " +
                               std::to_string((opened + DeltaTime(50000)).MilliSeconds()) + " ";
  EXPECT_EQ(s.States(), (std::vector<std::string>{kA.ToString() + cooldown, kA2.ToString() + cooldown,
                                                   kA3.ToString() + cooldown}));
  s.Vote(kA2, true);
  s.Rig.Tick();
  EXPECT_FALSE(state->IsVoting());
  // The times are those of the first answer, so a vote during the cooldown does not prolong it.
  EXPECT_EQ(s.States(), (std::vector<std::string>{kA2.ToString() + cooldown}));
  // After the cooldown the next vote opens a voting, told to the whole team.
  s.TickUntil(opened + DeltaTime(20000));
  s.Vote(kA, true);
  s.Rig.Tick();
  EXPECT_TRUE(state->IsVoting());
  // One message for each player of team A; kB is told nothing.
  EXPECT_EQ(s.States().size(), 3u);
}

TEST(SurrenderVote, AbsentTeammatesVoteYesAfterADelayDrawnFromTheBattlesGenerator) {
  std::vector<Time> dueTimes;
  for (int run = 0; run < 2; ++run) {
    Rules rules;
    // kA2 and kA3 are absent, so their two delayed votes and the vote of kA make up the whole
    // team.
    rules.connected = {kA, kB};
    Surrender s(rules);
    const Time opened = s.Now() + DeltaTime(50);
    s.Vote(kA, true);
    s.Rig.Tick();
    auto* state = s.Trigger->FindVoteState(2);
    const std::vector<Time> due = state->DelayedVoteTimes();
    ASSERT_EQ(due.size(), 2u);
    for (const Time t : due) {
      // The range runs from the bot voting delay of 5 s up to, but not including, the 30 s voting
      // period, so a delayed vote falls due before the voting ends.
      EXPECT_GE(t, opened + DeltaTime(5000));
      EXPECT_LT(t, opened + DeltaTime(30000));
    }
    if (run == 0) {
      dueTimes = due;
    } else {
      EXPECT_EQ(due, dueTimes) << "the same seed draws the same delays";
    }
    // Both fall due: the count is complete, the vote ends accepted.
    const Time last = std::max(due[0], due[1]);
    // A due time may fall between ticks. If the last is 12320, the tick at 12350 counts it and
    // finishes the battle, which stops the loop within the 50 ms allowed below.
    s.TickUntil(last + DeltaTime(50));
    EXPECT_TRUE(s.Rig.World->IsFinished());
    EXPECT_LE(s.Now(), last + DeltaTime(50));
  }
}

TEST(SurrenderVote, AReturningPlayerCancelsItsDelayedVoteAndLearnsTheState) {
  Surrender s(Rules{});
  s.Vote(kA, true);
  s.Rig.Tick();
  s.Rig.Pipe.Disconnect(kA2);
  s.Rig.Tick();
  s.Rig.Tick();
  auto* state = s.Trigger->FindVoteState(2);
  // Delays are at least 5 s, so the vote drawn for kA2 cannot have fallen due in these two ticks.
  EXPECT_EQ(state->DelayedVoteTimes().size(), 1u);
  s.States();
  s.Rig.Pipe.Connect(kA2);
  s.Rig.Tick();
  s.Rig.Tick();
  EXPECT_TRUE(state->DelayedVoteTimes().empty());
  const std::vector<std::string> sent = s.States();
  ASSERT_EQ(sent.size(), 1u);
  // Only the receiver and the state value are compared. The value is 2 while the voting is open,
  // against 1 during a cooldown.
  EXPECT_EQ(sent[0].substr(0, kA2.ToString().size() + 2), kA2.ToString() + " 2");
}

TEST(SurrenderVote, TheFirstVotingWaitsForTheStartDelayOnlyEarlyInTheBattle) {
  struct Case {
    int32_t firstEventMs;
    int32_t opensMs;
  };
  // An event at 10 s comes before the 60 s delay has passed and opens the voting 60 s after
  // itself, at 70 s. An event at 90 s comes later than that and opens it at once.
  for (const Case& c : {Case{10000, 70000}, Case{90000, 90000}}) {
    Rules rules;
    rules.startDelay = 60.0f;
    Surrender s(rules);
    s.TickUntil(Time(c.firstEventMs - 50));
    s.Vote(kA, true);
    s.Rig.Tick();
    auto* state = s.Trigger->FindVoteState(2);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->TimeToStartVotes(), Time(c.opensMs)) << c.firstEventMs;
    EXPECT_EQ(state->IsVoting(), c.opensMs == c.firstEventMs);
  }
}

TEST(SurrenderVote, ALoneTeamsAcceptedVoteLetsTheOtherTeamWinAndTheCheatEndsCooldowns) {
  Rules rules;
  rules.teamASize = 1;
  rules.startDelay = 60.0f;
  rules.connected = {kA, kB};
  Surrender s(rules);
  s.Vote(kA, true);
  s.Rig.Tick();
  EXPECT_FALSE(s.Trigger->FindVoteState(2)->IsVoting()) << "within the start delay";
  // StartVote lifts the wait, so the next vote opens the voting. With one player the threshold is
  // 1 and everybody has voted, so the battle ends in the same tick.
  s.Trigger->StartVote();
  s.Vote(kA, true);
  s.Rig.Tick();
  ASSERT_TRUE(s.Rig.World->IsFinished());
  const auto& results = *s.Rig.Shared->StatSummary().TeamResults();
  EXPECT_EQ(results[0].TeamID, Team::Red2);
  EXPECT_EQ(results[0].Result, PlayerResultType::Win);
  EXPECT_EQ(results[1].TeamID, Team::Blue1);
  EXPECT_EQ(s.Rig.Shared->StatSummary().FinishState(), BattleFinishState::Surrender);
}

}  // namespace
