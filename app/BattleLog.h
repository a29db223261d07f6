#pragma once

// Where a battle run's own log goes: the client's rotating log file in its
// data folder (the current file "Logs/Log", the previous run's moved to
// Log001 and on), not the terminal. The tool's messages stay on stderr; the
// run ends them with one line counting the errors the battle logged (not
// the heroes' end-of-battle report, logged at error level), the
// first of them and the file's path. What the log tells of formulas that
// fail while the battle evaluates them is kept by formula.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "log/Log.h"
#include "log/consumers/ConsoleConsumers.h"

namespace LogConsumers {
class FileLogConsumer;
}

namespace ClientApp {

// The heroes' end-of-battle lines ("Hero: 7, Health: 0.5, tD: 10, tH: 0"):
// logged at error level, yet a report of every battle, not a fault.
bool IsHeroEndReport(const std::string& text);
// A message's text without the quotes the log puts around it.
std::string MessageText(const Shared::Log::MessageData& message);

// The console of a run whose terminal shows the log's faults: every
// message but the heroes' end-of-battle report. Counts no references.
class FaultsConsole final : public Shared::Log::ILogConsumer {
 public:
  explicit FaultsConsole(std::FILE* output) : mConsole(output) {}
  void Message(const Shared::Log::MessageData& message) override;
  void AddRef() override {}
  void Release() override {}

 private:
  LogConsumers::ConsoleConsumer mConsole;
};

// A formula the battle could not evaluate, and how often.
struct FailedFormula {
  std::string Formula;
  int32_t Failures = 0;
};

// What the battle's log held at a moment.
struct BattleLogTally {
  // The log file; "" when none could be opened (the log then went nowhere).
  std::string Path;
  int32_t Errors = 0;
  // The first error's text.
  std::string FirstError;
  // In the order first failed.
  std::vector<FailedFormula> Formulas;

  // "3 errors in the battle log: FIRST (path)"; "" without errors.
  std::string ClosingLine() const;
};

class BattleLog {
 public:
  // Rotates the log files and opens the current one; logs from warnings up
  // go there from now on. Without a data folder, or when the file does not
  // open, nothing is written (Path stays empty). Errors are counted from
  // BeginBattle on.
  BattleLog();
  ~BattleLog();
  BattleLog(const BattleLog&) = delete;
  BattleLog& operator=(const BattleLog&) = delete;

  // The battle starts: the errors logged from now on are the battle's
  // (what came before, the client's own start, is in the file only).
  void BeginBattle();
  // What the log held so far.
  BattleLogTally Tally() const;
  // Everything logged so far is in the file once this returns; the tally.
  // Later lines go nowhere.
  BattleLogTally Finish();
  const std::string& Path() const { return mPath; }
  // Why the file did not open ("" when it did).
  const std::string& Failure() const { return mFailure; }

  // The formula named by an evaluation failure's log text ("Fail to
  // calculate expression '...'."); "" for any other text.
  static std::string FailedFormulaOf(const std::string& text);

 private:
  class Counter;
  std::unique_ptr<Counter> mCounter;
  LogConsumers::FileLogConsumer* mFile = nullptr;
  std::string mPath;
  std::string mFailure;
  bool mFinished = false;
};

}  // namespace ClientApp
