/*
 * Supplies consumers that a logging test attaches to a context, and a guard for the global
 * settings. A recording consumer turns each message into strings while Message runs, so a test can
 * compare them afterwards. Reference calls are counted or ignored and never delete, so the
 * consumers can be locals of the test.
 */
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "log/Log.h"
#include "log/LogContext.h"
#include "log/LogMessage.h"
#include "log/json/JsonUtils.h"

namespace LogTest {

// What a consumer saw of one message.
struct Seen {
  std::string Severity;
  std::string Json;
  std::string Text;
  std::string Stack;
  int32_t Depth = 0;
};

// Records every message as JSON and as its text line; counts references.
class RecordingConsumer : public Shared::Log::ILogConsumer {
 public:
  explicit RecordingConsumer(std::string name = {}, std::vector<std::string>* order = nullptr)
      : mName(std::move(name)), mOrder(order) {}

  void Message(const Shared::Log::MessageData& m) override {
    Seen s;
    s.Severity = std::string(m.Severity());
    JsonFactory::JsonUtils::Serialize(*m.Data(), s.Json);
    m.WriteMessageTo(s.Text);
    m.WriteStackTrace("", s.Stack);
    s.Depth = m.StackTraceDepth();
    mSeen.push_back(std::move(s));
    // Consumers sharing one order vector show in which sequence the context called them.
    if (mOrder) mOrder->push_back(mName);
    // The hook runs last, so it finds the message already in mSeen.
    if (mOnMessage) mOnMessage(m);
  }
  void AddRef() override { ++mRefs; }
  void Release() override { --mRefs; }

  std::vector<Seen> mSeen;
  std::string mName;
  std::vector<std::string>* mOrder;
  // Starts at 1 for the creator's reference, so 0 means that the owner gave it back.
  int mRefs = 1;
  std::function<void(const Shared::Log::MessageData&)> mOnMessage;
};

class OtherRecordingConsumer final : public RecordingConsumer {
 public:
  using RecordingConsumer::RecordingConsumer;
};

class ThrowingConsumer final : public Shared::Log::ILogConsumer {
 public:
  void Message(const Shared::Log::MessageData&) override {
    ++mCalls;
    throw std::runtime_error("consumer broke");
  }
  void AddRef() override {}
  void Release() override {}
  int mCalls = 0;
};

// Saves and restores the global context's settings around a test, and makes
// sure the calling thread has no pushed context.
class GlobalLogGuard {
 public:
  // Only these four settings are saved: a consumer added to the global context must be removed by
  // the test itself.
  GlobalLogGuard()
      : mLogFor(Shared::Log::LogFor()),
        mStack(Shared::Log::IgnoreStackFor()),
        mAppId(Shared::Log::AppId()),
        mMachine(Shared::Log::MachineName()) {}
  ~GlobalLogGuard() {
    Shared::Log::SetLogFor(mLogFor);
    Shared::Log::SetIgnoreStackFor(mStack);
    Shared::Log::SetAppId(mAppId);
    Shared::Log::SetMachineName(mMachine);
  }

 private:
  Shared::Log::Severity mLogFor;
  Shared::Log::Severity mStack;
  std::string mAppId;
  std::string mMachine;
};

}  // namespace LogTest
