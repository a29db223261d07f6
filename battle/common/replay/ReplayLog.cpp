/*
 * Writes the head of a battle replay and reads replays back from gzip, either whole into memory or
 * streamed. Head and records are plain field sequences without lengths or tags, so the write order
 * in WriteHead and the read order in ReadHead must change together. Whole loading inflates all the
 * bytes and hands them to the ReplayLog constructor. OpenReplayLog goes through the file twice: a
 * first pass checks and counts, then a second stream stays in mStream. From there Pull moves
 * records into the log's queues when a fetch finds its queue empty. Both ways parse through the
 * same ReadHead and ReadRecord.
 */
#include "battle/common/replay/ReplayLog.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/Exceptions.h"
#include "core/ScopeExit.h"
#include "core/time/DateTime.h"
#include "core/time/UnixTime.h"
#include "serializer/binary/DataReader.h"
#include "serializer/extensions/DataWriterWithPool.h"
#include "serializer/extensions/EnumTypesExtensions.h"
#include "serializer/extensions/TimeExtensions.h"
#include "serializer/factory/ModelFactory.h"
#include "serializer/tools/GzipStream.h"

namespace Shared::Battle::Common {

using Serializer::Extensions::EnumTypesExtensions;
using Serializer::Extensions::TimeExtensions;
using Serializer::Extensions::Pool::DataWriterWithPool;

namespace {

// Hands over everything serialized so far as a single Write. The length comes from the
// out-parameter `size`, not from the vector's own size.
void WriteWhole(ILogWriter& logWriter, const DataWriterWithPool& writer) {
  int32_t size = 0;
  const std::vector<uint8_t>& buffer = writer.Writer.ShowByteDataUnsafe(size);
  logWriter.Write(buffer.data(), 0, size);
}

}  // namespace

// Compose("client", "", 600000) gives "client time-limit=600000". The fingerprint has to stay
// last, because ContentFingerprint takes everything after its key to the end of the text.
std::string ReplayBuildText::Compose(const std::string& build, const std::string& contentFingerprint,
                                     int64_t timeLimitMs) {
  std::string text = build;
  if (timeLimitMs > 0) text += TIME_LIMIT_KEY + std::to_string(timeLimitMs);
  if (!contentFingerprint.empty()) text += CONTENT_KEY + contentFingerprint;
  return text;
}

// The two failure results differ for OpenReplayLog: nullopt (no key) falls back to the default
// limit, while -1 (key with an unusable value) makes it refuse the replay.
std::optional<int64_t> ReplayBuildText::TimeLimitMs(const std::string& commitSha) {
  const size_t at = commitSha.find(TIME_LIMIT_KEY);
  if (at == std::string::npos) return std::nullopt;
  size_t i = at + std::strlen(TIME_LIMIT_KEY);
  int64_t value = 0;
  size_t digits = 0;
  // The number ends at a space or at the end of the text, so in " time-limit=600000 content=..."
  // the loop stops after six digits.
  for (; i < commitSha.size() && commitSha[i] != ' '; ++i, ++digits) {
    const char c = commitSha[i];
    // More than twelve digits is no battle's time.
    if (c < '0' || c > '9' || digits >= 12) return -1;
    // At most twelve digits get here, so the value stays below 10^12 and cannot overflow.
    value = value * 10 + (c - '0');
  }
  // Catches a key with nothing after it and a value of zero, such as "000".
  if (digits == 0 || value <= 0) return -1;
  return value;
}

// Searches from the back and accepts exactly 32 lowercase hex digits up to the end of the text. A
// shorter value, uppercase digits or trailing text all count as no fingerprint.
std::string ReplayBuildText::ContentFingerprint(const std::string& commitSha) {
  const size_t at = commitSha.rfind(CONTENT_KEY);
  if (at == std::string::npos) return {};
  const std::string value = commitSha.substr(at + std::strlen(CONTENT_KEY));
  if (value.size() != 32) return {};
  for (char c : value) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return {};
  }
  return value;
}

void ReplayWriterHelper::WriteHead(ILogWriter& logWriter, int32_t rndSeed, int64_t battleId,
                                   const std::string& missionId, BattleMode battleMode, BattleScriptType scriptType,
                                   MatchMakerBasketType basketType, BattleTopology& topology, PlayerDataSet& dataSet) {
  WriteHead(logWriter, UnixTime::DateTimeToUnixTime(DateTime::UtcNow()), rndSeed, battleId, missionId, battleMode,
            scriptType, basketType, topology, dataSet);
}

void ReplayWriterHelper::WriteHead(ILogWriter& logWriter, int32_t createdTime, int32_t rndSeed, int64_t battleId,
                                   const std::string& missionId, BattleMode battleMode, BattleScriptType scriptType,
                                   MatchMakerBasketType basketType, BattleTopology& topology, PlayerDataSet& dataSet) {
  Serializer::ModelFactory factory;
  DataWriterWithPool writer(factory);
  std::string commit = logWriter.CommitSHA();
  writer.Add(commit);
  bool fullState = logWriter.FullState();
  writer.Add(fullState);
  writer.Add(createdTime);
  writer.Add(rndSeed);
  writer.Add(battleId);
  std::string mission = missionId;
  writer.Add(mission);
  EnumTypesExtensions::AddEnumByte(writer, battleMode);
  EnumTypesExtensions::AddEnumByte(writer, scriptType);
  uint8_t basket = uint8_t(basketType);
  writer.Add(basket);
  // The two models are lent to the writer, which only reads them.
  {
    // The unique_ptr only borrows the caller's object. `giveBack` is declared after `lent`, so it
    // is destroyed first and releases the pointer before `lent` could delete it, also when Add
    // throws.
    std::unique_ptr<BattleTopology> lent(&topology);
    Shared::ScopeExit giveBack([&lent] { (void)lent.release(); });
    if (!writer.Add(lent)) throw Shared::InvalidOperationException("Can't write the battle topology of the replay head");
  }
  {
    std::unique_ptr<PlayerDataSet> lent(&dataSet);
    Shared::ScopeExit giveBack([&lent] { (void)lent.release(); });
    if (!writer.Add(lent)) throw Shared::InvalidOperationException("Can't write the players of the replay head");
  }
  // The log writer gets its bytes only here, so a failure on the topology or the players leaves no
  // partial head in the log.
  WriteWhole(logWriter, writer);
}

// Must directly follow WriteHead and precede the first record: ReadHead expects these two values
// right after the players when the mode is SyncPVP and the replay is not a server one.
void ReplayWriterHelper::WriteExtraUntrustedHed(ILogWriter& logWriter, DeltaTime predictionLimit,
                                                float predictionErrorLimit) {
  DataWriterWithPool writer;
  TimeExtensions::AddDeltaTime(writer, predictionLimit);
  writer.Add(predictionErrorLimit);
  WriteWhole(logWriter, writer);
}

// Fills the log's fields in the order WriteHead wrote them. It has to run before any ReadRecord,
// which needs `fullState` to parse trusted ticks.
template <class Reader>
void ReplayLog::ReadHead(Reader& reader, bool isServerReplay) {
  reader.Add(commitSha);
  reader.Add(fullState);
  reader.Add(createdTime);
  reader.Add(rndSeed);
  reader.Add(battleId);
  reader.Add(missionId);
  EnumTypesExtensions::AddEnumByte(reader, battleMode);
  EnumTypesExtensions::AddEnumByte(reader, scriptType);
  uint8_t basket = 0;
  reader.Add(basket);
  basketType = MatchMakerBasketType(basket);
  // Both models are required, so a log whose head was read has a non-null topology and data set.
  if (!reader.Add(battleTopology) || battleTopology == nullptr) {
    throw Shared::InvalidDataException("The replay head has no battle topology");
  }
  if (!reader.Add(dataSet) || dataSet == nullptr) throw Shared::InvalidDataException("The replay head has no players");
  // Nothing in the data marks the extension; mode and the caller's flag decide. With the wrong
  // `isServerReplay` on a SyncPVP replay, the reader would be misplaced and take extension bytes
  // for a record's kind byte, or the reverse.
  if (battleMode == BattleMode::SyncPVP && !isServerReplay) {
    TimeExtensions::AddDeltaTime(reader, predictionLimit);
    reader.Add(predictionErrorLimit);
    hasClientExtension = true;
  }
}

// The kind byte picks the queue, and the record's constructor then reads its own fields from the
// reader. Since records carry no length, each constructor has to stop exactly where the next kind
// byte begins.
template <class Reader>
uint8_t ReplayLog::ReadRecord(Reader& reader) {
  uint8_t kind = 0;
  reader.Add(kind);
  if (kind == ReplayRecordKind::TrustedTick) {
    ticks.emplace_back(fullState, reader);
  } else if (kind == ReplayRecordKind::ClientRecord) {
    ticksUntrusted.emplace_back(reader);
  } else {
    pveTicks.emplace_back(reader);
  }
  return kind;
}

ReplayLog::ReplayLog(const std::vector<uint8_t>& data, bool isServerReplay) {
  Serializer::ModelFactory factory;
  Serializer::DataReader reader(factory, nullptr);
  // The size is narrowed to 32 bits; content within MAX_CONTENT (2^30 bytes) fits.
  reader.Reader.Reset(data, 0, int32_t(data.size()));
  try {
    if (data.empty()) throw Shared::InvalidDataException("The replay is empty (0 bytes)");
    ReadHead(reader, isServerReplay);
    while (!reader.IsEndOfBuffer()) ReadRecord(reader);
  } catch (const Shared::InvalidDataException&) {
    // Passed on unchanged so its message is not wrapped a second time; other exceptions become
    // InvalidDataException below, giving callers one type for damage.
    throw;
  } catch (const std::exception& e) {
    throw Shared::InvalidDataException(std::string("Damaged replay content: ") + e.what());
  }
}

ReplayLog::~ReplayLog() = default;

// --- Streamed logs ---------------------------------------------------------------

// The file read and inflated as far as asked: a window of inflated bytes
// from the read position on, kept small however far the file inflates.
class ReplayRecordStream {
 public:
  ReplayRecordStream(const std::string& path, size_t maxContent)
      : mPath(path),
        mInflater(maxContent, [this](const uint8_t* data, size_t size) { mBuffer.insert(mBuffer.end(), data, data + size); }) {
    mFile = std::fopen(path.c_str(), "rb");
    // The destructor does not run when the constructor throws, but there is no open file to close
    // at this point.
    if (mFile == nullptr) throw Shared::IOException("Can't open the replay " + path + ": " + std::strerror(errno));
  }
  ~ReplayRecordStream() {
    if (mFile != nullptr) std::fclose(mFile);
  }
  // The inflater's callback holds `this` and the file handle has one owner, so a copy would write
  // into the wrong buffer and close the file twice.
  ReplayRecordStream(const ReplayRecordStream&) = delete;
  ReplayRecordStream& operator=(const ReplayRecordStream&) = delete;

  // The bound from the head on: refused at once when already past it.
  void SetMaxContent(size_t maxContent) {
    if (mInflater.OutputSize() > maxContent) {
      throw Shared::InvalidDataException("Gzip data inflates to more than " + std::to_string(maxContent) + " bytes");
    }
    mInflater.SetMaxOutput(maxContent);
  }

  // At least `want` bytes from the read position on, or all the file holds.
  // The file is read in blocks of 16384 bytes and inflated a slice of a
  // block at a time: a slice of 1 KiB inflates to 1 MiB at the most, so
  // the window never grows far past what was asked.
  void Fill(size_t want) {
    while (Available() < want && !mInflater.IsComplete()) {
      // The block is used up, or this is the first call, when both are 0.
      if (mBlockAt == mBlockSize) {
        mBlockSize = std::fread(mBlock, 1, sizeof mBlock, mFile);
        mBlockAt = 0;
        if (mBlockSize == 0) {
          if (std::ferror(mFile)) throw Shared::IOException("Can't read the replay " + mPath);
          // Reached only while the inflater still waits for data, so running out of file here
          // means the gzip stream is unfinished.
          throw Shared::InvalidDataException("the file ends before its gzip trailer (it is cut)");
        }
      }
      // The last slice of a block may be shorter: 1500 bytes are fed as 1024 and then 476.
      const size_t slice = std::min(SLICE, mBlockSize - mBlockAt);
      mInflater.Feed(mBlock + mBlockAt, slice);
      mBlockAt += slice;
    }
  }
  // The pointer holds only until the next Fill or Consume, either of which may move the buffer's
  // bytes.
  const uint8_t* Data() const { return mBuffer.data() + mPos; }
  size_t Available() const { return mBuffer.size() - mPos; }
  // `count` must not exceed Available(), or its unsigned subtraction would wrap. Erasing late
  // spares moving the remaining bytes for each record: with records of 20 KiB the buffer is
  // compacted after the 52nd.
  void Consume(size_t count) {
    mPos += count;
    // The bytes taken go once they are more than a record's worth.
    if (mPos >= LoadReplayLogHelper::MAX_RECORD) {
      mBuffer.erase(mBuffer.begin(), mBuffer.begin() + std::ptrdiff_t(mPos));
      mPos = 0;
    }
  }
  // Every record read and the stream ended with its trailer.
  bool AtEnd() {
    // Fill returns without a byte only when the inflater is complete; a cut file throws instead of
    // looking like a normal end.
    Fill(1);
    return Available() == 0;
  }

  // Parses one piece of at most `window` bytes from the read position with
  // `read` and takes its bytes; a piece that does not read is damage.
  template <class Read>
  void Take(size_t window, const char* what, Read&& read) {
    Fill(window);
    const size_t size = Available() < window ? Available() : window;
    Serializer::DataReader reader(mFactory, nullptr);
    reader.Reader.Reset(Data(), int32_t(size), 0, int32_t(size));
    try {
      read(reader);
    } catch (const Shared::IOException&) {
      throw;
    } catch (const std::exception& e) {
      // The piece had the full window and more bytes follow, so it may simply be larger than
      // allowed; the message names the window for that case.
      if (size == window && Available() > window) {
        throw Shared::InvalidDataException(std::string(what) + " does not read within " + std::to_string(window) +
                                           " bytes: " + e.what());
      }
      throw Shared::InvalidDataException(std::string(what) + " does not read: " + e.what());
    }
    // The reader's position is the only sign of where the piece ended. A failed read never gets
    // here, so it leaves the read position unchanged.
    mTaken = size_t(reader.Reader.BufferPos());
    Consume(mTaken);
  }
  // The bytes the last Take took.
  size_t Taken() const { return mTaken; }

 private:
  static constexpr size_t SLICE = 1024;
  std::string mPath;
  std::FILE* mFile = nullptr;
  uint8_t mBlock[16384] = {};
  size_t mBlockSize = 0;
  size_t mBlockAt = 0;
  std::vector<uint8_t> mBuffer;
  size_t mPos = 0;
  size_t mTaken = 0;
  Serializer::ModelFactory mFactory;
  // Declared after mBuffer, so the buffer its callback fills is built before it and destroyed
  // after it.
  Serializer::Tools::GzipStreamInflater mInflater;
};

// Stops quietly when the stream ends, so the caller sees the end as a queue that is still empty.
template <class Done>
void ReplayLog::Pull(Done&& done) {
  if (mStream == nullptr) return;
  // Counted anew in each call: it measures how far this search has read past other records, not
  // how much the queues hold in total.
  size_t ahead = 0;
  while (!done() && !mStream->AtEnd()) {
    uint8_t kind = 0;
    mStream->Take(LoadReplayLogHelper::MAX_RECORD, "a replay record",
                  [this, &kind](Serializer::DataReader& reader) { kind = ReadRecord(reader); });
    // Counted whichever fetch is reading, since a search for a PvE record also brings in trusted
    // ticks and TicksLeft relies on the count.
    if (kind == ReplayRecordKind::TrustedTick) ++mTicksIn;
    // The record that satisfies `done` is not counted. Two 20 KiB ticks passed on the way to a PvE
    // record add 40 KiB.
    if (!done()) ahead += mStream->Taken();
    if (ahead > LoadReplayLogHelper::MAX_QUEUED) {
      throw Shared::InvalidDataException("the replay holds more than " + std::to_string(LoadReplayLogHelper::MAX_QUEUED) +
                                         " bytes of records of other kinds ahead of the next");
    }
  }
}

void ReplayLog::FetchTick() {
  if (ticks.empty()) Pull([this] { return !ticks.empty(); });
}

void ReplayLog::FetchPveTick() {
  if (pveTicks.empty()) Pull([this] { return !pveTicks.empty(); });
}

// With 100 ticks in the file, 30 read in and 2 of them still queued, the result is 2 + 70 = 72.
// The comparison keeps the unsigned subtraction from wrapping.
size_t ReplayLog::TicksLeft() const {
  return ticks.size() + (mStream != nullptr && mStreamTicks > mTicksIn ? mStreamTicks - mTicksIn : 0);
}

int64_t LoadReplayLogHelper::PlayTimeLimitMs(const ReplayLog& log, const ReplayStreamLimits& limits) {
  return log.TimeLimitMs().value_or(limits.DefaultTimeLimitMs);
}

std::unique_ptr<ReplayLog> LoadReplayLogHelper::OpenReplayLog(const std::string& replayPath, bool isServerReplay,
                                                              const ReplayStreamLimits& limits) {
  std::error_code error;
  // An error here is not reported; opening the file below raises the IOException with its reason.
  const std::uintmax_t fileSize = std::filesystem::file_size(replayPath, error);
  if (!error && fileSize == 0) throw Shared::InvalidDataException("the file is empty (0 bytes)");
  std::unique_ptr<ReplayLog> log(new ReplayLog());
  // First through the whole file, keeping nothing but the head and counts.
  auto scan = std::make_unique<ReplayRecordStream>(replayPath, MAX_CONTENT);
  scan->Take(MAX_HEAD_CONTENT, "the replay head",
             [&](Serializer::DataReader& reader) { log->ReadHead(reader, isServerReplay); });
  const size_t headSize = scan->Taken();
  // Reads the text directly because log->TimeLimitMs() turns -1 into none, which would hide an
  // unusable limit behind the default.
  const std::optional<int64_t> recorded = ReplayBuildText::TimeLimitMs(log->commitSha);
  if (recorded && *recorded <= 0) throw Shared::InvalidDataException("the replay head's time limit is no number of milliseconds");
  if (recorded && *recorded > limits.LongestTimeLimitMs) {
    throw Shared::InvalidDataException("the replay head's time limit of " + std::to_string(*recorded) +
                                       " ms is longer than any battle (at most " +
                                       std::to_string(limits.LongestTimeLimitMs) + " ms)");
  }
  const int64_t limit = recorded.value_or(limits.DefaultTimeLimitMs);
  const size_t maxContent = MaxContentFor(limit);
  // For 600000 ms this allows 600000 / 50 + 1 = 12001 records of each kind, and the 12002nd is
  // refused. `maxContent` is then 1048576 + 12001 * 16384 = 197672960 bytes.
  const size_t maxTicks = size_t(limit / TICK_MS) + 1;
  scan->SetMaxContent(maxContent);
  size_t counts[3] = {0, 0, 0};
  {
    ReplayLog scratch;
    // Trusted ticks are parsed according to this flag, so the scratch log needs the head's value
    // to read the records as the real log will.
    scratch.fullState = log->fullState;
    while (!scan->AtEnd()) {
      uint8_t kind = 0;
      scan->Take(MAX_RECORD, "a replay record", [&](Serializer::DataReader& reader) { kind = scratch.ReadRecord(reader); });
      // Emptied after each record, so the pass holds one parsed record at a time whatever the
      // length of the replay.
      scratch.ticks.clear();
      scratch.pveTicks.clear();
      scratch.ticksUntrusted.clear();
      // The index must match the order of KINDS, and counts[0] later becomes the log's number of
      // trusted ticks.
      const size_t index = kind == ReplayRecordKind::TrustedTick ? 0 : kind == ReplayRecordKind::ClientRecord ? 1 : 2;
      if (++counts[index] > maxTicks) {
        static const char* const KINDS[] = {"trusted tick", "client", "PvE"};
        throw Shared::InvalidDataException("more " + std::string(KINDS[index]) + " records than a battle of " +
                                           std::to_string(limit / 1000) + " s writes (" + std::to_string(maxTicks) +
                                           ")");
      }
    }
  }
  // Closes the first file handle and frees its window before the file is opened again.
  scan.reset();
  // Then again, as the battle takes the records.
  log->mStreamTicks = counts[0];
  log->mStream = std::make_unique<ReplayRecordStream>(replayPath, maxContent);
  // The head is already parsed, so its bytes are skipped by their count. Fill has to come first,
  // because Consume may only take bytes that are in the window.
  log->mStream->Fill(headSize);
  log->mStream->Consume(headSize);
  return log;
}

// A negative limit counts as 0, which still allows one tick. A limit of 3600000 ms works out to
// 1180712960 bytes, above MAX_CONTENT, so the cap of 2^30 applies.
size_t LoadReplayLogHelper::MaxContentFor(int64_t timeLimitMs) {
  if (timeLimitMs < 0) timeLimitMs = 0;
  const uint64_t ticks = uint64_t(timeLimitMs / TICK_MS) + 1;
  const uint64_t bound = uint64_t(MAX_HEAD_CONTENT) + ticks * uint64_t(MAX_TICK_CONTENT);
  return bound < uint64_t(MAX_CONTENT) ? size_t(bound) : MAX_CONTENT;
}

std::unique_ptr<ReplayLog> LoadReplayLogHelper::LoadReplayLog(const std::string& replayPath, bool isServerReplay,
                                                              size_t maxContent) {
  std::FILE* file = std::fopen(replayPath.c_str(), "rb");
  if (file == nullptr) throw Shared::IOException("Can't open the replay " + replayPath + ": " + std::strerror(errno));
  // If seeking fails, the check for an empty file is skipped and reading goes on.
  if (std::fseek(file, 0, SEEK_END) == 0 && std::ftell(file) == 0) {
    std::fclose(file);
    throw Shared::InvalidDataException("the file is empty (0 bytes)");
  }
  std::rewind(file);
  Serializer::Tools::GzipStreamInflater inflater(maxContent);
  try {
    uint8_t block[16384];
    for (;;) {
      const size_t read = std::fread(block, 1, sizeof(block), file);
      if (read > 0) inflater.Feed(block, read);
      // A short read means the end of the file or an error, and only ferror tells them apart.
      if (read < sizeof(block)) {
        if (std::ferror(file)) throw Shared::IOException("Can't read the replay " + replayPath);
        break;
      }
    }
  } catch (...) {
    // The handle is a plain pointer, so it has to be closed by hand when reading or inflating
    // throws.
    std::fclose(file);
    throw;
  }
  std::fclose(file);
  // IsComplete is not asked here, unlike in ReplayRecordStream::Fill, which is why a stream
  // without its trailer can still load.
  return std::make_unique<ReplayLog>(inflater.Output(), isServerReplay);
}

std::unique_ptr<ReplayLog> LoadReplayLogHelper::LoadReplayLog(const std::vector<uint8_t>& compressed,
                                                              bool isServerReplay, size_t maxContent) {
  Serializer::Tools::GzipStreamInflater inflater(maxContent);
  for (size_t at = 0; at < compressed.size(); at += 16384) {
    // 40000 compressed bytes are fed as 16384, 16384 and 7232.
    const size_t n = compressed.size() - at < 16384 ? compressed.size() - at : 16384;
    inflater.Feed(compressed.data() + at, n);
  }
  return std::make_unique<ReplayLog>(inflater.Output(), isServerReplay);
}

}  // namespace Shared::Battle::Common
