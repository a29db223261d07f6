#pragma once

#include <cstdint>
#include <memory>

#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/extensions/DataReaderWithPool.h"
#include "serializer/extensions/DataWriterWithPool.h"
#include "core/Exceptions.h"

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
    // Both over the calling thread's bytes pool; the reader reads the
    // writer's own buffer, up to what was written.
    Pool::DataWriterWithPool writer(factory);
    Pool::DataReaderWithPool reader(factory, nullptr);
    writer.WriteDataStruct(static_cast<IDataStruct*>(obj));
    reader.Reset(writer.ShowByteDataUnsafe());
    std::unique_ptr<IDataStruct> copy;
    try {
      reader.Add(copy);
    } catch (...) {
      reader.Reset(nullptr);
      writer.Reset();
      throw;
    }
    reader.Reset(nullptr);
    writer.Reset();
    if (!copy) return nullptr;
    if constexpr (std::is_same_v<T, IDataStruct>) {
      return copy;
    } else {
      T* typed = dynamic_cast<T*>(copy.get());
      if (!typed) {
        const IDataStruct& made = *copy;
        throw Shared::InvalidCastException("Unable to cast object of type '" + FullNameOf(typeid(made)) + "' to type '" +
                                   FullNameOf(typeid(T)) + "'.");
      }
      copy.release();
      return std::unique_ptr<T>(typed);
    }
  }
};

}  // namespace Serializer::Extensions
