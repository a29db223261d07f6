#include "app/BattleReport.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "battle/common/descriptions/Descriptions.h"
#include "net/models/BattleResults.h"

namespace ClientApp {

namespace Common = Shared::Battle::Common;
using Shared::Battle::Trusted::PveBattleOutcome;
using Shared::Battle::Trusted::PveUnitRow;

namespace {

std::string HeroName(const Common::Descriptions* descriptions, int16_t id) {
  const auto* description = descriptions != nullptr ? descriptions->GetUnitDescription(id) : nullptr;
  if (description != nullptr && !description->Name().empty()) return description->Name() + " (" + std::to_string(id) + ")";
  return std::to_string(id);
}

std::string UnitName(const std::string& name, int32_t id) {
  return (name.empty() ? std::string("unit") : name) + " (" + std::to_string(id) + ")";
}

std::string CastsText(const PveUnitRow& row) {
  std::string text;
  for (const PveUnitRow::Casts& casts : row.CastsByAbility) {
    if (!text.empty()) text += ", ";
    text += (casts.Ability.empty() ? "ability " + std::to_string(casts.AbilityId) : casts.Ability) + " " +
            std::to_string(casts.Count);
  }
  return text.empty() ? "-" : text;
}

std::string Padded(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// Right-aligned.
std::string Aligned(const std::string& text, size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

}  // namespace

std::string Seconds3(int64_t ms) {
  char text[32];
  const char* sign = ms < 0 ? "-" : "";
  const long long magnitude = ms < 0 ? -static_cast<long long>(ms) : static_cast<long long>(ms);
  std::snprintf(text, sizeof text, "%s%lld.%03lld", sign, magnitude / 1000, magnitude % 1000);
  return text;
}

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
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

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

std::string ResultLines(const PveBattleOutcome& outcome, const ReportContext& context) {
  const Shared::Meta::BattleResult& result = *outcome.Result;
  std::string text = "result: " + Verdict(outcome) + ", " + std::to_string(outcome.Stars) + " of " +
                     std::to_string(outcome.PossibleStars) + " stars, finish " + FinishName(outcome) + ", " +
                     Seconds3(outcome.GameTimeMs) + " s, " + std::to_string(outcome.Ticks) + " ticks\n";
  if (result.PlayerResults()) {
    for (const auto& player : *result.PlayerResults()) {
      text += "hero " + HeroName(context.Descriptions, player->HeroDescriptionId()) + ", team " +
              std::to_string(player->TeamId()) + ": " + std::to_string(player->FragsHero()) + " hero kills, " +
              std::to_string(player->FragsCreep()) + " creep kills, " +
              std::to_string(player->KilledByHero() + player->KilledByCreep()) + " deaths\n";
    }
  }
  if (result.TeamResults()) {
    for (const auto& team : *result.TeamResults()) {
      // The player teams: the environment's and God's entries count nothing.
      if (team->TeamId() < 1 || team->TeamId() > 127) continue;
      text += "team " + std::to_string(team->TeamId()) + ": " + std::to_string(team->FragsHero()) +
              " hero kills, " + std::to_string(team->FragsCreeps()) + " creep kills\n";
    }
  }
  return text;
}

std::string UnitTable(const PveBattleOutcome& outcome) {
  struct Line {
    std::string unit, team, dealt, taken, healing, kills, alive, killedBy, casts;
  };
  std::vector<Line> lines;
  lines.push_back({"unit", "team", "dealt", "taken", "healed", "kills", "alive s", "killed by", "casts"});
  for (const PveUnitRow& row : outcome.Units) {
    lines.push_back({UnitName(row.Name, row.UnitId), std::to_string(row.Team), std::to_string(row.DamageDealt),
                     std::to_string(row.DamageTaken), std::to_string(row.Healing), std::to_string(row.Kills),
                     Seconds3(row.AliveMs(outcome.LogicTimeMs)),
                     row.KilledBy >= 0 ? UnitName(row.KilledByName, row.KilledBy) : std::string("-"), CastsText(row)});
  }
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
    text += "  " + Aligned(Seconds3(entry.TimeMs), 8) + " s  " + Padded(entry.Kind, 6) + "  " + entry.Text + "\n";
  }
  return text;
}

std::string ClosingLines(const PveBattleOutcome& outcome, const ReportContext& context) {
  std::string text = "digest: " + outcome.Digest + "\n";
  if (!context.ReplayPath.empty()) text += "replay: " + ShellQuoted(context.ReplayPath) + "\n";
  return text;
}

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
  ordered_json heroes = ordered_json::array();
  if (result.PlayerResults()) {
    for (const auto& player : *result.PlayerResults()) {
      const auto* description = context.Descriptions != nullptr
                                    ? context.Descriptions->GetUnitDescription(player->HeroDescriptionId())
                                    : nullptr;
      heroes.push_back({{"hero", description != nullptr ? description->Name() : std::string()},
                        {"description_id", player->HeroDescriptionId()},
                        {"team", player->TeamId()},
                        {"hero_kills", player->FragsHero()},
                        {"creep_kills", player->FragsCreep()},
                        {"deaths", player->KilledByHero() + player->KilledByCreep()}});
    }
  }
  doc["heroes"] = heroes;
  ordered_json teams = ordered_json::array();
  if (result.TeamResults()) {
    for (const auto& team : *result.TeamResults()) {
      if (team->TeamId() < 1 || team->TeamId() > 127) continue;
      teams.push_back(
          {{"team", team->TeamId()}, {"hero_kills", team->FragsHero()}, {"creep_kills", team->FragsCreeps()}});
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
                         {"damage_dealt", row.DamageDealt},
                         {"damage_taken", row.DamageTaken},
                         {"healing", row.Healing},
                         {"kills", row.Kills},
                         {"casts", casts},
                         {"spawned_ms", row.SpawnedMs},
                         {"alive_ms", row.AliveMs(outcome.LogicTimeMs)}};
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
  // Names come from content files: never let a stray byte stop the document.
  return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

bool WriteResultJson(const std::string& path, const PveBattleOutcome& outcome, const ReportContext& context,
                     std::string& error) {
  namespace fs = std::filesystem;
  const std::string text = ResultJson(outcome, context);
  const fs::path target(path);
  fs::path temporary = target;
  temporary += ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
      error = std::strerror(errno);
      std::error_code ignored;
      fs::remove(temporary, ignored);
      return false;
    }
  }
  std::error_code renamed;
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
