/*
 * Keeps two tables that mirror each other, id to constructor and type to id, so that a model's
 * index can be found for writing and turned back into an object on reading. Append fills both
 * together; the two lookups only read them and answer -1 or null for what is not registered.
 */
#include "serializer/tools/CommonDataFactory.h"

#include "log/Log.h"
#include "core/Exceptions.h"

namespace Serializer {

void CommonDataFactory::Append(uint16_t id, std::unique_ptr<IDataConstructor> constructor) {
  if (!constructor) throw Shared::ArgumentNullException("constructor");
  if (id >= MAX_ID) {
    Shared::Log::e("Data model Id {0} must be smoller than {1}", id, MAX_ID);
    return;
  }
  // Below MAX_ID the cast keeps the value: 0x7FFF stays 32767, whereas 0xFFFF would become -1, the
  // answer for an absent model.
  const int16_t key = int16_t(id);
  const auto held = _typesTable.find(key);
  if (held != _typesTable.end()) {
    if (constructor->DataType() != held->second->DataType())
      Shared::Log::e("Resource model id {0} duplicates {1} -> {2}", id, ShortNameOf(constructor->DataType()),
                     ShortNameOf(held->second->DataType()));
    return;
  }
  if (_indexTable.count(constructor->DataType()))
    throw Shared::ArgumentException("An item with the same key has already been added. Key: " +
                            FullNameOf(constructor->DataType()));
  // Must come before the next line, whose move leaves `constructor` null.
  _indexTable.emplace(constructor->DataType(), key);
  _typesTable.emplace(key, std::move(constructor));
}

int16_t CommonDataFactory::GetIndexForModel(std::type_index modelType) const {
  const auto it = _indexTable.find(modelType);
  return it == _indexTable.end() ? int16_t(-1) : it->second;
}

std::unique_ptr<IDataStruct> CommonDataFactory::CreateDataStruct(int16_t modelIndex) const {
  const auto it = _typesTable.find(modelIndex);
  return it == _typesTable.end() ? nullptr : it->second->Construct();
}

}  // namespace Serializer
