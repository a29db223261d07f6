#pragma once

#include <cstdint>
#include <memory>

#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/binary/SerializerExceptions.h"

namespace Serializer::Extensions {

class DataStructExtensions {
 public:
  // A copy that shares nothing with `obj`: written and read back with
  // `factory`, which must give model indexes and know the model's type. Null
  // gives null; a factory without indexes cannot create the copy (the reader
  // logs it) and gives null. `t` is not used.
  template <ReferenceModel T>
  static std::unique_ptr<T> DeepCopy(T* obj, IDataStructFactory& factory, int32_t t = 0) {
    (void)t;
    DataWriter writer(factory);
    writer.WriteDataStruct(static_cast<IDataStruct*>(obj));
    int32_t size = 0;
    const std::vector<uint8_t>& bytes = writer.Writer.ShowByteDataUnsafe(size);
    DataReader reader(factory, nullptr);
    reader.Reader.Reset(bytes, 0, size);
    std::unique_ptr<IDataStruct> copy;
    reader.Add(copy);
    if (!copy) return nullptr;
    if constexpr (std::is_same_v<T, IDataStruct>) {
      return copy;
    } else {
      T* typed = dynamic_cast<T*>(copy.get());
      if (!typed) {
        const IDataStruct& made = *copy;
        throw InvalidCastException("Unable to cast object of type '" + FullNameOf(typeid(made)) + "' to type '" +
                                   FullNameOf(typeid(T)) + "'.");
      }
      copy.release();
      return std::unique_ptr<T>(typed);
    }
  }
};

}  // namespace Serializer::Extensions
