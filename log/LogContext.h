#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "log/Log.h"

namespace Shared {

// A text read on every message and changed rarely (set-up): readers take the
// current version without a lock. Every distinct value set stays alive as
// long as the owner, so a view read a moment ago never dangles.
class SharedText {
 public:
  explicit SharedText(std::string_view initial);
  SharedText(const SharedText&) = delete;
  SharedText& operator=(const SharedText&) = delete;

  std::string_view Get() const { return *mCurrent.load(std::memory_order_acquire); }
  void Set(std::string_view v);

 private:
  std::atomic<const std::string*> mCurrent{nullptr};
  std::mutex mWriteLock;
  std::vector<std::unique_ptr<std::string>> mVersions;
};

// A logging context: its consumers, level, stack threshold, application id,
// machine name and tags. The global one lives for the process; others are
// pushed per thread (Log::PushContext) or owned by a Logger.
class Log::Context final : public Log::IContext {
 public:
  Context();
  // Releases the consumers still held, as Destroy does.
  ~Context() override;
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // When `unique`, first drops every consumer of exactly the same type. The
  // context takes over the reference its creator holds.
  void AddConsumer(ILogConsumer* consumer, bool unique);
  void RemoveConsumer(ILogConsumer* consumer);
  void RemoveConsumerByType(const std::type_info& type);
  // Completes the message (application id, machine, tags), hands it to every
  // consumer from the last registered to the first, and frees it. Consumer
  // exceptions are absorbed.
  // `level` is the severity of a level operation's message (none for a ready
  // message handed over whole).
  void Message(JsonFactory::IJsonObject* message, std::optional<Severity> level = std::nullopt);
  // Releases every consumer and empties the list.
  void Destroy() override;

  Severity LogFor() const { return static_cast<Severity>(mLogFor->load(std::memory_order_relaxed)); }
  void SetLogFor(Severity v) { mLogFor->store(static_cast<uint8_t>(v), std::memory_order_relaxed); }
  Severity IgnoreStackFor() const {
    return static_cast<Severity>(mIgnoreStackFor.load(std::memory_order_relaxed));
  }
  void SetIgnoreStackFor(Severity v) { mIgnoreStackFor.store(static_cast<uint8_t>(v), std::memory_order_relaxed); }
  std::string AppId() const;
  void SetAppId(std::string_view v);
  std::string MachineName() const;
  void SetMachineName(std::string_view v);
  TagList& Tags() { return mTags; }
  const TagList& Tags() const { return mTags; }

  // Whether the context admits the severity (severities compare unsigned).
  bool Admits(Severity s) const { return mLogFor->load(std::memory_order_relaxed) >= static_cast<uint8_t>(s); }
  const std::atomic<uint8_t>* LogForCell() const { return mLogFor; }
  size_t ConsumerCount() const { return mLogConsumers.size(); }
  ILogConsumer* ConsumerAt(size_t index) const { return mLogConsumers[index]; }

 private:
  friend class LogInternals;
  // The global context keeps its level in a cell that exists before any
  // static initialisation runs, so the inline level test never sees null.
  explicit Context(std::atomic<uint8_t>* levelCell);

  // The consumers as the global context's deliveries read them, without the
  // facade's lock: replaced whole on every change. A replaced list stays
  // until no delivery runs, and only then are the consumers removed with it
  // released, so a consumer is never released while it is being called.
  struct ConsumerSnapshot {
    std::vector<ILogConsumer*> mConsumers;
    std::vector<bool> mConcurrent;
    std::vector<ILogConsumer*> mReleaseWhenRetired;
  };
  void Publish(std::vector<ILogConsumer*> released);
  void ReclaimRetired();
  void DeliverShared(const MessageData& data);

  std::vector<ILogConsumer*> mLogConsumers;
  const bool mShared = false;
  std::atomic<ConsumerSnapshot*> mSnapshot{nullptr};
  std::atomic<int32_t> mDeliveries{0};
  std::atomic<bool> mHasRetired{false};
  std::vector<ConsumerSnapshot*> mRetired;
  std::atomic<uint8_t> mOwnLogFor{static_cast<uint8_t>(Severity::ERROR)};
  std::atomic<uint8_t>* mLogFor;
  std::atomic<uint8_t> mIgnoreStackFor{static_cast<uint8_t>(Severity::ERROR)};
  SharedText mAppId;
  SharedText mMachineName;
  TagList mTags;
};

// The platform's machine name (the host name), read once.
const std::string& PlatformMachineName();

}  // namespace Shared
