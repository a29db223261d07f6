/*
 * Collects timed samples from named monitors and streams them to viewers over TCP. Recording calls
 * fill a table inside their monitor under that monitor's lock. Manager::Service, which the host
 * must call regularly, accepts viewers, takes over the tables, packs them into length-prefixed
 * ProtocolMessage frames and sends the same buffer to each viewer. Monitors learn at construction
 * whether they are active, so Enable has to succeed before NewMonitor for anything to be recorded.
 * Service takes mServiceLock first and the list locks briefly inside it, so code holding a list
 * lock must not request mServiceLock.
 */
#include "log/profiler/RemoteProfiler.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>

#include "core/Exceptions.h"
#include "core/Numeric.h"
#include "core/diag/Diagnostics.h"
#include "log/Log.h"
#include "platform/net/Sockets.h"

namespace RemoteProfiler {

using Shared::DateTime;

namespace {

// The manager's state; all of it static, made at first use and kept for the
// process.
struct ManagerState {
  // Guards mMonitors, which NewMonitor may extend while Service is running.
  std::mutex mMonitorsLock;
  std::vector<std::shared_ptr<Manager::MonitorImpl>> mMonitors;
  DateTime mServiceStartTime;
  DateTime mLastServiceTime;
  // The listener and the viewers, used by the host's thread (Enable,
  // Terminate, Service) under mServiceLock.
  std::mutex mServiceLock;
  std::unique_ptr<Platform::Net::TcpListener> mTcpListener;
  std::vector<std::unique_ptr<Platform::Net::TcpStream>> mTcpClients;
  // Raw pointers to the streams that mTcpClients owns, at the same indexes. The two lists must
  // change together.
  std::vector<Platform::Net::TcpStream*> mTcpClientStreams;
  std::vector<std::string> mAllowedPeers;
  std::mutex mToRemoveLock;
  // Service only compares these pointers with the entries of mMonitors and does not follow them.
  std::vector<const Monitor*> mToRemove;
  // Atomic because Now reads it without a lock while monitors record. Only the pointer is kept, so
  // a clock must outlive its use here.
  std::atomic<const Shared::IDateTimeProvider*> mClock{&Shared::HighResDateTimeProvider::Instance()};

  // Member initialisers run before this body, so mClock already points at the default clock
  // although it is declared last.
  ManagerState() {
    mServiceStartTime = mClock.load()->Now();
    mLastServiceTime = mServiceStartTime;
  }
};

ManagerState& State() {
  // Never deleted, so a monitor disposed while the process shuts down still finds its locks alive.
  static ManagerState* state = new ManagerState();
  return *state;
}

// Call with mServiceLock held. The raw pointers are dropped along with their owners so that none
// is left dangling.
void CloseViewers(ManagerState& s) {
  for (auto& client : s.mTcpClients) client->Close();
  s.mTcpClients.clear();
  s.mTcpClientStreams.clear();
}

// Addresses are compared as exact text. "*" admits every peer and an empty list admits none.
bool Allowed(const ManagerState& s, const std::string& peer) {
  for (const std::string& allowed : s.mAllowedPeers) {
    if (allowed == "*" || allowed == peer) return true;
  }
  return false;
}

// 7 bits per byte, least significant group first.
void WriteLength(std::vector<uint8_t>& out, size_t value) {
  // The top bit marks that another byte follows. 300 is written as 0xAC 0x02: the low seven bits
  // 0x2C with the top bit set, then 300 >> 7 = 2.
  while (value >= 0x80) {
    out.push_back(uint8_t(value | 0x80));
    value >>= 7;
  }
  out.push_back(uint8_t(value));
}

// Must agree with WriteLength, since BodySize uses it to predict the frame size. 127 takes one
// byte, 128 takes two.
size_t LengthSize(size_t value) {
  size_t n = 1;
  while (value >= 0x80) {
    value >>= 7;
    ++n;
  }
  return n;
}

// The text as ASCII bytes: every character outside ASCII becomes one "?".
std::string AsciiOf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += char(c);
      ++i;
      continue;
    }
    // A two-byte "é" becomes a single "?", so the result can be shorter than the input. Lengths
    // must be taken from the result.
    out += '?';
    // Skip the rest of the sequence (continuation bytes).
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  return out;
}

void WriteString(std::vector<uint8_t>& out, const std::string& ascii) {
  WriteLength(out, ascii.size());
  out.insert(out.end(), ascii.begin(), ascii.end());
}

template <class T>
void WriteLittle(std::vector<uint8_t>& out, T value) {
  uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  // The wire order is little-endian, so only a big-endian machine has to reverse the bytes.
  if constexpr (std::endian::native == std::endian::big) std::reverse(bytes, bytes + sizeof(T));
  out.insert(out.end(), bytes, bytes + sizeof(T));
}

// Reads a body, checking every count against the bytes left.
class BodyReader {
 public:
  explicit BodyReader(std::span<const uint8_t> bytes) : mBytes(bytes) {}

  size_t Left() const { return mBytes.size() - mPos; }

  uint8_t Byte() {
    Need(1);
    return mBytes[mPos++];
  }

  // Reverses WriteLength in at most five bytes.
  size_t Length() {
    uint32_t value = 0;
    for (int shift = 0; shift < 35; shift += 7) {
      const uint8_t b = Byte();
      // Four groups supply 28 bits, so the fifth byte may add only four more. A higher bit would
      // overflow 32 bits or announce a sixth byte.
      if (shift == 28 && (b & 0xF0) != 0) throw Shared::InvalidDataException("profiler message: bad string length");
      value |= uint32_t(b & 0x7F) << shift;
      if ((b & 0x80) == 0) return value;
    }
    throw Shared::InvalidDataException("profiler message: bad string length");
  }

  std::string String() {
    const size_t n = Length();
    // Checked before the reserve, so a false length cannot cause a large allocation.
    Need(n);
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
      const uint8_t c = mBytes[mPos + i];
      out += c < 0x80 ? char(c) : '?';
    }
    mPos += n;
    return out;
  }

  template <class T>
  T Little() {
    Need(sizeof(T));
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, mBytes.data() + mPos, sizeof(T));
    if constexpr (std::endian::native == std::endian::big) std::reverse(bytes, bytes + sizeof(T));
    mPos += sizeof(T);
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
  }

 private:
  void Need(size_t n) const {
    // Comparing with the bytes left avoids the overflow that mPos + n could have with a huge n.
    if (n > Left()) throw Shared::InvalidDataException("profiler message: the body ends early");
  }

  std::span<const uint8_t> mBytes;
  size_t mPos = 0;
};

// Each sample costs 12 bytes, a 4-byte value and an 8-byte time. They travel as two separate runs,
// values first.
constexpr size_t SampleSize = sizeof(int32_t) + sizeof(double);

}  // namespace

// ------------------------------------------------------------------ EventData

EventData EventData::Merge(int32_t value) const {
  // Keeps the time of the first sample while the sum and the count grow, both wrapping on
  // overflow.
  return EventData(Time, Shared::Numeric::WrapAdd(mValue, value), Shared::Numeric::WrapAdd(mCount, int32_t(1)));
}

void EventHistory::AddData(DateTime time, int32_t value) {
  std::vector<EventData>& list = *History;
  // The window is measured from the first merged sample and does not slide, so a steady stream
  // still opens a new entry once the window has passed. A time earlier than the last entry gives a
  // negative difference and is merged too.
  if (!list.empty() && time.Ticks() - list.back().Time.Ticks() < MergeWindowTicks) {
    list.back() = list.back().Merge(value);
    return;
  }
  list.emplace_back(time, value);
}

// -------------------------------------------------------------------- Monitor

Monitor::Monitor(bool isActive) : mIsActive(isActive) {
  // An inactive monitor gets no tables, so every method has to test mIsActive before it touches
  // them.
  if (!isActive) return;
  mTimers = std::make_unique<std::vector<Timer>>();
  mEvents = std::make_shared<EventTable>();
  mEventsPrev = std::make_shared<EventTable>();
}

Monitor::~Monitor() = default;

void Monitor::SingleEvent(std::string_view name, double value) {
  // Tested here as well as in the final overload, so an inactive monitor does not read the clock.
  if (!mIsActive) return;
  Event(name, EventType::AnyValue, Manager::Now(), value);
}

void Monitor::Event(std::string_view name, double value) {
  if (!mIsActive) return;
  Event(name, EventType::TimeSpan, Manager::Now(), value);
}

void Monitor::Event(std::string_view name, DateTime time, double value) {
  if (!mIsActive) return;
  Event(name, EventType::TimeSpan, time, value);
}

// Records the milliseconds since the previous call with the same name. Calls at 100 ms and 116 ms
// record 0 and then 16.
void Monitor::PeriodicEvent(std::string_view name) {
  if (!mIsActive) return;
  const DateTime now = Manager::Now();
  int64_t elapsedMs = 0;
  {
    std::lock_guard<std::mutex> lock(mLock);
    Timer* timer = nullptr;
    for (Timer& t : *mTimers) {
      if (t.Name == name) timer = &t;
    }
    if (timer == nullptr) {
      mTimers->push_back(Timer{std::string(name), false, now});
      // Taken after push_back, which may move the timers.
      timer = &mTimers->back();
    }
    if (timer->Running) elapsedMs = (now.Ticks() - timer->StartedAt.Ticks()) / Shared::SystemTimeSpan::TicksPerMillisecond;
    timer->Running = true;
    timer->StartedAt = now;
  }
  // Runs outside the block above because Event takes mLock itself and the mutex is not recursive.
  Event(name, EventType::TimeSpan, now, double(elapsedMs));
}

// The other recording methods end here. The type counts only when a name is first seen in the
// current table; later samples join the existing history whatever type they bring.
void Monitor::Event(std::string_view name, ::RemoteProfiler::EventType type, DateTime time, double value) {
  if (!mIsActive) return;
  const int32_t v = Shared::Numeric::TruncToInt32(value);
  std::lock_guard<std::mutex> lock(mLock);
  for (EventHistory& history : *mEvents) {
    if (history.Name == name) {
      history.AddData(time, v);
      return;
    }
  }
  mEvents->emplace_back(std::string(name), type);
  mEvents->back().AddData(time, v);
}

void Monitor::Dispose() {
  if (!mIsActive) return;
  {
    std::lock_guard<std::mutex> lock(mLock);
    // Tested and set under the lock, so only one caller goes on to Free. A second entry in the
    // removal queue would fail the assertion in Service.
    if (mIsDisposed) return;
    mIsDisposed = true;
  }
  Manager::Free(this);
}

// Hands out the samples gathered since the previous call. Recording moves on to the other table,
// so the returned one can be read without the lock until the next call clears it. An inactive
// monitor returns null.
std::shared_ptr<EventTable> Monitor::ShowEvents() {
  if (!mIsActive) return mEventsPrev;
  std::lock_guard<std::mutex> lock(mLock);
  // Only the samples are cleared. Names and types stay, so later events find their history again,
  // and readers must skip empty ones.
  for (EventHistory& history : *mEventsPrev) history.History->clear();
  std::swap(mEvents, mEventsPrev);
  return mEventsPrev;
}

// ------------------------------------------------------------ ProtocolMessage

ProtocolMessage::ProtocolMessage(std::string monitorName, ::RemoteProfiler::EventType eventType,
                                 std::string eventName, std::vector<int32_t> values, std::vector<double> times)
    : MonitorName(std::move(monitorName)),
      EventType(eventType),
      EventName(std::move(eventName)),
      Values(std::move(values)),
      Times(std::move(times)) {}

// Accepts a body only if it is consumed exactly. Any short, oversized or unknown part throws
// InvalidDataException.
ProtocolMessage::ProtocolMessage(std::span<const uint8_t> body) : EventType(::RemoteProfiler::EventType::AnyValue) {
  BodyReader reader(body);
  MonitorName = reader.String();
  const uint8_t type = reader.Byte();
  if (type > uint8_t(::RemoteProfiler::EventType::TimeSpan))
    throw Shared::InvalidDataException("profiler message: unknown event type " + std::to_string(type));
  EventType = static_cast<::RemoteProfiler::EventType>(type);
  EventName = reader.String();
  const int32_t count = reader.Little<int32_t>();
  if (count < 0) throw Shared::InvalidDataException("profiler message: negative sample count");
  // Tested before the reserves below. Dividing avoids an overflow in count * SampleSize: with 30
  // bytes left, at most 2 samples pass.
  if (size_t(count) > reader.Left() / SampleSize)
    throw Shared::InvalidDataException("profiler message: more samples than bytes");
  Values.reserve(size_t(count));
  Times.reserve(size_t(count));
  for (int32_t i = 0; i < count; ++i) Values.push_back(reader.Little<int32_t>());
  for (int32_t i = 0; i < count; ++i) Times.push_back(reader.Little<double>());
  if (reader.Left() != 0) throw Shared::InvalidDataException("profiler message: bytes after the body");
}

// Must match what Serialize writes, because the frame header is built from it. "Net" and "Ping"
// with two samples give 1 + 3 + 1 + 1 + 4 + 4 + 24 = 38 bytes.
size_t ProtocolMessage::BodySize() const {
  const size_t monitor = AsciiOf(MonitorName).size();
  const size_t event = AsciiOf(EventName).size();
  return LengthSize(monitor) + monitor + 1 + LengthSize(event) + event + sizeof(int32_t) +
         std::min(Values.size(), Times.size()) * SampleSize;
}

void ProtocolMessage::Serialize(std::vector<uint8_t>& body) const {
  // If the two lists differ in length, the surplus of the longer one is left out.
  const size_t count = std::min(Values.size(), Times.size());
  WriteString(body, AsciiOf(MonitorName));
  body.push_back(uint8_t(EventType));
  WriteString(body, AsciiOf(EventName));
  WriteLittle(body, int32_t(count));
  for (size_t i = 0; i < count; ++i) WriteLittle(body, Values[i]);
  for (size_t i = 0; i < count; ++i) WriteLittle(body, Times[i]);
}

std::string ProtocolMessage::ToString() const { return MonitorName + "." + EventName; }

// -------------------------------------------------------------------- Manager

std::atomic<bool> Manager::mIsActive{false};

bool Manager::Serialize(const ProtocolMessage& message, std::vector<uint8_t>& stream) {
  const size_t size = message.BodySize();
  // Refused before anything is appended, so the stream stays a sequence of whole frames.
  if (size >= MaxBodySize) return false;
  // The header is the body size in three bytes, most significant first, unlike the little-endian
  // body. 70000 becomes 01 11 70 in hexadecimal.
  stream.push_back(uint8_t(size >> 16));
  stream.push_back(uint8_t(size >> 8));
  stream.push_back(uint8_t(size));
  message.Serialize(stream);
  return true;
}

bool Manager::Enable(int32_t port) {
  Settings settings;
  settings.Port = port;
  return Enable(settings);
}

bool Manager::Enable(const Settings& settings) {
  ManagerState& s = State();
  std::lock_guard<std::mutex> lock(s.mServiceLock);
  // When already active, the new settings are ignored and the running listener stays.
  if (mIsActive.load(std::memory_order_acquire)) return true;
  try {
    auto listener = std::make_unique<Platform::Net::TcpListener>(settings.Address, settings.Port);
    listener->Start(Backlog);
    // Stored only after Start succeeds, so a failed start leaves no listener behind and the method
    // returns false.
    s.mTcpListener = std::move(listener);
    s.mAllowedPeers = settings.AllowedPeers;
    mIsActive.store(true, std::memory_order_release);
  } catch (const std::exception& error) {
    Shared::Log::wtf(error);
  }
  return mIsActive.load(std::memory_order_acquire);
}

// Stops the listener alone. Viewers, monitors and the active flag are left for Reset.
void Manager::Terminate() {
  if (!mIsActive.load(std::memory_order_acquire)) return;
  ManagerState& s = State();
  std::lock_guard<std::mutex> lock(s.mServiceLock);
  try {
    if (s.mTcpListener) s.mTcpListener->Stop();
  } catch (const std::exception& error) {
    Shared::Log::wtf(error);
  }
}

// The manager keeps its own reference to an active monitor, so it lives on after the caller lets
// go, until Dispose and a later Service, or Reset. An inactive one is not registered.
std::shared_ptr<Monitor> Manager::NewMonitor(std::string_view monitorName) {
  const bool active = mIsActive.load(std::memory_order_acquire);
  auto monitor = std::make_shared<MonitorImpl>(std::string(monitorName), active);
  if (active) {
    ManagerState& s = State();
    std::lock_guard<std::mutex> lock(s.mMonitorsLock);
    s.mMonitors.push_back(monitor);
  }
  return monitor;
}

std::shared_ptr<Monitor> Manager::VoidMonitor() { return std::make_shared<MonitorImpl>(std::string(), false); }

// Only queues the pointer; the next full Service pass erases the monitor. This needs no more than
// the short queue lock.
void Manager::Free(Monitor* monitor) {
  if (!mIsActive.load(std::memory_order_acquire) || dynamic_cast<MonitorImpl*>(monitor) == nullptr) return;
  ManagerState& s = State();
  std::lock_guard<std::mutex> lock(s.mToRemoveLock);
  s.mToRemove.push_back(monitor);
}

void Manager::Service() {
  if (!mIsActive.load(std::memory_order_acquire)) return;
  ManagerState& s = State();
  std::lock_guard<std::mutex> serviceLock(s.mServiceLock);
  const DateTime now = Now();
  // Calls that come within the period return at once, so the host may call this as often as it
  // likes.
  if (now.Ticks() - s.mLastServiceTime.Ticks() <= ServicePeriodTicks) return;
  s.mLastServiceTime = now;

  // New viewers; a pass takes a bounded number, the rest wait for the next.
  for (int32_t accepted = 0; accepted < 16 && s.mTcpListener && s.mTcpListener->Pending(); ++accepted) {
    try {
      std::unique_ptr<Platform::Net::TcpStream> client = s.mTcpListener->AcceptTcpClient(0);
      if (!client) break;
      // A refused viewer or a failed accept still uses up one of the 16 tries, so a flood of
      // connections cannot hold up the pass.
      if (!Allowed(s, client->RemoteAddress())) {
        Shared::Log::w("Remote profiler refused the viewer {0}:{1}", client->RemoteAddress(), client->RemotePort());
        client->Close();
        continue;
      }
      client->SetSendTimeout(ViewerSendTimeoutMs);
      s.mTcpClientStreams.push_back(client.get());
      s.mTcpClients.push_back(std::move(client));
    } catch (const std::exception& error) {
      Shared::Log::wtf("Problem during remote profiler client connections (Harmless)", error);
    }
  }

  // The copied pointers keep the monitors alive, so mMonitorsLock is not held while data is
  // collected and sent.
  std::vector<std::shared_ptr<MonitorImpl>> monitors;
  {
    std::lock_guard<std::mutex> lock(s.mMonitorsLock);
    monitors = s.mMonitors;
  }

  if (s.mTcpClients.empty()) {
    // With no one to send to, no frames are built and the monitors are told to clear instead.
    for (const auto& monitor : monitors) monitor->ClearData();
  } else {
    // Frames are built once and shared by all viewers. A new viewer sees only what was collected
    // from this pass on.
    std::vector<uint8_t> buffer;
    for (const auto& monitor : monitors) {
      const std::shared_ptr<EventTable> table = monitor->CollectData();
      if (!table) continue;
      for (const EventHistory& history : *table) {
        const std::vector<EventData>& samples = *history.History;
        if (samples.empty()) continue;
        ProtocolMessage message(monitor->Name, history.Type, history.Name, {}, {});
        // A series too long for one frame goes out in several.
        const size_t room = message.BodySize() < MaxBodySize ? (MaxBodySize - 1 - message.BodySize()) / SampleSize : 0;
        if (room == 0) {
          Shared::Log::e("Remote profiler: the names of {0} are too long to send", message.ToString());
          continue;
        }
        // room is what fits beside the names while the body stays under MaxBodySize, so Serialize
        // does not refuse these parts. With a room of 100, 250 samples go out as 100, 100 and 50.
        for (size_t from = 0; from < samples.size(); from += room) {
          const size_t to = std::min(samples.size(), from + room);
          message.Values.clear();
          message.Times.clear();
          for (size_t i = from; i < to; ++i) {
            message.Values.push_back(samples[i].Value());
            // Cut to whole milliseconds since the service start, then sent as seconds: 1234 ms
            // becomes 1.234.
            const int64_t ms =
                (samples[i].Time.Ticks() - s.mServiceStartTime.Ticks()) / Shared::SystemTimeSpan::TicksPerMillisecond;
            message.Times.push_back(double(ms) / 1000.0);
          }
          Serialize(message, buffer);
        }
      }
    }
    if (!buffer.empty()) {
      // Walks backwards so that erasing a failed viewer moves only entries that were already
      // served.
      for (size_t i = s.mTcpClients.size(); i-- > 0;) {
        try {
          s.mTcpClients[i]->Send(buffer.data(), buffer.size());
        } catch (const std::exception&) {
          s.mTcpClients[i]->Close();
          s.mTcpClients.erase(s.mTcpClients.begin() + std::ptrdiff_t(i));
          s.mTcpClientStreams.erase(s.mTcpClientStreams.begin() + std::ptrdiff_t(i));
        }
      }
    }
  }

  // Removal follows collection, so a monitor released before this pass still had its turn in it.
  // The swap keeps the queue lock short.
  std::vector<const Monitor*> toRemove;
  {
    std::lock_guard<std::mutex> lock(s.mToRemoveLock);
    toRemove.swap(s.mToRemove);
  }
  for (const Monitor* monitor : toRemove) {
    bool found = false;
    {
      std::lock_guard<std::mutex> lock(s.mMonitorsLock);
      const auto it = std::find_if(s.mMonitors.begin(), s.mMonitors.end(),
                                   [monitor](const auto& m) { return m.get() == monitor; });
      if (it != s.mMonitors.end()) {
        s.mMonitors.erase(it);
        found = true;
      }
    }
    DBG::Diagnostics::Assert(found, "ReomteProfiler monitor not found");
  }
}

// Null selects the default clock. Both times are taken again from the new clock, as readings of
// two clocks cannot be compared.
void Manager::SetClock(const Shared::IDateTimeProvider* clock) {
  ManagerState& s = State();
  std::lock_guard<std::mutex> lock(s.mServiceLock);
  s.mClock.store(clock != nullptr ? clock : &Shared::HighResDateTimeProvider::Instance(), std::memory_order_release);
  s.mServiceStartTime = s.mClock.load()->Now();
  s.mLastServiceTime = s.mServiceStartTime;
}

// Takes no lock, so Service can call it while holding mServiceLock.
DateTime Manager::Now() { return State().mClock.load(std::memory_order_acquire)->Now(); }

DateTime Manager::ServiceStartTime() {
  ManagerState& s = State();
  std::lock_guard<std::mutex> lock(s.mServiceLock);
  return s.mServiceStartTime;
}

int32_t Manager::ListeningPort() {
  ManagerState& s = State();
  std::lock_guard<std::mutex> lock(s.mServiceLock);
  return s.mTcpListener && s.mTcpListener->IsListening() ? s.mTcpListener->LocalPort() : 0;
}

// A viewer that has gone away is still counted until a send to it fails.
int32_t Manager::ViewerCount() {
  ManagerState& s = State();
  std::lock_guard<std::mutex> lock(s.mServiceLock);
  return int32_t(s.mTcpClients.size());
}

// Disposed monitors are included until Service removes them.
int32_t Manager::MonitorCount() {
  ManagerState& s = State();
  std::lock_guard<std::mutex> lock(s.mMonitorsLock);
  return int32_t(s.mMonitors.size());
}

int32_t Manager::PendingRemovalCount() {
  ManagerState& s = State();
  std::lock_guard<std::mutex> lock(s.mToRemoveLock);
  return int32_t(s.mToRemove.size());
}

// Returns to the inactive state. The three locks are taken one after another, not nested. A
// Service call already waiting for mServiceLock may still run afterwards, and then finds no
// listener and no viewers.
void Manager::Reset() {
  ManagerState& s = State();
  {
    std::lock_guard<std::mutex> lock(s.mServiceLock);
    mIsActive.store(false, std::memory_order_release);
    s.mTcpListener.reset();
    CloseViewers(s);
    s.mAllowedPeers.clear();
    s.mClock.store(&Shared::HighResDateTimeProvider::Instance(), std::memory_order_release);
    s.mServiceStartTime = s.mClock.load()->Now();
    s.mLastServiceTime = s.mServiceStartTime;
  }
  {
    std::lock_guard<std::mutex> lock(s.mMonitorsLock);
    s.mMonitors.clear();
  }
  std::lock_guard<std::mutex> lock(s.mToRemoveLock);
  s.mToRemove.clear();
}

}  // namespace RemoteProfiler
