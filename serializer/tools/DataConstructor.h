#pragma once

// The loader of static-data blobs: inflates a wrapped blob, reads its header
// with the calling thread's reader and hands out readers over single records
// of the record area.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "log/Log.h"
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
  // to the end of the blob; null when there is no such record or it does not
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

  // The blob's bytes: inflated when they start with 78 DA, else `data` itself.
  static BlobBytes UnpackData(BlobBytes data);

 protected:
  DataConstructor() = default;

  // Loads a blob: `dataInfo` receives the header object (null when the header
  // could not be read). True exactly when the header was read completely.
  // A failure of the bytes themselves (a damaged compressed stream, a read
  // past the end) raises.
  template <class T, class F>
  bool SetBlobData(BlobBytes data, std::unique_ptr<T>& dataInfo, bool useResourceFactory) {
    if (!data) return false;
    mData = UnpackData(std::move(data));
    DataReader& reader = useResourceFactory ? DataStreamReader::ThreadInstance<F>(mData, 0)
                                            : DataStreamReader::ThreadInstance(mData, 0);
    dataInfo = std::make_unique<T>();
    mInited = dataInfo->Serialize(reader);
    if (!mInited) {
      dataInfo.reset();
      Shared::Log::e("Wrong data. Read = {0}.", mInited, reader.Reader.BufferSize(), reader.Reader.BufferPos());
    }
    reader.Reader.Reset();
    if (dataInfo) mDataDesc = dataInfo->DataDesc;
    return mInited;
  }

 private:
  IBinarySerializer* GetDataStream(const std::optional<std::vector<DataTypeDesc>>& directory, int32_t staticDataId,
                                   int32_t dataId);

  std::optional<std::vector<DataTypeDesc>> mDataDesc;
  BlobBytes mData;
  bool mInited = false;
};

// A loaded blob whose container is a T, its header read with factory F when
// `useResourceFactory` is true (model ids), else without model ids.
template <class T, class F>
class CommonDataConstructor : public DataConstructor {
 public:
  // A failure of the bytes is logged and raised again.
  CommonDataConstructor(BlobBytes data, bool useResourceFactory) {
    try {
      SetBlobData<BlobData<T>, F>(std::move(data), mData, useResourceFactory);
    } catch (...) {
      Shared::Log::e("Failed to set blob data, maybe you forgot to export all resources (KEB->Export All)");
      throw;
    }
  }
  CommonDataConstructor(std::vector<uint8_t> data, bool useResourceFactory)
      : CommonDataConstructor(std::make_shared<const std::vector<uint8_t>>(std::move(data)), useResourceFactory) {}

  // The container; none (a value container's zero value) when not loaded.
  const ModelField<T>& Data() const {
    static const ModelField<T> none{};
    return mData ? mData->Container : none;
  }
  ModelField<T> TakeData() { return mData ? std::move(mData->Container) : ModelField<T>{}; }

  // The container of a blob; the blob's bytes do not stay with it.
  static ModelField<T> CreateFromBytes(BlobBytes bytes, bool useResourceFactory) {
    CommonDataConstructor constructor(std::move(bytes), useResourceFactory);
    return constructor.TakeData();
  }
  static ModelField<T> CreateFromBytes(std::vector<uint8_t> bytes, bool useResourceFactory) {
    return CreateFromBytes(std::make_shared<const std::vector<uint8_t>>(std::move(bytes)), useResourceFactory);
  }

 private:
  std::unique_ptr<BlobData<T>> mData;
};

}  // namespace Serializer
