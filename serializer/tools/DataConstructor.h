#pragma once

// The loader of static-data blobs: inflates a wrapped blob, reads its header
// with the calling thread's pooled reader and hands out the thread's reader
// over single records of the record area. The bytes are a ByteArray of the
// loading thread: the constructor holds one reference, and each reader it
// hands them to holds one until that thread's reader reads something else.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "log/Log.h"
#include "core/bytes/ByteArray.h"
#include "serializer/tools/BlobData.h"
#include "serializer/tools/DataStreamReader.h"

namespace Serializer {

class DataConstructor {
 public:
  // The largest blob a wrapped file may inflate to (offsets are 32-bit).
  static constexpr size_t MaxInflatedSize = size_t(1) << 30;

  DataConstructor(const DataConstructor&) = delete;
  DataConstructor& operator=(const DataConstructor&) = delete;
  virtual ~DataConstructor() { Dispose(); }

  // True once a blob's header was read completely.
  bool IsInited() const { return mInited; }

  // A reader at record `dataId` (from 1) of data type `staticDataId`, reading
  // that record's bytes only (a damaged record fails alone); null when there is no such record or it does not
  // lie inside its type's area and the blob. The reader is the calling
  // thread's: read the record before asking for the next one.
  IBinarySerializer* GetDataStream(int32_t staticDataId, int32_t dataId) {
    return GetDataStream(mDataDesc, staticDataId, dataId);
  }
  // The record count of a data type in `data`; 0 when it has none.
  int32_t GetDataStreamRecords(const std::optional<std::vector<DataTypeDesc>>& data, int32_t staticDataId) const;
  const std::optional<std::vector<DataTypeDesc>>& DataDesc() const { return mDataDesc; }

  // Lets go of the blob's bytes; every lookup yields none afterwards.
  virtual void Dispose();

  // The blob's bytes (the reference of `data` taken over): a new ByteArray
  // of the inflated bytes when they start with 78 DA (`data` released),
  // else `data` itself. Null stays null.
  static Shared::ByteArray* UnpackData(Shared::ByteArray* data);

 protected:
  DataConstructor() = default;

  // Loads a blob, taking over the reference of `data`: `dataInfo` receives
  // the header object (null when the header could not be read). True
  // exactly when the header was read completely. A failure of the bytes
  // themselves (a damaged compressed stream, a read past the end) raises.
  template <class T, class F>
  bool SetBlobData(Shared::ByteArray* data, std::unique_ptr<T>& dataInfo, bool useResourceFactory) {
    if (!data) return false;
    if (mData) mData->Release();
    mData = nullptr;
    mData = UnpackData(data);
    mData->AddRef();
    DataStreamReader::Reader& reader = useResourceFactory ? DataStreamReader::ThreadInstance<F>(mData, 0)
                                                          : DataStreamReader::ThreadInstance(mData, 0);
    dataInfo = std::make_unique<T>();
    try {
      mInited = dataInfo->Serialize(reader);
    } catch (...) {
      dataInfo.reset();
      reader.Reader.Reset();
      throw;
    }
    if (!mInited) {
      dataInfo.reset();
      Shared::Log::e("Wrong data. Read = {0}.", mInited, reader.Reader.BufferSize(), reader.Reader.BufferPos());
    }
    // The reader keeps its reference until this thread reads again.
    reader.Reader.Reset();
    if (dataInfo) mDataDesc = dataInfo->DataDesc;
    return mInited;
  }

 private:
  IBinarySerializer* GetDataStream(const std::optional<std::vector<DataTypeDesc>>& directory, int32_t staticDataId,
                                   int32_t dataId);

  std::optional<std::vector<DataTypeDesc>> mDataDesc;
  // The blob's bytes after inflation; one reference is this object's.
  Shared::ByteArray* mData = nullptr;
  bool mInited = false;
};

template <class T, class F>
class CommonDataConstructor : public DataConstructor {
 public:
  // Takes over the reference of `data` (a whole blob file). A failure of
  // the bytes is logged and raised again.
  CommonDataConstructor(Shared::ByteArray* data, bool useResourceFactory) {
    try {
      SetBlobData<BlobData<T>, F>(data, mData, useResourceFactory);
    } catch (...) {
      Shared::Log::e("Failed to set blob data, maybe you forgot to export all resources (KEB->Export All)");
      Dispose();
      throw;
    }
  }
  // Over a file's bytes, which the constructor takes (no copy).
  CommonDataConstructor(std::vector<uint8_t> data, bool useResourceFactory)
      : CommonDataConstructor(Shared::ByteArray::AssumeControl(std::move(data)), useResourceFactory) {}

  // The container; none (a value container's zero value) when not loaded.
  const ModelField<T>& Data() const {
    static const ModelField<T> none{};
    return mData ? mData->Container : none;
  }
  ModelField<T> TakeData() { return mData ? std::move(mData->Container) : ModelField<T>{}; }

  // The container of a blob; the blob's bytes do not stay with it.
  static ModelField<T> CreateFromBytes(Shared::ByteArray* bytes, bool useResourceFactory) {
    CommonDataConstructor constructor(bytes, useResourceFactory);
    ModelField<T> data = constructor.TakeData();
    constructor.Dispose();
    return data;
  }
  static ModelField<T> CreateFromBytes(std::vector<uint8_t> bytes, bool useResourceFactory) {
    return CreateFromBytes(Shared::ByteArray::AssumeControl(std::move(bytes)), useResourceFactory);
  }

 private:
  std::unique_ptr<BlobData<T>> mData;
};

}  // namespace Serializer
