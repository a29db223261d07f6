#include "battle/common/replay/LogWriters.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include <unistd.h>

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
                                         std::string commitSHA, bool fullState, bool flushEveryBlock)
    : mCommitSHA(std::move(commitSHA)),
      mFullState(fullState),
      mFlushEveryBlock(flushEveryBlock),
      mPath(JoinReplayPath(replayDir, replayName)) {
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
  mStream->Write(data + offset, size_t(count), mFlushEveryBlock);
  if (mFlushEveryBlock && std::fflush(mFile) != 0) throw Shared::IOException("Can't flush the replay file " + mPath);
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

namespace {
// A name no other writer of this or another process picks.
std::string TemporaryReplayName(const std::string& replayName) {
  static std::atomic<uint32_t> next{0};
  return "." + replayName + "." + std::to_string(::getpid()) + "." + std::to_string(next.fetch_add(1)) + ".part";
}

// "<stem> (n)<extension>": "2026.01.01 00-00-00.replay.zip" gives
// "2026.01.01 00-00-00 (2).replay.zip"; another name numbers before its last dot.
std::string NumberedReplayName(const std::string& replayName, int32_t n) {
  static constexpr std::string_view REPLAY = ".replay.zip";
  size_t dot = replayName.size();
  if (replayName.size() > REPLAY.size() &&
      replayName.compare(replayName.size() - REPLAY.size(), REPLAY.size(), REPLAY) == 0) {
    dot = replayName.size() - REPLAY.size();
  } else if (const size_t last = replayName.rfind('.'); last != std::string::npos && last > 0) {
    dot = last;
  }
  return replayName.substr(0, dot) + " (" + std::to_string(n) + ")" + replayName.substr(dot);
}
}  // namespace

PublishedFileLogWriter::PublishedFileLogWriter(const std::string& replayDir, const std::string& replayName,
                                               std::string commitSHA, bool fullState)
    : mDir(replayDir), mName(replayName), mPath(JoinReplayPath(replayDir, replayName)) {
  const std::string temporary = TemporaryReplayName(replayName);
  // A run stopped by a signal removes the hidden file on its way out: it is
  // registered before it is made.
  mGuard = std::make_unique<Platform::Files::TemporaryFileGuard>(JoinReplayPath(replayDir, temporary));
  mFile = std::make_unique<FileStreamLogWriter>(replayDir, temporary, std::move(commitSHA), fullState,
                                                false);
  mPending.reserve(2 * WAKE_BYTES);
}

PublishedFileLogWriter::~PublishedFileLogWriter() {
  try {
    Close();
  } catch (...) {
    // Nothing to report to at destruction.
  }
  // Close stops the thread even when it throws; this is for the case where
  // stopping itself failed.
  if (mThread.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mMutex);
      mStopping = true;
    }
    mWake.notify_one();
    mThread.join();
  }
}

void PublishedFileLogWriter::Write(const uint8_t* data, int32_t offset, int32_t count) {
  if (mClosed) throw Shared::InvalidOperationException("The replay writer is closed");
  CheckRange(data, offset, count);
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mFailure) std::rethrow_exception(mFailure);
    mPending.insert(mPending.end(), data + offset, data + offset + count);
    // The thread is woken for a batch of blocks, not for each one: a wake
    // per tick costs more than the compression of its block.
    wake = mIdle && mPending.size() >= WAKE_BYTES;
  }
  if (!mThread.joinable()) mThread = std::thread([this] { Run(); });
  if (wake) mWake.notify_one();
}

void PublishedFileLogWriter::Run() {
  // Swapped with the pending bytes: once both have grown to the largest
  // batch, no write allocates.
  std::vector<uint8_t> batch;
  batch.reserve(2 * WAKE_BYTES);
  std::unique_lock<std::mutex> lock(mMutex);
  for (;;) {
    mIdle = true;
    mWake.wait(lock, [this] { return mStopping || mPending.size() >= WAKE_BYTES; });
    mIdle = false;
    if (mPending.empty()) return;  // stopping, and everything is written
    batch.swap(mPending);
    const bool failed = static_cast<bool>(mFailure);
    lock.unlock();
    // In their order, on this thread alone; after a failure the rest are
    // dropped (the next Write or Close reports it). The blocks' bounds do
    // not matter: the stream is not flushed between them.
    std::exception_ptr failure;
    if (!failed) {
      try {
        mFile->Write(batch.data(), 0, static_cast<int32_t>(batch.size()));
      } catch (...) {
        failure = std::current_exception();
      }
    }
    batch.clear();
    lock.lock();
    if (failure && !mFailure) mFailure = failure;
  }
}

void PublishedFileLogWriter::Drain() {
  if (!mThread.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mStopping = true;
  }
  mWake.notify_one();
  mThread.join();
  mStopping = false;
}

void PublishedFileLogWriter::Close() {
  if (mClosed) return;
  mClosed = true;
  namespace fs = std::filesystem;
  const fs::path temporary = mFile->Path();
  // However Close ends, the hidden file is gone or published.
  const std::unique_ptr<Platform::Files::TemporaryFileGuard> guard = std::move(mGuard);
  std::error_code ignored;
  try {
    Drain();
    if (mFailure) std::rethrow_exception(mFailure);
    mFile->Close();
  } catch (...) {
    try {
      mFile->Close();
    } catch (...) {
      // The first failure is the one reported.
    }
    fs::remove(temporary, ignored);
    throw;
  }
  // A hard link never replaces an existing file: the first free name wins,
  // also against another run publishing at the same moment.
  for (int32_t n = 1; n <= 10000; ++n) {
    const std::string name = n == 1 ? mName : NumberedReplayName(mName, n);
    const std::string path = JoinReplayPath(mDir, name);
    std::error_code error;
    fs::create_hard_link(temporary, path, error);
    if (!error) {
      fs::remove(temporary, ignored);
      mPath = path;
      return;
    }
    if (error == std::errc::file_exists) continue;
    // A file system without hard links: a rename, after the name was
    // found free.
    if (fs::exists(path, ignored)) continue;
    fs::rename(temporary, path, error);
    if (!error) {
      mPath = path;
      return;
    }
    fs::remove(temporary, ignored);
    throw Shared::IOException("Can't publish the replay file " + path + ": " + error.message());
  }
  fs::remove(temporary, ignored);
  throw Shared::IOException("No free name for the replay file " + mPath);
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
