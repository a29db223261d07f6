/*
 * Puts several destinations behind the one ILogger interface: a private context, the Log facade,
 * nothing at all, or another logger with a tag added. Logger and LoggerWrapper funnel their level
 * operations through a private Emit, which tests the level and builds the message. Wrappers hold
 * no settings of their own, so reading or changing one through a chain reaches the innermost
 * logger. Ready messages go through json, which takes ownership of the object.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "log/ILogger.h"
#include "log/Log.h"
#include "log/LogContext.h"

namespace JsonFactory {
// A forward declaration is enough, since this header only names the type in references; code that
// calls its methods needs the full JSON header.
class IJsonArray;
}

namespace Shared {

// A logger with a private context and its own consumers.
class Logger final : public ILogger {
 public:
  // Takes over the reference the consumer's creator holds; the logger releases it when destroyed.
  explicit Logger(Log::ILogConsumer* consumer);
  // Null entries are skipped. Consumers are registered in vector order and delivery runs from the
  // last registered to the first, so the last entry receives a message first.
  explicit Logger(const std::vector<Log::ILogConsumer*>& consumers);
  // Releases the context's consumers.
  ~Logger() override;

  using ILogger::d;
  using ILogger::e;
  using ILogger::i;
  using ILogger::w;

  // The settings below live in this logger's own context, so changing them leaves the facade and
  // other loggers as they were.
  Log::Severity LogFor() const override { return mContext.LogFor(); }
  void SetLogFor(Log::Severity v) override { mContext.SetLogFor(v); }
  Log::Severity IgnoreStackFor() const override { return mContext.IgnoreStackFor(); }
  void SetIgnoreStackFor(Log::Severity v) override { mContext.SetIgnoreStackFor(v); }
  std::string AppId() const override { return mContext.AppId(); }
  void SetAppId(std::string_view v) override { mContext.SetAppId(v); }
  std::string MachineName() const override { return mContext.MachineName(); }
  void SetMachineName(std::string_view v) override { mContext.SetMachineName(v); }
  // Points at the live list inside the context: edits through it affect later messages, and the
  // pointer ends with the logger.
  Log::TagList* Tags() override { return &mContext.Tags(); }
  void d(std::string_view format, LogArgs args) override { Emit(Log::Severity::DEBUG, format, args); }
  void i(std::string_view format, LogArgs args) override { Emit(Log::Severity::INFO, format, args); }
  void w(std::string_view format, LogArgs args) override { Emit(Log::Severity::WARN, format, args); }
  void e(std::string_view format, LogArgs args) override { Emit(Log::Severity::ERROR, format, args); }
  void wtf(std::string_view message, const std::exception& exception) override;
  void wtf(const std::exception& exception) override;
  void json(JsonFactory::IJsonObject* message) override;

  // Gives access to what ILogger does not offer, such as adding or removing consumers after
  // construction. The reference is valid as long as the logger.
  Log::Context& OwnContext() { return mContext; }

 private:
  // Both wtf methods and the four level operations end here. Exceptions from building or
  // delivering are swallowed, so these calls do not fail because of them.
  void Emit(Log::Severity severity, std::string_view format, LogArgs args);

  // Held by value, and since a context cannot be copied, neither can a Logger.
  Log::Context mContext;
};

// Forwards everything to the facade and its active context.
class StaticLogger final : public ILogger {
 public:
  using ILogger::d;
  using ILogger::e;
  using ILogger::i;
  using ILogger::w;

  // The object has no fields and asks the facade anew on each call, so all instances behave alike.
  Log::Severity LogFor() const override { return Log::LogFor(); }
  void SetLogFor(Log::Severity v) override { Log::SetLogFor(v); }
  Log::Severity IgnoreStackFor() const override { return Log::IgnoreStackFor(); }
  void SetIgnoreStackFor(Log::Severity v) override { Log::SetIgnoreStackFor(v); }
  std::string AppId() const override { return Log::AppId(); }
  void SetAppId(std::string_view v) override { Log::SetAppId(v); }
  std::string MachineName() const override { return Log::MachineName(); }
  void SetMachineName(std::string_view v) override { Log::SetMachineName(v); }
  Log::TagList* Tags() override { return &Log::Tags(); }
  void d(std::string_view format, LogArgs args) override;
  void i(std::string_view format, LogArgs args) override;
  void w(std::string_view format, LogArgs args) override;
  void e(std::string_view format, LogArgs args) override;
  // Passed on without a level test here, as these are ERROR messages.
  void wtf(std::string_view message, const std::exception& exception) override { Log::wtf(message, exception); }
  void wtf(const std::exception& exception) override { Log::wtf(exception); }
  void json(JsonFactory::IJsonObject* message) override { Log::json(message); }
};

// Drops everything; its properties only store what they are given.
class VoidLogger final : public ILogger {
 public:
  using ILogger::d;
  using ILogger::e;
  using ILogger::i;
  using ILogger::w;

  // The stored level is only handed back; no operation of this class consults it.
  Log::Severity LogFor() const override { return mLogFor; }
  void SetLogFor(Log::Severity v) override { mLogFor = v; }
  Log::Severity IgnoreStackFor() const override { return mIgnoreStackFor; }
  void SetIgnoreStackFor(Log::Severity v) override { mIgnoreStackFor = v; }
  std::string AppId() const override { return mAppId; }
  void SetAppId(std::string_view v) override { mAppId = std::string(v); }
  std::string MachineName() const override { return mMachineName; }
  void SetMachineName(std::string_view v) override { mMachineName = std::string(v); }
  // Null until SetTags is called, so a caller has to test it, whereas Logger and StaticLogger
  // return the address of a list. The list given must outlive its use here.
  Log::TagList* Tags() override { return mTags; }
  // The list is not owned.
  void SetTags(Log::TagList* tags) { mTags = tags; }
  bool IsActive() const { return false; }
  // Neither the format nor the arguments are read, so no message object is built.
  void d(std::string_view, LogArgs) override {}
  void i(std::string_view, LogArgs) override {}
  void w(std::string_view, LogArgs) override {}
  void e(std::string_view, LogArgs) override {}
  void wtf(std::string_view, const std::exception&) override {}
  void wtf(const std::exception&) override {}
  // Owns what it is given: frees it.
  void json(JsonFactory::IJsonObject* message) override;

 private:
  Log::Severity mLogFor = Log::Severity::ERROR;
  Log::Severity mIgnoreStackFor = Log::Severity::ERROR;
  std::string mAppId;
  std::string mMachineName;
  Log::TagList* mTags = nullptr;
};

// Stamps a tag on every message and passes it to the wrapped logger's json.
// Level operations below the wrapped logger's level are dropped here, since
// its json makes no level test; ready messages (json) pass whole.
class LoggerWrapper : public ILogger {
 public:
  // Only the address is kept, so the wrapped logger must outlive the wrapper.
  explicit LoggerWrapper(ILogger& log) : mLog(&log) {}

  using ILogger::d;
  using ILogger::e;
  using ILogger::i;
  using ILogger::w;

  Log::Severity LogFor() const override { return mLog->LogFor(); }
  // Changes the wrapped logger itself, so the new level also holds for everyone else who uses it
  // or wraps it.
  void SetLogFor(Log::Severity v) override { mLog->SetLogFor(v); }
  Log::Severity IgnoreStackFor() const override { return mLog->IgnoreStackFor(); }
  void SetIgnoreStackFor(Log::Severity v) override { mLog->SetIgnoreStackFor(v); }
  std::string AppId() const override { return mLog->AppId(); }
  void SetAppId(std::string_view v) override { mLog->SetAppId(v); }
  std::string MachineName() const override { return mLog->MachineName(); }
  void SetMachineName(std::string_view v) override { mLog->SetMachineName(v); }
  // These are the wrapped logger's tags. The wrapper's own tag is not among them; it goes into
  // each message separately.
  Log::TagList* Tags() override { return mLog->Tags(); }
  void d(std::string_view format, LogArgs args) override { Emit(Log::Severity::DEBUG, format, args); }
  void i(std::string_view format, LogArgs args) override { Emit(Log::Severity::INFO, format, args); }
  void w(std::string_view format, LogArgs args) override { Emit(Log::Severity::WARN, format, args); }
  void e(std::string_view format, LogArgs args) override { Emit(Log::Severity::ERROR, format, args); }
  void wtf(std::string_view message, const std::exception& exception) override;
  void wtf(const std::exception& exception) override;
  void json(JsonFactory::IJsonObject* message) override;

  // Appends the wrapper's tag to a message's "tags_list".
  virtual void AppendTags(JsonFactory::IJsonArray& tags) = 0;

  ILogger& Wrapped() const { return *mLog; }

 protected:
  // Set from a reference and not reassigned in this class, which is why it is used without a null
  // test.
  ILogger* mLog;

 private:
  // Private and not virtual: a derived class shapes the message through AppendTags alone, which is
  // called after the level test and before the hand-over.
  void Emit(Log::Severity severity, std::string_view format, LogArgs args);
};

// Adds the same name and value to each message, as an object with a single member: name "job" and
// value "7" are rendered as "job=7; ".
class PrefixLoggerWrapper final : public LoggerWrapper {
 public:
  // Both texts are copied into strings, so the caller's views may end once the constructor
  // returns.
  PrefixLoggerWrapper(ILogger& log, std::string_view tagName, std::string_view tagValue)
      : LoggerWrapper(log), mTagValue(tagValue), mTagName(tagName) {}
  void AppendTags(JsonFactory::IJsonArray& tags) override;

 private:
  std::string mTagValue;
  std::string mTagName;
};

// Adds a tag whose value is worked out when the message is logged. A level operation that fails
// the level test does not run the function, but each ready message passed to json does.
class DynamicPrefixLoggerWrapper final : public LoggerWrapper {
 public:
  DynamicPrefixLoggerWrapper(ILogger& log, std::string_view tagName, std::function<std::string()> tagValue)
      : LoggerWrapper(log), mTagValue(std::move(tagValue)), mTagName(tagName) {}
  // Calls the tag function once per message; what it throws reaches the caller.
  void AppendTags(JsonFactory::IJsonArray& tags) override;

 private:
  // It runs on the logging thread and without a lock, so it must bear concurrent calls if several
  // threads share the wrapper.
  std::function<std::string()> mTagValue;
  std::string mTagName;
};

struct PrefixLoggerWrapperExt {
  // The returned pointer owns the wrapper only; the logger stays with the caller and has to live
  // longer.
  static std::unique_ptr<ILogger> Wrap(ILogger& logger, std::string_view tagName, std::string_view tagValue) {
    return std::make_unique<PrefixLoggerWrapper>(logger, tagName, tagValue);
  }
};

struct DynamicPrefixLoggerWrapperExt {
  static std::unique_ptr<ILogger> Wrap(ILogger& logger, std::string_view tagName,
                                       std::function<std::string()> tagValue) {
    // The function is moved along, not copied, so whatever it captured ends up owned by the
    // wrapper.
    return std::make_unique<DynamicPrefixLoggerWrapper>(logger, tagName, std::move(tagValue));
  }
};

}  // namespace Shared
