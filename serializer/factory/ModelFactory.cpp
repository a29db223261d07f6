/*
 * Maps model types to 16-bit indexes, and indexes to the constructors that make the models. All
 * ModelFactory objects work on one static registry, while each ModelWrapperFactory has its own
 * list, in which the position is the index. A writer's side asks GetIndexForModel for a type's
 * index; the reading side passes that index to CreateDataStruct or CreateModel. Registration
 * checks for duplicates before it changes a table.
 */
#include "serializer/factory/ModelFactory.h"

#include <array>

#include "log/Log.h"

namespace Serializer {

namespace {

// The three tables hold plain pointers or indexes and own nothing; the constructors they lead to
// belong to Owned. A constructor must therefore be in Owned for as long as a table points to it.
struct Registry {
  std::array<IModelConstructor*, ModelFactory::TableSize> ModelsTable{};
  std::unordered_map<std::type_index, int32_t> IndexTable;
  std::unordered_map<std::type_index, IModelConstructor*> ObjectPools;
  // Every constructor ever registered lives until Clear, so that a replaced
  // one is never left dangling.
  std::vector<std::unique_ptr<IModelConstructor>> Owned;
};

// A function-local static is built on the first call, so registration works even from another
// file's static initialisers.
Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

// This destroys the constructors, so a pointer obtained earlier from FindConstructor dangles
// afterwards.
void ModelFactory::Clear() {
  Registry& r = TheRegistry();
  r.ModelsTable.fill(nullptr);
  r.IndexTable.clear();
  r.ObjectPools.clear();
  r.Owned.clear();
}

void ModelFactory::Append(uint16_t id, std::unique_ptr<IModelConstructor> constructor) {
  if (!constructor) throw Shared::ArgumentNullException("constructor");
  Registry& r = TheRegistry();
  if (id >= TableSize) {
    Shared::Log::e("Protocol model id {0} is too big", id);
    return;
  }
  // The slot is checked before the type tables, so repeating a registration with the same id and
  // types is a quiet no-op. The same FromType under a second, free id gets past this and raises
  // the exception below.
  if (IModelConstructor* old = r.ModelsTable[id]) {
    if (constructor->FromType() == old->FromType() && constructor->ToType() == old->ToType()) return;
    Shared::Log::e("Protocol model id {0} dublucates [{1}, {2}] -> [{3}, {4}]", id,
                   ShortNameOf(constructor->FromType()), ShortNameOf(constructor->ToType()),
                   ShortNameOf(old->FromType()), ShortNameOf(old->ToType()));
    return;
  }
  // Both keys are checked before the first insertion, because emplace would silently keep an
  // existing entry and leave the tables disagreeing.
  if (r.IndexTable.count(constructor->FromType()))
    throw Shared::ArgumentException("An item with the same key has already been added. Key: " +
                            FullNameOf(constructor->FromType()));
  if (r.ObjectPools.count(constructor->ToType()))
    throw Shared::ArgumentException("An item with the same key has already been added. Key: " +
                            FullNameOf(constructor->ToType()));
  IModelConstructor* raw = constructor.get();
  // raw stays valid when Owned grows: the vector moves its unique_ptrs, not the constructors they
  // point to.
  r.Owned.push_back(std::move(constructor));
  r.ModelsTable[id] = raw;
  r.IndexTable.emplace(raw->FromType(), id);
  r.ObjectPools.emplace(raw->ToType(), raw);
}

// The index of the type does not change, so writers keep sending the same one; what changes is the
// object built when it is read. For an unregistered FromType the constructor given is simply
// destroyed.
void ModelFactory::Extend(std::unique_ptr<IModelConstructor> constructor) {
  if (!constructor) throw Shared::ArgumentNullException("constructor");
  Registry& r = TheRegistry();
  const auto it = r.IndexTable.find(constructor->FromType());
  if (it == r.IndexTable.end()) return;
  IModelConstructor* raw = constructor.get();
  r.Owned.push_back(std::move(constructor));
  r.ModelsTable[size_t(it->second)] = raw;
  r.ObjectPools[raw->FromType()] = raw;
}

IModelConstructor* ModelFactory::FindConstructor(std::type_index fromType) {
  Registry& r = TheRegistry();
  const auto it = r.ObjectPools.find(fromType);
  return it == r.ObjectPools.end() ? nullptr : it->second;
}

int16_t ModelFactory::GetIndexForModel(std::type_index modelType) const {
  Registry& r = TheRegistry();
  const auto it = r.IndexTable.find(modelType);
  // Registered ids end at 8191, so the cast loses nothing and -1 cannot be mistaken for an index.
  return it == r.IndexTable.end() ? int16_t(-1) : int16_t(it->second);
}

std::unique_ptr<IDataStruct> ModelFactory::CreateDataStruct(int16_t modelIndex) const {
  if (modelIndex < 0 || modelIndex >= TableSize) throw Shared::ArgumentOutOfRangeException("modelIndex");
  const IModelConstructor* constructor = TheRegistry().ModelsTable[size_t(modelIndex)];
  return constructor ? constructor->Construct() : nullptr;
}

ModelRef<IDataStruct> ModelFactory::CreateModel(int16_t modelIndex) const {
  if (modelIndex < 0 || modelIndex >= TableSize) throw Shared::ArgumentOutOfRangeException("modelIndex");
  const IModelConstructor* constructor = TheRegistry().ModelsTable[size_t(modelIndex)];
  return constructor ? constructor->ConstructRef() : nullptr;
}

void ModelWrapperFactory::Append(std::unique_ptr<IModelConstructor> constructor) {
  if (!constructor) throw Shared::ArgumentNullException("constructor");
  if (mTable.count(constructor->FromType())) {
    Shared::Log::e("Duplicate model registration for type: {0}", FullNameOf(constructor->FromType()));
    return;
  }
  // With 32768 entries the last index is 32767, the highest an int16_t holds; one more would turn
  // negative.
  if (mIndex.size() >= 32768) {
    Shared::Log::e("Too many models in ModelWrapperFactory: model indexes are 16-bit");
    return;
  }
  // The size is read before push_back, so the order of these two lines matters: with two models
  // held, the new one gets index 2, which is where it then lands.
  mTable.emplace(constructor->FromType(), int32_t(mIndex.size()));
  mIndex.push_back(std::move(constructor));
}

// Indexes start again from 0, so those given out earlier no longer apply.
void ModelWrapperFactory::Clear() {
  mIndex.clear();
  mTable.clear();
}

int16_t ModelWrapperFactory::GetIndexForModel(std::type_index modelType) const {
  const auto it = mTable.find(modelType);
  return it == mTable.end() ? int16_t(-1) : int16_t(it->second);
}

std::unique_ptr<IDataStruct> ModelWrapperFactory::CreateDataStruct(int16_t modelIndex) const {
  if (modelIndex < 0 || size_t(modelIndex) >= mIndex.size()) throw Shared::ArgumentOutOfRangeException("modelIndex");
  const IModelConstructor* constructor = mIndex[size_t(modelIndex)].get();
  return constructor ? constructor->Construct() : nullptr;
}

}  // namespace Serializer

namespace Serializer {

ModelRef<IDataStruct> ModelWrapperFactory::CreateModel(int16_t modelIndex) const {
  if (modelIndex < 0 || size_t(modelIndex) >= mIndex.size()) throw Shared::ArgumentOutOfRangeException("modelIndex");
  const IModelConstructor* constructor = mIndex[size_t(modelIndex)].get();
  return constructor ? constructor->ConstructRef() : nullptr;
}

}  // namespace Serializer
