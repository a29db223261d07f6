#pragma once

// The surrender vote of synchronous PvP battles: one vote state per team,
// fed by the tick's connection events and surrender votes. A disconnected
// teammate votes yes after a random delay; an accepted vote finishes the
// battle with the finish state Surrender.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "battle/common/messages/BattleMessages.h"
#include "battle/trusted/scripts/Trigger.h"
#include "core/collections/HashDictionary.h"

namespace Shared::Battle::Trusted {

class SurrenderTrigger final : public Trigger, public ISurrenderVoteControl {
 public:
  class TeamVoteState {
   public:
    TeamVoteState(PlayerRole role, Common::Team opponentTeamId, ITrustedWorldController& world);

    bool IsVoting() const { return mVoting; }
    int32_t Votes() const { return int32_t(mVotes.size()); }
    int32_t AcceptedVotes() const;
    bool IsVoteAccepted() const { return AcceptedVotes() >= mAcceptVotesCount; }
    bool AllTeamVotes() const { return Votes() >= mTeamSize; }
    bool IsCooldown() const;
    bool IsChanged() const { return mChanged; }
    void ClearChanged() { mChanged = false; }
    int32_t AcceptVotesCount() const { return mAcceptVotesCount; }
    Shared::Time TimeToStartVotes() const { return mTimeToStartVotes; }
    Shared::Time TimeToEndVotes() const { return mTimeToEndVotes; }
    // The due times of the delayed votes in insertion order.
    std::vector<Shared::Time> DelayedVoteTimes() const;

    void TrySetVote(PlayerRole role, bool vote);
    void TrySetDelayedVote(PlayerRole role, bool vote);
    void RemoveDelayed(PlayerRole role);
    void SendStateTo(PlayerRole role);
    // Ends the cooldown now; the next vote opens a voting.
    void StartVote();
    // Once per tick: whether the battle was finished.
    bool Process();

   private:
    using Vote = std::pair<PlayerRole, bool>;
    struct DelayedVote {
      PlayerRole Role;
      Shared::Time Due;
      bool Vote;
    };

    IServerWorld& World() const { return mWorld.ServerWorld(); }
    const Common::BattleTeam& OwnTeam() const;
    void Setup(DeltaTime startOffset, bool start);
    void Clear();
    void TryStartVoting();
    void SetVote(PlayerRole role, bool vote, bool removeDelayed);
    void ProcessDelayed(Shared::Time now);
    void SendStateToTeammates();
    bool HasVoted(PlayerRole role) const;

    ITrustedWorldController& mWorld;
    PlayerRole mRole;
    Common::Team mOpponentTeamId;
    DeltaTime mVotingPeroid;
    DeltaTime mVotingDelay;
    DeltaTime mVotingCooldown;
    int32_t mAcceptVotesCount = 0;
    int32_t mTeamSize = 0;
    Shared::Time mTimeToEndVotes;
    Shared::Time mTimeToStartVotes;
    bool mVoting = false;
    bool mChanged = false;
    std::vector<Vote> mVotes;
    std::vector<DelayedVote> mDelayedVotes;
  };

  explicit SurrenderTrigger(ITrustedWorldController& world) : Trigger(world) {}
  // Kept only in synchronous PvP battles with surrender enabled.
  bool Start() override;
  void Tick() override;
  // Ends every team's cooldown now (the cheat).
  void StartVote() override;
  // The team's state, none before its first event.
  TeamVoteState* FindVoteState(int32_t teamId);

 private:
  TeamVoteState& GetVoteState(PlayerRole role);
  void ProcessConnection(const Events::PlayerConnectionEvent& event);

  Shared::HashDictionary<int32_t, std::unique_ptr<TeamVoteState>> mVoteStates;
};

}  // namespace Shared::Battle::Trusted
