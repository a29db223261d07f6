/*
 * Supplies the log lines of the component templates and the per-thread buffers through which a
 * component's whole state becomes a block and back. Sending runs Begin, ReadWriteFull, End;
 * receiving runs ReaderOver, then ReadWriteFull. Each thread has one writer and one reader, so a
 * block must be finished before the next is begun on that thread.
 */
#include "battle/common/entities/Components.h"

#include <span>
#include <vector>

#include "core/bytes/ByteArray.h"
#include "log/Log.h"
#include "serializer/extensions/DataReaderWithPool.h"
#include "serializer/extensions/DataWriterWithPool.h"

namespace Shared::Battle::Common {

namespace ComponentsDetail {

void LogUnknownMode() { Log::e("Unknown component op mode"); }

void LogFailedToApply(const std::string& componentName) { Log::e("Failed to apply event: {0}", componentName); }

void LogOverflown(const std::string& componentName, int32_t count) {
  Log::e("OVERFLOWN {0} {1}", componentName, count);
}

}  // namespace ComponentsDetail

namespace WholeState {

namespace {

// Whole-state blocks have their own writer and reader, apart from the
// thread's protocol writer and reader: a component may send its block while
// a message is being written or read on the same thread.
Serializer::Extensions::Pool::DataWriterWithPool& ThreadWriter() {
  thread_local Serializer::Extensions::Pool::DataWriterWithPool writer;
  return writer;
}

// Holds the bytes beside the reader, so that they outlive the ReaderOver call that fills them.
struct ThreadReader {
  Serializer::Extensions::Pool::DataReaderWithPool Reader;
  std::vector<uint8_t> Bytes;
};

ThreadReader& TheReader() {
  thread_local ThreadReader reader;
  return reader;
}

}  // namespace

Serializer::IBinarySerializer& BlockWriter::Begin() {
  auto& writer = ThreadWriter();
  writer.Reset();
  return writer;
}

// The count is the full size written, even when the block cannot hold it; CollectEvents compares
// it with CAPACITY to detect the overflow.
Shared::Union::Bytes71 BlockWriter::End(int32_t& count) {
  auto& writer = ThreadWriter();
  int32_t size = 0;
  const std::vector<uint8_t>& bytes = writer.Writer.ShowByteDataUnsafe(size);
  count = size;
  return Shared::Union::Array::CopyOf<Shared::Union::Bytes71, uint8_t>(
      std::span<const uint8_t>(bytes.data(), size_t(size)), true, 0, size);
}

Serializer::IBinarySerializer& ReaderOver(const Shared::Union::Bytes71& block) {
  ThreadReader& r = TheReader();
  // A negative length is read as 0: cast to size_t, -1 would ask resize for an enormous buffer.
  const int32_t length = block.Length() < 0 ? 0 : block.Length();
  r.Bytes.resize(size_t(length));
  for (int32_t i = 0; i < length; ++i) r.Bytes[size_t(i)] = block.Item(i);
  r.Reader.Reset(Shared::ByteArray::View(r.Bytes, length));
  return r.Reader;
}

// Answers for the block last given to ReaderOver on this thread.
bool ReadToEnd() { return TheReader().Reader.IsEndOfBuffer(); }

}  // namespace WholeState

VoidEntityEventListener& VoidEntityEventListener::Instance() {
  static VoidEntityEventListener instance;
  return instance;
}

}  // namespace Shared::Battle::Common
