/*
 * Holds the data of one join in two halves that JoinBattleMatchData pairs: TeamsStatic, a tree of
 * teams, groups and participant profiles, and JoinBattleState, which carries the phase, the
 * deadlines and the player's own team with its choices. Parents own their children through
 * unique_ptr, so the raw pointers given back by the lookups carry no ownership. Participants in
 * both halves are keyed by the same kind of id, where a positive number is a player. The
 * ContentEquals methods compare the changing half, and each model has a Serialize of its own for
 * its fields.
 */
#pragma once

// A player's join into a matched battle as the matchmaking side keeps it:
// the join phase with its deadlines, the teams' participants with their
// static profile, and the selections of the player's own team.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/descriptions/PlayerData.h"
#include "serializer/binary/IDataStruct.h"

namespace Shared::Protocol {

using Battle::Common::AccountType;

// Three kinds of nothing can occur here: no array at all, an array with no elements, and an
// element that is a null pointer. Code that walks a ModelArray has to allow for each of them. The
// unique_ptr elements cannot be copied, so an array is moved into its model.
template <class T>
using ModelArray = std::optional<std::vector<std::unique_ptr<T>>>;

// Timeouts and the own team hang on owning pointers that are null in a default-built state, so
// test them before use. Only one TeamsDynamic::Team is kept, not the whole TeamsDynamic.
class JoinBattleState final : public Serializer::IDataStruct {
 public:
  // The numbers are what goes into the state byte, so renumbering a value would change the meaning
  // of bytes written before. Add new phases with new numbers.
  enum class State : uint8_t {
    Break = 0, WaitAcceptMatch = 1, WaitAcceptHeroes = 2, WaitExtraTime = 3, WaitStartBattle = 4, ProcessBattle = 5,
  };

  class Timeouts final : public Serializer::IDataStruct {
   public:
    Timeouts() = default;
    // Declaring the copy constructor stops the implicit move constructor, so moving a Timeouts
    // copies its five numbers and leaves the source as it was.
    Timeouts(const Timeouts& other) = default;
    // All five arguments have one type, so a swapped pair still compiles; the order is the same as
    // that of the fields.
    Timeouts(int64_t matchTime, int64_t acceptMatchTime, int64_t acceptHeroesTime, int64_t extraTime,
             int64_t startTime)
        : matchTimeMs(matchTime),
          acceptMatchTimeMs(acceptMatchTime),
          acceptHeroesTimeMs(acceptHeroesTime),
          extraTimeMs(extraTime),
          startTimeMs(startTime) {}
    // Takes the accept-match time together with the three phases after it, since moving one
    // deadline affects the later ones. The match time is not among the parameters.
    void changeAcceptMatchTime(int64_t acceptMatchTime, int64_t acceptHeroesTime, int64_t extraTime, int64_t startTime);
    // Starts one phase later than changeAcceptMatchTime: neither the match time nor the
    // accept-match time can be passed here.
    void changeAcceptHeroesTime(int64_t acceptHeroesTime, int64_t extraTime, int64_t startTime);
    bool ContentEquals(const Timeouts* other) const;
    bool Serialize(Serializer::IBinarySerializer& dst) override;

    // All five times start at zero, so a default-built object looks the same as one that was given
    // zeros.
    int64_t matchTimeMs = 0;
    int64_t acceptMatchTimeMs = 0;
    int64_t acceptHeroesTimeMs = 0;
    int64_t extraTimeMs = 0;
    int64_t startTimeMs = 0;
  };

  class TeamsDynamic final : public Serializer::IDataStruct {
   public:
    class Team final : public Serializer::IDataStruct {
     public:
      // Two marks stand for "not chosen": NOT_SET in the numeric fields and an empty optional in
      // the rune and battle item arrays. The is... queries hide the difference.
      class Participant final : public Serializer::IDataStruct {
       public:
        // Being negative, it leaves 0 free as a real choice: a selectedHero of 0 counts as
        // selected.
        static constexpr int16_t NOT_SET = -1;

        Participant() = default;
        // Nothing chosen yet.
        explicit Participant(int64_t participantId) : id(participantId) {}
        // The hero and the accepted hero are neighbours of the same type, so check their order at
        // a call. Both arrays are taken by value and moved in, and index keeps its default of 0.
        Participant(int64_t participantId, bool accept, int16_t hero, int16_t accepted, int16_t skin,
                    std::optional<std::vector<uint8_t>> rune, std::optional<std::vector<int16_t>> battleItems,
                    int16_t spark)
            : id(participantId),
              acceptMatch(accept),
              selectedHero(hero),
              acceptedHero(accepted),
              selectedSkin(skin),
              selectedSpark(spark),
              selectedRune(std::move(rune)),
              battleItemsPreset(std::move(battleItems)) {}

        bool ContentEquals(const Participant* other) const;
        // The sign of the id decides: 7 is a player, -3 is a bot, and so is the 0 of a
        // default-built participant.
        bool isPlayer() const { return id > 0; }
        bool isBot() const { return id <= 0; }
        bool isHeroSelect() const { return selectedHero != NOT_SET; }
        // Independent of isHeroSelect: with selectedHero 12 and acceptedHero -1 the hero is
        // selected but not yet accepted.
        bool isHeroAccept() const { return acceptedHero != NOT_SET; }
        bool isSkinSelect() const { return selectedSkin != NOT_SET; }
        // Presence counts, not content: an array that is present but has no bytes is still a
        // selected rune.
        bool isRuneSelect() const { return selectedRune.has_value(); }
        bool IsBattleItemsPresetSelected() const { return battleItemsPreset.has_value(); }
        static bool runesEqual(const std::optional<std::vector<uint8_t>>& rune1,
                               const std::optional<std::vector<uint8_t>>& rune2);
        static bool BattleItemsEqual(const std::optional<std::vector<int16_t>>& battleItems1,
                                     const std::optional<std::vector<int16_t>>& battleItems2);
        // Id, acceptance, hero, accepted hero, skin, rune, battle items, spark.
        bool Serialize(Serializer::IBinarySerializer& dst) override;

        int64_t id = 0;
        bool acceptMatch = false;
        int16_t selectedHero = NOT_SET;
        int16_t acceptedHero = NOT_SET;
        int16_t selectedSkin = NOT_SET;
        int16_t selectedSpark = NOT_SET;
        std::optional<std::vector<uint8_t>> selectedRune;
        std::optional<std::vector<int16_t>> battleItemsPreset;
        // Local position; never written.
        int32_t index = 0;
      };

      Team() = default;
      Team(uint8_t team, ModelArray<Participant> members) : teamId(team), participants(std::move(members)) {}
      bool ContentEquals(const Team* other) const;
      // The participants stay owned by this team's array, so do not keep the pointer beyond the
      // team's life.
      const Participant* ParticipantByID(int64_t participantId) const;
      bool Serialize(Serializer::IBinarySerializer& dst) override;

      uint8_t teamId = 0;
      ModelArray<Participant> participants;
    };

    TeamsDynamic() = default;
    explicit TeamsDynamic(ModelArray<Team> allTeams) : teams(std::move(allTeams)) {}
    bool Serialize(Serializer::IBinarySerializer& dst) override;

    ModelArray<Team> teams;
  };

  // One level deeper than TeamsDynamic: groups stand between a team and its participants, so a
  // participant is reached through its group.
  class TeamsStatic final : public Serializer::IDataStruct {
   public:
    class Team final : public Serializer::IDataStruct {
     public:
      class Group final : public Serializer::IDataStruct {
       public:
        class Participant final : public Serializer::IDataStruct {
         public:
          Participant() = default;
          Participant(int64_t participantId, std::optional<std::string> participantName, AccountType account,
                      int16_t avatar, int64_t enter, std::optional<std::vector<uint8_t>> nodes,
                      std::optional<std::string> appLeague, int32_t appLeagueIdx, int32_t appDivisionIdx,
                      std::optional<std::string> ownLeague, int32_t ownDivisionIdx);
          // No name, account Base, avatar 0.
          Participant(int64_t participantId, int64_t enter, std::optional<std::vector<uint8_t>> nodes,
                      std::optional<std::string> appLeague, int32_t appLeagueIdx, int32_t appDivisionIdx,
                      std::optional<std::string> ownLeague, int32_t ownDivisionIdx);
          // Account Base, entry time 0, no geo nodes or leagues, indexes -1.
          Participant(int64_t participantId, std::optional<std::string> participantName, int16_t avatar);

          // The same sign rule as in TeamsDynamic, so one id is classed alike in both halves.
          bool isPlayer() const { return id > 0; }
          bool isBot() const { return id <= 0; }
          bool Serialize(Serializer::IBinarySerializer& dst) override;

          int64_t id = 0;
          std::optional<std::string> name;
          int16_t avatarDescId = 0;
          AccountType accountType = AccountType::Base;
          int64_t enterTime = 0;
          // None of the constructors takes the three rating numbers; they are set on the fields
          // afterwards.
          double glickoRating = 0.0;
          double glickoDeviation = 0.0;
          double glickoVolatility = 0.0;
          std::optional<std::vector<uint8_t>> geoNodes;
          std::optional<std::string> appLeagueName;
          // A default-built participant has 0 in the league and division indexes, whereas the
          // constructor without leagues puts -1 there, so the two are not interchangeable.
          int32_t appLeagueIndex = 0;
          int32_t appDivisionIndex = 0;
          std::optional<std::string> ownLeagueName;
          int32_t ownDivisionIndex = 0;
        };

        Group() = default;
        // A one-member group (leader id 0).
        explicit Group(std::unique_ptr<Participant> participant);
        Group(int64_t leader, ModelArray<Participant> members) : leaderId(leader), participants(std::move(members)) {}
        // Depends on the leader alone, not on the number of members: leader 42 with one member is
        // a group, and leader 0 with several is not.
        bool isGroup() const { return leaderId > 0; }
        const Participant* find(int64_t participantId) const;
        bool Serialize(Serializer::IBinarySerializer& dst) override;

        int64_t leaderId = 0;
        ModelArray<Participant> participants;
      };

      Team() = default;
      Team(uint8_t team, ModelArray<Group> allGroups) : teamId(team), groups(std::move(allGroups)) {}
      int32_t ParticipantsCount() const;
      // Takes the same key as find below but answers with the enclosing group instead of the
      // member itself.
      const Group* ParticipantGroup(int64_t participantId) const;
      const Group::Participant* find(int64_t participantId) const;
      bool Serialize(Serializer::IBinarySerializer& dst) override;

      uint8_t teamId = 0;
      ModelArray<Group> groups;
    };

    TeamsStatic() = default;
    explicit TeamsStatic(ModelArray<Team> allTeams) : teams(std::move(allTeams)) {}
    const Team::Group::Participant* find(int64_t participantId) const;
    // The parameter is wider than the stored id, which is a uint8_t and so lies between 0 and 255.
    const Team* TeamByID(int32_t teamID) const;
    const Team::Group* ParticipantGroup(int64_t participantId) const;
    bool Serialize(Serializer::IBinarySerializer& dst) override;

    ModelArray<Team> teams;
  };

  JoinBattleState() = default;
  // The count is kept in one byte.
  JoinBattleState(int64_t battle, State joinState, std::unique_ptr<Timeouts> deadlines,
                  std::unique_ptr<TeamsDynamic::Team> team, int32_t acceptedCount)
      : battleId(battle),
        state(joinState),
        timeouts(std::move(deadlines)),
        myTeam(std::move(team)),
        acceptedMatchCount(uint8_t(acceptedCount)) {}

  bool ContentEquals(const JoinBattleState* other) const;
  // Battle id, state (one byte), timeouts, own team (nested), acceptances.
  bool Serialize(Serializer::IBinarySerializer& dst) override;

  int64_t battleId = 0;
  State state = State::Break;
  std::unique_ptr<Timeouts> timeouts;
  std::unique_ptr<TeamsDynamic::Team> myTeam;
  // The constructor's cast keeps the low eight bits: 3 stays 3, but 256 would become 0, so counts
  // have to stay within 0 to 255.
  uint8_t acceptedMatchCount = 0;
};

// Both parts are owned and may be null, as they are after default construction.
class JoinBattleMatchData final : public Serializer::IDataStruct {
 public:
  JoinBattleMatchData() = default;
  JoinBattleMatchData(std::unique_ptr<JoinBattleState::TeamsStatic> teams, std::unique_ptr<JoinBattleState> joinState)
      : teamsStatic(std::move(teams)), state(std::move(joinState)) {}
  // Compares the join states only; the static teams are not looked at.
  bool DynamicDataEquals(const JoinBattleMatchData* other) const;
  bool Serialize(Serializer::IBinarySerializer& dst) override;

  std::unique_ptr<JoinBattleState::TeamsStatic> teamsStatic;
  std::unique_ptr<JoinBattleState> state;
};

}  // namespace Shared::Protocol
