#include "log/consumers/ConsoleConsumers.h"

#include "core/ScopeExit.h"
#include "core/time/DateTime.h"
#include "log/LogMessage.h"
#include "platform/engine/EngineConsole.h"

namespace LogConsumers {

void ConsoleConsumer::Message(const Shared::Log::MessageData& logMessage) {
  std::lock_guard<std::mutex> lock(mLock);
  // The buffer is empty again when the rendering ends, however it ends.
  Shared::ScopeExit clear([this] { mBuffer.Clear(); });
  mBuffer.Write(logMessage.Severity());
  mBuffer.Write(std::string_view(": "));
  logMessage.WriteMessageTo(mBuffer);
  logMessage.WriteStackTrace("\t", mBuffer);
  mBuffer.WriteLine();
  std::fwrite(mBuffer.Text().data(), 1, mBuffer.Length(), mOutput);
}

void EngineLogConsumer::Message(const Shared::Log::MessageData& logMessage) {
  std::lock_guard<std::mutex> lock(mLock);
  // The buffer is empty again when the rendering ends, however it ends.
  Shared::ScopeExit clear([this] { mBuffer.Clear(); });
  Shared::WriteTimeOfDay(mBuffer, Shared::DateTime::UtcNow());
  mBuffer.Write(' ');
  logMessage.WriteMessageTo(mBuffer);
  mBuffer.WriteLine();
  logMessage.WriteStackTrace("\t\t", mBuffer);

  Platform::Engine::IEngineConsole& console = Platform::Engine::EngineConsole();
  const std::optional<Shared::Log::Severity> level = logMessage.Level();
  if (level == Shared::Log::Severity::WARN)
    console.LogWarning(mBuffer.Text());
  else if (level == Shared::Log::Severity::INFO || level == Shared::Log::Severity::DEBUG)
    console.Log(mBuffer.Text());
  else
    console.LogError(mBuffer.Text());
}

void StudioDebugConsumer::Message(const Shared::Log::MessageData& logMessage) {
  std::lock_guard<std::mutex> lock(mLock);
  // The buffer is empty again when the rendering ends, however it ends.
  Shared::ScopeExit clear([this] { mBuffer.Clear(); });
  mBuffer.Write(logMessage.Severity());
  mBuffer.Write(std::string_view(": "));
  logMessage.WriteMessageTo(mBuffer);
}

}  // namespace LogConsumers
