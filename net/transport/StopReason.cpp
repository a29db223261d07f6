/*
 * Builds the shared stop reasons and prints reasons as JSON. Print makes a JSON object and hands
 * its root to the virtual PrintTo, so the most derived class decides the members; ToString
 * serializes that same print. Overrides call the base PrintTo first, which keeps Source and Type
 * at the front. Reasons that carry another reason print it into a nested object, so a chain prints
 * recursively.
 */
#include "net/transport/StopReason.h"

#include <typeinfo>

#include "core/TypeName.h"
#include "core/diag/PositionalFormat.h"
#include "log/json/JsonObject.h"
#include "log/json/JsonUtils.h"

namespace Transport {

const StopReasonPtr& StopReason::Void() {
  static const StopReasonPtr instance = std::make_shared<const StopReason>("Void");
  return instance;
}

const StopReasonPtr& StopReason::UserIntention() {
  // Made on first use and shared from then on; the initialization of a local static runs once even
  // when several threads arrive together.
  static const StopReasonPtr instance = std::make_shared<const StopReasons::UserIntention>("user", "");
  return instance;
}

void StopReason::PrintTo(JsonFactory::IJsonObject& dst) const {
  dst.AddElement("Source", std::string_view(mSource));
  dst.AddElement("Type", std::string_view(mType));
}

// The caller owns the result, and the root filled here belongs to it.
std::unique_ptr<JsonFactory::JsonObjectAsExternalJson> StopReason::Print() const {
  auto json = std::make_unique<JsonFactory::JsonObjectAsExternalJson>();
  PrintTo(*json->Root());
  return json;
}

std::string StopReason::ToString() const {
  const auto json = Print();
  std::string text;
  JsonFactory::JsonUtils::Serialize(*json->Root(), text);
  return text;
}

namespace StopReasons {

void UserIntention::PrintTo(JsonFactory::IJsonObject& dst) const {
  StopReason::PrintTo(dst);
  dst.AddElement("Text", std::string_view(mText));
}

void Induced::PrintTo(JsonFactory::IJsonObject& dst) const {
  StopReason::PrintTo(dst);
  // The object is added before the cause is looked at, so a null cause still leaves a "Cause"
  // member, with nothing in it.
  JsonFactory::IJsonObject* cause = dst.AddObject("Cause");
  if (cause != nullptr && mCause) mCause->PrintTo(*cause);
}

TextFail::TextFail(std::string source, std::string failType, std::string_view format, Shared::LogArgs args)
    : AnyFail(std::move(source), std::move(failType)),
      mText(args.empty() ? std::string(format) : Shared::FormatPositional(format, args)) {}

void TextFail::PrintTo(JsonFactory::IJsonObject& dst) const {
  StopReason::PrintTo(dst);
  dst.AddElement("Text", std::string_view(mText));
}

ExceptionFail::ExceptionFail(std::string source, const std::exception& exception, std::string text)
    : AnyFail(std::move(source), "ExceptionFail"),
      mException(Shared::TypeFullNameOf(typeid(exception)) + ": " + exception.what()),
      mText(std::move(text)) {}

void ExceptionFail::PrintTo(JsonFactory::IJsonObject& dst) const {
  StopReason::PrintTo(dst);
  dst.AddElement("Text", std::string_view(mText));
  dst.AddElement("Exception", std::string_view(mException));
}

void ChainFail::PrintTo(JsonFactory::IJsonObject& dst) const {
  StopReason::PrintTo(dst);
  dst.AddElement("Text", std::string_view(mText));
  // As with Induced, "Nested" is added even for a null reason.
  JsonFactory::IJsonObject* nested = dst.AddObject("Nested");
  if (nested != nullptr && mReason) mReason->PrintTo(*nested);
}

}  // namespace StopReasons

}  // namespace Transport
