/*
 * Turns a split cheat command line into an action on the running battle. FindCheatConstructor maps
 * a command name to a constructor object, whose Construct checks the arguments and returns either
 * a ready cheat or null when they do not fit. The cheat's Apply then changes the world through the
 * controller or the server world. Many cheats finish with the base class's Apply, which sends the
 * OK response, or with SendFailure; others report only through their return value. The cheat's own
 * operands start at index 2 of the arguments, and the text helpers at the top decide how they are
 * read.
 */
#include "battle/trusted/world/BattleCheats.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <exception>
#include <utility>

#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/descriptions/HeroProgress.h"
#include "battle/common/descriptions/MissionConstants.h"
#include "battle/common/descriptions/UnitDescriptionData.h"
#include "battle/common/statistics/StatisticsSummary.h"
#include "battle/trusted/algorithms/Causes.h"
#include "battle/trusted/entities/SpawnPoints.h"
#include "battle/trusted/entities/TrustedRepositories.h"
#include "battle/trusted/entities/UnitLogicSet.h"
#include "battle/trusted/events/BattleEvents.h"
#include "battle/trusted/events/EventManager.h"
#include "battle/trusted/world/ClientDB.h"
#include "battle/trusted/world/WorldContracts.h"
#include "log/Log.h"

namespace Shared::Battle::Trusted {

using Common::CheatResponse;
using Common::Commands::CheatCommandData;
using Common::RpgParameter;
using Common::UnitClassType;

namespace {

// The whitespace set is spelled out here, so trimming does not depend on the locale.
constexpr std::string_view CHEAT_BLANKS = " \t\n\r\f\v";

// Returns a view into the caller's text, which must outlive the result. For "  self " the first
// non-blank is at 2 and the last at 5, so the view is substr(2, 4), "self". Text of blanks alone
// gives an empty view.
std::string_view CheatTrim(std::string_view text) {
  const size_t begin = text.find_first_not_of(CHEAT_BLANKS);
  if (begin == std::string_view::npos) return {};
  const size_t end = text.find_last_not_of(CHEAT_BLANKS);
  return text.substr(begin, end - begin + 1);
}

// Maps ASCII letters only and leaves other bytes as they are, whatever the locale.
char CheatLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool CheatEqualsIgnoreCase(std::string_view a, std::string_view b) {
  // Besides being a quick way out, the length check keeps b[i] in range in the loop.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (CheatLower(a[i]) != CheatLower(b[i])) return false;
  }
  return true;
}

// "true" or "false" in any letter case, blanks around allowed.
bool CheatTryParseBool(std::string_view text, bool& value) {
  // `value` is written only when a word matches, so a caller's default survives a failed parse.
  const std::string_view word = CheatTrim(text);
  if (CheatEqualsIgnoreCase(word, "true")) {
    value = true;
    return true;
  }
  if (CheatEqualsIgnoreCase(word, "false")) {
    value = false;
    return true;
  }
  return false;
}

// A signed decimal int32, blanks around allowed; false out of range.
bool CheatTryParseInt(std::string_view text, int32_t& value) {
  std::string_view number = CheatTrim(text);
  // std::from_chars takes no leading plus, so one is stripped here. "+5" becomes "5", while "+-5"
  // is refused here and "++5" by the check that follows.
  if (!number.empty() && number.front() == '+') {
    number.remove_prefix(1);
    if (!number.empty() && number.front() == '-') return false;
  }
  if (number.empty() || number.front() == '+') return false;
  int32_t parsed = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), parsed);
  // The end check refuses trailing text: "12abc" parses as 12 but stops at the 'a'. A number
  // outside int32 comes back as an error code, and in both cases `value` keeps its old content.
  if (error != std::errc() || end != number.data() + number.size()) return false;
  value = parsed;
  return true;
}

// A finite float32 in the invariant form (sign, digits, point, exponent);
// infinities and NaN are refused, so no parameter ever takes one.
bool CheatTryParseFloat(std::string_view text, float& value) {
  std::string_view number = CheatTrim(text);
  if (!number.empty() && number.front() == '+') {
    number.remove_prefix(1);
    if (!number.empty() && number.front() == '-') return false;
  }
  if (number.empty() || number.front() == '+') return false;
  // std::from_chars would accept words such as "inf" and "nan"; letting through only these
  // characters stops them before the parse.
  for (const char c : number) {
    const bool allowed = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
    if (!allowed) return false;
  }
  float parsed = 0.0f;
  const auto [end, error] =
      std::from_chars(number.data(), number.data() + number.size(), parsed, std::chars_format::general);
  // "1e40" is too large for a float and is reported as an error, and "1.5x" has already failed on
  // its characters. `value` is assigned only after all three checks pass.
  if (error != std::errc() || end != number.data() + number.size() || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

// The argument at `index` of the split line, or none past its end.
const std::string* CheatArg(const CheatArgs& args, size_t index) { return index < args.size() ? &args[index] : nullptr; }

// Without a topology there is nothing to look the role up in, so the result is Team::Unknown
// rather than an error.
Common::Team CheatTeamOf(ITrustedWorldController& world, PlayerRole role) {
  const Common::BattleTopology* topology = world.ServerWorld().Topology();
  if (topology == nullptr) return Common::Team::Unknown;
  return Common::TeamExt::GetTeamId(*topology, role);
}

// The heroes of the statistics summary whose role is of the team and whose
// unit still exists, in the summary's order.
std::vector<IUnitImpl*> CheatTeamHeroes(IServerWorld& world, int32_t teamId) {
  std::vector<IUnitImpl*> heroes;
  Common::IStatisticsSummary* summary = world.StatSummary();
  const Common::BattleTopology* topology = world.Topology();
  // Without a summary or a topology the list is empty. The gold and progress cheats treat an empty
  // list as a failure.
  if (summary == nullptr || topology == nullptr) return heroes;
  for (const Common::SummaryHeroStatisticsInfo* hero : summary->EnumHeroesSummary()) {
    if (hero == nullptr || int32_t(Common::TeamExt::GetTeamId(*topology, hero->Role)) != teamId) continue;
    // The summary may still list a hero whose unit can no longer be found; such an entry is
    // skipped, so the list holds no null pointers.
    IUnitImpl* unit = world.FindUnitImpl(hero->UnitId);
    if (unit != nullptr) heroes.push_back(unit);
  }
  return heroes;
}

// The current hero of the sender, or the invalid id (logged) without one.
bool CheatSenderHero(const CheatCommandData& data, ITrustedWorldController& world, EntityId& hero) {
  const ICheatSupportClientDB& clients = world.ClientDB();
  ControllableHeroes* heroes = clients.GetPlayerRoleControlledHeroSet(data.SourcePlayerRole());
  if (heroes == nullptr) {
    Log::e("Failed to get ControlledHeroSet for playerRole {0}", data.SourcePlayerRole().ToString());
    return false;
  }
  // True means that the role has a set of controlled heroes; the id is whatever that set names as
  // current. On the failure path above, `hero` is left as the caller set it.
  hero = heroes->CurrentHeroId();
  return true;
}

// Death is read from the class type, not from whether the unit can be found: a dead unit can still
// be in the repository, which is what the respawn cheat relies on.
bool CheatIsDead(const IUnitImpl& unit) { return !unit.ClassType().IsAlive(); }

}  // namespace

// --- base ----------------------------------------------------------------------------

AbstractCheat::AbstractCheat(const CheatCommandData& data, ITrustedWorldController& world, EntityId target)
    : mData(CheatCommandData::Construct(data.Target(), Time::Zero(), data.SourcePlayerRole(), data.CasterId(),
                                        data.CommandLine(), data.SequenceId())),
      mWorld(world),
      mAffectedEntityId(target) {}

// Pairs with the Construct in the constructor. The cheat works on its own copy of the command,
// with the time set to zero, so it does not depend on how long the caller's command lives.
AbstractCheat::~AbstractCheat() { mData->Release(); }

IServerWorld& AbstractCheat::Server() const { return mWorld.ServerWorld(); }

// The closing step of a successful cheat. It changes nothing in the battle: it echoes the sequence
// id and the command line to the sender with an OK status. Derived classes override Apply and call
// this one by its qualified name once their effect is done, so their result is whether the
// response was sent.
bool AbstractCheat::Apply() {
  return Server().SendMessage(mData->SourcePlayerRole(),
                              CheatResponse::Construct(mAffectedEntityId, mData->SequenceId(),
                                                       CheatResponse::CHEAT_EXECUTION_STATUS::STATUS_OK,
                                                       mData->CommandLine()));
}

// Returns false whatever becomes of the message, so that callers can write `return
// SendFailure();`.
bool AbstractCheat::SendFailure() {
  Server().SendMessage(mData->SourcePlayerRole(),
                       CheatResponse::Construct(EntityId::Invalid, mData->SequenceId(),
                                                CheatResponse::CHEAT_EXECUTION_STATUS::STATUS_FAILED,
                                                mData->CommandLine()));
  return false;
}

// The caller passes units that are alive and a list that is not the repository itself, because
// KillMe can change the repository. Each unit is read again after KillMe to build the event, so
// the pointers have to stay valid until then.
void AbstractCheat::kill(std::span<IUnitImpl* const> units, bool respawn) {
  IServerWorld& world = Server();
  for (IUnitImpl* unit : units) {
    unit->KillMe(respawn);
    // The event names the command's caster as the killer and carries invalid ability slots, since
    // no ability caused the death. The cause is chained to the one that brought the unit into
    // existence.
    world.EventManager().Rise(Events::KillingEvent::Construct(
        unit->Id(), mData->CasterId(), Common::AbilitySlotType::Invalid, Common::AbilitySlotId::Invalid, -1, nullptr,
        true, EventCause::Construct(EventCause::KillEvent, unit->P2PSyncInfo().ExistenceCause, world)));
  }
}

// Reads the side operand at index 2. The result is -1 when the operand is missing or is neither of
// the two words, and when no enemy team is found; the callers then build no cheat. The words are
// matched after trimming but with their letter case.
int32_t AbstractCheatConstructor::GetTeamId(const CheatCommandData& commandData, const CheatArgs& cheatArgs,
                                            ITrustedWorldController& world) {
  const std::string* first = CheatArg(cheatArgs, 2);
  if (first == nullptr) return -1;
  const std::string_view side = CheatTrim(*first);
  if (side == CheatOperands::Self) return int32_t(CheatTeamOf(world, commandData.SourcePlayerRole()));
  if (side != CheatOperands::Enemy) return -1;
  const Common::BattleTopology* topology = world.ServerWorld().Topology();
  if (topology == nullptr) return -1;
  // The environment's first role may count as an enemy of the sender too, so it is excluded by
  // name below.
  const PlayerRole environment = topology->Environment().FirstRole();
  int32_t found = -1;
  Common::RoleEnumerable* roles = topology->AllRoles();
  // The loop stops at the first team found, so with several enemy teams the order of AllRoles
  // decides which one is meant.
  for (int32_t i = 0; i < roles->Count() && found < 0; ++i) {
    const PlayerRole role = (*roles)[i];
    if (role == environment || !Common::BattleTopology::IsEnemy(role, commandData.SourcePlayerRole())) continue;
    // Only a player team is an enemy side: a role of no game team (God's)
    // is passed over.
    const Common::Team team = Common::TeamExt::GetTeamId(*topology, role);
    if (team != Common::Team::Unknown && team != Common::Team::Environment) found = int32_t(team);
  }
  // The enumeration is handed back by hand. That is why the loop ends through its condition
  // instead of returning from inside, which would skip this call.
  roles->Release();
  return found;
}

// --- autopilot ----------------------------------------------------------------------

std::unique_ptr<AbstractCheat> CheatAutopilot::Constructor::Construct(const CheatCommandData& commandData,
                                                                      const CheatArgs& cheatArgs,
                                                                      ITrustedWorldController& world) const {
  // The argument count must be exactly three: a missing flag and a surplus argument are both
  // refused, as is a flag that is neither "true" nor "false".
  bool flag = false;
  if (cheatArgs.size() != 3 || !CheatTryParseBool(cheatArgs[2], flag)) return nullptr;
  return std::make_unique<CheatAutopilot>(commandData, world, flag);
}

CheatAutopilot::CheatAutopilot(const CheatCommandData& data, ITrustedWorldController& world, bool isEnabled)
    : AbstractCheat(data, world, data.CasterId()), mIsEnabled(isEnabled) {}

// The target is the caster given in the command. The outcome is told by the return value alone; no
// response is sent from here. It is false when the unit is gone, is not a hero or has no strategy
// component.
bool CheatAutopilot::Apply() {
  IUnitImpl* unit = Server().FindUnitImpl(mAffectedEntityId);
  if (unit == nullptr || !unit->ClassType().Matches(UnitClassType::Hero, false)) return false;
  ITrustedStrategyComponent* strategy = unit->TrustedStrategy();
  if (strategy == nullptr) return false;
  strategy->SetEnabled(mIsEnabled);
  return true;
}

// --- hero strategy lock, quests, pauses -------------------------------------------------

std::unique_ptr<AbstractCheat> CheatChangeHeroStrategyLock::Constructor::Construct(
    const CheatCommandData& commandData, const CheatArgs& cheatArgs, ITrustedWorldController& world) const {
  bool flag = false;
  if (cheatArgs.size() != 3 || !CheatTryParseBool(cheatArgs[2], flag)) return nullptr;
  return std::make_unique<CheatChangeHeroStrategyLock>(commandData, world, flag);
}

CheatChangeHeroStrategyLock::CheatChangeHeroStrategyLock(const CheatCommandData& data, ITrustedWorldController& world,
                                                         bool isLocked)
    : AbstractCheat(data, world, EntityId::Invalid), mIsLocked(isLocked) {}

// The lock belongs to the world as a whole, which is why the constructor passes an invalid target
// id. The same holds for the quest, spawner and strategy pause cheats below.
bool CheatChangeHeroStrategyLock::Apply() {
  mWorld.ActivateHeroStrategyLocked(mIsLocked);
  return AbstractCheat::Apply();
}

std::unique_ptr<AbstractCheat> CheatCompleteQuests::Constructor::Construct(const CheatCommandData& commandData,
                                                                           const CheatArgs&,
                                                                           ITrustedWorldController& world) const {
  // The arguments are not looked at, so anything after the command name is ignored.
  return std::make_unique<CheatCompleteQuests>(commandData, world, EntityId::Invalid);
}

bool CheatCompleteQuests::Apply() {
  mWorld.CompleteAllQuests();
  return AbstractCheat::Apply();
}

std::unique_ptr<AbstractCheat> CheatPauseSpawners::Constructor::Construct(const CheatCommandData& commandData,
                                                                          const CheatArgs& cheatArgs,
                                                                          ITrustedWorldController& world) const {
  bool flag = false;
  if (cheatArgs.size() != 3 || !CheatTryParseBool(cheatArgs[2], flag)) return nullptr;
  return std::make_unique<CheatPauseSpawners>(commandData, world, flag);
}

CheatPauseSpawners::CheatPauseSpawners(const CheatCommandData& data, ITrustedWorldController& world, bool isPause)
    : AbstractCheat(data, world, EntityId::Invalid), mIsPause(isPause) {}

// One cheat covers both directions: the parsed flag is handed on as it is, so "true" pauses and
// "false" resumes.
bool CheatPauseSpawners::Apply() {
  mWorld.PauseSpawners(mIsPause);
  return AbstractCheat::Apply();
}

std::unique_ptr<AbstractCheat> CheatPauseStrategies::Constructor::Construct(const CheatCommandData& commandData,
                                                                            const CheatArgs& cheatArgs,
                                                                            ITrustedWorldController& world) const {
  bool flag = false;
  if (cheatArgs.size() != 3 || !CheatTryParseBool(cheatArgs[2], flag)) return nullptr;
  return std::make_unique<CheatPauseStrategies>(commandData, world, flag);
}

CheatPauseStrategies::CheatPauseStrategies(const CheatCommandData& data, ITrustedWorldController& world,
                                           bool isPause)
    : AbstractCheat(data, world, EntityId::Invalid), mIsPause(isPause) {}

// Works on the strategies of the whole world at once. To pause a single unit or a class of units
// there is CheatStopAi.
bool CheatPauseStrategies::Apply() {
  mWorld.PauseStrategies(mIsPause);
  return AbstractCheat::Apply();
}

// --- gold and progress ---------------------------------------------------------------

std::unique_ptr<AbstractCheat> CheatGold::Constructor::Construct(const CheatCommandData& commandData,
                                                                 const CheatArgs& cheatArgs,
                                                                 ITrustedWorldController& world) const {
  // Expects the side at index 2 and the amount at index 3, for example "self" and "500". This
  // check covers only the side; a missing amount shows up as a null pointer further down.
  if (cheatArgs.size() <= 2) return nullptr;
  const int32_t teamId = GetTeamId(commandData, cheatArgs, world);
  if (teamId == -1) return nullptr;
  int32_t gold = 0;
  const std::string* amount = CheatArg(cheatArgs, 3);
  // Zero is refused, while a negative amount passes and reaches the heroes as it is.
  if (amount == nullptr || !CheatTryParseInt(*amount, gold) || gold == 0) return nullptr;
  return std::make_unique<CheatGold>(commandData, world, teamId, gold);
}

CheatGold::CheatGold(const CheatCommandData& data, ITrustedWorldController& world, int32_t teamId, int32_t gold)
    : AbstractCheat(data, world, EntityId::Invalid), mTeamId(teamId), mGold(gold) {}

// Goes over the heroes that exist at this moment, not those at construction. A hero without a
// resources component is passed over, and one hero that could be served is enough for the OK
// response.
bool CheatGold::Apply() {
  bool any = false;
  for (IUnitImpl* hero : CheatTeamHeroes(Server(), mTeamId)) {
    ITrustedResourcesComponent* resources = hero->TrustedResources();
    if (resources == nullptr) continue;
    resources->SetResourceValue(hero->Id(), Common::UnitResourcesType::Gold, mGold, true, false);
    any = true;
  }
  return any ? AbstractCheat::Apply() : SendFailure();
}

std::unique_ptr<AbstractCheat> CheatTeamProgress::Constructor::Construct(const CheatCommandData& commandData,
                                                                         const CheatArgs& cheatArgs,
                                                                         ITrustedWorldController& world) const {
  if (cheatArgs.size() <= 2) return nullptr;
  const int32_t teamId = GetTeamId(commandData, cheatArgs, world);
  if (teamId == -1) return nullptr;
  int32_t percent = 0;
  const std::string* text = CheatArg(cheatArgs, 3);
  // Zero is a valid percentage here, unlike the amount of the gold cheat. There is no upper bound,
  // because Apply caps the result at the maximum experience.
  if (text == nullptr || !CheatTryParseInt(*text, percent) || percent < 0) return nullptr;
  return std::make_unique<CheatTeamProgress>(commandData, world, teamId, percent);
}

CheatTeamProgress::CheatTeamProgress(const CheatCommandData& data, ITrustedWorldController& world, int32_t teamId,
                                     int32_t newProgress)
    : AbstractCheat(data, world, EntityId::Invalid), mTeamId(teamId), mNewProgress(newProgress) {}

bool CheatTeamProgress::Apply() {
  // The percentage is relative to the maximum experience from the mission constants, so without
  // them no target value can be worked out.
  const Common::IMissionConstants* constants = Server().MissionConstants();
  if (constants == nullptr) {
    Log::e("Cheat {0}: the battle has no mission constants", mData->CommandLine());
    return SendFailure();
  }
  // Whole numbers in 64 bits: a large percentage cannot overflow, and the
  // share is the exact whole part.
  const int64_t maximum = constants->HeroProgress().MaximumExperience();
  // Multiplying before dividing keeps the precision: with a maximum of 1000 and 33 percent this is
  // 33000 / 100 = 330, whereas 33 / 100 on its own would be 0.
  const int64_t share = maximum * int64_t(mNewProgress) / 100;
  // Capping comes before the narrowing to int32. With a maximum of 1000 and 250 percent the share
  // is 2500 and the heroes get 1000.
  const int32_t experience = int32_t(std::min(maximum, share));
  bool any = false;
  for (IUnitImpl* hero : CheatTeamHeroes(Server(), mTeamId)) {
    ITrustedResourcesComponent* resources = hero->TrustedResources();
    if (resources == nullptr) continue;
    // Each hero gets the same value, worked out once above; the team's heroes do not share it
    // between them.
    resources->SetResourceValue(hero->Id(), Common::UnitResourcesType::Experience, experience, false, false);
    any = true;
  }
  return any ? AbstractCheat::Apply() : SendFailure();
}

// --- killing -------------------------------------------------------------------------

std::unique_ptr<AbstractCheat> CheatKillAllUnits::Constructor::Construct(const CheatCommandData& commandData,
                                                                         const CheatArgs&,
                                                                         ITrustedWorldController& world) const {
  return std::make_unique<CheatKillAllUnits>(commandData, world, EntityId::Invalid);
}

bool CheatKillAllUnits::Apply() {
  try {
    // A snapshot: a killed unit may leave the repository while we walk.
    std::vector<IUnitImpl*> units;
    for (IUnitImpl* unit : Server().Selector().Units()) {
      // A corpse keeps its class bits; killing it again would count a second kill.
      if (CheatIsDead(*unit)) continue;
      if (unit->ClassType().Matches(UnitClassType::Minion | UnitClassType::Neutral, false)) units.push_back(unit);
    }
    // The second argument is the respawn flag handed to KillMe; this cheat passes false for all
    // units, while CheatKillEntity passes true for the sender's own hero.
    kill(units, false);
  } catch (const std::exception& error) {
    // Units killed before the exception stay dead; the failure response says that the walk did not
    // finish, not that nothing happened.
    Log::e("Error during process cheat command {0}, exception {1}", mData->CommandLine(), error.what());
    return SendFailure();
  }
  return AbstractCheat::Apply();
}

// Accepts either the "self" word or a unit id at index 2. "self" stands for the sender's current
// hero, looked up now and kept as an id, so a later change of hero does not move the target.
std::unique_ptr<AbstractCheat> CheatKillEntity::Constructor::Construct(const CheatCommandData& commandData,
                                                                       const CheatArgs& cheatArgs,
                                                                       ITrustedWorldController& world) const {
  const std::string* first = CheatArg(cheatArgs, 2);
  if (first == nullptr) return nullptr;
  if (CheatTrim(*first) == CheatOperands::Self) {
    EntityId hero = EntityId::Invalid;
    if (!CheatSenderHero(commandData, world, hero)) return nullptr;
    // The last argument is the respawn flag: the sender's own hero may come back, while a unit
    // named by its id below is killed without respawn.
    return std::make_unique<CheatKillEntity>(commandData, world, hero, true);
  }
  int32_t id = 0;
  // CheatTryParseInt trims the text itself, so " 42 " names unit 42.
  if (CheatTryParseInt(*first, id)) return std::make_unique<CheatKillEntity>(commandData, world, EntityId(id), false);
  Log::e("Invalid cheat command args {0}", *first);
  return nullptr;
}

CheatKillEntity::CheatKillEntity(const CheatCommandData& data, ITrustedWorldController& world, EntityId target,
                                 bool respawnAfter)
    : AbstractCheat(data, world, target), respawn(respawnAfter) {}

bool CheatKillEntity::Apply() {
  try {
    std::vector<IUnitImpl*> units;
    // The id is searched among the selector's units. The match goes into a list because kill takes
    // a span, and it keeps the kill outside the walk.
    for (IUnitImpl* unit : Server().Selector().Units()) {
      if (unit->Id() == mAffectedEntityId && !CheatIsDead(*unit)) units.push_back(unit);
    }
    // Killing what is not there, or is dead already, is no success.
    if (units.empty()) {
      Log::w("Cheat command {0}: no living unit {1}", mData->CommandLine(), mAffectedEntityId.SerializeTo());
      return SendFailure();
    }
    kill(units, respawn);
  } catch (const std::exception& error) {
    Log::e("Error during process cheat command {0}, exception {1}", mData->CommandLine(), error.what());
    return SendFailure();
  }
  return AbstractCheat::Apply();
}

// --- debug listeners -------------------------------------------------------------------

std::unique_ptr<AbstractCheat> CheatResetDpsCounter::Constructor::Construct(const CheatCommandData& commandData,
                                                                            const CheatArgs&,
                                                                            ITrustedWorldController& world) const {
  return std::make_unique<CheatResetDpsCounter>(commandData, world, EntityId::Invalid);
}

bool CheatResetDpsCounter::Apply() {
  // Debug support is an optional interface of the world controller. The cast gives null for a
  // controller without it, and the cheat then reports false. This cheat and the unsubscribe cheat
  // give their outcome through the return value only.
  auto* debug = dynamic_cast<IDebugEventSupport*>(&mWorld);
  return debug != nullptr && debug->ResetDpsCounter(mData->SourcePlayerRole());
}

std::unique_ptr<AbstractCheat> CheatSubscribe::Constructor::Construct(const CheatCommandData& commandData,
                                                                      const CheatArgs&,
                                                                      ITrustedWorldController& world) const {
  return std::make_unique<CheatSubscribe>(commandData, world, EntityId::Invalid);
}

bool CheatSubscribe::Apply() {
  auto* debug = dynamic_cast<IDebugEventSupport*>(&mWorld);
  // The short-circuit matters: SubscribeListener is reached only when the interface is there. A
  // missing interface and a refused subscription give the sender the same failure response.
  if (debug == nullptr || !debug->SubscribeListener(mData->SourcePlayerRole())) return SendFailure();
  return AbstractCheat::Apply();
}

std::unique_ptr<AbstractCheat> CheatUnsubscribe::Constructor::Construct(const CheatCommandData& commandData,
                                                                        const CheatArgs&,
                                                                        ITrustedWorldController& world) const {
  return std::make_unique<CheatUnsubscribe>(commandData, world, EntityId::Invalid);
}

bool CheatUnsubscribe::Apply() {
  auto* debug = dynamic_cast<IDebugEventSupport*>(&mWorld);
  // The listener is removed for the role that sent the command, so a sender can end only its own
  // subscription.
  return debug != nullptr && debug->UnsubscribeListener(mData->SourcePlayerRole());
}

// --- respawn ---------------------------------------------------------------------------

std::unique_ptr<AbstractCheat> CheatRespawn::Constructor::Construct(const CheatCommandData& commandData,
                                                                    const CheatArgs& cheatArgs,
                                                                    ITrustedWorldController& world) const {
  // The operand picks one of two kinds of respawn. "self" and a number give a unit id to revive;
  // the two boss words give tags by which a spawner is found. The words are tried before the
  // number.
  const std::string* first = CheatArg(cheatArgs, 2);
  if (first == nullptr) return nullptr;
  const std::string_view word = CheatTrim(*first);
  // A level-up flag: an argument that parses as a non-zero int32.
  auto levelUpAt = [&cheatArgs](size_t index) {
    int32_t value = 0;
    const std::string* text = CheatArg(cheatArgs, index);
    return text != nullptr && CheatTryParseInt(*text, value) && value != 0;
  };
  if (word == CheatOperands::Self) {
    EntityId hero = EntityId::Invalid;
    if (!CheatSenderHero(commandData, world, hero)) return nullptr;
    return std::make_unique<CheatRespawn>(commandData, world, hero);
  }
  if (word == CheatOperands::Roshan) return std::make_unique<CheatRespawn>(commandData, world, "Roshan", "", levelUpAt(3));
  if (word == CheatOperands::Spider) {
    // With this word an optional sub tag takes index 3 and the level-up flag moves to index 4,
    // whereas for the word above the flag is at index 3. To give the flag here, the sub tag has to
    // be given too.
    const std::string* subTag = CheatArg(cheatArgs, 3);
    return std::make_unique<CheatRespawn>(commandData, world, "Spider", subTag != nullptr ? *subTag : std::string(),
                                          levelUpAt(4));
  }
  int32_t id = 0;
  if (CheatTryParseInt(*first, id)) return std::make_unique<CheatRespawn>(commandData, world, EntityId(id));
  Log::e("Invalid cheat command args {0}", commandData.CommandLine());
  return nullptr;
}

CheatRespawn::CheatRespawn(const CheatCommandData& data, ITrustedWorldController& world, EntityId target)
    : AbstractCheat(data, world, target) {}

// Passes an invalid target id on purpose: Apply tells the two kinds of respawn apart by the
// validity of that id.
CheatRespawn::CheatRespawn(const CheatCommandData& data, ITrustedWorldController& world, std::string mainTag,
                           std::string subTag, bool forceLevelUp)
    : AbstractCheat(data, world, EntityId::Invalid),
      mMainTag(std::move(mainTag)),
      mSubTag(std::move(subTag)),
      mForceLevelUp(forceLevelUp) {}

// The result is true on each path, also after a logged exception. The OK response is sent by the
// two helpers, and only when they get as far as doing something or find the wanted unit alive.
bool CheatRespawn::Apply() {
  try {
    if (mAffectedEntityId.IsValid()) {
      TryRespawnUnit();
    } else {
      TrySpawnInitByTag(mMainTag, mSubTag, mForceLevelUp);
    }
  } catch (const std::exception& error) {
    Log::e("Error during process cheat command {0}, exception {1}", mData->CommandLine(), error.what());
  }
  return true;
}

void CheatRespawn::TryRespawnUnit() {
  IUnitImpl* unit = Server().FindUnitImpl(mAffectedEntityId);
  // A living unit and an unknown id are both left alone without a message.
  if (unit == nullptr || !CheatIsDead(*unit)) return;
  ISpawnPoint* spawner = unit->Spawner();
  if (spawner == nullptr) {
    Log::w("Cheat command {0}: unit {1} has no spawn point to revive it", mData->CommandLine(),
           mAffectedEntityId.SerializeTo());
    return;
  }
  // Moves the revive time to the end of the current tick; the revival itself is left to the spawn
  // point.
  spawner->UpdateReviveTime(unit, Server().TickEnd());
  // Calls the base version for its response. Without the qualifier this would call
  // CheatRespawn::Apply again and recurse.
  AbstractCheat::Apply();
}

// Works in two steps. First it looks for a unit that carries both tags: if the first such unit is
// alive, the wish is already met and only the response is sent. Otherwise it starts the first
// spawner that has a preset group for the tags. If no spawner has one, the method ends without a
// response.
void CheatRespawn::TrySpawnInitByTag(const std::string& mainTag, const std::string& subTag, bool levelUp) {
  IServerWorld& world = Server();
  bool matched = false;
  for (IUnitImpl* unit : world.UnitRepository().All()) {
    const std::string tag = unit->Tag();
    if (!Common::UnitTagHelper::ContainsSubstring(tag, mainTag, true) ||
        !Common::UnitTagHelper::ContainsSubstring(tag, subTag, true)) {
      continue;
    }
    if (!CheatIsDead(*unit)) {
      AbstractCheat::Apply();
      return;
    }
    // A dead unit with these tags was found, which means that the group has spawned before. The
    // first match ends the search, so later units with the same tags are not looked at.
    matched = true;
    break;
  }
  // A level-up makes sense only for a repeated spawn, so the flag is dropped when no earlier unit
  // was found.
  if (!matched) levelUp = false;
  const std::vector<std::string> tags = {mainTag, subTag};
  // A copy: enabling a spawner may add spawn points.
  const std::span<ISpawnPoint* const> live = world.Spawners();
  const std::vector<ISpawnPoint*> spawners(live.begin(), live.end());
  for (ISpawnPoint* spawner : spawners) {
    // A usable spawner has to offer both interfaces: one to look up the preset group and one to
    // switch it on. Others are passed over.
    auto* unitSpawner = dynamic_cast<IUnitSpawner*>(spawner);
    auto* groups = dynamic_cast<ISpawnPointExt*>(spawner);
    if (unitSpawner == nullptr || groups == nullptr) continue;
    auto* group = dynamic_cast<ISpawnGroup*>(groups->GetPresetGroup(tags));
    if (group == nullptr) continue;
    // The spawner and its group are switched on first, and then the start time is moved to the end
    // of the current tick. The return below keeps it to one spawner even if several have a
    // matching group.
    spawner->SetEnable(true);
    unitSpawner->SetGroupEnabledState(group->Name(), true, false);
    spawner->UpdateStartSpawnDelayTime(world.TickEnd(), levelUp);
    AbstractCheat::Apply();
    return;
  }
}

// --- parameters ------------------------------------------------------------------------

RpgParameter CheatRPGParam::ParameterOf(std::string_view word) {
  // The words a player may type and the parameters they set. The array size is part of the type,
  // so a new word needs the count raised as well.
  static constexpr std::array<std::pair<std::string_view, RpgParameter>, 16> WORDS = {{
      {"health", RpgParameter::MaxHealth},
      {"armor", RpgParameter::Armor},
      {"magic_res", RpgParameter::MagicResistance},
      {"regen", RpgParameter::HealthRegeneration},
      {"attack_dmg", RpgParameter::AttackDamage},
      {"armor_pen", RpgParameter::ArmorPenetration},
      {"crit_chance", RpgParameter::CriticalStrikeChance},
      {"crit_dmg", RpgParameter::CriticalStrikeDamage},
      {"attack_speed", RpgParameter::AttackSpeed},
      {"life_steal", RpgParameter::LifeSteal},
      {"abil_power", RpgParameter::AbilityPower},
      {"magic_pen", RpgParameter::MagicPenetration},
      {"cdr", RpgParameter::CooldownReduction},
      {"spell_vamp", RpgParameter::SpellVamp},
      {"speed", RpgParameter::Speed},
      {"tenacity", RpgParameter::Tenacity},
  }};
  // Letter case is ignored but blanks are not trimmed, so the word must come without padding.
  for (const auto& [name, parameter] : WORDS) {
    if (CheatEqualsIgnoreCase(word, name)) return parameter;
  }
  // MAX stands for "no such parameter" here; Construct checks for it and refuses the command.
  return RpgParameter::MAX;
}

std::unique_ptr<AbstractCheat> CheatRPGParam::Constructor::Construct(const CheatCommandData& commandData,
                                                                     const CheatArgs& cheatArgs,
                                                                     ITrustedWorldController& world) const {
  if (cheatArgs.size() <= 2 || cheatArgs[2].empty()) return nullptr;
  // Tested before the upper limit on the argument count, so the clear word is accepted whatever
  // follows it. The shorter constructor sets mNeedClear and no parameter.
  if (CheatEqualsIgnoreCase(cheatArgs[2], Clear)) return std::make_unique<CheatRPGParam>(commandData, world);
  if (cheatArgs.size() > 4) return nullptr;
  const RpgParameter parameter = ParameterOf(cheatArgs[2]);
  const std::string* valueText = CheatArg(cheatArgs, 3);
  if (parameter == RpgParameter::MAX || valueText == nullptr || valueText->empty()) return nullptr;
  std::string_view text = *valueText;
  // Read before the signs are stripped, and only the last character counts. "5%" gives 5 as a
  // percentage, "%5" gives 5 as a plain value, and "%" leaves an empty text that the parser
  // refuses. back() is valid because an empty text was turned away above.
  const bool isPercent = text.back() == '%';
  while (!text.empty() && text.front() == '%') text.remove_prefix(1);
  while (!text.empty() && text.back() == '%') text.remove_suffix(1);
  float value = 0.0f;
  if (!CheatTryParseFloat(text, value)) return nullptr;
  return std::make_unique<CheatRPGParam>(commandData, world, parameter, value, isPercent);
}

// Builds the clearing form; both forms aim at the caster of the command.
CheatRPGParam::CheatRPGParam(const CheatCommandData& data, ITrustedWorldController& world)
    : AbstractCheat(data, world, data.CasterId()), mNeedClear(true) {}

CheatRPGParam::CheatRPGParam(const CheatCommandData& data, ITrustedWorldController& world, RpgParameter rpgParameter,
                             float value, bool isPercent)
    : AbstractCheat(data, world, data.CasterId()), mValue(value), mRpgParameter(rpgParameter), mIsPercent(isPercent) {}

bool CheatRPGParam::Apply() {
  IUnitImpl* unit = Server().FindUnitImpl(mAffectedEntityId);
  IUnitLogicSet* logicSet = unit != nullptr ? unit->LogicSet() : nullptr;
  if (logicSet == nullptr) return false;
  CheatRPGParamImpact* old = nullptr;
  // Looks for an impact of this cheat that the unit has put on itself. Other modifiers of the same
  // type fail the cast and are left untouched.
  for (LogicImpact* impact : logicSet->ImpactsByCaster(ImpactType::RpgParameterModifier, unit->Id())) {
    // Each round overwrites `old`, and a failed cast sets it to null. After the loop it is
    // therefore non-null only if the break was taken.
    if ((old = dynamic_cast<CheatRPGParamImpact*>(impact)) != nullptr) break;
  }
  if (mNeedClear) {
    if (old != nullptr) logicSet->RemoveImpact(old->Id());
  } else {
    // Instead of changing the impact that is in force, a new one takes its place. It is filled
    // from the old impact first, so that parameters set by earlier commands can carry over, and
    // the new value is added on top.
    CheatRPGParamImpact* fresh = CheatRPGParamImpact::Construct(unit);
    if (old != nullptr) {
      fresh->FillFrom(*old);
      // FillFrom has to run before this, because the old impact is not to be touched once the
      // logic set has removed it.
      logicSet->RemoveImpact(old->Id());
    }
    fresh->AddParam(mRpgParameter, mValue, mIsPercent);
    logicSet->TryApplyImpact(fresh);
  }
  // Clearing when there is nothing to clear counts as success too.
  return AbstractCheat::Apply();
}

// --- AI --------------------------------------------------------------------------------

namespace {

// Class names, letter case ignored, alone or joined by commas.
bool CheatTryParseClass(std::string_view text, UnitClassType& mask, std::string& error) {
  static constexpr std::array<std::pair<std::string_view, UnitClassType>, 11> NAMES = {{
      {"Unknown", UnitClassType::Unknown},
      {"Hero", UnitClassType::Hero},
      {"Minion", UnitClassType::Minion},
      {"Tower", UnitClassType::Tower},
      {"Neutral", UnitClassType::Neutral},
      {"Summoned", UnitClassType::Summoned},
      {"Glyph", UnitClassType::Glyph},
      {"Corpse", UnitClassType::Corpse},
      {"Supervisor", UnitClassType::Supervisor},
      {"Boss", UnitClassType::Boss},
      {"Destroyable", UnitClassType::Destroyable},
  }};
  // The bits are gathered in an unsigned type, so that joining them is not affected by a sign bit;
  // the cast to the signed form comes once at the end.
  uint16_t bits = 0;
  size_t begin = 0;
  while (true) {
    const size_t comma = text.find(',', begin);
    // For "Hero, Boss" the comma is at 4, so the first part is "Hero" and `begin` becomes 5. The
    // second part is " Boss", which trimming turns into "Boss". An empty part, as after the comma
    // in "Hero,", matches no name and fails the whole text.
    const std::string_view part = CheatTrim(text.substr(begin, comma == std::string_view::npos ? text.npos : comma - begin));
    bool found = false;
    for (const auto& [name, value] : NAMES) {
      if (CheatEqualsIgnoreCase(part, name)) {
        // A name given twice sets the same bits again and changes nothing.
        bits = uint16_t(bits | uint16_t(value));
        found = true;
        break;
      }
    }
    if (!found) {
      error = "Requested value '" + std::string(part) + "' was not found in UnitClassType";
      return false;
    }
    if (comma == std::string_view::npos) break;
    begin = comma + 1;
  }
  // Reached only when all parts were recognised, so on failure the caller's mask is unchanged and
  // only `error` is filled.
  mask = UnitClassType(int16_t(bits));
  return true;
}

}  // namespace

// Needs exactly four arguments: the flag at index 2 and the target at index 3. The target is tried
// as a number first, so digits mean a unit id and not the bits of a class mask; only other text is
// read as class names.
std::unique_ptr<AbstractCheat> CheatStopAi::Constructor::Construct(const CheatCommandData& commandData,
                                                                   const CheatArgs& cheatArgs,
                                                                   ITrustedWorldController& world) const {
  bool flag = false;
  if (cheatArgs.size() != 4 || !CheatTryParseBool(cheatArgs[2], flag)) return nullptr;
  int32_t id = 0;
  if (CheatTryParseInt(cheatArgs[3], id)) {
    return std::make_unique<CheatStopAi>(commandData, world, EntityId(id), UnitClassType::Unknown, flag);
  }
  UnitClassType mask = UnitClassType::Unknown;
  std::string error;
  if (!CheatTryParseClass(cheatArgs[3], mask, error)) {
    Log::e("Exception happened: {0}", error);
    return nullptr;
  }
  return std::make_unique<CheatStopAi>(commandData, world, EntityId::Invalid, mask, flag);
}

CheatStopAi::CheatStopAi(const CheatCommandData& data, ITrustedWorldController& world, EntityId target,
                         UnitClassType unitType, bool isStopped)
    : AbstractCheat(data, world, target), mUnitType(unitType), mIsStopped(isStopped) {}

bool CheatStopAi::Apply() {
  IServerWorld& world = Server();
  // A valid id means a single unit, and the class mask is not consulted. A unit that is gone or
  // has no strategy is no error: the result is true all the same, and no response is sent.
  if (mAffectedEntityId.IsValid()) {
    IUnitImpl* unit = world.FindUnitImpl(mAffectedEntityId);
    ITrustedStrategyComponent* strategy = unit != nullptr ? unit->TrustedStrategy() : nullptr;
    if (strategy != nullptr) strategy->SetPaused(mIsStopped);
    return true;
  }
  // Without an id, the pause flag goes to the strategy of each unit in the repository whose class
  // matches the mask.
  for (IUnitImpl* unit : world.UnitRepository().All()) {
    if (!unit->ClassType().Matches(mUnitType, false)) continue;
    if (ITrustedStrategyComponent* strategy = unit->TrustedStrategy()) strategy->SetPaused(mIsStopped);
  }
  return true;
}

// --- time scale --------------------------------------------------------------------------

std::unique_ptr<AbstractCheat> CheatTimeScale::Constructor::Construct(const CheatCommandData& commandData,
                                                                      const CheatArgs& cheatArgs,
                                                                      ITrustedWorldController& world) const {
  if (cheatArgs.size() <= 2) return nullptr;
  // Trimmed, but compared with its letter case; any other word is logged and no cheat is built.
  const std::string_view word = CheatTrim(cheatArgs[2]);
  ScaleType type = ScaleType::None;
  if (word == "total") {
    type = ScaleType::Total;
  } else if (word == "disp") {
    type = ScaleType::Disp;
  } else {
    Log::e("Unknown subcommand \"{0}\"", std::string(word));
    return nullptr;
  }
  int32_t percent = 0;
  const std::string* text = CheatArg(cheatArgs, 3);
  // A negative number builds no cheat at all. Zero gets through here and is turned down in Apply,
  // where the sender receives a failure response.
  if (text == nullptr || !CheatTryParseInt(*text, percent) || percent < 0) return nullptr;
  return std::make_unique<CheatTimeScale>(commandData, world, type, percent);
}

CheatTimeScale::CheatTimeScale(const CheatCommandData& data, ITrustedWorldController& world, ScaleType scaleType,
                               int32_t value)
    : AbstractCheat(data, world, EntityId::Invalid), mValue(value), mScaleType(scaleType) {}

bool CheatTimeScale::Apply() {
  // Values below 1 are turned away before the division that follows, which would otherwise divide
  // by zero.
  if (mValue < 1 || mScaleType == ScaleType::None) return SendFailure();
  // The scale is the inverse of the percentage: 50 gives 2.0 and 200 gives 0.5. The result is kept
  // between 0.01 and 100, so 20000 would be 0.005 and becomes 0.01.
  const float scale = std::min(100.0f, std::max(0.01f, 100.0f / float(mValue)));
  if (mScaleType == ScaleType::Disp) mWorld.SetTrajectoryTimeScale(scale);
  return AbstractCheat::Apply();
}

// --- toggles -----------------------------------------------------------------------------

std::unique_ptr<AbstractCheat> CheatToggleBlockCooldown::Constructor::Construct(
    const CheatCommandData& commandData, const CheatArgs&, ITrustedWorldController& world) const {
  // Aims at the caster of the command and takes no arguments, so the new state follows from the
  // present one.
  return std::make_unique<CheatToggleBlockCooldown>(commandData, world, commandData.CasterId());
}

bool CheatToggleBlockCooldown::Apply() {
  IUnitImpl* unit = Server().FindUnitImpl(mAffectedEntityId);
  // A missing unit and a unit without an ability set end the same way: false and no response.
  ITrustedAbilitySet* abilities = unit != nullptr ? unit->TrustedAbilitySet() : nullptr;
  if (abilities == nullptr) return false;
  abilities->ToggleBlockCooldown();
  return AbstractCheat::Apply();
}

std::unique_ptr<AbstractCheat> CheatToggleInvulnerability::Constructor::Construct(
    const CheatCommandData& commandData, const CheatArgs&, ITrustedWorldController& world) const {
  return std::make_unique<CheatToggleInvulnerability>(commandData, world, commandData.CasterId());
}

// The presence of the impact is the on/off state; no flag is kept anywhere else. The first use
// applies it and the next one removes it.
bool CheatToggleInvulnerability::Apply() {
  IUnitImpl* unit = Server().FindUnitImpl(mAffectedEntityId);
  IUnitLogicSet* logicSet = unit != nullptr ? unit->LogicSet() : nullptr;
  if (logicSet == nullptr) return false;
  GodModeInvulnerabilityImpact* present = nullptr;
  for (LogicImpact* impact : logicSet->ImpactsByCaster(ImpactType::Invulnerability, unit->Id())) {
    // Only this cheat's own type is taken, so invulnerability the unit has given itself by other
    // means is neither counted as switched on nor removed. As the cast overwrites `present` each
    // round, it is null unless the break was taken.
    if ((present = dynamic_cast<GodModeInvulnerabilityImpact*>(impact)) != nullptr) break;
  }
  if (present != nullptr) {
    logicSet->RemoveImpact(present->Id());
  } else {
    logicSet->TryApplyImpact(GodModeInvulnerabilityImpact::Construct(unit));
  }
  return AbstractCheat::Apply();
}

// --- win ---------------------------------------------------------------------------------

std::unique_ptr<AbstractCheat> CheatWin::Constructor::Construct(const CheatCommandData& commandData,
                                                                const CheatArgs& cheatArgs,
                                                                ITrustedWorldController& world) const {
  // Two arguments mean the sender's own team; a third may name another team by its number.
  if (cheatArgs.size() != 2 && cheatArgs.size() != 3) return nullptr;
  int32_t teamId = int32_t(CheatTeamOf(world, commandData.SourcePlayerRole()));
  int32_t given = 0;
  // A third argument that is no number is passed over, and the sender's team stays the winner.
  if (cheatArgs.size() == 3 && CheatTryParseInt(cheatArgs[2], given)) teamId = given;
  return std::make_unique<CheatWin>(commandData, world, teamId);
}

CheatWin::CheatWin(const CheatCommandData& data, ITrustedWorldController& world, int32_t teamId)
    : AbstractCheat(data, world, EntityId::Invalid), mTeamId(teamId) {}

bool CheatWin::Apply() {
  const Common::BattleTopology* topology = Server().Topology();
  // A team the battle does not have cannot win it.
  const bool known = topology != nullptr && mTeamId >= int32_t(Common::Team::Environment) &&
                     mTeamId <= topology->PlayerTeamCount();
  // FindTeam returns a reference and is called only for a number within the range of the battle's
  // teams; a null pointer stands for the other case. A void team is refused together with it
  // below.
  const Common::BattleTeam* team =
      known ? &Common::TeamExt::FindTeam(*topology, Common::Team(mTeamId)) : nullptr;
  if (team == nullptr || team->IsVoid()) {
    Log::e("Cheat command {0}: the battle has no team {1}", mData->CommandLine(), mTeamId);
    return SendFailure();
  }
  // The roles are copied out so that the enumeration can be released before the battle is
  // finished.
  std::vector<PlayerRole> roles;
  Common::RoleEnumerable* all = team->AllRoles();
  for (int32_t i = 0; i < all->Count(); ++i) roles.push_back((*all)[i]);
  all->Release();
  std::vector<Common::TeamResult> results;
  // Only the winning team gets an entry; the results hold nothing about the other teams.
  results.emplace_back(Common::Team(mTeamId), Common::PlayerResultType::Win, roles);
  mWorld.FinishBattle(std::move(results), Common::BattleFinishState::Cheat);
  return AbstractCheat::Apply();
}

// --- resource charge ----------------------------------------------------------------------

std::unique_ptr<AbstractCheat> ResourceTick::Constructor::Construct(const CheatCommandData& commandData,
                                                                    const CheatArgs& cheatArgs,
                                                                    ITrustedWorldController& world) const {
  if (cheatArgs.size() <= 3) return nullptr;
  Common::UnitResourcesType type = Common::UnitResourcesType::Unknown;
  // These words are compared as they stand, without trimming and with their letter case, unlike
  // the boolean and number arguments.
  if (cheatArgs[2] == "exp") {
    type = Common::UnitResourcesType::Experience;
  } else if (cheatArgs[2] == "gold") {
    type = Common::UnitResourcesType::Gold;
  } else {
    return nullptr;
  }
  int32_t value = 0;
  // Any int32 is accepted, including zero and negative numbers.
  if (!CheatTryParseInt(cheatArgs[3], value)) return nullptr;
  return std::make_unique<ResourceTick>(commandData, world, type, value);
}

ResourceTick::ResourceTick(const CheatCommandData& data, ITrustedWorldController& world,
                           Common::UnitResourcesType resType, int32_t value)
    : AbstractCheat(data, world, EntityId::Invalid), mResType(resType), mValue(value) {}

bool ResourceTick::Apply() {
  IResourceChargeControl* found = nullptr;
  {
    // The inner block limits the life of the enumeration, so it is over before the trigger is
    // changed below. The pointer to the trigger is kept beyond it.
    TriggerSet::Enumeration triggers = mWorld.EnumTriggers();
    for (ITrigger* trigger : triggers) {
      auto* charge = dynamic_cast<IResourceChargeControl*>(trigger);
      // The first trigger that charges the wanted resource is taken; further ones of the same kind
      // keep their values.
      if (charge != nullptr && charge->ResourceType() == mResType) {
        found = charge;
        break;
      }
    }
  }
  // A battle without a charge trigger for this resource gives the sender a failure response.
  if (found == nullptr) return SendFailure();
  found->SetCustomValue(mValue);
  return AbstractCheat::Apply();
}

// --- surrender ----------------------------------------------------------------------------

std::unique_ptr<AbstractCheat> Surrender::Constructor::Construct(const CheatCommandData& commandData,
                                                                 const CheatArgs& cheatArgs,
                                                                 ITrustedWorldController& world) const {
  // The start word is the only accepted operand and has to match exactly; arguments after it are
  // ignored.
  if (cheatArgs.size() < 3 || cheatArgs[2] != Start) return nullptr;
  return std::make_unique<Surrender>(commandData, world, EntityId::Invalid);
}

bool Surrender::Apply() {
  ISurrenderVoteControl* vote = nullptr;
  {
    TriggerSet::Enumeration triggers = mWorld.EnumTriggers();
    // As in ResourceTick, the enumeration ends with this block, before the vote is started through
    // the pointer found.
    vote = triggers.FirstOf<ISurrenderVoteControl>();
  }
  if (vote == nullptr || !mNeedStart) return SendFailure();
  vote->StartVote();
  return AbstractCheat::Apply();
}

// --- lookup -------------------------------------------------------------------------------

const AbstractCheatConstructor* FindCheatConstructor(std::string_view name) {
  // One constructor object per command, made on the first call and kept until the program ends, so
  // the returned pointers stay valid and the caller must not delete them. Their Construct methods
  // are const and keep no data between calls.
  static const CheatAutopilot::Constructor autopilot;
  static const CheatChangeHeroStrategyLock::Constructor strategyLock;
  static const CheatCompleteQuests::Constructor quests;
  static const CheatGold::Constructor gold;
  static const CheatKillAllUnits::Constructor killAll;
  static const CheatKillEntity::Constructor killEntity;
  static const CheatPauseSpawners::Constructor pauseSpawners;
  static const CheatPauseStrategies::Constructor pauseStrategies;
  static const CheatResetDpsCounter::Constructor resetDps;
  static const CheatRespawn::Constructor respawnUnit;
  static const CheatRPGParam::Constructor rpgParam;
  static const CheatStopAi::Constructor stopAi;
  static const CheatSubscribe::Constructor subscribe;
  static const CheatTeamProgress::Constructor progress;
  static const CheatTimeScale::Constructor timeScale;
  static const CheatToggleBlockCooldown::Constructor blockCooldown;
  static const CheatToggleInvulnerability::Constructor invulnerability;
  static const CheatUnsubscribe::Constructor unsubscribe;
  static const CheatWin::Constructor win;
  static const ResourceTick::Constructor resourceTick;
  static const Surrender::Constructor surrender;
  // Adding a cheat takes a static object above, a row here and a higher count. A row too many does
  // not compile, while a count set too high would only leave empty rows at the end.
  static const std::array<std::pair<std::string_view, const AbstractCheatConstructor*>, 21> TABLE = {{
      {CheatAutopilot::Name, &autopilot},
      {CheatChangeHeroStrategyLock::Name, &strategyLock},
      {CheatCompleteQuests::Name, &quests},
      {CheatGold::Name, &gold},
      {CheatKillAllUnits::Name, &killAll},
      {CheatKillEntity::Name, &killEntity},
      {CheatPauseSpawners::Name, &pauseSpawners},
      {CheatPauseStrategies::Name, &pauseStrategies},
      {CheatResetDpsCounter::Name, &resetDps},
      {CheatRespawn::Name, &respawnUnit},
      {CheatRPGParam::Name, &rpgParam},
      {CheatStopAi::Name, &stopAi},
      {CheatSubscribe::Name, &subscribe},
      {CheatTeamProgress::Name, &progress},
      {CheatTimeScale::Name, &timeScale},
      {CheatToggleBlockCooldown::Name, &blockCooldown},
      {CheatToggleInvulnerability::Name, &invulnerability},
      {CheatUnsubscribe::Name, &unsubscribe},
      {CheatWin::Name, &win},
      {ResourceTick::Name, &resourceTick},
      {Surrender::Name, &surrender},
  }};
  // Names are compared exactly, with letter case and without trimming, so the caller has to pass
  // the bare command word. The search is linear, and if two rows had the same name the upper one
  // would win.
  for (const auto& [word, constructor] : TABLE) {
    if (word == name) return constructor;
  }
  // An unknown name gives null, which the caller has to check before it calls Construct.
  return nullptr;
}

}  // namespace Shared::Battle::Trusted
