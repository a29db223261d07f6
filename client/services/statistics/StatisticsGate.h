#pragma once

// The one collector of statistics records. Records come from thread-pool
// work items into a lock-free queue; every 10 s of real time the gate's
// timer drains them into batches of about 80000 bytes, saved as files
// "StatisticsEventsPart{n}.bytes" in "StatisticsEvents" of the persistent
// data folder (each record its name and then its JSON text in the
// serializer's string form, back to back), keeps at most 50 closed batches
// (the oldest deleted first), and sends the oldest one as one JSON body
// {"eventList":{"KafkaEvent":[...],"ClientContainerEvent":[...]}} to the
// bulk URL with the header "Authorization: APIKEY " and the key in base64.
// A 2xx answer deletes the batch; any other answer returns it to the queue
// within the bound, so records wait on disk while the collector is away.
// Without a URL or a key the gate is paused: it still saves, but sends
// nothing.
//
// The timer only wakes the gate's own upload thread: the saving, the body
// (built in kept buffers) and the request (its own libcurl service) happen
// there, so the frame loop does no work and no allocation for statistics.
// Destroying the gate aborts a request on its way; its batch and the
// records not yet saved stay on disk.
//
// Without a data folder batches stay in memory, within the same bound, and
// no file is touched. Batch files found at start-up are loaded (the highest
// number stays open, the others queue in listing order); files that do not
// read, and every other file in the folder, are deleted.
//
// Neither the key nor the header ever reaches a log line.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/concurrent/TinyConcurrentQueue.h"
#include "platform/threading/AutoResetEvent.h"
#include "serializer/binary/IBinarySerializer.h"
#include "serializer/extensions/DataWriterWithPool.h"

namespace Platform::Threading {
class Thread;
}
namespace Platform::Web {
class IWebService;
}

namespace Services::Statistics {

class StatisticsGateTimer;

class StatisticsGate {
 public:
  static constexpr const char* WrapperName = "eventList";
  static constexpr int32_t batchSize = 80000;
  static constexpr const char* FOLDER_NAME = "StatisticsEvents";
  // A batch file larger than this cannot be one of ours: it is deleted.
  static constexpr int64_t MaxBatchFileBytes = int64_t(16) << 20;

  struct EventInfo {
    std::string Name;
    std::string Json;
    bool Serialize(Serializer::IBinarySerializer& dst) {
      dst.Add(Name);
      dst.Add(Json);
      return true;
    }
  };

  template <class T>
  class TinyConcurrentQueueWithCount {
   public:
    void Enqueue(T value) {
      mQueue.Put(std::move(value));
      mCount.fetch_add(1, std::memory_order_acq_rel);
    }
    bool TryDequeue(T& value) {
      if (!mQueue.TryPop(value)) return false;
      mCount.fetch_sub(1, std::memory_order_acq_rel);
      return true;
    }
    int64_t GetCount() const { return mCount.load(std::memory_order_acquire); }

   private:
    Shared::TinyConcurrentQueue<T> mQueue;
    std::atomic<int64_t> mCount{0};
  };

  class EventsBatch {
   public:
    // `path` empty: kept in memory only.
    explicit EventsBatch(std::string path);
    EventsBatch(const EventsBatch&) = delete;
    EventsBatch& operator=(const EventsBatch&) = delete;

    // The batch read from a file; null (after the error "StatisticsGate load
    // batch exception: {0}") when it cannot be read.
    static std::unique_ptr<EventsBatch> Load(const std::string& path);

    void Add(EventInfo info);
    // Appends what is not in the file yet; a failure deletes the batch after
    // the error "StatisticsGate save batch exception: {0}".
    void Save();
    // Deletes the file and forgets every record.
    void Delete();
    // The bulk body; kept while no record came since, its buffer reused.
    const std::string& ArvToJson();

    const std::string& Path() const { return mPath; }
    const std::vector<EventInfo>& Events() const { return mEvents; }
    int32_t Count() const { return int32_t(mEvents.size()); }
    bool Empty() const { return mEvents.empty(); }
    // Saved bytes plus those not saved yet.
    int64_t Size() const { return int64_t(mSavedSize) + mEventsWriter.ByteSize(); }
    int32_t SavedSize() const { return mSavedSize; }
    int32_t SavedCount() const { return mSavedCount; }

   private:
    std::string mPath;
    std::vector<EventInfo> mEvents;
    int32_t mSavedSize = 0;
    int32_t mSavedCount = 0;
    Serializer::Extensions::Pool::DataWriterWithPool mEventsWriter;
    std::string mLastJson;
    int32_t mJsonCount = -1;
  };

  class EventQueuePersistent {
   public:
    static constexpr int32_t MAX_BATCH_COUNT = 50;
    static constexpr const char* PART_FILE_PREFIX = "StatisticsEventsPart";
    static constexpr const char* PART_FILE_SUFFIX = ".bytes";

    // The queue of the batch folder `path` (empty: in memory only).
    static std::unique_ptr<EventQueuePersistent> Load(const std::string& path, int32_t sizeOfBatch);

    void AddEvent(EventInfo info) { mEvents.Put(std::move(info)); }
    // Moves the waiting records into batches and saves them; keeps at most
    // MAX_BATCH_COUNT closed batches.
    void SaveRecords();
    // SaveRecords, then the oldest closed batch, or the open one when none
    // is closed and it holds records (a new open batch follows); null when
    // there is nothing to send.
    std::unique_ptr<EventsBatch> SaveAndDequeueBatch();
    // A batch that could not be sent.
    void ReturnBatch(std::unique_ptr<EventsBatch> batch);

    int64_t QueuedBatches() const { return mBatches.GetCount(); }
    int64_t BatchIndex() const { return mBIndex.load(); }
    const EventsBatch& OpenBatch() const { return *mLastBatch; }
    const std::string& Folder() const { return mPathToStorage; }
    // The closed batches' file paths, oldest first (inspection; main thread).
    std::vector<std::string> QueuedPaths();
    std::string BatchPath(int64_t number) const;

   private:
    EventQueuePersistent(std::string path, int32_t sizeOfBatch, int64_t index,
                         std::vector<std::unique_ptr<EventsBatch>> queued, std::unique_ptr<EventsBatch> open);
    std::string GetNextBatchPath();

    std::string mPathToStorage;
    int32_t mBatchSize;
    Shared::TinyConcurrentQueue<EventInfo> mEvents;
    TinyConcurrentQueueWithCount<std::unique_ptr<EventsBatch>> mBatches;
    std::atomic<int64_t> mBIndex;
    std::unique_ptr<EventsBatch> mLastBatch;
  };

  // --- the static front (main thread) ---
  static StatisticsGate* Instance();
  static void Create();
  static void Initialize(const std::string& url, const std::string& apiKey);
  // From any thread; dropped before Create.
  static void Event(std::string name, std::string json);
  // Stops the timer for good after saving what waits; the gate still takes
  // records, and a body on its way may still arrive.
  static void Clear();
  // The gate is gone (its thread joined, what waits saved).
  static void Destroy();

  // One pass of the timer: wakes the upload thread, which saves and sends
  // the oldest batch unless paused or a body is on its way.
  void Tick();
  bool Paused() const { return mPause.load(); }
  // A pass of the upload thread is under way (a body on its way included).
  bool Sending() const { return mSending.load(); }
  std::string BulkUrl() const;
  size_t HeaderCount() const;
  // The queue; the upload thread works on it while Sending().
  EventQueuePersistent& Queue() { return *mEventsQueue; }
  const std::optional<std::string>& PathToStorage() const { return mPathToStorage; }
  double SendDelaySeconds() const { return mSendDelaySeconds; }
  // Records handed to Event so far.
  int64_t Received() const { return mReceived.load(); }

  ~StatisticsGate();

 private:
  StatisticsGate();
  // The upload thread: a pass at each wake-up until stopped.
  void UploadLoop();
  void UploadPass();
  // Posts the body; the answer's status, -1 when none came.
  int64_t Post(const std::string& url, const std::string& body);

  std::optional<std::string> mPathToStorage;
  double mSendDelaySeconds = 10;
  // The URL and header, set on the main thread, read by the upload thread.
  mutable std::mutex mSettingsLock;
  std::vector<std::pair<std::string, std::string>> mHeaders;
  std::string mBulkUrl;
  // The queue's batches and files: the upload thread and Clear.
  std::mutex mQueueLock;
  std::unique_ptr<EventQueuePersistent> mEventsQueue;
  std::atomic<bool> mPause{true};
  std::unique_ptr<StatisticsGateTimer> timer;
  std::atomic<int64_t> mReceived{0};
  // The upload thread's own: its copies of the settings, its web service.
  std::string mUploadUrl;
  std::vector<std::pair<std::string, std::string>> mUploadHeaders;
  std::unique_ptr<Platform::Web::IWebService> mWebService;
  Platform::Threading::AutoResetEvent mWake;
  std::atomic<bool> mStopping{false};
  std::atomic<bool> mSending{false};
  std::unique_ptr<Platform::Threading::Thread> mUploader;
};

}  // namespace Services::Statistics
