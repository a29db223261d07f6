#pragma once

// The base of every telemetry record: an optional list of tags, then the
// derived record's own fields, written and read by the one Serialize of the
// serializer contract. A record travels gzipped with a key (TelemetryKey.h)
// and the group name that tells which record class to read it into.

#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "serializer/binary/IBinarySerializer.h"
#include "serializer/binary/IDataStruct.h"

namespace Telemetry {

namespace Detail {
inline std::string ElementText(const std::string& v) { return v; }
inline std::string ElementText(const std::optional<std::string>& v) { return v ? *v : std::string(); }
template <class T>
  requires requires(const T& v) {
    { v.ToString() } -> std::convertible_to<std::string>;
  }
std::string ElementText(const T& v) {
  return v.ToString();
}
}  // namespace Detail

class TelemetryData : public Serializer::IDataStruct {
 public:
  ~TelemetryData() override = default;

  // A line break, the record's type name with "(GroupName: \"...\")", the
  // tags, the record's own fields and one more line break.
  virtual std::string ToString() const;
  // Writing: the tags (a null array without a tag list), then DoSerialize.
  // Reading: the same, a null array leaving the record without a tag list.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  // The record's group, the last part of its topic.
  virtual std::string GroupName() const = 0;

  // False for no tag or one already there.
  bool SetTag(std::optional<std::string_view> tag);
  // False for no tag or one not there.
  bool UnsetTag(std::optional<std::string_view> tag);
  bool HasTag(std::optional<std::string_view> tag) const;
  // The tags joined with single blanks; empty without a tag list.
  std::string TagsString() const;
  const std::optional<std::vector<std::string>>& Tags() const { return mTags; }

  // "[", a line break, each element's text and a line break, then "]" and a
  // line break; a missing collection gives the two bracket lines only.
  template <class T>
  static std::string CollectionToString(const std::vector<T>* coll) {
    std::string text = "[\n";
    if (coll) {
      for (const T& element : *coll) {
        text += Detail::ElementText(element);
        text += '\n';
      }
    }
    text += "]\n";
    return text;
  }
  template <class T>
  static std::string CollectionToString(const std::optional<std::vector<T>>& coll) {
    return CollectionToString(coll ? &*coll : static_cast<const std::vector<T>*>(nullptr));
  }
  template <class T>
  static std::string CollectionToString(const std::vector<T>& coll) {
    return CollectionToString(&coll);
  }

 protected:
  // The derived record's own fields; nothing in the base.
  virtual bool DoSerialize(Serializer::IBinarySerializer& dst);
  // The text of the derived record's own fields; none in the base.
  virtual std::optional<std::string> InternalDataToString() const;

 private:
  std::optional<std::vector<std::string>> mTags;
};

}  // namespace Telemetry
