#pragma once

// Developer cheats: commands that change a running battle (kill units, give
// gold or experience, revive units, pause the AI and the spawners, change
// time scales, toggle invulnerability, end the battle). A cheat arrives as a
// cheat command whose line is "/cmd", the cheat's word and its arguments;
// the constructor registered under that word builds the cheat from the
// split line, the world queues it, and the cheats step applies it once.
// Most cheats answer the sending player with a cheat response.
//
// The cheats run only where the factory map allows them (a developer
// setting, off by default); elsewhere every cheat command is answered as
// failed.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "battle/common/commands/Commands.h"
#include "battle/common/data/UnitResourcesType.h"
#include "battle/common/descriptions/GrowthAndEquipment.h"
#include "battle/common/descriptions/UnitClass.h"
#include "battle/trusted/entities/TrustedEntities.h"
#include "battle/trusted/impacts/CheatImpacts.h"

namespace Shared::Battle::Trusted {

class ITrustedWorldController;
class IServerWorld;

using CheatArgs = std::vector<std::string>;

// The words some cheats take for a side or a spawn group.
struct CheatOperands {
  static constexpr std::string_view Self = "self";
  static constexpr std::string_view Enemy = "enemy";
  static constexpr std::string_view Roshan = "roshan";
  static constexpr std::string_view Spider = "spider";
};

class AbstractCheat {
 public:
  // Keeps a copy of the command, which goes back to its pool before the
  // cheat is applied.
  AbstractCheat(const Common::Commands::CheatCommandData& data, ITrustedWorldController& world, EntityId target);
  AbstractCheat(const AbstractCheat&) = delete;
  AbstractCheat& operator=(const AbstractCheat&) = delete;
  virtual ~AbstractCheat();

  // The success answer: an OK response naming the affected entity; what the
  // send answered.
  virtual bool Apply();

  const Common::Commands::CheatCommandData& Data() const { return *mData; }
  EntityId AffectedEntityId() const { return mAffectedEntityId; }

 protected:
  // The failure answer: a failed response for no entity; false.
  bool SendFailure();
  // Each unit is told to die and a kill by the command's caster is raised.
  void kill(std::span<IUnitImpl* const> units, bool respawn);
  IServerWorld& Server() const;

  Common::Commands::CheatCommandData* mData;
  ITrustedWorldController& mWorld;
  EntityId mAffectedEntityId;
};

class AbstractCheatConstructor {
 public:
  virtual ~AbstractCheatConstructor() = default;
  // The cheat, or nothing when the arguments are refused. `cheatArgs` is the
  // whole split line: "/cmd", the word, then the arguments.
  virtual std::unique_ptr<AbstractCheat> Construct(const Common::Commands::CheatCommandData& commandData,
                                                   const CheatArgs& cheatArgs, ITrustedWorldController& world) const = 0;
  // The game team number the first argument names ("self" or "enemy"), or -1.
  static int32_t GetTeamId(const Common::Commands::CheatCommandData& commandData, const CheatArgs& cheatArgs,
                           ITrustedWorldController& world);
};

// The constructor registered under the cheat's word, or null.
const AbstractCheatConstructor* FindCheatConstructor(std::string_view name);

// --- the cheats ------------------------------------------------------------------

#define CLIENT_CHEAT_CONSTRUCTOR                                                                         \
  class Constructor final : public AbstractCheatConstructor {                                            \
   public:                                                                                               \
    std::unique_ptr<AbstractCheat> Construct(const Common::Commands::CheatCommandData& commandData,      \
                                             const CheatArgs& cheatArgs,                                 \
                                             ITrustedWorldController& world) const override;             \
  }

// The caster hero's strategy on or off.
class CheatAutopilot final : public AbstractCheat {
 public:
  static constexpr std::string_view Name = "autopilot";
  CLIENT_CHEAT_CONSTRUCTOR;
  CheatAutopilot(const Common::Commands::CheatCommandData& data, ITrustedWorldController& world, bool isEnabled);
  bool Apply() override;

 private:
  bool mIsEnabled;
};

class CheatChangeHeroStrategyLock final : public AbstractCheat {
 public:
  static constexpr std::string_view Name = "change_hero_strategy_lock";
  CLIENT_CHEAT_CONSTRUCTOR;
  CheatChangeHeroStrategyLock(const Common::Commands::CheatCommandData& data, ITrustedWorldController& world,
                              bool isLocked);
  bool Apply() override;

 private:
  bool mIsLocked;
};

class CheatCompleteQuests final : public AbstractCheat {
 public:
  static constexpr std::string_view Name = "quests";
  CLIENT_CHEAT_CONSTRUCTOR;
  using AbstractCheat::AbstractCheat;
  bool Apply() override;
};

// Adds (or with a negative amount takes) gold of every hero of a team.
class CheatGold final : public AbstractCheat {
 public:
  static constexpr std::string_view Name = "gold";
  CLIENT_CHEAT_CONSTRUCTOR;
  CheatGold(const Common::Commands::CheatCommandData& data, ITrustedWorldController& world, int32_t teamId,
            int32_t gold);
  bool Apply() override;

 private:
  int32_t mTeamId;
  int32_t mGold;
};

// Every minion and neutral unit dies, without respawn.
class CheatKillAllUnits final : public AbstractCheat {
 public:
  static constexpr std::string_view Name = "killallunits";
  CLIENT_CHEAT_CONSTRUCTOR;
  using AbstractCheat::AbstractCheat;
  bool Apply() override;
};

class CheatKillEntity final : public AbstractCheat {
 public:
  static constexpr std::string_view Name = "killentity";
  CLIENT_CHEAT_CONSTRUCTOR;
  CheatKillEntity(const Common::Commands::CheatCommandData& data, ITrustedWorldController& world, EntityId target,
                  bool respawn);
  bool Apply() override;

 private:
  bool respawn;
};

class CheatPauseSpawners final : public AbstractCheat {
 public:
  static constexpr std::string_view Name = "stopspawners";
  CLIENT_CHEAT_CONSTRUCTOR;
  CheatPauseSpawners(const Common::Commands::CheatCommandData& data, ITrustedWorldController& world, bool isPause);
  bool Apply() override;

 private:
  bool mIsPause;
};

class CheatPauseStrategies final : public AbstractCheat {
 public:
  static constexpr std::string_view Name = "stopstrategies";
  CLIENT_CHEAT_CONSTRUCTOR;
  CheatPauseStrategies(const Common::Commands::CheatCommandData& data, ITrustedWorldController& world, bool isPause);
  bool Apply() override;

 private:
  bool mIsPause;
};

class CheatResetDpsCounter final : public AbstractCheat {
 public:
  static constexpr std::string_view Name = "resetdps";
  CLIENT_CHEAT_CONSTRUCTOR;
  using AbstractCheat::AbstractCheat;
  bool Apply() override;
};

// Revives a dead unit, or enables the spawn group of tagged units.
class CheatRespawn final : public AbstractCheat {
 public:
  static constexpr std::string_view Name = "respawn";
  CLIENT_CHEAT_CONSTRUCTOR;
  // A unit to revive.
  CheatRespawn(const Common::Commands::CheatCommandData& data, ITrustedWorldController& world, EntityId target);
  // A group to enable by its units' tags.
  CheatRespawn(const Common::Commands::CheatCommandData& data, ITrustedWorldController& world, std::string mainTag,
               std::string subTag, bool forceLevelUp);
  bool Apply() override;

  const std::string& MainTag() const { return mMainTag; }
  const std::string& SubTag() const { return mSubTag; }
  bool ForceLevelUp() const { return mForceLevelUp; }

 private:
  void TryRespawnUnit();
  void TrySpawnInitByTag(const std::string& mainTag, const std::string& subTag, bool levelUp);

  std::string mMainTag;
  std::string mSubTag;
  bool mForceLevelUp = false;
};

// Adds a parameter change to the caster, or clears the ones added.
class CheatRPGParam final : public AbstractCheat {
 public:
  static constexpr std::string_view Name = "rpg_param";
  static constexpr std::string_view Clear = "clear";
  using CheatRPGParamImpact = Trusted::CheatRPGParamImpact;
  CLIENT_CHEAT_CONSTRUCTOR;
  // A clearing cheat.
  CheatRPGParam(const Common::Commands::CheatCommandData& data, ITrustedWorldController& world);
  CheatRPGParam(const Common::Commands::CheatCommandData& data, ITrustedWorldController& world,
                Common::RpgParameter rpgParameter, float value, bool isPercent);
  bool Apply() override;

  // The parameter of a word (letter case ignored); MAX for none.
  static Common::RpgParameter ParameterOf(std::string_view word);

 private:
  bool mNeedClear = false;
  float mValue = 0.0f;
  Common::RpgParameter mRpgParameter = Common::RpgParameter::MAX;
  bool mIsPercent = false;
};

// Pauses or resumes the AI of one unit or of every unit of some classes.
class CheatStopAi final : public AbstractCheat {
 public:
  static constexpr std::string_view Name = "stopai";
  CLIENT_CHEAT_CONSTRUCTOR;
  CheatStopAi(const Common::Commands::CheatCommandData& data, ITrustedWorldController& world, EntityId target,
              Common::UnitClassType unitType, bool isStopped);
  bool Apply() override;

 private:
  Common::UnitClassType mUnitType;
  bool mIsStopped;
};

class CheatSubscribe final : public AbstractCheat {
 public:
  static constexpr std::string_view Name = "subscribe";
  CLIENT_CHEAT_CONSTRUCTOR;
  using AbstractCheat::AbstractCheat;
  bool Apply() override;
};

// Sets the experience of every hero of a team to a share of the maximum.
class CheatTeamProgress final : public AbstractCheat {
 public:
  static constexpr std::string_view Name = "progress";
  CLIENT_CHEAT_CONSTRUCTOR;
  CheatTeamProgress(const Common::Commands::CheatCommandData& data, ITrustedWorldController& world, int32_t teamId,
                    int32_t newProgress);
  bool Apply() override;

 private:
  int32_t mTeamId;
  int32_t mNewProgress = -1;
};

class CheatTimeScale final : public AbstractCheat {
 public:
  enum class ScaleType : int32_t { None = 0, Total = 1, Disp = 2 };
  static constexpr std::string_view Name = "timescale";
  CLIENT_CHEAT_CONSTRUCTOR;
  CheatTimeScale(const Common::Commands::CheatCommandData& data, ITrustedWorldController& world, ScaleType scaleType,
                 int32_t value);
  bool Apply() override;

 private:
  int32_t mValue = 100;
  ScaleType mScaleType = ScaleType::Total;
};

class CheatToggleBlockCooldown final : public AbstractCheat {
 public:
  static constexpr std::string_view Name = "toggle_block_cd";
  CLIENT_CHEAT_CONSTRUCTOR;
  using AbstractCheat::AbstractCheat;
  bool Apply() override;
};

class CheatToggleInvulnerability final : public AbstractCheat {
 public:
  static constexpr std::string_view Name = "toggle_invulnerability";
  using GodModeInvulnerabilityImpact = Trusted::GodModeInvulnerabilityImpact;
  CLIENT_CHEAT_CONSTRUCTOR;
  using AbstractCheat::AbstractCheat;
  bool Apply() override;
};

class CheatUnsubscribe final : public AbstractCheat {
 public:
  static constexpr std::string_view Name = "unsubscribe";
  CLIENT_CHEAT_CONSTRUCTOR;
  using AbstractCheat::AbstractCheat;
  bool Apply() override;
};

// Ends the battle with one winning team.
class CheatWin final : public AbstractCheat {
 public:
  static constexpr std::string_view Name = "win";
  CLIENT_CHEAT_CONSTRUCTOR;
  CheatWin(const Common::Commands::CheatCommandData& data, ITrustedWorldController& world, int32_t teamId);
  bool Apply() override;

 private:
  int32_t mTeamId;
};

// Replaces the amount of a periodic resource charge.
class ResourceTick final : public AbstractCheat {
 public:
  static constexpr std::string_view Name = "restick";
  CLIENT_CHEAT_CONSTRUCTOR;
  ResourceTick(const Common::Commands::CheatCommandData& data, ITrustedWorldController& world,
               Common::UnitResourcesType resType, int32_t value);
  bool Apply() override;

 private:
  Common::UnitResourcesType mResType;
  int32_t mValue;
};

// Starts the surrender vote.
class Surrender final : public AbstractCheat {
 public:
  static constexpr std::string_view Name = "surrender";
  static constexpr std::string_view Start = "start";
  CLIENT_CHEAT_CONSTRUCTOR;
  using AbstractCheat::AbstractCheat;
  bool Apply() override;

 private:
  bool mNeedStart = true;
};

#undef CLIENT_CHEAT_CONSTRUCTOR

}  // namespace Shared::Battle::Trusted
