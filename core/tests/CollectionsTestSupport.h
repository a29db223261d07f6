#pragma once

// Test helpers of the collections: a log capture and a hand-set clock.

#include <string>
#include <vector>

#include "core/time/DateTime.h"
#include "core/time/DateTimeProviders.h"
#include "log/Log.h"
#include "log/LogMessage.h"

namespace CollectionsTest {

// Records the text of every message logged while it lives, at every level.
class LogCapture final : public Shared::Log::ILogConsumer {
 public:
  LogCapture() : mLogFor(Shared::Log::LogFor()) {
    Shared::Log::SetLogFor(Shared::Log::Severity::DEBUG);
    Shared::Log::AddConsumer(this, false);
  }
  ~LogCapture() override {
    Shared::Log::RemoveConsumer(this);
    Shared::Log::SetLogFor(mLogFor);
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  void Message(const Shared::Log::MessageData& m) override {
    std::string text;
    m.WriteMessageTo(text);
    // The message comes quoted, after any tags.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    mLines.push_back(std::string(m.Severity()) + " " + text);
    mTexts.push_back(text);
  }
  void AddRef() override {}
  void Release() override {}

  // "SEVERITY text" per message.
  std::vector<std::string> mLines;
  std::vector<std::string> mTexts;

 private:
  Shared::Log::Severity mLogFor;
};

// A clock the test moves by hand, in milliseconds from the zero time point.
class ManualClock final : public Shared::IDateTimeProvider {
 public:
  Shared::DateTime Now() const override { return mNow; }
  void SetMs(int64_t ms) { mNow = Shared::DateTime(ms * Shared::SystemTimeSpan::TicksPerMillisecond); }
  void SetSeconds(double s) { SetMs(static_cast<int64_t>(s * 1000.0)); }

 private:
  Shared::DateTime mNow;
};

inline Shared::SystemTimeSpan Seconds(int64_t s) {
  return Shared::SystemTimeSpan::FromTicks(s * Shared::SystemTimeSpan::TicksPerSecond);
}

}  // namespace CollectionsTest
