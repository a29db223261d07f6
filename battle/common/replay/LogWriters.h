#pragma once

// The sinks of replay bytes (ILogWriter, declared with the tick records that
// write to it). The file content is a gzip stream of the byte blocks given
// to Write, in call order.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "battle/common/tick/ILogWriter.h"
#include "core/concurrent/TinyConcurrentQueue.h"
#include "platform/files/TemporaryFiles.h"

namespace Serializer::Tools {
class GzipStreamWriter;
}

namespace Shared::Battle::Common {

// Compresses into the file as it goes, level 6, and sync-flushes after
// every block: the file is a readable prefix after each Write. Opening the
// file raises Shared::IOException. A writer whose file nobody reads before
// Close (flushEveryBlock false) lets the stream run on between blocks: the
// same content, in fewer and larger deflate blocks, at about two thirds of
// the compression work.
class FileStreamLogWriter final : public ILogWriter {
 public:
  FileStreamLogWriter(const std::string& replayDir, const std::string& replayName, std::string commitSHA,
                      bool fullState, bool flushEveryBlock = true);
  ~FileStreamLogWriter() override;
  const std::string& CommitSHA() const override { return mCommitSHA; }
  bool FullState() const override { return mFullState; }
  using ILogWriter::Write;
  void Write(const uint8_t* data, int32_t offset, int32_t count) override;
  // Ends the gzip stream and closes the file; once.
  void Close() override;
  const std::string& Path() const { return mPath; }

 private:
  std::string mCommitSHA;
  bool mFullState;
  bool mFlushEveryBlock;
  std::string mPath;
  std::FILE* mFile = nullptr;
  std::unique_ptr<Serializer::Tools::GzipStreamWriter> mStream;
};

// A replay file that appears whole or not at all, and never in place of
// another: written like FileStreamLogWriter into a hidden temporary file of
// the same folder, which Close links to the replay's name, or to the first
// free "<stem> (2)<extension>", "<stem> (3)<extension>"... when another run
// got there first. Opening raises Shared::IOException; so does Close when
// the file cannot be published (the temporary file is then removed).
//
// Nobody reads the temporary file, so the stream is not flushed block by
// block, and the compression and the writing run on a thread of the
// writer's own: Write appends the block to the pending bytes and returns;
// the thread takes them in batches of at least WAKE_BYTES (all that is left
// on Close) and compresses them in their order (the bytes of a
// FileStreamLogWriter that does not flush every block). A write that failed
// there is raised by the next Write or by Close. Once the two batch buffers
// have grown to the largest batch, a Write allocates nothing.
class PublishedFileLogWriter final : public ILogWriter {
 public:
  PublishedFileLogWriter(const std::string& replayDir, const std::string& replayName, std::string commitSHA,
                         bool fullState);
  // Closes and publishes what was written, when Close was not called.
  ~PublishedFileLogWriter() override;
  const std::string& CommitSHA() const override { return mFile->CommitSHA(); }
  bool FullState() const override { return mFile->FullState(); }
  using ILogWriter::Write;
  void Write(const uint8_t* data, int32_t offset, int32_t count) override;
  // Waits for the blocks written so far, ends the stream and publishes the
  // file; once.
  void Close() override;
  // The published file after Close; before it, the name it is meant to get.
  const std::string& Path() const { return mPath; }
  const std::string& TemporaryPath() const { return mFile->Path(); }

 private:
  void Run();
  // Stops the thread once the blocks written so far are in the file.
  void Drain();

  std::string mDir;
  std::string mName;
  std::string mPath;
  std::unique_ptr<FileStreamLogWriter> mFile;
  std::unique_ptr<Platform::Files::TemporaryFileGuard> mGuard;
  bool mClosed = false;
  std::mutex mMutex;
  std::condition_variable mWake;
  // The bytes of the blocks not yet taken by the thread, in their order.
  static constexpr size_t WAKE_BYTES = 64 * 1024;
  std::vector<uint8_t> mPending;
  // The thread waits for a batch.
  bool mIdle = false;
  bool mStopping = false;
  std::exception_ptr mFailure;
  std::thread mThread;
};

// Compresses into memory, level 9; the file is created only by Close.
class MemoryStreamLogWriter final : public ILogWriter {
 public:
  MemoryStreamLogWriter(const std::string& replayDir, const std::string& replayName, std::string commitSHA,
                        bool fullState);
  ~MemoryStreamLogWriter() override;
  const std::string& CommitSHA() const override { return mCommitSHA; }
  bool FullState() const override { return mFullState; }
  using ILogWriter::Write;
  void Write(const uint8_t* data, int32_t offset, int32_t count) override;
  void Close() override;
  const std::string& ReplayPath() const { return mReplayPath; }

 private:
  std::string mCommitSHA;
  bool mFullState;
  std::string mReplayPath;
  std::vector<uint8_t> mMemoryStream;
  std::unique_ptr<Serializer::Tools::GzipStreamWriter> mZipStream;
  bool mClosed = false;
};

// Any thread writes (a copy goes on a lock-free queue); one thread flushes
// the blocks to the wrapped writer in write order. Close flushes what is
// left and closes the wrapped writer, once: a replay written through the
// buffer is complete on disk after Close.
class LogWriterConcurrentBuffer final : public ILogWriter {
 public:
  // The wrapped writer is owned.
  explicit LogWriterConcurrentBuffer(std::unique_ptr<ILogWriter> logWriter);
  ~LogWriterConcurrentBuffer() override;
  const std::string& CommitSHA() const override { return mLogWriter->CommitSHA(); }
  bool FullState() const override { return mLogWriter->FullState(); }
  using ILogWriter::Write;
  void Write(const uint8_t* data, int32_t offset, int32_t count) override;
  void Flush();
  void Close() override;
  ILogWriter& Wrapped() const { return *mLogWriter; }

 private:
  std::unique_ptr<ILogWriter> mLogWriter;
  Shared::TinyConcurrentQueue<std::vector<uint8_t>*> mQueue;
  std::atomic<bool> mClosed{false};
};

// The joined path of a folder and a file name.
std::string JoinReplayPath(const std::string& replayDir, const std::string& replayName);

}  // namespace Shared::Battle::Common
