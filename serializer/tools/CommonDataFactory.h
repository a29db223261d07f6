#pragma once

// The id registry of the models that may stand in a blob read with model ids.
// A game-data factory derives from it and registers its types in its
// constructor.

#include <cstdint>
#include <memory>
#include <typeindex>
#include <unordered_map>

#include "serializer/binary/StaticTypeInfo.h"
#include "serializer/binary/IDataStructFactory.h"

namespace Serializer {

class IDataConstructor {
 public:
  virtual ~IDataConstructor() = default;
  virtual std::type_index DataType() const = 0;
  virtual std::unique_ptr<IDataStruct> Construct() const = 0;
};

template <class T>
class TypedDataConstructor final : public IDataConstructor {
  static_assert(ReferenceModel<T> && StaticTypeInfo<T>::HasDefaultConstructor,
                "T is a reference model with a parameterless constructor");

 public:
  std::type_index DataType() const override { return typeid(T); }
  std::unique_ptr<IDataStruct> Construct() const override { return std::make_unique<T>(); }
};

class CommonDataFactory : public IDataStructFactory {
 public:
  // Ids travel as signed 16-bit model indexes: from this one on they would
  // read back as absent.
  static constexpr uint16_t MAX_ID = 0x8000;

  bool SerializeModelIndex() const override { return true; }
  int16_t GetIndexForModel(std::type_index modelType) const override;
  std::unique_ptr<IDataStruct> CreateDataStruct(int16_t modelIndex) const override;

 protected:
  CommonDataFactory() = default;

  // Registers `constructor` under `id`. Refused, with nothing changed: an id
  // of MAX_ID or more ("Data model Id {0} must be smoller than {1}"), a taken
  // id ("Resource model id {0} duplicates {1} -> {2}" when the types differ),
  // and a type registered under another id already (Shared::ArgumentException).
  void Append(uint16_t id, std::unique_ptr<IDataConstructor> constructor);

 private:
  std::unordered_map<int16_t, std::unique_ptr<IDataConstructor>> _typesTable;
  std::unordered_map<std::type_index, int16_t> _indexTable;
};

}  // namespace Serializer
