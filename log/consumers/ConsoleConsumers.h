#pragma once

#include <cstdio>
#include <mutex>

#include "log/Log.h"
#include "log/json/TextWriter.h"

namespace LogConsumers {

// Writes each message as one line to the process's standard output:
// severity, ": ", tags and message, then the stack frames after a tab.
// Counts no references.
class ConsoleConsumer final : public Shared::Log::ILogConsumer {
 public:
  // `output` stands for standard output (tests give another stream).
  explicit ConsoleConsumer(std::FILE* output = stdout) : mOutput(output) {}

  void Message(const Shared::Log::MessageData& logMessage) override;
  void AddRef() override {}
  void Release() override {}

 private:
  std::mutex mLock;
  JsonFactory::StringWriter mBuffer;
  std::FILE* mOutput;
};

// Writes each message into the game engine's console, stamped with the UTC
// time of day: warnings as warnings, infos and debug lines as information,
// everything else as errors. Counts no references.
class EngineLogConsumer final : public Shared::Log::ILogConsumer {
 public:
  EngineLogConsumer() = default;

  void Message(const Shared::Log::MessageData& logMessage) override;
  void AddRef() override {}
  void Release() override {}

 private:
  std::mutex mLock;
  JsonFactory::StringWriter mBuffer;
};

// Renders each message as severity, ": ", tags and message for a development
// environment's debug output. There is none on this platform: the text is
// rendered and dropped. Counts no references.
class StudioDebugConsumer final : public Shared::Log::ILogConsumer {
 public:
  StudioDebugConsumer() = default;

  void Message(const Shared::Log::MessageData& logMessage) override;
  void AddRef() override {}
  void Release() override {}

 private:
  std::mutex mLock;
  JsonFactory::StringWriter mBuffer;
};

}  // namespace LogConsumers
