/*
 * Sets up logging in a fixed order: drop the old consumers, rotate the files, set the levels, add
 * the console and file consumers, and leave the log-stash one to a pool thread. One process-wide
 * state behind a mutex holds the consumer lists and a generation number. The work item captures
 * that number when it is queued, and it decides whether a finished connection may still register.
 * Exceptions go by a separate path to the exception screen, and the two handlers on it do not take
 * this mutex.
 */
#include "log/setup/RegisterLogger.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/diag/StackTrace.h"
#include "core/logic/PeriodicLogicThreadedDriver.h"
#include "log/ILogger.h"
#include "log/Log.h"
#include "log/consumers/ConsoleConsumers.h"
#include "log/consumers/FileLogConsumers.h"
#include "log/consumers/LogStashTcpConsumer.h"
#include "log/setup/ExceptionScreen.h"
#include "log/setup/LogFilesManagement.h"
#include "log/setup/PersistentDataPath.h"
#include "platform/threading/ThreadPool.h"

namespace Client::Battle {

using Shared::Log;

namespace {

// A registered consumer. Counting consumers hold one reference of ours
// besides the context's; the engine console consumer counts none and is
// owned here.
struct Registered {
  Log::ILogConsumer* Consumer = nullptr;
  std::unique_ptr<Log::ILogConsumer> Owned;
};

// The other members are read and written with Lock held. The mutex is not recursive, so code that
// holds it must not call init, Clear or the counting methods.
struct SetupState {
  std::mutex Lock;
  std::vector<Registered> _logConsumers;
  std::vector<LogConsumers::LogStashTcpConsumer*> _logTcpConsumers;
  // Moves on with every init and Clear; a work item of an older one is stale.
  uint64_t Generation = 0;
  Shared::Event<const std::exception&>::Subscription ExceptionSubscription = 0;
};

// Allocated once and never destroyed, so that a pool thread still finds a valid mutex while the
// process exits.
SetupState& State() {
  static SetupState* state = new SetupState();
  return *state;
}

// The runner of the file and log-stash consumers: threaded drivers with the
// facade's StaticLogger, the default stack and no tick-delay callback. It
// outlives every consumer it starts.
Shared::IPeriodicLogicRunner& Runner() {
  static auto* runner = new Shared::PeriodicLogicThreadedRunner(&Log::StaticLogger(), 0);
  return *runner;
}

// The caller holds s.Lock. The consumers move to a local vector that dies at the end, after
// RemoveConsumer has been called for each one, so the owned console consumer is not destroyed
// while it is still registered.
void ClearLocked(SetupState& s) {
  ++s.Generation;
  std::vector<Registered> consumers;
  consumers.swap(s._logConsumers);
  s._logTcpConsumers.clear();
  for (Registered& r : consumers) {
    Log::RemoveConsumer(r.Consumer);
    // Drops the reference taken by AddRef at registration; an owned consumer has none and goes
    // with its unique_ptr.
    if (!r.Owned) r.Consumer->Release();
  }
}

void ConnectLogStash(uint64_t generation, const std::string& host, int32_t port, const std::string& build) {
  SetupState& s = State();
  {
    std::lock_guard<std::mutex> lock(s.Lock);
    // An item queued at generation 1 stops here once Clear has made it 2, before it changes the
    // build tag or connects.
    if (generation != s.Generation) return;
  }
  Log::Tags().Remove("build");
  Log::Tags().Add("build", std::string_view(build));
  Log::i("Connecting to LogStash on {host}:{port}", host, port);
  LogConsumers::LogStashTcpConsumer* consumer = nullptr;
  try {
    // Built without the lock, so that a slow construction does not hold up init or Clear on the
    // main thread.
    consumer = new LogConsumers::LogStashTcpConsumer(host, port, Runner());
  } catch (const std::exception& error) {
    Log::wtf(error);
    return;
  }
  std::unique_lock<std::mutex> lock(s.Lock);
  // The generation may have moved while the consumer was being built. It is in no list then, so it
  // is released here and not by ClearLocked.
  if (generation != s.Generation) {
    lock.unlock();
    consumer->Release();
    return;
  }
  consumer->AddRef();
  s._logConsumers.push_back(Registered{consumer, nullptr});
  s._logTcpConsumers.push_back(consumer);
  Log::AddConsumer(consumer, true);
}

}  // namespace

void RegisterLogger::Clear() {
  SetupState& s = State();
  std::lock_guard<std::mutex> lock(s.Lock);
  ClearLocked(s);
}

void RegisterLogger::init(const LogSettings& config, bool needUpdateLogFiles) {
  SetupState& s = State();
  std::lock_guard<std::mutex> lock(s.Lock);
  ClearLocked(s);

  const bool haveFolder = [] {
    const std::optional<std::string> path = PersistentDataPath::persistentDataPath();
    return path.has_value() && !path->empty();
  }();
  // Comes after ClearLocked, which has removed the previous file consumer, and before the new one
  // is given the current log's name.
  if (config.logToFile && needUpdateLogFiles && haveFolder)
    LogFilesManagement::UpdateLogFiles(config.logToFileBackupCount);

  Log::SetLogFor(config.consoleLogSeverity);
  Log::SetIgnoreStackFor(config.logStackSeverity);
  Log::SetAppId("client");

  for (int32_t kind = 0; kind < Platform::Engine::LogTypeCount; ++kind)
    Platform::Engine::SetStackTraceLogType(static_cast<Platform::Engine::LogType>(kind),
                                           Platform::Engine::StackTraceLogType::None);

  if (config.logToConsole) {
    auto console = std::make_unique<LogConsumers::EngineLogConsumer>();
    // Taken before the move empties console. The vector may later relocate the unique_ptr, but the
    // consumer itself stays at this address.
    Log::ILogConsumer* raw = console.get();
    s._logConsumers.push_back(Registered{raw, std::move(console)});
    Log::AddConsumer(raw, true);
    Log::i("LOGTOCONSOLE ON");

    if (config.logToFile && haveFolder) {
      try {
        auto* file = new LogConsumers::FileLogConsumer(
            Runner(), Shared::DeltaTime(100), LogFilesManagement::GetCurrentFullLogName(),
            LogFilesManagement::MAX_LOG_FILE_SIZE, false, false, LogConsumers::FileLogConsumer::DefaultBytesPool(),
            {});
        file->AddRef();
        s._logConsumers.push_back(Registered{file, nullptr});
        Log::AddConsumer(file, true);
        Log::i("LOGTOFILE ON");
      } catch (const std::exception& error) {
        Log::i("LOGTOFILE Exception {0}", error);
      }
    }
  }
  if (config.logToFile && !haveFolder) Log::w("LOGTOFILE OFF: there is no persistent data folder");

  if (config.writeToLogStash) {
    // The settings are copied because config is only borrowed for the call, and the item may run
    // after init has returned.
    const uint64_t generation = s.Generation;
    std::string host = config.logStashHost;
    const int32_t port = config.logStashPort;
    std::string build = config.buildVersion;
    Platform::Threading::ThreadPool::Default().QueueUserWorkItem(
        [generation, host = std::move(host), port, build = std::move(build)] {
          try {
            ConnectLogStash(generation, host, port, build);
          } catch (...) {
            // A work item must not throw; what could be reported was.
          }
        });
  }
}

void RegisterLogger::PauseTcpSend(bool pause) {
  SetupState& s = State();
  std::lock_guard<std::mutex> lock(s.Lock);
  for (LogConsumers::LogStashTcpConsumer* consumer : s._logTcpConsumers) consumer->SetPaused(pause);
}

void RegisterLogger::OnLogMessageReceivedThreaded(std::string_view condition, std::string_view stackTrace,
                                                  Platform::Engine::LogType type) {
  if (type != Platform::Engine::LogType::Exception) return;
  Log::e("{0}\n{1}", condition, stackTrace);
  ExceptionScreen::OnLogMessageReceivedThreaded(condition, stackTrace, type);
}

void RegisterLogger::OnExceptionReceivedThreaded(const std::exception& exception) {
  // A std::exception carries no stack, so one is captured here, on the thread that runs the
  // handler.
  const std::string stack = Shared::StackTraceText(Shared::CaptureStackTrace(1));
  ExceptionScreen::OnLogMessageReceivedThreaded(exception.what(), stack, Platform::Engine::LogType::Exception);
}

void RegisterLogger::SubscribeExceptionHooks() {
  Platform::Engine::RemoveLogMessageReceivedThreaded(&RegisterLogger::OnLogMessageReceivedThreaded);
  Platform::Engine::AddLogMessageReceivedThreaded(&RegisterLogger::OnLogMessageReceivedThreaded);
  SetupState& s = State();
  std::lock_guard<std::mutex> lock(s.Lock);
  if (s.ExceptionSubscription != 0) Log::OnException().Remove(s.ExceptionSubscription);
  s.ExceptionSubscription =
      Log::OnException().Add([](const std::exception& exception) { OnExceptionReceivedThreaded(exception); });
}

void RegisterLogger::UnsubscribeExceptionHooks() {
  Platform::Engine::RemoveLogMessageReceivedThreaded(&RegisterLogger::OnLogMessageReceivedThreaded);
  SetupState& s = State();
  std::lock_guard<std::mutex> lock(s.Lock);
  if (s.ExceptionSubscription != 0) Log::OnException().Remove(s.ExceptionSubscription);
  // Zero stands for no subscription, so a second call or a later subscribe does not remove the
  // same id again.
  s.ExceptionSubscription = 0;
}

int32_t RegisterLogger::ConsumerCount() {
  SetupState& s = State();
  std::lock_guard<std::mutex> lock(s.Lock);
  return int32_t(s._logConsumers.size());
}

int32_t RegisterLogger::TcpConsumerCount() {
  SetupState& s = State();
  std::lock_guard<std::mutex> lock(s.Lock);
  return int32_t(s._logTcpConsumers.size());
}

}  // namespace Client::Battle
