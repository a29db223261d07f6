/*
 * Carries causes through the record buffers, keeps per-stream traffic figures and checks a frame's
 * layout without applying it. Cause keys written by contexts pass through WriteCause and come back
 * through ReadCause, both of which throw on failure. The statistics add sizes into one table that
 * Flush turns into text. The frame check mirrors what Send, Session::Dispose and RemoveSubContext
 * record.
 */
#include "battle/common/sync/Synchronizer.h"

#include <algorithm>

namespace Shared::LogicSynchronizer {

void WriteCause(BufferDataWriter& writer, const CausePtr& cause) {
  // Writing reads the cause only.
  auto* model = const_cast<Battle::Common::ICause*>(cause.get());
  // The throw unwinds through the caller's open Session, whose destructor takes the half-written
  // record out of the frame.
  if (!writer.WriteDataStruct(static_cast<Serializer::IDataStruct*>(model))) {
    throw SyncRecordException("A cause could not be written");
  }
}

CausePtr ReadCause(BufferDataReader& reader) {
  std::unique_ptr<Battle::Common::ICause> cause;
  if (!reader.Add(cause)) throw SynchronizationException("A cause could not be read");
  return CausePtr(std::move(cause));
}

StatisticsCollector::StatisticsCollector() { mTable.Set("Total", SizeData{}); }

void StatisticsCollector::AddIncoming(const std::string& key, int32_t size) {
  SizeData* data = mTable.TryGet(key);
  if (data != nullptr) {
    *data = data->Add(size);
  } else {
    mTable.Set(key, SizeData{}.Add(size));
  }
}

void StatisticsCollector::InformAboutIncoming(const ISyncContextCtl<>& context, StreamId streamId, int32_t size) {
  AddIncoming("Total", size);
  std::string name = context.Name();
  // Cutting at the last '#' drops this context's own key but keeps its ancestors' keys, so
  // siblings with the same debug name share a row: "[a]#1.[b]#7" counts under "[a]#1.[b]".
  const size_t cut = name.rfind('#');
  if (cut != std::string::npos) name.resize(cut);
  AddIncoming(name + "-" + context.GetStreamName(streamId) + ":" + std::to_string(streamId.Id), size);
}

// Lists rows largest first, ties in table order. Only the scratch list is emptied, so the figures
// run on from one call to the next.
std::string StatisticsCollector::Flush() {
  for (const auto& entry : mTable) mList.emplace_back(entry.first, entry.second);
  std::stable_sort(mList.begin(), mList.end(),
                   [](const auto& a, const auto& b) { return a.second.Size > b.second.Size; });
  std::string text;
  for (const auto& [key, data] : mList) {
    text += std::to_string(data.Size) + ":" + std::to_string(data.Count) + " " + key + "\n";
  }
  mList.clear();
  return text;
}

// Element 0 holds the sizes buffer; records follow as context id, stream id and payload. With
// sizes {2}, a 7-element frame fits an add record at 1 to 4 and a removal at 5 and 6.
bool CheckSyncFrameStructure(const Buffer::MemoryBuffer& frame) {
  using Buffer::BufferElementType;
  const int32_t count = frame.Count();
  if (count == 0) return false;
  Buffer::BufferElement head = frame.At(0);
  if (head.Type() != BufferElementType::Buffer || head.ObjectHolder() == nullptr) return false;
  const Buffer::MemoryBuffer* sizes = Buffer::MemoryBuffer::TryCast(head.ObjectHolder()->ShowBufferUnsafe());
  if (sizes == nullptr) return false;
  const int32_t sizeCount = sizes->Count();
  for (int32_t i = 0; i < sizeCount; ++i) {
    // Checked up front so that the AsUInt16 on a size below cannot mismatch.
    if (sizes->At(i).Type() != BufferElementType::UInt16) return false;
  }
  int32_t position = 1;
  int32_t nextSize = 0;
  while (position < count) {
    if (position + 1 >= count) return false;
    Buffer::BufferElement id = frame.At(position);
    Buffer::BufferElement stream = frame.At(position + 1);
    uint16_t streamId = 0;
    // Types first: a mismatching As* on a copy would release what the
    // element in the frame holds.
    if (id.Type() != BufferElementType::Int32 || stream.Type() != BufferElementType::UInt16) return false;
    stream.AsUInt16(streamId);
    position += 2;
    // A removal is written without a Session, so it has no payload and uses up no size entry.
    if (streamId == SynchronizerConsts::RemoveContextStreamId.Id) continue;
    if (nextSize >= sizeCount) return false;
    Buffer::BufferElement sizeElement = sizes->At(nextSize++);
    uint16_t size = 0;
    sizeElement.AsUInt16(size);
    // Sizes exclude the two header elements, as Session starts counting after them.
    if (size > count - position) return false;
    position += size;
  }
  // A leftover size means the records and sizes disagree.
  return nextSize == sizeCount;
}

}  // namespace Shared::LogicSynchronizer
