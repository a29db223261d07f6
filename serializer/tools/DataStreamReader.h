#pragma once

// The calling thread's readers over whole files and blob records: the
// pooled per-thread reader of a factory type, pointed at a ByteArray from an
// offset to its end (or to a bound). The reader takes over one reference of the bytes and
// keeps it until the same thread points it elsewhere, so a stream handed
// out stays valid until the thread asks for another stream of the same
// factory type.

#include <cstdint>

#include "core/bytes/ByteArray.h"
#include "serializer/extensions/DataReaderWithPool.h"
#include "serializer/binary/IDataStructFactory.h"

namespace Serializer {

class DataStreamReader {
 public:
  using Reader = Extensions::Pool::DataReaderWithPool;

  // The thread's reader for F over `data` (its reference taken over) from
  // `offset` to the end of the bytes.
  template <class F>
  static Reader& ThreadInstance(Shared::ByteArray* data, int32_t offset) {
    Reader& reader = Extensions::Pool::DataReaderSingleton<F>::Instance();
    reader.Reset(data, offset);
    return reader;
  }
  // The same without model indexes.
  static Reader& ThreadInstance(Shared::ByteArray* data, int32_t offset) {
    return ThreadInstance<TrivialFactory>(data, offset);
  }
  // The reader without model indexes over `data` from `offset` up to `end`
  // only: a read past `end` fails as a read past the bytes does.
  static Reader& BoundedInstance(Shared::ByteArray* data, int32_t offset, int32_t end) {
    Reader& reader = Extensions::Pool::DataReaderSingleton<TrivialFactory>::Instance();
    reader.Reset(data, offset, end);
    return reader;
  }
};

}  // namespace Serializer
