/*
 * Unwraps a blob and finds single records in it. A lookup goes from the type's directory entry to
 * its record entry and then to a byte range, checked at each step before a reader is handed out.
 * The lookups depend on mInited, so Dispose clears that flag and the bytes but can leave the
 * directory in place.
 */
#include "serializer/tools/DataConstructor.h"

#include <algorithm>

#include "serializer/tools/ZlibInflate.h"

namespace Serializer {

namespace {

const DataTypeDesc* FindType(const std::optional<std::vector<DataTypeDesc>>& directory, int32_t staticDataId) {
  if (!directory) return nullptr;
  for (const DataTypeDesc& d : *directory) {
    if (d.DataTypeId == staticDataId) return &d;
  }
  return nullptr;
}

}  // namespace

Shared::ByteArray* DataConstructor::UnpackData(Shared::ByteArray* data) {
  if (data == nullptr) return nullptr;
  const std::vector<uint8_t>& bytes = data->Data();
  const int32_t length = std::min<int32_t>(data->Length(), int32_t(std::min<size_t>(bytes.size(), INT32_MAX)));
  if (length < 2 || bytes[0] != 0x78 || bytes[1] != 0xDA) return data;
  std::vector<uint8_t> inflated;
  try {
    inflated = Tools::ZlibInflate(bytes.data(), size_t(length), MaxInflatedSize);
  } catch (...) {
    // The reference was taken over on entry, so it has to be given up on failure too.
    data->Release();
    throw;
  }
  // Not earlier: `bytes` refers into `data` until the inflating is done.
  data->Release();
  return Shared::ByteArray::AssumeControl(std::move(inflated));
}

void DataConstructor::Dispose() {
  if (mData) mData->Dispose();
  mData = nullptr;
  mInited = false;
}

int32_t DataConstructor::GetDataStreamRecords(const std::optional<std::vector<DataTypeDesc>>& data,
                                              int32_t staticDataId) const {
  if (!mInited) return 0;
  const DataTypeDesc* type = FindType(data, staticDataId);
  if (!type || !type->refDataPos) return 0;
  return type->DataCount;
}

IBinarySerializer* DataConstructor::GetDataStream(const std::optional<std::vector<DataTypeDesc>>& directory,
                                                  int32_t staticDataId, int32_t dataId) {
  if (dataId < 1 || !mInited || !mData) return nullptr;
  // Only the first entry of a type counts.
  const DataTypeDesc* type = FindType(directory, staticDataId);
  if (!type || !type->refDataPos || size_t(dataId - 1) >= type->refDataPos->size()) return nullptr;
  const DataRecord& record = (*type->refDataPos)[size_t(dataId - 1)];
  // Summed in 64 bits, so that large 32-bit values cannot wrap and pass the check.
  if (record.pos < 0 || record.size < 0 || int64_t(record.pos) + record.size > type->DataSize) return nullptr;
  // With StartDataPos 100, pos 4 and size 6 the reader covers bytes 104 to 109, its end bound
  // being 110.
  const int64_t start = int64_t(type->StartDataPos) + record.pos;
  if (start < 0 || start + record.size > int64_t(mData->Length())) return nullptr;
  // The reader takes over one reference; without this extra one it would use up the one this
  // object holds.
  mData->AddRef();
  return &DataStreamReader::BoundedInstance(mData, int32_t(start), int32_t(start + record.size));
}

}  // namespace Serializer
