/*
 * Hands the fields of each model, one after another, to an IBinarySerializer, so the order of the
 * calls is the order of the fields in the stream. Value models are structs with a plain Serialize;
 * reference models derive from IDataStruct and dispatch virtually. BlobFactory and IndexFactory
 * serve the reference models, each with its own set of types. Reordering, adding or dropping a
 * call changes the layout, and bytes written before no longer match.
 */
#pragma once

// The model shapes the reader's fuzz target reads (fuzz/bodies/ReaderFuzzEntry),
// for every test and benchmark that wants the same: every primitive, strings
// and arrays, a value model nested through lists of itself, a polymorphic
// family of reference models (with a model-index factory over it),
// dictionaries, optional values, dates and GUIDs, and a static-data blob's
// container with its factory.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/time/DateTime.h"
#include "serializer/binary/IBinarySerializer.h"
#include "serializer/binary/IDataStructFactory.h"
#include "serializer/extensions/DateTimeExtensions.h"
#include "serializer/extensions/DictionaryExtensions.h"
#include "serializer/extensions/Guid.h"
#include "serializer/extensions/GuidTypesExtensions.h"
#include "serializer/extensions/NullableTypesExtensions.h"
#include "serializer/factory/ModelTinyFactory.h"
#include "serializer/tools/CommonDataFactory.h"
#include "serializer/tools/DataConstructor.h"

namespace SerializerTest::Shapes {

using Serializer::CommonDataFactory;
using Serializer::Guid;
using Serializer::IBinarySerializer;
using Serializer::IDataStruct;
using Serializer::IDataStructFactory;
using Serializer::ModelTinyFactory;
using Serializer::TypedDataConstructor;
using Serializer::TypeHandle;
using Serializer::Extensions::DateTimeExtensions;
using Serializer::Extensions::DictionaryExtensions;
using Serializer::Extensions::GuidTypesExtensions;
using Serializer::Extensions::NullableTypesExtensions;

// The results of the Add calls are dropped, so Serialize returns true whatever they were.
struct Flat {
  uint8_t b = 0;
  int8_t sb = 0;
  bool flag = false;
  char16_t ch = 0;
  int16_t s = 0;
  uint16_t us = 0;
  int32_t i = 0;
  uint32_t ui = 0;
  int64_t l = 0;
  uint64_t ul = 0;
  float f = 0;
  double d = 0;
  bool Serialize(IBinarySerializer& x) {
    x.Add(b);
    x.Add(sb);
    x.Add(flag);
    x.Add(ch);
    x.Add(s);
    x.Add(us);
    x.Add(i);
    x.Add(ui);
    x.Add(l);
    x.Add(ul);
    x.Add(f);
    x.Add(d);
    return true;
  }
};

struct Strings {
  std::string text;
  std::optional<std::string> maybe;
  std::vector<std::string> list;
  // Absence is possible at two levels: no list at all, an empty list, and a list holding an absent
  // string are three different values.
  std::optional<std::vector<std::optional<std::string>>> nullable;
  std::vector<uint8_t> bytes;
  std::optional<std::vector<int32_t>> ints;
  std::vector<float> floats;
  bool Serialize(IBinarySerializer& x) {
    x.Add(text);
    x.Add(maybe);
    x.Add(list);
    x.Add(nullable);
    x.Add(bytes);
    x.Add(ints);
    x.Add(floats);
    return true;
  }
};

// A value model nested through lists of itself.
struct Node {
  int16_t value = 0;
  std::vector<Node> children;
  bool Serialize(IBinarySerializer& x) {
    x.Add(value);
    // The recursion ends at a node without children. Only the list's result is returned, so this
    // is the way a failure in a nested node can reach the root.
    return x.Add(children);
  }
};

class Shape : public IDataStruct {
 public:
  int32_t id = 0;
  bool Serialize(IBinarySerializer& x) override {
    x.Add(id);
    return true;
  }
};
class Circle final : public Shape {
 public:
  float radius = 0;
  bool Serialize(IBinarySerializer& x) override {
    // The base's id goes first, then the radius; Group keeps the same order.
    Shape::Serialize(x);
    x.Add(radius);
    return true;
  }
};
class Group final : public Shape {
 public:
  std::unique_ptr<Shape> main;
  std::unique_ptr<Group> child;
  std::optional<std::vector<std::unique_ptr<Shape>>> parts;
  std::vector<std::unique_ptr<Circle>> circles;
  bool Serialize(IBinarySerializer& x) override {
    Shape::Serialize(x);
    bool ok = x.Add(main);
    // Add stands left of && so that it runs even after a failure. Written as ok && x.Add(child), a
    // failed main would skip the fields that follow instead of only making the final result false.
    ok = x.Add(child) && ok;
    ok = x.Add(parts) && ok;
    return x.Add(circles) && ok;
  }
};

struct Frags {
  std::map<int16_t, int32_t> data;
  bool Serialize(IBinarySerializer& x) {
    DictionaryExtensions::AddDictionary(x, data);
    return true;
  }
};

struct Extras {
  std::map<std::string, std::string> names;
  std::optional<std::map<int16_t, Frags>> frags;
  std::map<std::string, std::unique_ptr<Circle>> circles;
  std::optional<int32_t> maybeInt;
  std::optional<bool> maybeBool;
  std::optional<Frags> maybeFrags;
  Shared::DateTime when;
  Guid guid;
  bool Serialize(IBinarySerializer& x) {
    DictionaryExtensions::AddDictionary(x, names);
    DictionaryExtensions::AddDictionary(x, frags);
    DictionaryExtensions::AddDictionary(x, circles);
    NullableTypesExtensions::AddNullable(x, maybeInt);
    NullableTypesExtensions::AddNullable(x, maybeBool);
    // Only this result decides what Serialize returns. It is kept aside rather than returned at
    // once, because the date and the GUID still have to follow in the stream.
    const bool ok = NullableTypesExtensions::AddNullable(x, maybeFrags);
    DateTimeExtensions::AddDateTime(x, when);
    GuidTypesExtensions::AddGuid(x, guid);
    return ok;
  }
};

// The container of the fuzzed blob.
class BlobContainer final : public IDataStruct {
 public:
  std::vector<int32_t> values;
  std::unique_ptr<Shape> first;
  bool Serialize(IBinarySerializer& x) override {
    x.Add(values);
    return x.Add(first);
  }
};

// Maps the blob's numbers 1 to 3 to its container, Shape and Circle. Group has no number here,
// though IndexFactory lists it, so the two factories can't stand in for each other.
class BlobFactory final : public CommonDataFactory {
 public:
  BlobFactory() {
    Append(1, std::make_unique<TypedDataConstructor<BlobContainer>>());
    Append(2, std::make_unique<TypedDataConstructor<Shape>>());
    Append(3, std::make_unique<TypedDataConstructor<Circle>>());
  }
};

// The factory is built on the first call and shared by every caller; the reference stays valid
// until static objects are destroyed at exit.
inline IDataStructFactory& IndexFactory() {
  static ModelTinyFactory factory(
      {TypeHandle::Of<Shape>(), TypeHandle::Of<Circle>(), TypeHandle::Of<Group>()});
  return factory;
}

}  // namespace SerializerTest::Shapes
