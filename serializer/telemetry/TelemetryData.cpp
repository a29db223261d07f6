/*
 * Holds the common part of a record: text dump, serialization and tag editing. ToString and
 * Serialize fix the frame and put the tags first, then call the virtual InternalDataToString and
 * DoSerialize for the derived part. The tag list starts out absent, and SetTag creates it on first
 * use.
 */
#include "serializer/telemetry/TelemetryData.h"

#include <algorithm>

#include "core/TypeName.h"

namespace Telemetry {

std::string TelemetryData::ToString() const {
  std::string text = "\n";
  text += Shared::TypeNameOfObject(*this);
  text += "(GroupName: \"";
  text += GroupName();
  text += "\")\n";
  text += "Tags: ";
  text += CollectionToString(mTags);
  text += '\n';
  const std::optional<std::string> own = InternalDataToString();
  // An empty text adds no line, the same as none.
  if (own && !own->empty()) {
    text += *own;
    text += '\n';
  }
  text += '\n';
  return text;
}

bool TelemetryData::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(mTags);
  return DoSerialize(dst);
}

bool TelemetryData::DoSerialize(Serializer::IBinarySerializer&) { return true; }

std::optional<std::string> TelemetryData::InternalDataToString() const { return std::nullopt; }

bool TelemetryData::SetTag(std::optional<std::string_view> tag) {
  // Checking HasTag first keeps duplicates out, so UnsetTag can stop at the first match.
  if (!tag || HasTag(tag)) return false;
  if (!mTags) mTags.emplace();
  mTags->emplace_back(*tag);
  return true;
}

bool TelemetryData::UnsetTag(std::optional<std::string_view> tag) {
  if (!tag || !mTags) return false;
  const auto it = std::find(mTags->begin(), mTags->end(), *tag);
  if (it == mTags->end()) return false;
  // Removing the last tag leaves an empty list, not an absent one.
  mTags->erase(it);
  return true;
}

bool TelemetryData::HasTag(std::optional<std::string_view> tag) const {
  if (!tag || !mTags) return false;
  return std::find(mTags->begin(), mTags->end(), *tag) != mTags->end();
}

std::string TelemetryData::TagsString() const {
  std::string text;
  if (!mTags) return text;
  for (size_t i = 0; i < mTags->size(); ++i) {
    if (i > 0) text += ' ';
    text += (*mTags)[i];
  }
  return text;
}

}  // namespace Telemetry
