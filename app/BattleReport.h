#pragma once

// What the client prints and writes of a battle it played: the result
// lines (verdict, heroes, teams), the table of every unit, the timeline of
// --verbose, the digest and replay lines, and the whole result as one JSON
// document (--json).

#include <cstdint>
#include <string>

#include "app/BattleLog.h"
#include "battle/trusted/host/AsyncPveBattleHost.h"

namespace Shared::Battle::Common {
class Descriptions;
}

namespace ClientApp {

// What a report needs beside the outcome.
struct ReportContext {
  const Shared::Battle::Common::Descriptions* Descriptions = nullptr;
  std::string Mission;
  int32_t Seed = 0;
  // The replay written or played; "" when none.
  std::string ReplayPath;
  // The battle's log so far; its path is printed among the closing lines
  // only when `ShowLogPath`.
  BattleLogTally Log;
  bool ShowLogPath = false;
};

// `text` as one shell word: as it is when it holds only characters a shell
// leaves alone, else in single quotes (a quote inside as '\'').
std::string ShellQuoted(const std::string& text);

// "victory", "defeat", "draw" or "time limit".
std::string Verdict(const Shared::Battle::Trusted::PveBattleOutcome& outcome);
// The finish state's name; "TimeLimit" for a battle the time limit stopped.
std::string FinishName(const Shared::Battle::Trusted::PveBattleOutcome& outcome);

// "battle 10.0 s | team 1: 3 alive, 2330 health | team 2: ..." (no line end).
std::string ProgressLine(const Shared::Battle::Trusted::PveProgress& progress);

// The result line, a line per hero and per player team. A boss killed
// counts as a boss kill, not as a creep kill.
std::string ResultLines(const Shared::Battle::Trusted::PveBattleOutcome& outcome, const ReportContext& context);
// One row per unit: name, team, damage dealt and taken, healing, kills,
// casts per ability, time alive, killed by; a header line first.
std::string UnitTable(const Shared::Battle::Trusted::PveBattleOutcome& outcome);
// "timeline:" and a line per entry, "  12.350 s  death   Mossling (7)...".
std::string TimelineLines(const Shared::Battle::Trusted::PveBattleOutcome& outcome);
// The digest and replay lines (and the log's path when asked for).
std::string ClosingLines(const Shared::Battle::Trusted::PveBattleOutcome& outcome, const ReportContext& context);

// The whole result as one JSON document: mission, seed, verdict, finish,
// duration, ticks, stars, quests (id, name, state, progress), heroes,
// teams, units, timeline, digest, replay path and the battle log (its
// path, errors and the formulas that failed).
std::string ResultJson(const Shared::Battle::Trusted::PveBattleOutcome& outcome, const ReportContext& context);
// Writes it to `path` (through a temporary file renamed into place); false
// with the reason in `error`.
bool WriteResultJson(const std::string& path, const Shared::Battle::Trusted::PveBattleOutcome& outcome,
                     const ReportContext& context, std::string& error);
// Whether WriteResultJson could write to `path`, asked before the battle:
// its temporary file is made and removed again. False with the reason.
bool CanWriteResultJson(const std::string& path, std::string& error);

// "95.350" from 95350 ms.
std::string Seconds3(int64_t ms);

}  // namespace ClientApp
