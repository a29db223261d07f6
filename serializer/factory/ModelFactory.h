#pragma once

// The process-wide registry of protocol model ids, and the model
// constructors it and ModelWrapperFactory are filled with.

#include <cstdint>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "core/Exceptions.h"
#include "serializer/binary/StaticTypeInfo.h"
#include "serializer/binary/IDataStructFactory.h"
#include "serializer/factory/ModelBox.h"

namespace Serializer {

class IModelConstructor {
 public:
  virtual ~IModelConstructor() = default;
  // The model type registered, under which the constructor is indexed.
  virtual std::type_index FromType() const = 0;
  // The type of the objects it makes.
  virtual std::type_index ToType() const = 0;
  // A new object to read into.
  virtual std::unique_ptr<IDataStruct> Construct() const = 0;
  // The object of ToType that represents `src` (a FromType, or null).
  virtual std::unique_ptr<IDataStruct> Construct(std::unique_ptr<IDataStruct> src) const = 0;
  // A new object to read into for a field that can hold a pooled model:
  // pooled constructors take it from the calling thread's pool.
  virtual ModelRef<IDataStruct> ConstructRef() const { return ModelRef<IDataStruct>(Construct()); }
  // The object of ToType that represents `src`, which may be pooled; the
  // plain constructors take only a plain one
  // (Shared::InvalidOperationException for a pooled one, which stays).
  virtual ModelRef<IDataStruct> ConstructRefFrom(ModelRef<IDataStruct> src) const {
    return ModelRef<IDataStruct>(Construct(src.TakePlain()));
  }
};

// Makes TDataStruct by its parameterless constructor.
template <class TDataStruct>
class TypedModelConstructor final : public IModelConstructor {
  static_assert(ReferenceModel<TDataStruct> && StaticTypeInfo<TDataStruct>::HasDefaultConstructor,
                "TDataStruct is a reference model with a parameterless constructor");

 public:
  std::type_index FromType() const override { return typeid(TDataStruct); }
  std::type_index ToType() const override { return typeid(TDataStruct); }
  std::unique_ptr<IDataStruct> Construct() const override { return std::make_unique<TDataStruct>(); }
  std::unique_ptr<IDataStruct> Construct(std::unique_ptr<IDataStruct> src) const override { return src; }
  ModelRef<IDataStruct> ConstructRefFrom(ModelRef<IDataStruct> src) const override { return src; }
};

// Makes a box TTo around a TFrom.
template <class TFrom, class TTo, class TSerializer = IBinarySerializer>
class ModelWrapper final : public IModelConstructor {
  static_assert(std::is_base_of_v<IModelBox<TFrom, TSerializer>, TTo> && StaticTypeInfo<TTo>::HasDefaultConstructor,
                "TTo is a model box of TFrom with a parameterless constructor");

 public:
  std::type_index FromType() const override { return typeid(TFrom); }
  std::type_index ToType() const override { return typeid(TTo); }
  std::unique_ptr<IDataStruct> Construct() const override {
    auto box = std::make_unique<TTo>();
    box->Init(ModelRef<TFrom>(std::make_unique<TFrom>()));
    return box;
  }
  std::unique_ptr<IDataStruct> Construct(std::unique_ptr<IDataStruct> src) const override {
    auto box = std::make_unique<TTo>();
    if (src && !dynamic_cast<TFrom*>(src.get())) {
      const IDataStruct& given = *src;
      throw Shared::InvalidCastException("Unable to cast object of type '" + FullNameOf(typeid(given)) + "' to type '" +
                                 FullNameOf(typeid(TFrom)) + "'.");
    }
    box->Init(ModelRef<TFrom>(std::unique_ptr<TFrom>(static_cast<TFrom*>(src.release()))));
    return box;
  }
};

// Every ModelFactory object reads the one registry, filled once at start-up
// (Clear, Append, Extend) before any reader or writer uses it, and only read
// afterwards, on any thread, without a lock.
class ModelFactory final : public IDataStructFactory {
 public:
  static constexpr int32_t TableSize = 8192;

  ModelFactory() = default;

  // Empties the registry.
  static void Clear();
  // Registers `constructor` under `id`. Refused, with the registry unchanged:
  // an id of 8192 or more ("Protocol model id {0} is too big"), a taken id
  // ("Protocol model id {0} dublucates [{1}, {2}] -> [{3}, {4}]", silent when
  // both types are the same), and a FromType or ToType that is registered
  // already (Shared::ArgumentException).
  static void Append(uint16_t id, std::unique_ptr<IModelConstructor> constructor);
  // Replaces the constructor of a registered FromType; nothing for others.
  static void Extend(std::unique_ptr<IModelConstructor> constructor);
  // The constructor kept for objects of a type, or null.
  static IModelConstructor* FindConstructor(std::type_index fromType);

  bool SerializeModelIndex() const override { return true; }
  int16_t GetIndexForModel(std::type_index modelType) const override;
  // Null for an empty slot; Shared::ArgumentOutOfRangeException outside 0 to 8191.
  std::unique_ptr<IDataStruct> CreateDataStruct(int16_t modelIndex) const override;
  // The same through the constructor's ConstructRef (pooled models).
  ModelRef<IDataStruct> CreateModel(int16_t modelIndex) const override;
};

// A factory filled one constructor at a time: index = order of Append.
class ModelWrapperFactory final : public IDataStructFactory {
 public:
  ModelWrapperFactory() = default;

  // "Duplicate model registration for type: " and the full name for a
  // FromType appended already; the constructor is then not added.
  void Append(std::unique_ptr<IModelConstructor> constructor);
  void Clear();
  int32_t Count() const { return int32_t(mIndex.size()); }

  bool SerializeModelIndex() const override { return true; }
  int16_t GetIndexForModel(std::type_index modelType) const override;
  // Shared::ArgumentOutOfRangeException outside the list.
  std::unique_ptr<IDataStruct> CreateDataStruct(int16_t modelIndex) const override;
  ModelRef<IDataStruct> CreateModel(int16_t modelIndex) const override;

 private:
  std::vector<std::unique_ptr<IModelConstructor>> mIndex;
  std::unordered_map<std::type_index, int32_t> mTable;
};

}  // namespace Serializer
