/*
 * Carries single values and name-value pairs through the binary serializer and turns most of the
 * single values into text. Each Serialize serves reading and writing with the same call, so a
 * field's type and position fix its wire form. The text form is separate and never goes through
 * the serializer.
 */
#include "net/models/ValueWrappers.h"

#include "core/NumberText.h"
#include "core/text/Utf16.h"
#include "serializer/binary/IBinarySerializer.h"

namespace Shared::Protocol {

using Serializer::IBinarySerializer;

bool ObjectValueChar::Serialize(IBinarySerializer& dst) {
  dst.Add(value);
  return true;
}
std::string ObjectValueChar::ToString() const {
  std::string out;
  // The single UTF-16 unit is viewed as a string of length one; U+00E9 becomes the two bytes C3
  // A9.
  Utf16::AppendUtf8(out, std::u16string_view(&value, 1));
  return out;
}

bool ObjectValueFloat::Serialize(IBinarySerializer& dst) {
  dst.Add(value);
  return true;
}
std::string ObjectValueFloat::ToString() const { return Numeric::ToGeneral(value); }

bool ObjectValueDouble::Serialize(IBinarySerializer& dst) {
  dst.Add(value);
  return true;
}
std::string ObjectValueDouble::ToString() const { return Numeric::ToGeneral(value); }

bool ObjectValueShort::Serialize(IBinarySerializer& dst) {
  dst.Add(value);
  return true;
}
std::string ObjectValueShort::ToString() const { return std::to_string(value); }

bool ObjectValueByte::Serialize(IBinarySerializer& dst) {
  dst.Add(value);
  return true;
}
// Gives the decimal number, not a character: 65 becomes "65", not "A".
std::string ObjectValueByte::ToString() const { return std::to_string(value); }

bool ObjectValueLong::Serialize(IBinarySerializer& dst) {
  dst.Add(value);
  return true;
}
std::string ObjectValueLong::ToString() const { return std::to_string(value); }

bool ObjectValueBoolean::Serialize(IBinarySerializer& dst) {
  dst.Add(value);
  return true;
}
std::string ObjectValueBoolean::ToString() const { return value ? "True" : "False"; }

bool ObjectValueInt::Serialize(IBinarySerializer& dst) {
  dst.Add(value);
  return true;
}
std::string ObjectValueInt::ToString() const { return std::to_string(value); }

bool ObjectValueString::Serialize(IBinarySerializer& dst) {
  dst.Add(value);
  return true;
}
// Null and empty strings give the same text; only the value tells them apart.
std::string ObjectValueString::ToString() const { return value.value_or(std::string()); }

bool ObjectValueShortArray::Serialize(IBinarySerializer& dst) {
  dst.Add(value);
  return true;
}

bool NameValueData::Serialize(IBinarySerializer& dst) {
  dst.Add(Name);
  dst.Add(Value);
  return true;
}

bool NameValueDataContainer::Serialize(IBinarySerializer& dst) { return dst.Add(Data); }

// Replaces whatever list was held. A null dictionary leaves a present, empty list rather than a
// null one. Names and texts are copied, so the source stays unchanged, and pairs follow the
// dictionary's iteration order.
void NameValueDataContainer::SetData(const Shared::HashDictionary<std::string, std::string>* data) {
  Data.emplace();
  if (data == nullptr) return;
  Data->reserve(size_t(data->Count()));
  for (const auto& [key, text] : *data) {
    auto pair = std::make_unique<NameValueData>();
    pair->Name = key;
    pair->Value = text;
    Data->push_back(std::move(pair));
  }
}

}  // namespace Shared::Protocol
