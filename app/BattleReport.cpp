/*
 * Turns a battle outcome into text for the terminal and into one JSON document, and writes that
 * document to disk. The text builders only return strings, so the caller decides where they go and
 * in what order. Text and JSON share the helpers for the verdict, the finish name and the boss
 * kills, which keeps the two in agreement. Boss kills are counted from the unit rows and taken out
 * of the scoreboard's creep kills. CanWriteResultJson can be asked before WriteResultJson, which
 * writes beside the target and renames into place.
 */
#include "app/BattleReport.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/protocol/BattleResults.h"
#include "platform/files/TemporaryFiles.h"

namespace ClientApp {

namespace Common = Shared::Battle::Common;
using Shared::Battle::Trusted::PveBattleOutcome;
using Shared::Battle::Trusted::PveUnitRow;

namespace {

// Gives "Name (12)" when the descriptions know the id under a non-empty name, else the bare "12".
// Null descriptions are allowed and lead to the bare id.
std::string HeroName(const Common::Descriptions* descriptions, int16_t id) {
  const auto* description = descriptions != nullptr ? descriptions->GetUnitDescription(id) : nullptr;
  if (description != nullptr && !description->Name().empty()) return description->Name() + " (" + std::to_string(id) + ")";
  return std::to_string(id);
}

// The id stays in the text because several units may share a name; a nameless unit 7 reads "unit
// (7)".
std::string UnitName(const std::string& name, int32_t id) {
  return (name.empty() ? std::string("unit") : name) + " (" + std::to_string(id) + ")";
}

// Joins the casts as "Fireball 3, Shield 1". An ability without a name is told by its id, so three
// casts of ability 12 read "ability 12 3". A unit that cast nothing gets "-", so its table cell is
// never blank.
std::string CastsText(const PveUnitRow& row) {
  std::string text;
  for (const PveUnitRow::Casts& casts : row.CastsByAbility) {
    if (!text.empty()) text += ", ";
    text += (casts.Ability.empty() ? "ability " + std::to_string(casts.AbilityId) : casts.Ability) + " " +
            std::to_string(casts.Count);
  }
  return text.empty() ? "-" : text;
}

// The bosses each unit killed, and each team's.
struct BossKills {
  // Keyed by the killer's unit id, not by the boss's.
  std::map<int32_t, int32_t> ByUnit;
  std::map<int32_t, int32_t> ByTeam;
};

// Credits a boss's death to the unit named in its KilledBy, and to that unit's team.
BossKills CountBossKills(const PveBattleOutcome& outcome) {
  BossKills kills;
  // Teams are gathered in a pass of their own because a boss's row may come before its killer's.
  std::map<int32_t, int32_t> teams;
  for (const PveUnitRow& row : outcome.Units) teams[row.UnitId] = row.Team;
  for (const PveUnitRow& row : outcome.Units) {
    // A negative KilledBy means no killer; 0 is a valid unit id and counts.
    if (!row.Boss || row.KilledBy < 0) continue;
    ++kills.ByUnit[row.KilledBy];
    // A killer without a row of its own has no known team: its kill stays in ByUnit and enters no
    // team's count.
    if (const auto team = teams.find(row.KilledBy); team != teams.end()) ++kills.ByTeam[team->second];
  }
  return kills;
}

// A hero's boss kills: those of the hero unit of that description.
int32_t HeroBossKills(const PveBattleOutcome& outcome, const BossKills& kills, int16_t descriptionId) {
  int32_t count = 0;
  for (const PveUnitRow& row : outcome.Units) {
    if (!row.Hero || row.DescriptionId != descriptionId) continue;
    // Looked up with find because the counts are const and a hero without boss kills has no entry.
    if (const auto found = kills.ByUnit.find(row.UnitId); found != kills.ByUnit.end()) count += found->second;
  }
  return count;
}

// A team without an entry killed no boss, hence 0.
int32_t TeamBossKills(const BossKills& kills, int32_t team) {
  const auto found = kills.ByTeam.find(team);
  return found != kills.ByTeam.end() ? found->second : 0;
}

// Left-aligned: the spaces go after the text. Text longer than the width is kept whole, not cut.
std::string Padded(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// Right-aligned.
std::string Aligned(const std::string& text, size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

}  // namespace

// Milliseconds as seconds with three decimals: 1500 gives "1.500", 42 gives "0.042".
std::string Seconds3(int64_t ms) {
  char text[32];
  // The sign is written apart because the whole part of -500 divides to 0, which would lose the
  // minus; this way it reads "-0.500".
  const char* sign = ms < 0 ? "-" : "";
  const long long magnitude = ms < 0 ? -static_cast<long long>(ms) : static_cast<long long>(ms);
  std::snprintf(text, sizeof text, "%s%lld.%03lld", sign, magnitude / 1000, magnitude % 1000);
  return text;
}

// One line for the running battle. Tenths of a second are cut, not rounded: 12345 ms gives 12,
// then 345 / 100 = 3, so "12.3 s".
std::string ProgressLine(const Shared::Battle::Trusted::PveProgress& progress) {
  std::string line = "battle " + std::to_string(progress.TimeMs / 1000) + "." +
                     std::to_string(progress.TimeMs % 1000 / 100) + " s";
  for (const Shared::Battle::Trusted::PveTeamState& team : progress.Teams) {
    line += " | team " + std::to_string(team.Team) + ": " + std::to_string(team.Alive) + " alive, " +
            std::to_string(team.Health) + " health";
  }
  return line;
}

// Returns the text as one word for a POSIX shell. Text made only of letters, digits and the listed
// marks comes back unchanged; the rest is wrapped in single quotes, and empty text becomes '' so
// that it still counts as an argument.
std::string ShellQuoted(const std::string& text) {
  bool plain = !text.empty();
  for (char c : text) {
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      std::strchr("_-./:=+,@%", c) != nullptr;
    if (!safe) plain = false;
  }
  if (plain) return text;
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one is
      // added and a new one opened: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// The outcome from the player team's side. An unfinished battle is answered before Result is read,
// so its winner field plays no part. A finished one must carry a Result.
std::string Verdict(const PveBattleOutcome& outcome) {
  if (!outcome.Finished) return "time limit";
  const Shared::Meta::BattleResult& result = *outcome.Result;
  if (result.WinnerTeamId() == outcome.PlayerTeam) return "victory";
  if (result.WinnerTeamId() == Common::Team::Unknown) return "draw";
  return "defeat";
}

std::string FinishName(const PveBattleOutcome& outcome) {
  // The battle did not finish: its summary still holds the state it starts
  // with, which is no finish at all.
  if (!outcome.Finished) return "TimeLimit";
  switch (outcome.Result->FinishState()) {
    case Common::BattleFinishState::Normal: return "Normal";
    case Common::BattleFinishState::NoPlayers: return "NoPlayers";
    case Common::BattleFinishState::Surrender: return "Surrender";
    case Common::BattleFinishState::Cheat: return "Cheat";
    default: return "Unknown";
  }
}

// Result is dereferenced at once, so it must be set even for a battle that ran into the time
// limit. The player and team lists may be null, and their lines are then left out.
std::string ResultLines(const PveBattleOutcome& outcome, const ReportContext& context) {
  const Shared::Meta::BattleResult& result = *outcome.Result;
  std::string text = "result: " + Verdict(outcome) + ", " + std::to_string(outcome.Stars) + " of " +
                     std::to_string(outcome.PossibleStars) + " stars, finish " + FinishName(outcome) + ", " +
                     Seconds3(outcome.GameTimeMs) + " s, " + std::to_string(outcome.Ticks) + " ticks\n";
  // The scoreboard counts every unit but a hero as a creep; the lines tell
  // the bosses apart.
  const BossKills bosses = CountBossKills(outcome);
  if (result.PlayerResults()) {
    for (const auto& player : *result.PlayerResults()) {
      // The scoreboard's creep kills include the bosses, so these are subtracted below: 12 creep
      // kills with 2 bosses among them print as 10 creep kills and 2 boss kills.
      const int32_t boss = HeroBossKills(outcome, bosses, player->HeroDescriptionId());
      text += "hero " + HeroName(context.Descriptions, player->HeroDescriptionId()) + ", team " +
              std::to_string(player->TeamId()) + ": " + std::to_string(player->FragsHero()) + " hero kills, " +
              std::to_string(player->FragsCreep() - boss) + " creep kills, " + std::to_string(boss) +
              " boss kills, " + std::to_string(player->KilledByHero() + player->KilledByCreep()) + " deaths\n";
    }
  }
  if (result.TeamResults()) {
    for (const auto& team : *result.TeamResults()) {
      // The player teams: the environment's and God's entries count nothing.
      if (team->TeamId() < 1 || team->TeamId() > 127) continue;
      const int32_t boss = TeamBossKills(bosses, int32_t(team->TeamId()));
      text += "team " + std::to_string(team->TeamId()) + ": " + std::to_string(team->FragsHero()) +
              " hero kills, " + std::to_string(team->FragsCreeps() - boss) + " creep kills, " +
              std::to_string(boss) + " boss kills\n";
    }
  }
  return text;
}

// Rows are built as text first, since a column's width is known only once its longest cell is.
// Names are left-aligned and numbers right-aligned.
std::string UnitTable(const PveBattleOutcome& outcome) {
  struct Line {
    std::string unit, team, dealt, taken, healing, kills, alive, killedBy, casts;
  };
  std::vector<Line> lines;
  // The header goes through the same steps as the units, so a column is never narrower than its
  // title.
  lines.push_back({"unit", "team", "dealt", "taken", "healed", "kills", "alive s", "killed by", "casts"});
  for (const PveUnitRow& row : outcome.Units) {
    lines.push_back({UnitName(row.Name, row.UnitId), std::to_string(row.Team), std::to_string(row.DamageDealt),
                     std::to_string(row.DamageTaken), std::to_string(row.Healing), std::to_string(row.Kills),
                     Seconds3(row.AliveMs(outcome.LogicTimeMs)),
                     row.KilledBy >= 0 ? UnitName(row.KilledByName, row.KilledBy) : std::string("-"), CastsText(row)});
  }
  // Eight widths for nine columns: casts come last and are not padded, which keeps trailing spaces
  // out of the lines.
  size_t widths[8] = {};
  for (const Line& line : lines) {
    const std::string* cells[8] = {&line.unit,    &line.team,  &line.dealt, &line.taken,
                                   &line.healing, &line.kills, &line.alive, &line.killedBy};
    for (size_t i = 0; i < 8; ++i) widths[i] = std::max(widths[i], cells[i]->size());
  }
  std::string text;
  for (const Line& line : lines) {
    text += "unit | " + Padded(line.unit, widths[0]) + " | " + Aligned(line.team, widths[1]) + " | " +
            Aligned(line.dealt, widths[2]) + " | " + Aligned(line.taken, widths[3]) + " | " +
            Aligned(line.healing, widths[4]) + " | " + Aligned(line.kills, widths[5]) + " | " +
            Aligned(line.alive, widths[6]) + " | " + Padded(line.killedBy, widths[7]) + " | " + line.casts + "\n";
  }
  return text;
}

std::string TimelineLines(const PveBattleOutcome& outcome) {
  std::string text = "timeline:\n";
  for (const auto& entry : outcome.Timeline) {
    // Eight characters hold times up to 9999.999 s in line; a longer time or kind is printed whole
    // and only shifts its own line.
    text += "  " + Aligned(Seconds3(entry.TimeMs), 8) + " s  " + Padded(entry.Kind, 6) + "  " + entry.Text + "\n";
  }
  return text;
}

// Paths are quoted so that they can be pasted into a shell. The replay line is left out without a
// path, and the log line also needs ShowLogPath.
std::string ClosingLines(const PveBattleOutcome& outcome, const ReportContext& context) {
  std::string text = "digest: " + outcome.Digest + "\n";
  if (!context.ReplayPath.empty()) text += "replay: " + ShellQuoted(context.ReplayPath) + "\n";
  if (context.ShowLogPath && !context.Log.Path.empty()) text += "log: " + ShellQuoted(context.Log.Path) + "\n";
  return text;
}

// Builds the whole document in memory. The ordered type writes keys in the order they are set
// here, so moving an assignment moves its key in the output. As in ResultLines, Result must be
// set. Times stay in whole milliseconds.
std::string ResultJson(const PveBattleOutcome& outcome, const ReportContext& context) {
  using nlohmann::ordered_json;
  const Shared::Meta::BattleResult& result = *outcome.Result;
  ordered_json doc;
  doc["mission"] = context.Mission;
  doc["seed"] = context.Seed;
  doc["result"] = Verdict(outcome);
  doc["finished"] = outcome.Finished;
  doc["finish"] = FinishName(outcome);
  doc["duration_ms"] = outcome.GameTimeMs;
  doc["logic_time_ms"] = outcome.LogicTimeMs;
  doc["ticks"] = outcome.Ticks;
  doc["stars"] = outcome.Stars;
  doc["possible_stars"] = outcome.PossibleStars;
  // Started as an array so that a battle without quests writes [] and not null; the other lists
  // below do the same.
  ordered_json quests = ordered_json::array();
  for (const Shared::Battle::Trusted::PveQuest& quest : outcome.Quests) {
    quests.push_back({{"id", quest.Id},
                      {"name", quest.Name},
                      {"state", quest.StateName()},
                      {"progress", quest.Progress},
                      {"goal", quest.Goal},
                      {"stars", quest.Stars}});
  }
  doc["quests"] = quests;
  const BossKills bosses = CountBossKills(outcome);
  ordered_json heroes = ordered_json::array();
  if (result.PlayerResults()) {
    for (const auto& player : *result.PlayerResults()) {
      const auto* description = context.Descriptions != nullptr
                                    ? context.Descriptions->GetUnitDescription(player->HeroDescriptionId())
                                    : nullptr;
      // The same split as in ResultLines: bosses are taken out of the creep kills and told under
      // their own key.
      const int32_t boss = HeroBossKills(outcome, bosses, player->HeroDescriptionId());
      heroes.push_back({{"hero", description != nullptr ? description->Name() : std::string()},
                        {"description_id", player->HeroDescriptionId()},
                        {"team", player->TeamId()},
                        {"hero_kills", player->FragsHero()},
                        {"creep_kills", player->FragsCreep() - boss},
                        {"boss_kills", boss},
                        {"deaths", player->KilledByHero() + player->KilledByCreep()}});
    }
  }
  doc["heroes"] = heroes;
  ordered_json teams = ordered_json::array();
  if (result.TeamResults()) {
    for (const auto& team : *result.TeamResults()) {
      // The same range of team ids as in ResultLines; the two must change together or text and
      // JSON would list different teams.
      if (team->TeamId() < 1 || team->TeamId() > 127) continue;
      const int32_t boss = TeamBossKills(bosses, int32_t(team->TeamId()));
      teams.push_back({{"team", team->TeamId()},
                       {"hero_kills", team->FragsHero()},
                       {"creep_kills", team->FragsCreeps() - boss},
                       {"boss_kills", boss}});
    }
  }
  doc["teams"] = teams;
  ordered_json units = ordered_json::array();
  for (const PveUnitRow& row : outcome.Units) {
    ordered_json casts = ordered_json::array();
    for (const PveUnitRow::Casts& c : row.CastsByAbility) {
      casts.push_back({{"ability", c.Ability}, {"ability_id", c.AbilityId}, {"casts", c.Count}});
    }
    ordered_json unit = {{"unit_id", row.UnitId},
                         {"name", row.Name},
                         {"description_id", row.DescriptionId},
                         {"team", row.Team},
                         {"hero", row.Hero},
                         {"boss", row.Boss},
                         {"damage_dealt", row.DamageDealt},
                         {"damage_taken", row.DamageTaken},
                         {"healing", row.Healing},
                         {"kills", row.Kills},
                         {"casts", casts},
                         {"spawned_ms", row.SpawnedMs},
                         {"alive_ms", row.AliveMs(outcome.LogicTimeMs)}};
    // A negative DiedMs means no death was recorded and becomes null, so a reader need not know
    // the marker. The killer below is treated likewise.
    unit["died_ms"] = row.DiedMs >= 0 ? ordered_json(row.DiedMs) : ordered_json(nullptr);
    unit["killed_by"] = row.KilledBy >= 0
                            ? ordered_json({{"unit_id", row.KilledBy}, {"name", row.KilledByName}})
                            : ordered_json(nullptr);
    units.push_back(std::move(unit));
  }
  doc["units"] = units;
  ordered_json timeline = ordered_json::array();
  for (const auto& entry : outcome.Timeline) {
    timeline.push_back({{"time_ms", entry.TimeMs}, {"kind", entry.Kind}, {"text", entry.Text}});
  }
  doc["timeline"] = timeline;
  doc["digest"] = outcome.Digest;
  doc["replay"] = context.ReplayPath.empty() ? ordered_json(nullptr) : ordered_json(context.ReplayPath);
  ordered_json formulas = ordered_json::array();
  for (const FailedFormula& formula : context.Log.Formulas) {
    formulas.push_back({{"formula", formula.Formula}, {"failures", formula.Failures}});
  }
  // An absent path and an absent first error are null rather than "", while the error count is
  // always a number.
  doc["battle_log"] = {{"path", context.Log.Path.empty() ? ordered_json(nullptr) : ordered_json(context.Log.Path)},
                       {"errors", context.Log.Errors},
                       {"first_error", context.Log.Errors > 0 ? ordered_json(context.Log.FirstError)
                                                              : ordered_json(nullptr)},
                       {"failed_formulas", formulas}};
  // Names come from content files: never let a stray byte stop the document.
  return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// Tells whether the document could be put at the path, by trying to make the ".part" file that
// WriteResultJson uses. The target itself is not opened, as the final rename depends on its
// folder. The error text is set only when the answer is false.
bool CanWriteResultJson(const std::string& path, std::string& error) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  std::error_code ignored;
  if (fs::is_directory(target, ignored)) {
    error = "it is a folder";
    return false;
  }
  fs::path temporary = target;
  temporary += ".part";
  // Made only when no file of that name is there: nothing of someone
  // else's is touched.
  std::FILE* probe = std::fopen(temporary.c_str(), "wx");
  if (probe == nullptr) {
    // Kept at once, because the calls that follow may change errno.
    const int reason = errno;
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // A ".part" file already there stops the exclusive open without saying whether the folder can
    // be written, so the folder is asked directly. For a bare file name that is ".", since the
    // parent path is empty.
    if (reason == EEXIST && ::access(folder.c_str(), W_OK) == 0) return true;
    error = std::strerror(reason);
    return false;
  }
  std::fclose(probe);
  fs::remove(temporary, ignored);
  return true;
}

bool WriteResultJson(const std::string& path, const PveBattleOutcome& outcome, const ReportContext& context,
                     std::string& error) {
  namespace fs = std::filesystem;
  // Built before the file is opened, so a failure while building leaves the disk untouched.
  const std::string text = ResultJson(outcome, context);
  const fs::path target(path);
  // The temporary file lies in the target's own folder, which keeps the rename within one file
  // system. Until that rename, an earlier document at the path stays whole.
  fs::path temporary = target;
  temporary += ".part";
  // A run stopped while it writes leaves no temporary file.
  const Platform::Files::TemporaryFileGuard guard(temporary.string());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    // Closed before the check because buffered bytes may be written only now, and a full disk
    // would show up here. A failed open ends in the same branch.
    out.close();
    if (!out) {
      error = std::strerror(errno);
      std::error_code ignored;
      fs::remove(temporary, ignored);
      return false;
    }
  }
  std::error_code renamed;
  // Replaces an existing file of that name in one step. On failure the temporary file is removed
  // and the target stays as it was.
  fs::rename(temporary, target, renamed);
  if (renamed) {
    error = renamed.message();
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return false;
  }
  return true;
}

}  // namespace ClientApp
