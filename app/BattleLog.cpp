#include "app/BattleLog.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <regex>
#include <utility>

#include "core/logic/PeriodicLogicThreadedDriver.h"
#include "log/ILogger.h"
#include "log/LogMessage.h"
#include "log/consumers/FileLogConsumers.h"
#include "log/setup/LogFilesManagement.h"

namespace ClientApp {

namespace {

// The backups kept beside the current file.
constexpr int32_t BACKUPS = 5;

// The runner of the file's flusher; it outlives every consumer it starts.
Shared::IPeriodicLogicRunner& FlusherRunner() {
  static auto* runner = new Shared::PeriodicLogicThreadedRunner(&Shared::Log::StaticLogger(), 0);
  return *runner;
}

bool IsError(const Shared::Log::MessageData& message) {
  const auto level = message.Level();
  return level && *level == Shared::Log::Severity::ERROR;
}

}  // namespace

bool IsHeroEndReport(const std::string& text) {
  static const std::regex REPORT("Hero: -?[0-9]+, Health: [^,]+, tD: -?[0-9]+, tH: -?[0-9]+");
  return std::regex_match(text, REPORT);
}

std::string MessageText(const Shared::Log::MessageData& message) {
  std::string text;
  message.WriteMessageTo(text);
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  return text;
}

void FaultsConsole::Message(const Shared::Log::MessageData& message) {
  if (IsError(message) && IsHeroEndReport(MessageText(message))) return;
  mConsole.Message(message);
}

std::string BattleLogTally::ClosingLine() const {
  if (Errors == 0) return {};
  return std::to_string(Errors) + (Errors == 1 ? " error" : " errors") + " in the battle log: " + FirstError + " (" +
         (Path.empty() ? std::string("no log file") : Path) + ")";
}

std::string BattleLog::FailedFormulaOf(const std::string& text) {
  static const std::string HEAD = "Fail to calculate expression '";
  const size_t at = text.find(HEAD);
  if (at == std::string::npos) return {};
  const size_t from = at + HEAD.size();
  const size_t end = text.rfind("'.");
  if (end == std::string::npos || end < from) return {};
  return text.substr(from, end - from);
}

// Counts the errors as they are logged, on any thread.
class BattleLog::Counter final : public Shared::Log::ILogConsumer {
 public:
  void Message(const Shared::Log::MessageData& message) override {
    if (!mCounting.load(std::memory_order_acquire) || !IsError(message)) return;
    const std::string text = MessageText(message);
    // The heroes' end-of-battle report is no fault of the battle's.
    if (IsHeroEndReport(text)) return;
    const std::string formula = FailedFormulaOf(text);
    std::lock_guard<std::mutex> lock(mLock);
    if (mTally.Errors++ == 0) mTally.FirstError = text;
    if (formula.empty()) return;
    for (FailedFormula& known : mTally.Formulas) {
      if (known.Formula != formula) continue;
      ++known.Failures;
      return;
    }
    mTally.Formulas.push_back(FailedFormula{formula, 1});
  }
  // Owned by the battle log, which removes it before it goes.
  void AddRef() override {}
  void Release() override {}

  BattleLogTally Tally() {
    std::lock_guard<std::mutex> lock(mLock);
    return mTally;
  }
  void Start() {
    std::lock_guard<std::mutex> lock(mLock);
    mTally = BattleLogTally();
    mCounting.store(true, std::memory_order_release);
  }

 private:
  std::mutex mLock;
  BattleLogTally mTally;
  std::atomic<bool> mCounting{false};
};

BattleLog::BattleLog() : mCounter(std::make_unique<Counter>()) {
  using Client::Battle::LogFilesManagement;
  try {
    // Runs of the client at once share the folder: a rotation that loses
    // the race to another run leaves the files as that run left them.
    try {
      LogFilesManagement::UpdateLogFiles(BACKUPS);
    } catch (const std::exception&) {
    }
    mPath = LogFilesManagement::GetCurrentFullLogName();
    mFile = new LogConsumers::FileLogConsumer(FlusherRunner(), Shared::DeltaTime(100), mPath, 0, false, false,
                                              LogConsumers::FileLogConsumer::DefaultBytesPool(), {});
    if (!mFile->IsFlushing()) {
      mFailure = "the log file's writer did not start";
      mFile->Release();
      mFile = nullptr;
      mPath.clear();
    }
  } catch (const std::exception& e) {
    mFailure = e.what();
    mPath.clear();
  }
  Shared::Log::SetLogFor(Shared::Log::Severity::WARN);
  if (mFile != nullptr) {
    mFile->AddRef();
    Shared::Log::AddConsumer(mFile, true);
  }
  Shared::Log::AddConsumer(mCounter.get(), true);
}

BattleLog::~BattleLog() { (void)Finish(); }

void BattleLog::BeginBattle() { mCounter->Start(); }

BattleLogTally BattleLog::Tally() const {
  BattleLogTally tally = mCounter->Tally();
  tally.Path = mPath;
  return tally;
}

BattleLogTally BattleLog::Finish() {
  if (!mFinished) {
    mFinished = true;
    Shared::Log::RemoveConsumer(mCounter.get());
    if (mFile != nullptr) {
      // The context lets its reference go; ours is the last, which writes
      // out what is queued and closes the file.
      Shared::Log::RemoveConsumer(mFile);
      mFile->Release();
      mFile = nullptr;
    }
  }
  BattleLogTally tally = mCounter->Tally();
  tally.Path = mPath;
  return tally;
}

}  // namespace ClientApp
