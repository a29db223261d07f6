#pragma once

// Models for the serializer's tests and anyone checking code built on it:
// value and reference models, ones that fail or raise in the middle, an
// interface type that needs a factory, a box, a holder of both kinds, a
// recursive tree, and a factory with a table its test sets up.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "serializer/binary/IBinarySerializer.h"
#include "serializer/binary/IDataStructFactory.h"
#include "serializer/factory/ModelBox.h"

namespace SerializerTest {

using Serializer::IBinarySerializer;
using Serializer::IDataStruct;

// A value model.
struct Vec {
  float x = 0;
  float y = 0;
  bool Serialize(IBinarySerializer& s) {
    s.Add(x);
    s.Add(y);
    return true;
  }
  bool operator==(const Vec&) const = default;
};

// A value model that reports failure after writing its first field.
struct BrokenVec {
  int16_t a = 0;
  bool fail = false;
  bool Serialize(IBinarySerializer& s) {
    s.Add(a);
    if (a == 13) fail = true;
    return !fail;
  }
};

class Item : public IDataStruct {
 public:
  int32_t id = 0;
  std::string name;
  Item() = default;
  Item(int32_t i, std::string n) : id(i), name(std::move(n)) {}
  bool Serialize(IBinarySerializer& s) override {
    ++serializeCalls;
    s.Add(id);
    s.Add(name);
    return true;
  }
  int serializeCalls = 0;
};

class SpecialItem : public Item {
 public:
  int16_t extra = 0;
  bool Serialize(IBinarySerializer& s) override {
    Item::Serialize(s);
    s.Add(extra);
    return true;
  }
};

// A reference model whose Serialize fails after its first field.
class FailingItem : public IDataStruct {
 public:
  uint8_t mark = 0xEE;
  bool Serialize(IBinarySerializer& s) override {
    s.Add(mark);
    return false;
  }
};

class ThrowingItem : public IDataStruct {
 public:
  bool Serialize(IBinarySerializer& s) override {
    uint8_t b = 1;
    s.Add(b);
    throw std::runtime_error("model broke");
  }
};

// An interface type: cannot be created without a factory.
class IShape : public IDataStruct {
 public:
  virtual float Area() const = 0;
};

class Circle : public IShape {
 public:
  float radius = 0;
  float Area() const override { return 3.0f * radius * radius; }
  bool Serialize(IBinarySerializer& s) override {
    s.Add(radius);
    return true;
  }
};

class ItemBox : public Serializer::ModelBox<Item> {
 public:
  ItemBox() = default;
};

// A value model holding models of both kinds.
struct Holder {
  Vec pos;
  std::unique_ptr<Item> item;
  std::vector<std::unique_ptr<Item>> items;
  std::vector<Vec> points;
  bool Serialize(IBinarySerializer& s) {
    s.Add(pos);
    // The result of the nested model is ignored on purpose.
    s.Add(item);
    s.Add(items);
    s.Add(points);
    return true;
  }
};

// A recursive reference model.
class Tree : public IDataStruct {
 public:
  int8_t value = 0;
  std::unique_ptr<Tree> left;
  std::unique_ptr<Tree> right;
  bool Serialize(IBinarySerializer& s) override {
    s.Add(value);
    const bool l = s.Add(left);
    const bool r = s.Add(right);
    return l && r;
  }
};

// A factory with a table the test sets up; it counts its calls.
class SpyFactory final : public Serializer::IDataStructFactory {
 public:
  bool SerializeModelIndex() const override { return true; }
  int16_t GetIndexForModel(std::type_index type) const override {
    ++lookups;
    const auto it = indexes.find(type);
    return it == indexes.end() ? int16_t(-1) : it->second;
  }
  std::unique_ptr<IDataStruct> CreateDataStruct(int16_t index) const override {
    ++creates;
    const auto it = makers.find(index);
    return it == makers.end() ? nullptr : it->second();
  }
  template <class T>
  void Register(int16_t index) {
    indexes[typeid(T)] = index;
    makers[index] = [] { return std::unique_ptr<IDataStruct>(new T()); };
  }

  std::map<std::type_index, int16_t> indexes;
  std::map<int16_t, std::function<std::unique_ptr<IDataStruct>()>> makers;
  mutable int lookups = 0;
  mutable int creates = 0;
};

}  // namespace SerializerTest
