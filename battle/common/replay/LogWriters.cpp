#include "battle/common/replay/LogWriters.h"

#include <cerrno>
#include <cstring>

#include "core/Exceptions.h"
#include "serializer/tools/GzipStream.h"

namespace Shared::Battle::Common {

std::string JoinReplayPath(const std::string& replayDir, const std::string& replayName) {
  if (replayDir.empty()) return replayName;
  if (replayDir.back() == '/') return replayDir + replayName;
  return replayDir + "/" + replayName;
}

namespace {
std::FILE* OpenForWriting(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) throw Shared::IOException("Can't create the replay file " + path + ": " + std::strerror(errno));
  return file;
}

void WriteAll(std::FILE* file, const uint8_t* data, size_t size, const std::string& path) {
  if (size > 0 && std::fwrite(data, 1, size, file) != size) {
    throw Shared::IOException("Can't write the replay file " + path);
  }
}

void CheckRange(const uint8_t* data, int32_t offset, int32_t count) {
  if (offset < 0 || count < 0 || (data == nullptr && count > 0)) {
    throw Shared::ArgumentOutOfRangeException("A replay block outside its array");
  }
}
}  // namespace

FileStreamLogWriter::FileStreamLogWriter(const std::string& replayDir, const std::string& replayName,
                                         std::string commitSHA, bool fullState)
    : mCommitSHA(std::move(commitSHA)), mFullState(fullState), mPath(JoinReplayPath(replayDir, replayName)) {
  mFile = OpenForWriting(mPath);
  std::FILE* file = mFile;
  const std::string path = mPath;
  mStream = std::make_unique<Serializer::Tools::GzipStreamWriter>(
      6, [file, path](const uint8_t* data, size_t size) { WriteAll(file, data, size, path); });
}

FileStreamLogWriter::~FileStreamLogWriter() {
  try {
    Close();
  } catch (...) {
    // Nothing to report to at destruction: the prefix on disk stays readable.
  }
}

void FileStreamLogWriter::Write(const uint8_t* data, int32_t offset, int32_t count) {
  if (mFile == nullptr) throw Shared::InvalidOperationException("The replay writer is closed");
  CheckRange(data, offset, count);
  mStream->Write(data + offset, size_t(count), true);
  if (std::fflush(mFile) != 0) throw Shared::IOException("Can't flush the replay file " + mPath);
}

void FileStreamLogWriter::Close() {
  if (mFile == nullptr) return;
  std::FILE* file = mFile;
  try {
    mStream->Finish();
  } catch (...) {
    mFile = nullptr;
    std::fclose(file);
    throw;
  }
  mStream.reset();
  mFile = nullptr;
  if (std::fclose(file) != 0) throw Shared::IOException("Can't close the replay file " + mPath);
}

MemoryStreamLogWriter::MemoryStreamLogWriter(const std::string& replayDir, const std::string& replayName,
                                             std::string commitSHA, bool fullState)
    : mCommitSHA(std::move(commitSHA)), mFullState(fullState), mReplayPath(JoinReplayPath(replayDir, replayName)) {
  mZipStream = std::make_unique<Serializer::Tools::GzipStreamWriter>(
      9, [this](const uint8_t* data, size_t size) { mMemoryStream.insert(mMemoryStream.end(), data, data + size); });
}

MemoryStreamLogWriter::~MemoryStreamLogWriter() = default;

void MemoryStreamLogWriter::Write(const uint8_t* data, int32_t offset, int32_t count) {
  if (mClosed) throw Shared::InvalidOperationException("The replay writer is closed");
  CheckRange(data, offset, count);
  mZipStream->Write(data + offset, size_t(count), false);
}

void MemoryStreamLogWriter::Close() {
  if (mClosed) return;
  mClosed = true;
  mZipStream->Finish();
  std::FILE* file = OpenForWriting(mReplayPath);
  try {
    WriteAll(file, mMemoryStream.data(), mMemoryStream.size(), mReplayPath);
  } catch (...) {
    std::fclose(file);
    throw;
  }
  if (std::fclose(file) != 0) throw Shared::IOException("Can't close the replay file " + mReplayPath);
}

LogWriterConcurrentBuffer::LogWriterConcurrentBuffer(std::unique_ptr<ILogWriter> logWriter)
    : mLogWriter(std::move(logWriter)) {}

LogWriterConcurrentBuffer::~LogWriterConcurrentBuffer() {
  std::vector<uint8_t>* block = nullptr;
  while (mQueue.TryPop(block)) delete block;
}

void LogWriterConcurrentBuffer::Write(const uint8_t* data, int32_t offset, int32_t count) {
  CheckRange(data, offset, count);
  auto* block = new std::vector<uint8_t>(data + offset, data + offset + count);
  mQueue.Put(block);
}

void LogWriterConcurrentBuffer::Flush() {
  std::vector<uint8_t>* block = nullptr;
  while (mQueue.TryPop(block)) {
    std::unique_ptr<std::vector<uint8_t>> owned(block);
    mLogWriter->Write(owned->data(), 0, int32_t(owned->size()));
  }
}

void LogWriterConcurrentBuffer::Close() {
  if (mClosed.exchange(true)) return;
  Flush();
  mLogWriter->Close();
}

}  // namespace Shared::Battle::Common
