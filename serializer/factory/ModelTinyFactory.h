#pragma once

// Factories built from a fixed list of types: a type's model index is its
// position in the list. All are complete once constructed.

#include <cstdint>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "serializer/binary/StaticTypeInfo.h"
#include "serializer/binary/IDataStructFactory.h"

namespace Serializer {

// Linear search: meant for a handful of types.
class ModelTinyFactory final : public IConcurrentDataStructFactory {
 public:
  // Raises Shared::InvalidOperationException "Type {0} has no default constructor"
  // for a reference model type that cannot be made; warns from 11 types on.
  explicit ModelTinyFactory(std::vector<TypeHandle> models);

  bool SerializeModelIndex() const override { return true; }
  int16_t GetIndexForModel(std::type_index modelType) const override;
  std::unique_ptr<IDataStruct> CreateDataStruct(int16_t modelIndex) const override;

 private:
  std::vector<TypeHandle> mTypes;
  int32_t mCount;
};

// One map lookup per write.
class RegularModelFactory final : public IConcurrentDataStructFactory {
 public:
  // Raises as ModelTinyFactory, and Shared::ArgumentException for a type listed twice.
  explicit RegularModelFactory(const std::vector<TypeHandle>& models);

  bool SerializeModelIndex() const override { return true; }
  int16_t GetIndexForModel(std::type_index modelType) const override;
  std::unique_ptr<IDataStruct> CreateDataStruct(int16_t modelIndex) const override;

 private:
  int32_t mCount;
  std::vector<TypeHandle> mConstructors;
  std::unordered_map<std::type_index, int16_t> mIndex;
};

// A type written under a position and the type created when it is read.
struct TypePair {
  TypePair(TypeHandle wt) : WriteType(wt), ReadType(wt) {}  // NOLINT: a handle converts implicitly
  TypePair(TypeHandle wt, TypeHandle rt) : WriteType(wt), ReadType(rt) {}
  TypeHandle WriteType;
  TypeHandle ReadType;
};

class ModelWrapperTinyFactory final : public IDataStructFactory {
 public:
  explicit ModelWrapperTinyFactory(std::vector<TypePair> models);

  bool SerializeModelIndex() const override { return true; }
  int16_t GetIndexForModel(std::type_index modelType) const override;
  std::unique_ptr<IDataStruct> CreateDataStruct(int16_t modelIndex) const override;

 private:
  std::vector<TypePair> mTypes;
  int32_t mCount;
};

}  // namespace Serializer
