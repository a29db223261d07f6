#include "log/consumers/FileLogConsumers.h"

#include <charconv>
#include <filesystem>
#include <system_error>

#include "log/buffer/LogFormatters.h"
#include "log/consumers/ConsumerRetirement.h"
#include "platform/files/Files.h"

namespace LogConsumers {

namespace fs = std::filesystem;

namespace {

Shared::DateTime UtcDateOfUnixMs(int64_t unixMs) {
  return Shared::DateTime(Shared::DateTime::UnixEpochTicks + unixMs * Shared::SystemTimeSpan::TicksPerMillisecond,
                          Shared::DateTimeKind::Utc)
      .Date();
}

std::string FourDigits(int64_t value) {
  std::string digits = std::to_string(value);
  if (value >= 0 && digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  return digits;
}

// The pools of the two formats; they live for the process.
BytesBufferPool& MakePool(std::function<BytesBuffer*()> make) {
  auto* pool = new Shared::Pooling::ConcurrentPool<BytesBuffer*>(
      std::make_unique<Shared::LambdaConstructor<BytesBuffer*>>(std::move(make)), 16);
  return *pool;
}

// What outlives a released consumer until a pool thread drops it: the
// driver goes first (joining its thread), then the flusher it ticked.
struct FileRetiree {
  std::unique_ptr<FileFlusher> Flusher;
  std::shared_ptr<Shared::ILogicDriverCtl> Driver;
  ~FileRetiree() {
    Driver.reset();
    Flusher.reset();
  }
};

}  // namespace

// ------------------------------------------------------------------ FileFlusher

FileFlusher::FileFlusher(std::string currentLogFileName, int64_t maxSize, bool splitByDate, bool splitByRun,
                         BytesBuffer* logsBuffer, FileErrorHandler onError, const Shared::IDateTimeProvider& clock)
    : _maxSize(maxSize),
      _splitByDate(splitByDate),
      _splitByRun(splitByRun),
      _logsBuffer(logsBuffer),
      _onError(std::move(onError)),
      _currentLogFileName(std::move(currentLogFileName)),
      mClock(&clock) {
  sLiveCount.fetch_add(1, std::memory_order_acq_rel);
}

std::atomic<int32_t> FileFlusher::sLiveCount{0};

FileFlusher::~FileFlusher() { sLiveCount.fetch_sub(1, std::memory_order_acq_rel); }

Shared::DateTime FileFlusher::Today() const { return mClock->Now().Date(); }

int64_t FileFlusher::CurrentLogSize() const {
  std::lock_guard<std::mutex> lock(mLock);
  return _currentLogSize;
}

std::string FileFlusher::GetNextFileName(const std::string& fileName, Shared::DateTime date) {
  std::string name = fileName + "." + date.ToString("yyyy.MM.dd");
  if (!fs::exists(name)) return name;
  const fs::path path(name);
  const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const std::string stem = path.filename().string() + "_";
  int64_t largest = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    const std::string sibling = entry.path().filename().string();
    if (sibling.size() != stem.size() + 4 || sibling.compare(0, stem.size(), stem) != 0) continue;
    const size_t cut = sibling.rfind('_') + 1;
    int64_t number = 0;
    const char* first = sibling.data() + cut;
    const char* last = sibling.data() + sibling.size();
    const auto parsed = std::from_chars(first, last, number);
    if (parsed.ec != std::errc() || parsed.ptr != last) continue;
    if (number > largest) largest = number;
  }
  return name + "_" + FourDigits(largest + 1);
}

void FileFlusher::OpenFile() {
  _currentLogFileStream = std::make_unique<Platform::Files::AppendStream>(_currentLogFileName, _logFileBufferSize);
  _currentLogSize = _currentLogFileStream->Length();
  _currentLogDate = Today();
}

void FileFlusher::CloseFile() {
  if (!_currentLogFileStream) return;
  std::unique_ptr<Platform::Files::AppendStream> stream = std::move(_currentLogFileStream);
  stream->Close();
}

void FileFlusher::DrainIntoFile() {
  auto segments = _logsBuffer->GetEnumerator();
  while (segments.MoveNext()) {
    const BytesBuffer::Segment& segment = segments.Current();
    _currentLogFileStream->Write(segment.Data(), size_t(segment.Count));
    _currentLogSize += segment.Count;
  }
}

void FileFlusher::Report(const std::exception& error) {
  if (!_onError) return;
  try {
    _onError(error);
  } catch (...) {
    // The handler's own failure stays here: file errors never travel further.
  }
}

bool FileFlusher::LogicStarted(Shared::ILogicDriverCtl* driver) {
  std::lock_guard<std::mutex> lock(mLock);
  try {
    _driver = driver;
    const fs::path path(_currentLogFileName);
    if (path.has_parent_path() && !fs::exists(path.parent_path())) fs::create_directories(path.parent_path());
    _currentLogDate = Today();
    if (fs::exists(path)) {
      const Shared::DateTime written = UtcDateOfUnixMs(Platform::Files::LastWriteTimeUnixMs(_currentLogFileName));
      const bool outdated = _splitByDate && written != _currentLogDate;
      const bool full = _maxSize > 0 && int64_t(fs::file_size(path)) >= _maxSize;
      if (outdated || full || _splitByRun)
        Platform::Files::MoveFile(_currentLogFileName, GetNextFileName(_currentLogFileName, written));
    }
    OpenFile();
    return true;
  } catch (const std::exception& error) {
    _currentLogFileStream.reset();
    _driver = nullptr;
    Shared::LogicDetail::OrFront(driver != nullptr ? driver->Log() : nullptr)->wtf(error);
    return false;
  }
}

void FileFlusher::LogicTick() {
  std::lock_guard<std::mutex> lock(mLock);
  if (mStopped) return;
  try {
    const bool outdated = _splitByDate && _currentLogDate != Today();
    const bool full = _maxSize > 0 && _currentLogSize >= _maxSize;
    if (outdated || full) {
      if (_currentLogFileStream) CloseFile();
      if (fs::exists(_currentLogFileName))
        Platform::Files::MoveFile(_currentLogFileName, GetNextFileName(_currentLogFileName, _currentLogDate));
      OpenFile();
    } else if (!_currentLogFileStream) {
      // An earlier tick lost the file: try again.
      OpenFile();
    }
    DrainIntoFile();
    _currentLogFileStream->Flush();
  } catch (const std::exception& error) {
    Report(error);
  }
}

void FileFlusher::LogicStopped() {
  std::lock_guard<std::mutex> lock(mLock);
  _driver = nullptr;
  if (mStopped || !_currentLogFileStream) return;
  try {
    DrainIntoFile();
    CloseFile();
  } catch (const std::exception& error) {
    _currentLogFileStream.reset();
    Report(error);
  }
}

void FileFlusher::Stop() {
  Shared::ILogicDriverCtl* driver = nullptr;
  {
    std::lock_guard<std::mutex> lock(mLock);
    if (mStopped) return;
    mStopped = true;
    try {
      if (_currentLogFileStream) {
        DrainIntoFile();
        CloseFile();
      }
    } catch (const std::exception& error) {
      _currentLogFileStream.reset();
      Report(error);
    }
    driver = _driver;
    _driver = nullptr;
  }
  if (driver != nullptr) driver->Stop();
}

// ---------------------------------------------------------- BaseFileLogConsumer

BaseFileLogConsumer::BaseFileLogConsumer(Shared::IPeriodicLogicRunner& logicRunner, Shared::DeltaTime flushInterval,
                                         const std::string& fileName, int64_t maxSize, bool splitByDate,
                                         bool splitByRun, BytesBufferPool& bytesBufferPool, FileErrorHandler onError,
                                         const Shared::IDateTimeProvider& clock)
    : _bytesBufferPool(&bytesBufferPool), _logicRunner(&logicRunner), _accumulator(bytesBufferPool.Acquire()) {
  try {
    _fileFlusher = std::make_unique<FileFlusher>(fileName, maxSize, splitByDate, splitByRun, _accumulator,
                                                 std::move(onError), clock);
    mDriver = _logicRunner->Run(_fileFlusher.get(), flushInterval);
  } catch (...) {
    _fileFlusher.reset();
    _accumulator->Clear();
    _bytesBufferPool->Release(_accumulator);
    throw;
  }
}

BaseFileLogConsumer::~BaseFileLogConsumer() = default;

void BaseFileLogConsumer::Message(const Shared::Log::MessageData& logMessage) { _accumulator->Write(logMessage); }

void BaseFileLogConsumer::AddRef() { _refCount.fetch_add(1, std::memory_order_acq_rel); }

void BaseFileLogConsumer::Release() {
  if (_refCount.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  _fileFlusher->Stop();
  _accumulator->Clear();
  _bytesBufferPool->Release(_accumulator);
  _accumulator = nullptr;
  auto* retiree = new FileRetiree{std::move(_fileFlusher), std::move(mDriver)};
  Detail::RetireOnPool(Platform::Threading::ThreadPool::Default(), retiree);
  delete this;
}

BytesBufferPool& FileLogConsumer::DefaultBytesPool() {
  static BytesBufferPool& pool = MakePool([] { return new BytesBuffer(std::make_unique<FileLogFormatter>()); });
  return pool;
}

BytesBufferPool& RawJsonFileLogConsumer::JsonBytesPool() {
  static BytesBufferPool& pool =
      MakePool([] { return new BytesBuffer(std::make_unique<RawJsonFileLogFormatter>()); });
  return pool;
}

}  // namespace LogConsumers
