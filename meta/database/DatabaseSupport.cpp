/*
 * Clones a record by writing it to bytes and reading those bytes into a new record of the same
 * type.
 */
#include "meta/database/DatabaseSupport.h"

#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"

namespace Shared::CommonData::Yal {

std::unique_ptr<Serializer::IDataStruct> CloneByWire(const Serializer::IDataStruct& record) {
  // Each thread builds its own factory on first use and keeps it for later clones.
  thread_local Battle::Common::CommonResoucesFactory factory;
  // typeid sees the runtime type, so a derived record passed by its base is copied as the derived
  // type.
  const int16_t index = factory.GetIndexForModel(typeid(record));
  if (index < 0) return nullptr;
  Serializer::DataWriter writer(factory);
  // Writing only reads the record's fields.
  if (!const_cast<Serializer::IDataStruct&>(record).Serialize(writer)) return nullptr;
  std::vector<uint8_t> bytes = writer.ToArray();
  std::unique_ptr<Serializer::IDataStruct> copy = factory.CreateDataStruct(index);
  if (!copy) return nullptr;
  Serializer::DataReader reader(factory, nullptr);
  reader.Reader.Reset(bytes, 0, -1);
  if (!copy->Serialize(reader)) return nullptr;
  return copy;
}

}  // namespace Shared::CommonData::Yal
