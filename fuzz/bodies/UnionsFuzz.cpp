/*
 * Picks a model type by the first input byte, reads the rest into it, and checks that what was
 * read can be written, read back and written again to the same bytes. Check is overloaded per
 * model, so the one RoundTrip template serves every shape. Refused input just returns false, while
 * a broken rule after a successful read aborts the process. The seeds go through the same Write,
 * each behind its shape byte.
 */
#include "fuzz/bodies/UnionsFuzz.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include "core/Color32.h"
#include "core/ids/ID.h"
#include "core/text/Utf16.h"
#include "core/time/Time.h"
#include "generated/unions/WireValue.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/extensions/ColorExtensions.h"
#include "serializer/extensions/IdTypesExtensions.h"
#include "serializer/extensions/TimeExtensions.h"
#include "serializer/unions/Unions.h"

namespace Fuzz::Unions {

namespace {

using namespace Shared::Union;
using Serializer::IBinarySerializer;
using SerializerTest::Generated::WireValue;

// Being noreturn, it lets callers go on without a fallback value after a failed check.
[[noreturn]] void Inconsistent(const char* what) {
  std::fprintf(stderr, "unions fuzz: %s\n", what);
  std::abort();
}

// An empty tag that only gives the id templates a type argument.
struct Unit {};

// Unions as a list, the way event records carry them.
struct UnionList {
  std::vector<WireValue> values;
  bool Serialize(IBinarySerializer& s) { return s.Add(values); }
};

// The shared values of a model.
struct SharedValues {
  Shared::ID<Unit> id;
  std::optional<Shared::ID<Unit>> maybe;
  std::optional<std::vector<Shared::IDShort<Unit>>> shorts;
  std::vector<std::optional<Shared::ID<Unit>>> maybes;
  Shared::IDLong<Unit> wide;
  Shared::IDSByte<Unit> narrow;
  std::vector<Shared::Time> times;
  Shared::DeltaTime delta;
  Shared::TimeSpan span;
  Shared::Color32 color;
  // One function serves both reading and writing, so the order of these calls is the byte layout;
  // moving one makes recorded inputs decode differently.
  bool Serialize(IBinarySerializer& s) {
    using namespace Serializer::Extensions;
    IdTypesExtensions::AddId(s, id);
    IdTypesExtensions::AddIdNullable(s, maybe);
    IdShortTypesExtensions::AddId(s, shorts);
    IdTypesExtensions::AddIdNullable(s, maybes);
    IdLongTypesExtensions::AddId(s, wide);
    IdSByteTypesExtensions::AddId(s, narrow);
    TimeExtensions::AddTime(s, times);
    TimeExtensions::AddDeltaTime(s, delta);
    TimeExtensions::AddTimeSpan(s, span);
    ColorExtentions::AddColor(s, color);
    return true;
  }
};

template <class B>
void CheckBlock(const B& block) {
  // A length of -1 is accepted; anything lower, or above the capacity, aborts.
  if (block.Length() > B::Capacity() || block.Length() < -1) Inconsistent("a block longer than its capacity");
}

void Check(const Bytes23& b) { CheckBlock(b); }
void Check(const Bytes71& b) { CheckBlock(b); }
void Check(const StringStruct<Bytes23>& s) {
  CheckBlock(s.mData);
  const std::string text = s.ToString();
  // The loop advances only by the sequence length, so a zero must abort or it would never end. The
  // text seed's five bytes advance by 1, 1, 1 and 2.
  for (size_t pos = 0; pos < text.size();) {
    const size_t n = Shared::Utf16::SequenceLength(text, pos);
    if (n == 0) Inconsistent("a text that is no UTF-8");
    pos += n;
  }
}
void Check(const WireValue& u) {
  switch (u.Type()) {
    case WireValue::WireValueType::Short:
      Check(u.Short());
      break;
    case WireValue::WireValueType::Long:
      Check(u.Long());
      break;
    case WireValue::WireValueType::Text:
      Check(u.Text());
      break;
    // A successful read must have chosen a real alternative; the tags left to the default have no
    // block to check.
    case WireValue::WireValueType::Unknown:
      Inconsistent("a union read with the Unknown tag");
    default:
      break;
  }
}
void Check(const UnionList& list) {
  for (const WireValue& u : list.values) Check(u);
}
// These values have no rule of their own here; the overload exists so that RoundTrip compiles, and
// the round trip is their test.
void Check(const SharedValues&) {}

// Takes the model by non-const reference because Serialize, shared with reading, is not const.
// Both a false result and an exception abort, since callers pass only models that were read or
// built here.
template <class M>
std::vector<uint8_t> Write(M& model) {
  Serializer::DataWriter writer(Serializer::TrivialFactory::Instance());
  try {
    if (!writer.Add(model)) Inconsistent("a model that was read could not be written");
  } catch (const std::exception&) {
    Inconsistent("a model that was read raised when written");
  }
  return writer.ToArray();
}

template <class M>
bool Read(const uint8_t* data, size_t size, M& model) {
  Serializer::DataReader reader(Serializer::TrivialFactory::Instance(), nullptr);
  reader.Reader.Reset(data, int32_t(size), 0, -1);
  return reader.Add(model);
}

// Exceptions mean different things by stage: on the raw input they are a refusal, on bytes written
// here they abort.
template <class M>
bool RoundTrip(const uint8_t* data, size_t size) {
  M model{};
  try {
    if (!Read(data, size, model)) return false;
  } catch (const std::exception&) {
    return false;
  }
  Check(model);
  const std::vector<uint8_t> first = Write(model);
  // A fresh model, so a field the second read misses cannot be hidden by a value from the first.
  M again{};
  bool readBack = false;
  try {
    readBack = Read(first.data(), first.size(), again);
  } catch (const std::exception&) {
    Inconsistent("bytes written raised when read back");
  }
  if (!readBack) Inconsistent("bytes written did not read back");
  Check(again);
  // The two written forms are compared with each other, not with the input, so input that has a
  // second spelling of the same value, or trailing bytes, still passes.
  if (Write(again) != first) Inconsistent("bytes written changed on a second round trip");
  return true;
}

template <class M>
std::vector<uint8_t> Seed(uint8_t shape, M& model) {
  std::vector<uint8_t> bytes = {shape};
  const std::vector<uint8_t> body = Write(model);
  bytes.insert(bytes.end(), body.begin(), body.end());
  return bytes;
}

}  // namespace

bool ReadUnionShape(const uint8_t* data, size_t size) {
  if (size == 0) return false;
  // The modulo maps every byte to a shape, so no input is wasted on an unknown selector. Empty
  // input has to be turned away first, as this reads data[0].
  const int32_t shape = data[0] % ShapeCount;
  ++data;
  --size;
  switch (shape) {
    case 0:
      return RoundTrip<WireValue>(data, size);
    case 1:
      return RoundTrip<Bytes23>(data, size);
    case 2:
      return RoundTrip<Bytes71>(data, size);
    case 3:
      return RoundTrip<StringStruct<Bytes23>>(data, size);
    case 4:
      return RoundTrip<UnionList>(data, size);
    // Shape 5 lands here, as would any further value if ShapeCount grew without a new case.
    default:
      return RoundTrip<SharedValues>(data, size);
  }
}

// The number given to Seed must match the case in ReadUnionShape that reads that type, or the seed
// is decoded as another model.
std::vector<std::vector<uint8_t>> SeedInputs() {
  std::vector<std::vector<uint8_t>> seeds;
  WireValue text;
  text.SetText(StringStruct<Bytes23>("caf\xC3\xA9"));
  seeds.push_back(Seed(0, text));
  WireValue number;
  number.SetDouble(Double(2.5));
  seeds.push_back(Seed(0, number));

  Bytes23 block23{};
  for (uint8_t i = 0; i < 17; ++i) block23.Add(i);
  seeds.push_back(Seed(1, block23));
  Bytes71 block71{};
  // The largest value is 78 * 3 = 234, so the bytes do not wrap.
  for (uint8_t i = 0; i < 79; ++i) block71.Add(uint8_t(i * 3));
  seeds.push_back(Seed(2, block71));
  // The text is exactly 23 bytes, as it says.
  StringStruct<Bytes23> shortText("twenty-three bytes long");
  seeds.push_back(Seed(3, shortText));

  UnionList list;
  list.values.resize(3);
  list.values[0].SetInt(Int(-1));
  // Reuses the block filled above, so the list mixes a long alternative with two small ones.
  list.values[1].SetLong(block71);
  list.values[2].SetFlag(Bool(true));
  seeds.push_back(Seed(4, list));

  SharedValues values;
  values.id = Shared::ID<Unit>(5);
  // The lowest int32 as a present value; the absent case is covered by the nullopt in maybes.
  values.maybe = Shared::ID<Unit>(INT32_MIN);
  values.shorts = std::vector<Shared::IDShort<Unit>>{Shared::IDShort<Unit>(1), Shared::IDShort<Unit>(2)};
  values.maybes = {Shared::ID<Unit>(3), std::nullopt};
  values.wide = Shared::IDLong<Unit>(-9);
  values.narrow = Shared::IDSByte<Unit>(4);
  values.times = {Shared::Time(100), Shared::Time(200)};
  values.delta = Shared::DeltaTime(33);
  values.span = Shared::TimeSpan(Shared::Time(100), Shared::Time(250));
  values.color = Shared::Color32(1, 2, 3, 4);
  seeds.push_back(Seed(5, values));
  return seeds;
}

}  // namespace Fuzz::Unions
