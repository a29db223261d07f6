#pragma once

// Why a transport, layer or protocol stopped: who decided it (Source), what
// kind of stop it is (the class; Type names it) and, for some kinds, a text,
// an exception or the reason that caused it. A reason is never changed after
// construction and is shared by every receiver that keeps it.

#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "core/diag/LogArg.h"

namespace JsonFactory {
class IJsonObject;
class JsonObjectAsExternalJson;
}  // namespace JsonFactory

namespace Transport {

class StopReason;
using StopReasonPtr = std::shared_ptr<const StopReason>;

class StopReason {
 public:
  // Source "unspecified".
  explicit StopReason(std::string type) : StopReason("unspecified", std::move(type)) {}
  StopReason(std::string source, std::string type) : mSource(std::move(source)), mType(std::move(type)) {}
  virtual ~StopReason() = default;

  // Type "Void", Source "unspecified": no reason recorded yet.
  static const StopReasonPtr& Void();
  // A UserIntention from "user" with an empty text.
  static const StopReasonPtr& UserIntention();

  const std::string& Source() const { return mSource; }
  void SetSource(std::string source) { mSource = std::move(source); }
  const std::string& Type() const { return mType; }
  void SetType(std::string type) { mType = std::move(type); }

  // "Source", "Type", then the kind's own members.
  virtual void PrintTo(JsonFactory::IJsonObject& dst) const;
  // A JSON value holding the print, for a structured log argument ("{@failReason}").
  std::unique_ptr<JsonFactory::JsonObjectAsExternalJson> Print() const;
  // The print as JSON text.
  std::string ToString() const;

 private:
  std::string mSource;
  std::string mType;
};

namespace StopReasons {

class Unknown final : public StopReason {
 public:
  explicit Unknown(std::string source) : StopReason(std::move(source), "Unknown") {}
};

class UserIntention final : public StopReason {
 public:
  UserIntention(std::string source, std::string text)
      : StopReason(std::move(source), "UserIntention"), mText(std::move(text)) {}
  const std::string& Text() const { return mText; }
  void PrintTo(JsonFactory::IJsonObject& dst) const override;

 private:
  std::string mText;
};

class UnknownRemoteIntention final : public StopReason {
 public:
  explicit UnknownRemoteIntention(std::string source) : StopReason(std::move(source), "UnknownRemoteIntention") {}
};

class GracefulRemoteIntention final : public StopReason {
 public:
  explicit GracefulRemoteIntention(std::string source) : StopReason(std::move(source), "GracefulRemoteIntention") {}
};

class TimeOut final : public StopReason {
 public:
  explicit TimeOut(std::string source) : StopReason(std::move(source), "TimeOut") {}
};

class AckRejected final : public StopReason {
 public:
  explicit AckRejected(std::string source) : StopReason(std::move(source), "AckRejected") {}
};

class Induced final : public StopReason {
 public:
  Induced(std::string source, StopReasonPtr cause) : StopReason(std::move(source), "Induced"), mCause(std::move(cause)) {}
  const StopReasonPtr& Cause() const { return mCause; }
  void PrintTo(JsonFactory::IJsonObject& dst) const override;

 private:
  StopReasonPtr mCause;
};

// The failures.
class AnyFail : public StopReason {
 protected:
  AnyFail(std::string source, std::string failType) : StopReason(std::move(source), std::move(failType)) {}
};

class TextFail : public AnyFail {
 public:
  // The text is the format with each "{N}" replaced by argument N's text.
  TextFail(std::string source, std::string_view format, Shared::LogArgs args = {})
      : TextFail(std::move(source), "TextFail", format, args) {}
  TextFail(std::string source, std::string failType, std::string_view format, Shared::LogArgs args);
  const std::string& Text() const { return mText; }
  void PrintTo(JsonFactory::IJsonObject& dst) const override;

  template <class... A>
  static std::shared_ptr<const TextFail> Make(std::string source, std::string_view format, const A&... args) {
    return std::make_shared<const TextFail>(std::move(source), format, Shared::LogArgPack<A...>(args...).Span());
  }

 private:
  std::string mText;
};

class UserFail final : public TextFail {
 public:
  explicit UserFail(std::string_view format, Shared::LogArgs args = {}) : TextFail("user", "UserFail", format, args) {}
};

class ExceptionFail final : public AnyFail {
 public:
  // The exception's text form (type and message) is kept; the object itself
  // may be a temporary.
  ExceptionFail(std::string source, const std::exception& exception, std::string text);
  const std::string& Text() const { return mText; }
  const std::string& Exception() const { return mException; }
  void PrintTo(JsonFactory::IJsonObject& dst) const override;

 private:
  std::string mException;
  std::string mText;
};

class ChainFail final : public AnyFail {
 public:
  ChainFail(std::string source, StopReasonPtr reason, std::string text)
      : AnyFail(std::move(source), "ChainFail"), mReason(std::move(reason)), mText(std::move(text)) {}
  const StopReasonPtr& Reason() const { return mReason; }
  const std::string& Text() const { return mText; }
  void PrintTo(JsonFactory::IJsonObject& dst) const override;

 private:
  StopReasonPtr mReason;
  std::string mText;
};

}  // namespace StopReasons

// Shorthands for building a shared reason.
template <class TReason, class... A>
std::shared_ptr<const TReason> MakeReason(A&&... args) {
  return std::make_shared<const TReason>(std::forward<A>(args)...);
}

}  // namespace Transport
