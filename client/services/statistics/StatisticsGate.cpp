/*
 * Collects events from many threads, keeps them in numbered batch files and posts them in bulk
 * from one uploader thread. Event only pushes onto a queue; the timer wakes the uploader, which
 * moves the queue into batches, saves them, takes one batch and sends it. A 2xx answer deletes the
 * batch and its file, and any other outcome puts it back in the queue. Create has to come before
 * Initialize, and until Initialize supplies both a URL and a key the passes only save. mQueueLock
 * guards the batches, mSettingsLock the URL and headers, and gEventsLifetime the deletion of the
 * gate.
 */
#include "client/services/statistics/StatisticsGate.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <exception>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>
#include <system_error>

#include "client/app/account/HttpClient.h"
#include "core/text/Base64.h"
#include "log/Log.h"
#include "log/setup/PersistentDataPath.h"
#include "platform/loop/EngineLoop.h"
#include "platform/threading/Thread.h"
#include "platform/web/WebRequest.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/IDataStructFactory.h"
#include "client/services/statistics/StatisticsEvents.h"
#include "platform/files/Files.h"

namespace Services::Statistics {

namespace fs = std::filesystem;
using Shared::Log;

// The gate's periodic timer: a routine on the engine loop every SendDelay
// seconds of real time.
class StatisticsGateTimer final : public Platform::Loop::Behaviour {
 public:
  StatisticsGateTimer(StatisticsGate& gate, double seconds) : Behaviour("StatisticsGateTimer") {
    DontDestroyOnLoad();
    StatisticsGate* g = &gate;
    StartRoutine([g, seconds, first = true]() mutable {
      // The first run only starts the wait, so the first wake-up comes one full delay after
      // construction.
      if (!first) g->Tick();
      first = false;
      return Platform::Loop::Wait::SecondsRealtime(seconds);
    });
  }
};

namespace {

std::atomic<StatisticsGate*> gInstance{nullptr};
// Events arrive from pool threads; the gate is deleted only once no event
// is being added to it.
std::shared_mutex gEventsLifetime;

// The batch number of a file name of ours, or none.
std::optional<int64_t> PartNumber(const std::string& name) {
  const std::string prefix = StatisticsGate::EventQueuePersistent::PART_FILE_PREFIX;
  const std::string suffix = StatisticsGate::EventQueuePersistent::PART_FILE_SUFFIX;
  // At least one character must stand between prefix and suffix; this also keeps both compares and
  // the number range below inside the name.
  if (name.size() <= prefix.size() + suffix.size()) return std::nullopt;
  if (name.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) return std::nullopt;
  const char* begin = name.data() + prefix.size();
  const char* end = name.data() + name.size() - suffix.size();
  int64_t n = 0;
  const auto r = std::from_chars(begin, end, n);
  // The whole middle part has to be a number: 12x stops at the x and is refused, and a value too
  // large for 64 bits sets ec.
  if (r.ec != std::errc() || r.ptr != end) return std::nullopt;
  return n;
}

void RemoveFile(const std::string& path) {
  // A batch held in memory only has an empty path and no file to remove.
  if (path.empty()) return;
  std::error_code ignored;
  fs::remove(path, ignored);
}

}  // namespace

// --- EventsBatch ---

StatisticsGate::EventsBatch::EventsBatch(std::string path) : mPath(std::move(path)) {}

// A missing file gives an empty batch, while one that is too large, unreadable or malformed enough
// to throw gives null. The queue's Load takes null as the sign to remove that entry from the
// folder.
std::unique_ptr<StatisticsGate::EventsBatch> StatisticsGate::EventsBatch::Load(const std::string& path) {
  try {
    auto batch = std::make_unique<EventsBatch>(path);
    std::error_code ec;
    if (!fs::exists(path, ec)) return batch;
    const auto size = fs::file_size(path, ec);
    if (ec) throw std::runtime_error("cannot read the size of " + path + ": " + ec.message());
    // Checked before the buffer is allocated, so an oversized file never gets read into memory.
    if (int64_t(size) > MaxBatchFileBytes) throw std::runtime_error("the file is larger than a batch can be");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::vector<uint8_t> bytes(size);
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size))) {
      throw std::runtime_error("cannot read " + path);
    }
    Serializer::DataReader reader(Serializer::TrivialFactory::Instance(), nullptr);
    reader.Reader.Reset(bytes, 0, -1);
    // The file has no record count; records simply follow one another to the end, which is what
    // lets Save append to it.
    while (!reader.IsEndOfBuffer()) {
      EventInfo info;
      info.Serialize(reader);
      batch->mEvents.push_back(std::move(info));
    }
    batch->mSavedSize = reader.Reader.BufferPos();
    // The loaded events count as saved, so a later Save appends only what Add brings after this.
    batch->mSavedCount = int32_t(batch->mEvents.size());
    return batch;
  } catch (const std::exception& e) {
    Log::e("StatisticsGate load batch exception: {0}", std::string(e.what()));
    return nullptr;
  }
}

void StatisticsGate::EventsBatch::Add(EventInfo info) {
  // Serialized before the move, which may leave info empty. The writer holds the bytes still to be
  // saved, the list holds every event for the JSON body.
  info.Serialize(mEventsWriter);
  mEvents.push_back(std::move(info));
}

void StatisticsGate::EventsBatch::Save() {
  // The writer contains just the events past mSavedCount. With 3 saved and 5 in the list, it holds
  // the last two and only those are written.
  if (mSavedCount >= int32_t(mEvents.size())) return;
  const int32_t bytes = mEventsWriter.ByteSize();
  if (mPath.empty()) {
    // In memory only: the records are all in the list already.
    mSavedSize += bytes;
    mEventsWriter.Reset();
    mSavedCount = int32_t(mEvents.size());
    return;
  }
  try {
    // A plain descriptor: a stream would allocate its buffer at each save,
    // and the gate saves while the lobby idles.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mSavedCount == 0 ? O_TRUNC : O_APPEND);
    // The first save truncates whatever an earlier file of that name held, and later ones append.
    // O_NOFOLLOW makes the open fail if the path is a symbolic link, and mode 0600 leaves a new
    // file to its owner alone.
    const int fd = ::open(mPath.c_str(), flags | O_NOFOLLOW, 0600);
    if (fd < 0) throw std::runtime_error("cannot open " + mPath);
    int32_t size = 0;
    const std::vector<uint8_t>& data = mEventsWriter.Writer.ShowByteDataUnsafe(size);
    size_t done = 0;
    bool failed = false;
    // One write may take only part of the data, so the loop goes on from done; an interrupted call
    // is simply repeated.
    while (done < size_t(size)) {
      const ssize_t n = ::write(fd, data.data() + done, size_t(size) - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        failed = true;
        break;
      }
      done += size_t(n);
    }
    // Some file systems report a write error only at close, so its result counts too.
    if (::close(fd) != 0) failed = true;
    if (failed) throw std::runtime_error("cannot write " + mPath);
    mSavedSize += bytes;
    mEventsWriter.Reset();
    mSavedCount = int32_t(mEvents.size());
  } catch (const std::exception& e) {
    // A failed write can leave half a record at the end of the file, which would break the next
    // load. The file and the events in memory therefore go together, and the emptied batch starts
    // again with a truncating save.
    Delete();
    Log::e("StatisticsGate save batch exception: {0}", std::string(e.what()));
  }
}

void StatisticsGate::EventsBatch::Delete() {
  RemoveFile(mPath);
  mEvents.clear();
  mSavedSize = 0;
  mSavedCount = 0;
  mEventsWriter.Reset();
  mLastJson.clear();
  // With -1 the next ArvToJson builds the body anew, even for an empty list.
  mJsonCount = -1;
}

// Returns the body kept from the last call unless events were added since, so a batch that is sent
// again after a failure isn't built twice. The reference points into the batch and holds only
// until the next rebuild or Delete.
const std::string& StatisticsGate::EventsBatch::ArvToJson() {
  if (mJsonCount >= 0 && int32_t(mEvents.size()) <= mJsonCount) return mLastJson;
  // Written straight into the kept body, one kind after the other: no text
  // of its own for either list.
  mLastJson.clear();
  mLastJson += "{\"";
  mLastJson += WrapperName;
  mLastJson += "\":{";
  for (const char* kind : {"KafkaEvent", "ClientContainerEvent"}) {
    // Only the second kind starts with C, so this puts the single comma between the two lists.
    // Both lists are written even when empty.
    if (kind[0] == 'C') mLastJson += ',';
    mLastJson += '"';
    mLastJson += kind;
    mLastJson += "\":[";
    bool first = true;
    for (const EventInfo& e : mEvents) {
      if (e.Name != kind) continue;
      if (!first) mLastJson += ',';
      first = false;
      // Each event goes in as a JSON string and not as a nested object, so the quotes inside its
      // text come out escaped.
      AppendJsonString(e.Json, mLastJson);
    }
    mLastJson += ']';
  }
  mLastJson += "}}";
  mJsonCount = int32_t(mEvents.size());
  return mLastJson;
}

// --- EventQueuePersistent ---

StatisticsGate::EventQueuePersistent::EventQueuePersistent(std::string path, int32_t sizeOfBatch, int64_t index,
                                                           std::vector<std::unique_ptr<EventsBatch>> queued,
                                                           std::unique_ptr<EventsBatch> open)
    : mPathToStorage(std::move(path)), mBatchSize(sizeOfBatch), mBIndex(index), mLastBatch(std::move(open)) {
  for (auto& b : queued) mBatches.Enqueue(std::move(b));
}

std::string StatisticsGate::EventQueuePersistent::BatchPath(int64_t number) const {
  // Without a storage folder the path stays empty, which makes the batch live in memory only.
  if (mPathToStorage.empty()) return {};
  return (fs::path(mPathToStorage) / (std::string(PART_FILE_PREFIX) + std::to_string(number) + PART_FILE_SUFFIX))
      .string();
}

std::string StatisticsGate::EventQueuePersistent::GetNextBatchPath() {
  // mBIndex holds the number given out last: at 7 this yields 8 and leaves 8 behind.
  const int64_t n = mBIndex.fetch_add(1) + 1;
  return BatchPath(n);
}

// Restores the queue from the folder. The batch with the highest number stays open for new events
// and the others are queued to be sent, so new numbers start above every number found and no
// stored file is overwritten.
std::unique_ptr<StatisticsGate::EventQueuePersistent> StatisticsGate::EventQueuePersistent::Load(
    const std::string& path, int32_t sizeOfBatch) {
  std::vector<std::unique_ptr<EventsBatch>> queued;
  std::unique_ptr<EventsBatch> open;
  int64_t openNumber = -1;
  if (!path.empty()) {
    std::error_code ec;
    std::vector<fs::path> listing;
    // The listing is completed first because the loop below removes entries from the same folder.
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) listing.push_back(it->path());
    for (const fs::path& file : listing) {
      const std::string name = file.filename().string();
      std::error_code kind;
      // symlink_status looks at the entry itself, so a link to a regular file does not count as
      // one.
      const bool regular = fs::is_regular_file(fs::symlink_status(file, kind));
      std::optional<int64_t> number = regular ? PartNumber(name) : std::nullopt;
      std::unique_ptr<EventsBatch> batch = number ? EventsBatch::Load(file.string()) : nullptr;
      if (!batch) {
        // Only what lies directly in our own folder; a folder or link there
        // is removed as the entry it is, never followed.
        std::error_code ignored;
        if (fs::is_directory(fs::symlink_status(file, kind))) {
          fs::remove_all(file, ignored);
        } else {
          fs::remove(file, ignored);
        }
        continue;
      }
      // For files listed as 3, 7, 5: batch 3 opens, 7 replaces it and sends 3 to the queue, then 5
      // is queued. Batch 7 stays open and the next file gets number 8.
      if (!open) {
        open = std::move(batch);
        openNumber = *number;
      } else if (*number > openNumber) {
        queued.push_back(std::move(open));
        open = std::move(batch);
        openNumber = *number;
      } else {
        queued.push_back(std::move(batch));
      }
    }
  }
  if (!open) {
    openNumber = 1;
    std::string file;
    if (!path.empty()) {
      file = (fs::path(path) / (std::string(PART_FILE_PREFIX) + "1" + PART_FILE_SUFFIX)).string();
    }
    open = std::make_unique<EventsBatch>(file);
  }
  return std::unique_ptr<EventQueuePersistent>(
      new EventQueuePersistent(path, sizeOfBatch, openNumber, std::move(queued), std::move(open)));
}

// Moves all waiting events into batches and saves them. It changes mLastBatch without taking a
// lock, so the gate calls it under mQueueLock, or from its destructor once the uploader has ended.
void StatisticsGate::EventQueuePersistent::SaveRecords() {
  EventInfo info;
  while (mEvents.TryPop(info)) {
    mLastBatch->Add(std::move(info));
    info = EventInfo{};
    // With a batch size of 3, two events in the open batch and four arriving, the first fills that
    // batch, the other three fill the next, and a new empty one is left open.
    if (mLastBatch->Size() >= mBatchSize) {
      mLastBatch->Save();
      mBatches.Enqueue(std::move(mLastBatch));
      mLastBatch = std::make_unique<EventsBatch>(GetNextBatchPath());
    }
  }
  mLastBatch->Save();
  // Above the limit the batches at the front of the queue are dropped together with their files,
  // which bounds the storage while nothing can be sent.
  while (mBatches.GetCount() > MAX_BATCH_COUNT) {
    std::unique_ptr<EventsBatch> oldest;
    if (!mBatches.TryDequeue(oldest)) break;
    oldest->Delete();
  }
}

// Queued batches go first; without one, the partly filled open batch is taken so that a few events
// needn't wait for a full batch. The caller then owns the batch, but its file stays until Delete,
// so a run that ends during the upload still finds it next time. Null means there is nothing to
// send.
std::unique_ptr<StatisticsGate::EventsBatch> StatisticsGate::EventQueuePersistent::SaveAndDequeueBatch() {
  SaveRecords();
  std::unique_ptr<EventsBatch> batch;
  if (mBatches.TryDequeue(batch)) return batch;
  if (!mLastBatch->Empty()) {
    batch = std::move(mLastBatch);
    // A new batch must take its place at once, since SaveRecords uses mLastBatch without a null
    // check.
    mLastBatch = std::make_unique<EventsBatch>(GetNextBatchPath());
    return batch;
  }
  return nullptr;
}

// The batch joins the back of the queue, so the next pass tries any others first. If the queue
// filled up meanwhile, this batch is the one deleted.
void StatisticsGate::EventQueuePersistent::ReturnBatch(std::unique_ptr<EventsBatch> batch) {
  if (!batch) return;
  if (mBatches.GetCount() < MAX_BATCH_COUNT) {
    mBatches.Enqueue(std::move(batch));
    return;
  }
  Log::w("Too many events batches, deleating old batch!");
  batch->Delete();
}

// Reads the paths by emptying the queue and refilling it in the same order; until the second loop
// ends, others would find batches absent.
std::vector<std::string> StatisticsGate::EventQueuePersistent::QueuedPaths() {
  std::vector<std::unique_ptr<EventsBatch>> all;
  std::unique_ptr<EventsBatch> b;
  while (mBatches.TryDequeue(b)) all.push_back(std::move(b));
  std::vector<std::string> paths;
  for (auto& batch : all) {
    paths.push_back(batch->Path());
    mBatches.Enqueue(std::move(batch));
  }
  return paths;
}

// --- the gate ---

StatisticsGate::StatisticsGate() : mWebService(std::make_unique<Platform::Web::CurlWebService>()) {
  std::string folder;
  if (const std::optional<std::string> root = Client::PersistentDataPath::persistentDataPath()) {
    mPathToStorage = (fs::path(*root) / FOLDER_NAME).string();
    if (!Platform::Files::MakePrivateFolders(*mPathToStorage)) {
      Log::e("StatisticsGate: cannot make {0}", *mPathToStorage);
      // Without a folder the gate still works, but its events last only as long as the process.
      mPathToStorage.reset();
    }
  }
  if (mPathToStorage) folder = *mPathToStorage;
  mHeaders.reserve(1);
  mEventsQueue = EventQueuePersistent::Load(folder, batchSize);
  // The queue and this flag must be set before the thread starts, since the first pass reads both.
  // The timer comes last because it wakes that thread.
  mPause.store(true);
  mUploader = std::make_unique<Platform::Threading::Thread>([this] { UploadLoop(); });
  mUploader->SetName("StatisticsGate");
  mUploader->Start();
  timer = std::make_unique<StatisticsGateTimer>(*this, mSendDelaySeconds);
}

// The order matters: the timer goes first so that nothing calls Tick any more, and the flag is set
// before the wake-up so that the thread sees it. A request under way is aborted and its batch
// returned before Join ends.
StatisticsGate::~StatisticsGate() {
  timer.reset();
  mStopping.store(true);
  mWake.Set();
  if (mUploader) mUploader->Join();
  // What came since the last pass waits on disk for the next run.
  mEventsQueue->SaveRecords();
}


// The acquire pairs with the release in Create, so a thread that sees the pointer also sees the
// finished gate.
StatisticsGate* StatisticsGate::Instance() { return gInstance.load(std::memory_order_acquire); }

void StatisticsGate::Create() {
  if (Instance() != nullptr) return;
  gInstance.store(new StatisticsGate(), std::memory_order_release);
}

void StatisticsGate::Destroy() {
  // The pointer is cleared before the exclusive lock is taken: later events find null, and the
  // lock waits for those still being added. Without a gate the delete does nothing.
  StatisticsGate* g = gInstance.exchange(nullptr);
  std::unique_lock<std::shared_mutex> lock(gEventsLifetime);
  delete g;
}

void StatisticsGate::Initialize(const std::string& url, const std::string& apiKey) {
  StatisticsGate* g = Instance();
  if (g == nullptr) return;
  std::lock_guard<std::mutex> lock(g->mSettingsLock);
  g->mBulkUrl = url;
  g->mHeaders.clear();
  // Either one empty pauses sending, while events are still collected and saved.
  const bool pause = url.empty() || apiKey.empty();
  g->mPause.store(pause);
  if (!pause) g->mHeaders.emplace_back("Authorization", "APIKEY " + Shared::Text::Base64::Encode(
                                                                     reinterpret_cast<const uint8_t*>(apiKey.data()),
                                                                     apiKey.size()));
}

void StatisticsGate::Event(std::string name, std::string json) {
  // Taken before the pointer is read; the other way round, Destroy could delete the gate between
  // the read and the push. The lock is shared, so events from several threads don't block one
  // another.
  std::shared_lock<std::shared_mutex> lock(gEventsLifetime);
  StatisticsGate* g = Instance();
  if (g == nullptr) return;
  g->mEventsQueue->AddEvent(EventInfo{std::move(name), std::move(json)});
  g->mReceived.fetch_add(1);
}

// Discards no events: it ends the periodic wake-ups and saves what is waiting. The uploader thread
// stays alive, hence the queue lock.
void StatisticsGate::Clear() {
  StatisticsGate* g = Instance();
  if (g == nullptr) return;
  g->timer.reset();
  std::lock_guard<std::mutex> lock(g->mQueueLock);
  g->mEventsQueue->SaveRecords();
}

std::string StatisticsGate::BulkUrl() const {
  std::lock_guard<std::mutex> lock(mSettingsLock);
  return mBulkUrl;
}

size_t StatisticsGate::HeaderCount() const {
  std::lock_guard<std::mutex> lock(mSettingsLock);
  return mHeaders.size();
}

void StatisticsGate::Tick() {
  // Nothing but the wake-up on the frame loop.
  mWake.Set();
}

void StatisticsGate::UploadLoop() {
  while (!mStopping.load()) {
    if (!mWake.WaitOne()) return;
    // Checked again after the wait, because the destructor's wake-up must end the loop and not
    // begin another pass.
    if (mStopping.load()) return;
    mSending.store(true);
    UploadPass();
    mSending.store(false);
  }
}

// Sends at most one batch per wake-up. The batch belongs to this function during the request, so
// mQueueLock is free while the network is slow and is taken again only to settle the result.
void StatisticsGate::UploadPass() {
  std::unique_ptr<EventsBatch> batch;
  {
    std::lock_guard<std::mutex> lock(mQueueLock);
    if (mPause.load()) {
      mEventsQueue->SaveRecords();
      return;
    }
    batch = mEventsQueue->SaveAndDequeueBatch();
  }
  if (!batch) return;
  {
    // Copies kept between passes: their buffers are reused.
    std::lock_guard<std::mutex> lock(mSettingsLock);
    mUploadUrl.assign(mBulkUrl);
    mUploadHeaders.resize(mHeaders.size());
    for (size_t i = 0; i < mHeaders.size(); ++i) {
      mUploadHeaders[i].first.assign(mHeaders[i].first);
      mUploadHeaders[i].second.assign(mHeaders[i].second);
    }
  }
  const int64_t status = Post(mUploadUrl, batch->ArvToJson());
  std::lock_guard<std::mutex> lock(mQueueLock);
  // A 204 deletes the batch, while a 302, a 500 or -1 returns it for a later pass.
  if (status >= 200 && status < 300) {
    batch->Delete();
    return;
  }
  if (!mStopping.load()) Log::w("StatisticsGate: the bulk request failed ({0}), the batch waits", status);
  mEventsQueue->ReturnBatch(std::move(batch));
}

// Returns the HTTP status, or -1 when no answer came. It blocks the uploader thread until the
// request is done.
int64_t StatisticsGate::Post(const std::string& url, const std::string& body) {
  Platform::Web::WebRequest request(url, "POST");
  request.uploadData.assign(body.begin(), body.end());
  request.hasUpload = true;
  request.SetRequestHeader("Content-Type", "application/json");
  for (const auto& [name, value] : mUploadHeaders) request.SetRequestHeader(name, value);
  request.timeout = HttpClient::HttpClient::TimeoutSeconds();
  request.maxDownloadBytes = HttpClient::HttpClient::MAX_ANSWER_BYTES;
  try {
    request.SendWebRequest(*mWebService);
  } catch (const std::exception& e) {
    Log::e("StatisticsGate: the bulk request could not be sent: {0}", std::string(e.what()));
    return -1;
  }
  // Pumped every few milliseconds; a stop aborts it (its batch stays).
  bool aborted = false;
  while (!request.isDone()) {
    if (!aborted && mStopping.load()) {
      request.Abort();
      aborted = true;
    }
    // Waiting on the wake-up event instead of sleeping lets a stop be noticed at once. After Abort
    // the loop still runs until the request reports that it is done.
    mWake.WaitOne(5);
  }
  Log::i("StatisticsGate: bulk answer {0}", request.responseCode);
  // A status that arrived before a network error still counts: a 200 followed by a broken body
  // returns 200.
  return request.isNetworkError && request.responseCode == 0 ? -1 : request.responseCode;
}

}  // namespace Services::Statistics
