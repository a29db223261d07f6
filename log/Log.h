#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "core/Event.h"
#include "core/diag/LogFront.h"

namespace JsonFactory {
class IJsonObject;
class IJsonArray;
}

namespace Shared {

class ILogger;

// The static logging facade. Level operations filter by severity before any
// work is done, build the message object and deliver it to the active
// context's consumers: the calling thread's pushed context when it admits the
// severity, else the global one under its lock.
class Log {
 public:
  using Severity = LogSeverity;

  class MessageData;  // log/LogMessage.h

  class IContext {
   public:
    virtual ~IContext() = default;
    virtual void Destroy() = 0;
  };

  class ILogConsumer {
   public:
    virtual ~ILogConsumer() = default;
    virtual void Message(const MessageData& logMessage) = 0;
    virtual void AddRef() = 0;
    virtual void Release() = 0;
    // Whether Message may run on several threads at once. The global
    // context calls such a consumer without its lock, and may still do so
    // for a moment after RemoveConsumer returns: it must live until its last
    // reference is released (the context releases its own once no delivery
    // can reach it). Every other consumer gets one message at a time and is
    // never called once its removal returned.
    virtual bool TakesConcurrentMessages() const { return false; }
  };

  struct TagElement {
    std::string Tag;
    std::optional<std::string> Value;
  };

  // Guards itself: tags may change on any thread while messages are delivered.
  class TagList {
   public:
    bool Add(std::string_view tag, std::optional<std::string_view> value);
    bool Remove(std::string_view tag);
    void WriteTo(JsonFactory::IJsonArray& array) const;
    std::vector<TagElement> Snapshot() const;

   private:
    mutable std::mutex mLock;
    std::vector<TagElement> mList;
    // Size of mList, read without the lock so that an empty list costs nothing.
    std::atomic<size_t> mSize{0};
  };

  class Context;  // log/LogContext.h

  template <class... A>
  static void d(std::string_view format, const A&... args) {
    if (Admits(Severity::DEBUG)) Message(Severity::DEBUG, format, LogArgPack<A...>(args...).Span());
  }
  template <class... A>
  static void i(std::string_view format, const A&... args) {
    if (Admits(Severity::INFO)) Message(Severity::INFO, format, LogArgPack<A...>(args...).Span());
  }
  template <class... A>
  static void w(std::string_view format, const A&... args) {
    if (Admits(Severity::WARN)) Message(Severity::WARN, format, LogArgPack<A...>(args...).Span());
  }
  template <class... A>
  static void e(std::string_view format, const A&... args) {
    Message(Severity::ERROR, format, LogArgPack<A...>(args...).Span());
  }

  static void wtf(std::string_view message, const std::exception& exception);
  static void wtf(const std::exception& exception);
  // Delivers a ready message without a level test; the facade takes it over.
  static void json(JsonFactory::IJsonObject* message);

  // Pushes `context` when it is a Log::Context, else a fresh default context
  // that the facade owns until it is popped (the popper then owns it).
  static IContext* PushContext(IContext* context);
  static IContext* PopContext();

  static void AddConsumer(ILogConsumer* consumer, bool unique);
  static void RemoveConsumer(ILogConsumer* consumer);
  static void RemoveConsumerByType(const std::type_info& type);
  template <class T>
  static void RemoveConsumerByType() {
    RemoveConsumerByType(typeid(T));
  }

  // Properties of the active context.
  static Severity LogFor();
  static void SetLogFor(Severity v);
  static Severity IgnoreStackFor();
  static void SetIgnoreStackFor(Severity v);
  static std::string AppId();
  static void SetAppId(std::string_view v);
  static std::string MachineName();
  static void SetMachineName(std::string_view v);
  static TagList& Tags();

  static Event<const std::exception&>& OnException();

  static ILogger& VoidLogger();
  static ILogger& StaticLogger();
  static ILogger& ConsoleLogger();

  static std::unique_ptr<ILogger> LoggerInstance(ILogConsumer* consumer);
  static std::unique_ptr<ILogger> LoggerInstance(const std::vector<ILogConsumer*>& consumers);

  // Level test of the fast path: reads the thread's head level and the global one.
  static bool Admits(Severity s) { return LogFront::Admits(s); }
  // Builds and delivers one message at the severity (no level test of the head
  // beyond the routing rule).
  static void Message(Severity severity, std::string_view format, LogArgs args);
};

}  // namespace Shared
