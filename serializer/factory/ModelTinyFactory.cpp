/*
 * Builds factories from a list of types, in which a type's position is its index for both writing
 * and reading. The constructors validate the list, so later calls only search it and make objects.
 * Two of the factories scan the list and RegularModelFactory uses a hash map. A type that is not
 * listed gives -1, and an index outside the list gives null rather than an exception.
 */
#include "serializer/factory/ModelTinyFactory.h"

#include "log/Log.h"
#include "core/Exceptions.h"

namespace Serializer {

namespace {

// Positions travel as signed 16-bit indexes.
constexpr size_t MaxListedTypes = 32768;

// A reference type that cannot be made is refused when the factory is built, not when the first
// such model is read. Value types skip the check.
void CheckConstructible(const TypeHandle& type) {
  if (!type.IsValueType() && !type.HasDefaultConstructor())
    throw Shared::InvalidOperationException("Type " + type.FullName() + " has no default constructor");
}

void CheckCount(size_t count) {
  // Exactly 32768 types still pass, since the last position is 32767; this keeps the later casts
  // to int16_t from overflowing.
  if (count > MaxListedTypes)
    throw Shared::ArgumentOutOfRangeException("models");
}

}  // namespace

// mCount is computed from mTypes after the move, so mTypes must stay declared before mCount in the
// class. A type listed twice is accepted, and lookups return its first position.
ModelTinyFactory::ModelTinyFactory(std::vector<TypeHandle> models)
    : mTypes(std::move(models)), mCount(int32_t(mTypes.size())) {
  CheckCount(mTypes.size());
  for (const TypeHandle& type : mTypes) CheckConstructible(type);
  if (mCount >= 11)
    Shared::Log::w(
        "Too many models ({0}) in ModelTinyFactory. Performance issues are possible. Consider to replace it with {1}",
        mCount, FullNameOf(typeid(RegularModelFactory)));
}

int16_t ModelTinyFactory::GetIndexForModel(std::type_index modelType) const {
  // The same type's name is one string in the program: its address finds
  // the type without comparing names (a type seen through another module's
  // copy of its type information takes the second loop).
  const char* name = modelType.name();
  for (int32_t i = 0; i < mCount; ++i) {
    if (mTypes[size_t(i)].Index().name() == name) return int16_t(i);
  }
  // A type that is not listed also comes through here, so a miss costs two full passes.
  for (int32_t i = 0; i < mCount; ++i) {
    if (mTypes[size_t(i)].Index() == modelType) return int16_t(i);
  }
  return -1;
}

std::unique_ptr<IDataStruct> ModelTinyFactory::CreateDataStruct(int16_t modelIndex) const {
  if (modelIndex < 0 || modelIndex >= mCount) return nullptr;
  return mTypes[size_t(modelIndex)].Construct();
}

RegularModelFactory::RegularModelFactory(const std::vector<TypeHandle>& models) : mCount(int32_t(models.size())) {
  CheckCount(models.size());
  mConstructors.reserve(models.size());
  for (size_t i = 0; i < models.size(); ++i) {
    CheckConstructible(models[i]);
    mConstructors.push_back(models[i]);
    // emplace leaves an existing key alone and reports false, which is how a repeated type is
    // noticed.
    if (!mIndex.emplace(models[i].Index(), int16_t(i)).second)
      throw Shared::ArgumentException("An item with the same key has already been added. Key: " + models[i].FullName());
  }
}

int16_t RegularModelFactory::GetIndexForModel(std::type_index modelType) const {
  const auto it = mIndex.find(modelType);
  return it == mIndex.end() ? int16_t(-1) : it->second;
}

std::unique_ptr<IDataStruct> RegularModelFactory::CreateDataStruct(int16_t modelIndex) const {
  if (modelIndex < 0 || modelIndex >= mCount) return nullptr;
  return mConstructors[size_t(modelIndex)].Construct();
}

ModelWrapperTinyFactory::ModelWrapperTinyFactory(std::vector<TypePair> models)
    : mTypes(std::move(models)), mCount(int32_t(mTypes.size())) {
  CheckCount(mTypes.size());
  // Objects are made from ReadType alone, so WriteType, used just for lookup, may lack a default
  // constructor.
  for (const TypePair& pair : mTypes) CheckConstructible(pair.ReadType);
}

// The search covers WriteType only: for a pair at position 2, its WriteType gives 2, and reading
// index 2 creates its ReadType.
int16_t ModelWrapperTinyFactory::GetIndexForModel(std::type_index modelType) const {
  const char* name = modelType.name();  // as in ModelTinyFactory
  for (int32_t i = 0; i < mCount; ++i) {
    if (mTypes[size_t(i)].WriteType.Index().name() == name) return int16_t(i);
  }
  for (int32_t i = 0; i < mCount; ++i) {
    if (mTypes[size_t(i)].WriteType.Index() == modelType) return int16_t(i);
  }
  return -1;
}

std::unique_ptr<IDataStruct> ModelWrapperTinyFactory::CreateDataStruct(int16_t modelIndex) const {
  if (modelIndex < 0 || modelIndex >= mCount) return nullptr;
  return mTypes[size_t(modelIndex)].ReadType.Construct();
}

}  // namespace Serializer
