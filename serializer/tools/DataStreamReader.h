#pragma once

// The calling thread's readers over blob bytes, one per factory type. A
// reader keeps the bytes it was last pointed at alive until it is pointed at
// others, so a stream handed out stays valid until the same thread asks for
// another stream of the same factory type.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/threading/ThreadSingleton.h"
#include "serializer/binary/DataReader.h"
#include "serializer/factory/IDataStructFactory.h"

namespace Serializer {

using BlobBytes = std::shared_ptr<const std::vector<uint8_t>>;

template <class F>
class DataStreamReaderSingleton final : public Shared::ThreadSingleton<DataStreamReaderSingleton<F>> {
 public:
  DataStreamReaderSingleton() : mReader(mFactory, nullptr) {}

  DataReader& Reset(BlobBytes data, int32_t offset) {
    mBuffer = std::move(data);
    if (mBuffer) mReader.Reader.Reset(*mBuffer, offset, -1);
    else mReader.Reader.Reset();
    return mReader;
  }

 private:
  F mFactory;
  DataReader mReader;
  BlobBytes mBuffer;
};

class DataStreamReader {
 public:
  // The thread's reader for F, reading `data` from `offset` to its end.
  template <class F>
  static DataReader& ThreadInstance(BlobBytes data, int32_t offset) {
    return DataStreamReaderSingleton<F>::Instance().Reset(std::move(data), offset);
  }
  // The same without model indexes.
  static DataReader& ThreadInstance(BlobBytes data, int32_t offset) {
    return ThreadInstance<TrivialFactory>(std::move(data), offset);
  }
};

}  // namespace Serializer
