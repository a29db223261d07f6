/*
 * Runs connections over unconnected UDP sockets, with acknowledged in-order messages beside
 * fire-and-forget ones. Update drives the protocol: it reads the sockets, flushes datagrams packed
 * by Send, then handles resends, timeouts, acks and pings per peer. Results are queued as events,
 * which PollEvents later hands to the listener without holding the lock, so callbacks may call
 * back in. Peers, windows, queues and pooled buffers share the manager's one mutex, which the
 * private helpers expect to be held. Sequence numbers are 16-bit and wrap, so they are compared by
 * unsigned distance.
 */
#include "platform/rudp/RUdp.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Platform::RUdp {

namespace {

// Times are in milliseconds. The resend timeout is kept between the first two values; the third
// applies until a round trip has been measured.
constexpr int64_t MinRto = 20;
constexpr int64_t MaxRto = 2000;
constexpr int64_t InitialRto = 200;
constexpr int32_t DisconnectResends = 3;
constexpr int64_t DisconnectResendDelay = 100;
constexpr size_t MaxRecentRejects = 4096;
// Limits the datagrams read from one socket per Update, so a busy sender cannot keep Update from
// reaching resends and timeouts.
constexpr int32_t MaxDatagramsPerUpdate = 20000;

// These helpers handle little-endian values byte by byte, so the wire format does not depend on
// the host's byte order and pointers need no alignment. 0x1234 is stored as 0x34, 0x12.
void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutU64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t GetU64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
  return v;
}

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Counts sequence numbers from base up to next, modulo 65536: base 65534 and next 3 give 5.
// Datagrams acknowledged out of order still count until the base passes them.
uint16_t InFlight(const NetPeer& peer, uint16_t next, uint16_t base) {
  (void)peer;
  return static_cast<uint16_t>(next - base);
}

// Lays out one type byte, the eight-byte connection id, then optional data, which may be null when
// size is zero. The id tells this connection from an earlier one at the same address.
std::vector<uint8_t> ControlPacket(PacketType type, uint64_t connectId, const uint8_t* data, size_t size) {
  std::vector<uint8_t> packet(9 + size);
  packet[0] = static_cast<uint8_t>(type);
  PutU64(packet.data() + 1, connectId);
  if (size > 0) std::memcpy(packet.data() + 9, data, size);
  return packet;
}

}  // namespace

std::string DeliveryMethodName(DeliveryMethod method) {
  switch (method) {
    case DeliveryMethod::Unreliable:
      return "Unreliable";
    case DeliveryMethod::ReliableOrdered:
      return "ReliableOrdered";
  }
  return std::to_string(static_cast<int>(method));
}

std::string DisconnectReasonName(DisconnectReason reason) {
  switch (reason) {
    case DisconnectReason::ConnectionFailed:
      return "ConnectionFailed";
    case DisconnectReason::Timeout:
      return "Timeout";
    case DisconnectReason::SocketFailure:
      return "SocketFailure";
    case DisconnectReason::RemoteConnectionClose:
      return "RemoteConnectionClose";
    case DisconnectReason::DisconnectPeerCalled:
      return "DisconnectPeerCalled";
    case DisconnectReason::ConnectionRejected:
      return "ConnectionRejected";
    case DisconnectReason::InvalidProtocol:
      return "InvalidProtocol";
    case DisconnectReason::Reconnect:
      return "Reconnect";
  }
  return std::to_string(static_cast<int>(reason));
}

// ------------------------------------------------------------- writer/reader

void NetDataWriter::Put(int32_t value) {
  uint8_t b[4];
  PutU32(b, static_cast<uint32_t>(value));
  PutBytes(b, 4);
}

void NetDataWriter::Put(uint16_t value) {
  uint8_t b[2];
  PutU16(b, value);
  PutBytes(b, 2);
}

// Writes a 16-bit byte count, then the bytes. Longer text is shortened at a character boundary: if
// a two-byte character starts at byte 65534, the count drops from 65535 to 65534.
void NetDataWriter::Put(std::string_view text) {
  size_t n = std::min<size_t>(text.size(), 65535);
  // Do not cut a UTF-8 sequence in two.
  while (n < text.size() && n > 0 && (static_cast<uint8_t>(text[n]) & 0xC0) == 0x80) --n;
  Put(static_cast<uint16_t>(n));
  PutBytes(reinterpret_cast<const uint8_t*>(text.data()), n);
}

std::vector<uint8_t> NetDataReader::GetRemainingBytes() {
  std::vector<uint8_t> out(mData + mPosition, mData + mSize);
  mPosition = mSize;
  return out;
}

// As in the other TryGet methods, a failed read returns false and leaves both the position and the
// output value as they were.
bool NetDataReader::TryGetByte(uint8_t& value) {
  if (AvailableBytes() < 1) return false;
  value = mData[mPosition++];
  return true;
}

bool NetDataReader::TryGetBool(bool& value) {
  uint8_t b = 0;
  if (!TryGetByte(b)) return false;
  value = b != 0;
  return true;
}

bool NetDataReader::TryGetInt(int32_t& value) {
  if (AvailableBytes() < 4) return false;
  value = static_cast<int32_t>(GetU32(mData + mPosition));
  mPosition += 4;
  return true;
}

bool NetDataReader::TryGetUShort(uint16_t& value) {
  if (AvailableBytes() < 2) return false;
  value = GetU16(mData + mPosition);
  mPosition += 2;
  return true;
}

// The position moves only once the whole string is known to be there. Two bytes are present when 2
// is subtracted, which keeps the unsigned difference from wrapping. With 5 bytes left and a prefix
// of 4, 3 < 4 and the read fails.
bool NetDataReader::TryGetString(std::string& value) {
  if (AvailableBytes() < 2) return false;
  const uint16_t n = GetU16(mData + mPosition);
  if (AvailableBytes() - 2 < n) return false;
  value.assign(reinterpret_cast<const char*>(mData + mPosition + 2), n);
  mPosition += 2u + n;
  return true;
}

// ------------------------------------------------------------------ decoding

bool DecodePacket(const uint8_t* data, size_t size, PacketView& out) {
  // The payload in the result points into data, so it is valid only while that buffer keeps its
  // contents. Just the layout is checked here; ids, epochs and states are matched in HandlePacket.
  if (data == nullptr || size < 1) return false;
  const uint8_t type = data[0];
  out = PacketView{};
  out.Type = static_cast<PacketType>(type);
  switch (out.Type) {
    case PacketType::ConnectRequest:
      if (size < static_cast<size_t>(NetConstants::ConnectRequestHeaderSize)) return false;
      out.ProtocolId = GetU32(data + 1);
      out.ConnectId = GetU64(data + 5);
      out.Mtu = GetU16(data + 13);
      out.Payload = data + 15;
      out.PayloadSize = size - 15;
      return true;
    case PacketType::ConnectAccept:
      // Packets of fixed layout must have the exact size, so trailing bytes make them unreadable;
      // packets with a payload need at least their header.
      if (size != 11) return false;
      out.ConnectId = GetU64(data + 1);
      out.Mtu = GetU16(data + 9);
      return true;
    case PacketType::ConnectReject:
    case PacketType::Disconnect:
      if (size < 9) return false;
      out.ConnectId = GetU64(data + 1);
      out.Payload = data + 9;
      out.PayloadSize = size - 9;
      return true;
    case PacketType::DisconnectAck:
      if (size != 9) return false;
      out.ConnectId = GetU64(data + 1);
      return true;
    case PacketType::Data:
      if (size < static_cast<size_t>(NetConstants::DataHeaderSize)) return false;
      out.Epoch = data[1];
      out.Sequence = GetU16(data + 2);
      out.Payload = data + 4;
      out.PayloadSize = size - 4;
      return true;
    case PacketType::Ack:
      if (size != 8) return false;
      out.Epoch = data[1];
      out.Sequence = GetU16(data + 2);
      out.AckBits = GetU32(data + 4);
      return true;
    case PacketType::Ping:
    case PacketType::Pong:
      if (size != 4) return false;
      out.Epoch = data[1];
      out.Sequence = GetU16(data + 2);
      return true;
    case PacketType::Unreliable:
      if (size < static_cast<size_t>(NetConstants::UnreliableHeaderSize)) return false;
      out.Epoch = data[1];
      out.Payload = data + 2;
      out.PayloadSize = size - 2;
      return true;
  }
  return false;
}

// ---------------------------------------------------------------------- peer

NetPeer::NetPeer(SocketAddress address, int32_t id, uint64_t connectId, int64_t now)
    : mAddress(address),
      mId(id),
      mConnectId(connectId),
      mEpoch(static_cast<uint8_t>(connectId)),
      mLastReceiveAt(now),
      mLastSendAt(now) {}

// Called when a connection is established, on either side, so peers still waiting for an answer
// hold no window memory. Code that indexes the windows by sequence modulo WindowSize must first
// rule out empty vectors. That indexing stays continuous across the wrap from 65535 to 0 when
// WindowSize divides 65536.
void NetPeer::AllocateWindows() {
  mWindow.resize(NetConstants::WindowSize);
  mReceiveWindow.resize(NetConstants::WindowSize);
  mWindowEnds.assign(NetConstants::WindowSize, 0);
}

// Callers keep shared pointers to peers, so a peer can outlive its manager. The shared host
// reference turns null when the manager is destroyed, and the peer then reports itself as
// disconnected.
PeerState NetPeer::State() const {
  NetManager* host = mHostRef ? mHostRef->load(std::memory_order_acquire) : nullptr;
  if (host == nullptr) return PeerState::Disconnected;
  std::lock_guard<std::mutex> guard(host->mLock);
  return mState;
}

int32_t NetPeer::RoundTripTime() const {
  NetManager* host = mHostRef ? mHostRef->load(std::memory_order_acquire) : nullptr;
  if (host == nullptr) return 0;
  std::lock_guard<std::mutex> guard(host->mLock);
  return static_cast<int32_t>(std::max<int64_t>(mSmoothedRtt, 0));
}

// Reliable data is packed here and leaves at the earliest with the next flush, from Update or at
// the end of PollEvents; unreliable data goes to the socket at once and can overtake it. Size is
// checked before state, so an oversized message throws even on an unconnected peer, where a
// fitting one is silently dropped.
void NetPeer::Send(const uint8_t* data, size_t size, DeliveryMethod method) {
  NetManager* host = mHostRef ? mHostRef->load(std::memory_order_acquire) : nullptr;
  if (host == nullptr) return;
  const int64_t now = host->Now();
  std::lock_guard<std::mutex> guard(host->mLock);
  if (method == DeliveryMethod::ReliableOrdered) {
    if (size > static_cast<size_t>(host->MaxMessageSize))
      throw std::invalid_argument("message of " + std::to_string(size) + " bytes exceeds " +
                                  std::to_string(host->MaxMessageSize));
    if (mState != PeerState::Connected) return;
    host->SendReliable(*this, data, size, now);
    return;
  }
  if (size + NetConstants::UnreliableHeaderSize > static_cast<size_t>(mMtu.load()))
    throw std::invalid_argument("unreliable message of " + std::to_string(size) + " bytes exceeds the MTU");
  if (mState != PeerState::Connected) return;
  std::vector<uint8_t> packet = host->TakeBuffer();
  packet.resize(size + 2);
  packet[0] = static_cast<uint8_t>(PacketType::Unreliable);
  // The epoch is the low byte of the connection id. The receiver drops datagrams with another
  // value, which filters late arrivals from an earlier connection unless both ids share that byte.
  packet[1] = mEpoch;
  if (size > 0) std::memcpy(packet.data() + 2, data, size);
  host->Transmit(*this, packet.data(), packet.size(), now);
  host->GiveBuffer(std::move(packet));
}

void NetPeer::Disconnect(const NetDataWriter& data) {
  NetManager* host = mHostRef ? mHostRef->load(std::memory_order_acquire) : nullptr;
  if (host == nullptr) return;
  std::lock_guard<std::mutex> guard(host->mLock);
  auto it = host->mPeers.find(mAddress);
  if (it == host->mPeers.end() || it->second.get() != this) return;
  // An own reference is needed: for a peer still in the Requested state the call erases the map
  // entry, and a reference into the map would then dangle.
  std::shared_ptr<NetPeer> self = it->second;
  host->DisconnectLocked(self, data.Data(), data.Length(), true);
}

void NetPeer::Disconnect() { Disconnect(NetDataWriter()); }

// A message leaves this count when the window base passes the datagram holding its last piece, not
// when that datagram is acknowledged out of order.
int32_t NetPeer::GetMessagesCountInReliableQueue() const {
  NetManager* host = mHostRef ? mHostRef->load(std::memory_order_acquire) : nullptr;
  if (host == nullptr) return 0;
  std::lock_guard<std::mutex> guard(host->mLock);
  return mUnconfirmedMessages;
}

int32_t NetPeer::GetPacketsCountInReliableQueue() const {
  NetManager* host = mHostRef ? mHostRef->load(std::memory_order_acquire) : nullptr;
  if (host == nullptr) return 0;
  std::lock_guard<std::mutex> guard(host->mLock);
  // Adds the span not yet passed by the base, the datagrams waiting for window space and the one
  // being packed. Base 10, next 14, two queued and one open give 7.
  return static_cast<int32_t>(InFlight(*this, mNextSequence, mAckBase)) + static_cast<int32_t>(mSendQueue.size()) +
         (mOpen.empty() ? 0 : 1);
}

// ---------------------------------------------------------------- request

std::shared_ptr<NetPeer> ConnectionRequest::Accept() {
  // The first answer counts: a repeated Accept returns the same peer, and a Reject after it is
  // ignored.
  if (mAnswered) return mPeer;
  mAnswered = true;
  std::lock_guard<std::mutex> guard(mHost->mLock);
  mHost->AcceptLocked(mPeer);
  return mPeer;
}

void ConnectionRequest::Reject(const NetDataWriter& data) {
  if (mAnswered) return;
  mAnswered = true;
  std::lock_guard<std::mutex> guard(mHost->mLock);
  mHost->RejectLocked(mPeer, data.Data(), data.Length());
}

void ConnectionRequest::Reject() { Reject(NetDataWriter()); }

// ------------------------------------------------------------------- manager

NetManager::NetManager(INetEventListener* listener, Clock clock)
    : mListener(listener),
      mClock(clock ? std::move(clock) : Clock(SteadyMs)),
      mHostRef(std::make_shared<std::atomic<NetManager*>>(this)),
      mReceiveBuffer(65536),
      mRandom(std::random_device{}()) {}

// Once the peers are dropped, the shared reference is cleared so that peers still held elsewhere
// turn their calls into no-ops.
NetManager::~NetManager() {
  Stop(false);
  mHostRef->store(nullptr, std::memory_order_release);
}

bool NetManager::Start() { return Start(0); }

bool NetManager::Start(int32_t port) {
  return Start(Net::IpAddress::Any(Net::AddressFamily::InterNetwork),
               Net::IpAddress::Any(Net::AddressFamily::InterNetworkV6), port);
}

namespace {

int OpenBound(const SocketAddress& address, bool v6only) {
  const int fd = ::socket(address.Family() == Net::AddressFamily::InterNetwork ? AF_INET : AF_INET6,
                          SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_UDP);
  if (fd < 0) return -1;
  if (address.Family() == Net::AddressFamily::InterNetworkV6) {
    // An IPv6-only socket leaves the IPv4 side of the port free, so both sockets can be bound to
    // the same number.
    const int on = v6only ? 1 : 0;
    ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof(on));
  }
  const int bufferSize = 4 * 1024 * 1024;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bufferSize, sizeof(bufferSize));
  ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bufferSize, sizeof(bufferSize));
  sockaddr_storage sa{};
  const size_t len = address.ToNative(sa);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&sa), static_cast<socklen_t>(len)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int32_t BoundPort(int fd) {
  sockaddr_storage sa{};
  socklen_t len = sizeof(sa);
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return 0;
  const std::optional<SocketAddress> local = SocketAddress::FromNative(reinterpret_cast<const sockaddr*>(&sa), len);
  return local ? local->Port() : 0;
}

}  // namespace

// Opens IPv4 first and reuses its port for IPv6, so with port 0 the system chooses once and both
// families share the number. An IPv4 failure ends the start; an IPv6 failure does so only when no
// IPv4 address was given. A running manager also gives false.
bool NetManager::Start(const std::optional<Net::IpAddress>& ipv4, const std::optional<Net::IpAddress>& ipv6,
                       int32_t port) {
  std::lock_guard<std::mutex> guard(mLock);
  if (mFd4 >= 0 || mFd6 >= 0) return false;
  int32_t bound = port;
  if (ipv4) {
    mFd4 = OpenBound(SocketAddress(*ipv4, port), false);
    if (mFd4 < 0) return false;
    bound = BoundPort(mFd4);
  }
  if (ipv6) {
    // Where the machine has no IPv6 the manager goes on with IPv4 alone.
    mFd6 = OpenBound(SocketAddress(*ipv6, bound), true);
    if (mFd6 < 0 && !ipv4) return false;
    if (mFd6 >= 0 && !ipv4) bound = BoundPort(mFd6);
  }
  mLocalPort = bound;
  return true;
}

void NetManager::CloseSockets() {
  if (mFd4 >= 0) ::close(mFd4);
  if (mFd6 >= 0) ::close(mFd6);
  mFd4 = -1;
  mFd6 = -1;
  mLocalPort = 0;
}

// Drops the peers without waiting for acknowledgements and without telling the listener, since
// queued events are discarded too. The farewell packets are sent a single time and must go out
// before the sockets close.
void NetManager::Stop(bool sendDisconnects) {
  std::lock_guard<std::mutex> guard(mLock);
  for (auto& [address, peer] : mPeers) {
    if (sendDisconnects && (peer->mState == PeerState::Connected || peer->mState == PeerState::Connecting)) {
      const std::vector<uint8_t> packet = ControlPacket(PacketType::Disconnect, peer->mConnectId, nullptr, 0);
      TransmitTo(address, packet.data(), packet.size());
    }
    peer->mState = PeerState::Disconnected;
  }
  mPeers.clear();
  mPacking.clear();
  mRecentRejects.clear();
  mEvents.clear();
  // Lets a PollEvents in progress notice the stop and skip its remaining events, which were
  // already moved out of mEvents.
  ++mStopCount;
  CloseSockets();
}

bool NetManager::IsRunning() const {
  std::lock_guard<std::mutex> guard(mLock);
  return mFd4 >= 0 || mFd6 >= 0;
}

int32_t NetManager::LocalPort() const {
  std::lock_guard<std::mutex> guard(mLock);
  return mLocalPort;
}

int32_t NetManager::ConnectedPeersCount() const {
  std::lock_guard<std::mutex> guard(mLock);
  int32_t n = 0;
  for (const auto& entry : mPeers)
    if (entry.second->mState == PeerState::Connected) ++n;
  return n;
}

// The filter runs with the lock held for each outgoing datagram, and returning false drops it
// silently. It must not call back into methods that take the same lock.
void NetManager::SetPacketFilter(PacketFilter filter) {
  std::lock_guard<std::mutex> guard(mLock);
  mFilter = std::move(filter);
}

// Reuses a pooled buffer's capacity, or reserves a new one for a full datagram. The buffer comes
// back empty, so callers must size it before writing.
std::vector<uint8_t> NetManager::TakeBuffer() {
  if (mFreeBuffers.empty()) {
    std::vector<uint8_t> buffer;
    buffer.reserve(static_cast<size_t>(std::max(Mtu, NetConstants::MaxMtu)));
    return buffer;
  }
  std::vector<uint8_t> buffer = std::move(mFreeBuffers.back());
  mFreeBuffers.pop_back();
  buffer.clear();
  return buffer;
}

void NetManager::GiveBuffer(std::vector<uint8_t>&& buffer) {
  // Keep only datagram-sized buffers, and not too many of them.
  if (buffer.capacity() > 4 * static_cast<size_t>(NetConstants::MaxMtu) || mFreeBuffers.size() >= 8192) return;
  mFreeBuffers.push_back(std::move(buffer));
}

// Starts a connection and returns at once; the outcome arrives as an event. A peer already known
// at this address is replaced, and the listener hears of it if it was connected or connecting.
// Null means the manager is not running, though oversized request data throws even then.
std::shared_ptr<NetPeer> NetManager::Connect(const SocketAddress& address, const NetDataWriter& data) {
  std::lock_guard<std::mutex> guard(mLock);
  const int32_t mtu = std::clamp(Mtu, NetConstants::MinMtu, NetConstants::MaxMtu);
  if (data.Length() + NetConstants::ConnectRequestHeaderSize > static_cast<size_t>(mtu))
    throw std::invalid_argument("connection request data of " + std::to_string(data.Length()) +
                                " bytes does not fit one datagram");
  if (mFd4 < 0 && mFd6 < 0) return nullptr;
  const int64_t now = mClock();
  auto it = mPeers.find(address);
  if (it != mPeers.end()) {
    std::shared_ptr<NetPeer> old = it->second;
    const bool live = old->mState == PeerState::Connected || old->mState == PeerState::Connecting;
    RemovePeer(old, DisconnectReason::Reconnect, SocketError::Success, {}, live);
  }
  uint64_t connectId = 0;
  while (connectId == 0) connectId = mRandom();
  auto peer = std::shared_ptr<NetPeer>(new NetPeer(address, mNextPeerId++, connectId, now));
  peer->mHostRef = mHostRef;
  peer->mMtu = mtu;
  peer->mState = PeerState::Connecting;
  // The whole request is kept because UpdatePeer resends the same bytes until an answer arrives;
  // the unchanged id lets the far side recognise a repeat.
  peer->mConnectRequest.resize(static_cast<size_t>(NetConstants::ConnectRequestHeaderSize) + data.Length());
  uint8_t* p = peer->mConnectRequest.data();
  p[0] = static_cast<uint8_t>(PacketType::ConnectRequest);
  PutU32(p + 1, NetConstants::ProtocolId);
  PutU64(p + 5, connectId);
  PutU16(p + 13, static_cast<uint16_t>(mtu));
  if (data.Length() > 0) std::memcpy(p + 15, data.Data(), data.Length());
  mPeers[address] = peer;
  peer->mConnectAttempts = 1;
  peer->mNextConnectAttemptAt = now + ReconnectDelay;
  Transmit(*peer, peer->mConnectRequest.data(), peer->mConnectRequest.size(), now);
  return peer;
}

// Sends one datagram or queues an Error event. No event follows when the filter drops it, the send
// buffer is full or no socket is open.
void NetManager::TransmitTo(const SocketAddress& to, const uint8_t* data, size_t size) {
  if (mFilter && !mFilter(to, data, size)) return;
  const int fd = to.Family() == Net::AddressFamily::InterNetwork ? mFd4 : mFd6;
  if (fd < 0) {
    if (mFd4 >= 0 || mFd6 >= 0) {
      Event e;
      e.Type = EventType::Error;
      e.EndPoint = to;
      e.Error = SocketError::AddressFamilyNotSupported;
      mEvents.push_back(std::move(e));
    }
    return;
  }
  sockaddr_storage sa{};
  const size_t len = to.ToNative(sa);
  while (true) {
    const ssize_t n = ::sendto(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&sa),
                               static_cast<socklen_t>(len));
    if (n >= 0) return;
    if (errno == EINTR) continue;
    // A full socket buffer is a lost datagram: the resends cover it.
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS) return;
    Event e;
    e.Type = EventType::Error;
    e.EndPoint = to;
    e.Error = Net::SocketErrorFromErrno(errno, true);
    mEvents.push_back(std::move(e));
    return;
  }
}

// Recognises a failed send by a new Error event at the end of the queue and notes it on the peer.
// The peer is not removed here, as callers are still using it; UpdatePeer does that later.
void NetManager::Transmit(NetPeer& peer, const uint8_t* data, size_t size, int64_t now) {
  peer.mLastSendAt = now;
  const size_t before = mEvents.size();
  TransmitTo(peer.mAddress, data, size);
  if (mEvents.size() > before && mEvents.back().Type == EventType::Error) peer.mSendFailure = mEvents.back().Error;
}

// Smoothed round trip plus four times its variation and a 5 ms margin. A first sample of 40 gives
// a variation of 20, so 40 + 80 + 5 = 125 ms; a round trip of 0 gives 5, raised to 20.
int64_t NetManager::RetransmitTimeout(const NetPeer& peer) const {
  if (peer.mSmoothedRtt < 0) return InitialRto;
  return std::clamp<int64_t>(peer.mSmoothedRtt + 4 * peer.mRttVariance + 5, MinRto, MaxRto);
}

// Cuts a message into records and packs them into the peer's open datagram, where small messages
// share space. A record starts with a 16-bit mark: the low 15 bits are its length, the top bit
// says the message ends here. With an MTU of 1200, a 4-byte header and 2-byte marks, 3000 bytes in
// a fresh datagram become records of 1194, 1194 and 612 bytes, the last marked 0x8264.
void NetManager::SendReliable(NetPeer& peer, const uint8_t* data, size_t size, int64_t now) {
  (void)now;
  ++peer.mUnconfirmedMessages;
  const size_t mtu = static_cast<size_t>(peer.mMtu.load());
  constexpr size_t header = NetConstants::DataHeaderSize;
  constexpr size_t record = NetConstants::RecordHeaderSize;
  size_t offset = 0;
  // The body runs at least once so that an empty message still produces a record, with mark
  // 0x8000.
  do {
    if (peer.mOpen.empty()) {
      // Opening a datagram lists the peer for the next flush. A peer that fills several is listed
      // several times, and the extra entries find nothing left to seal.
      auto it = mPeers.find(peer.mAddress);
      if (it != mPeers.end() && it->second.get() == &peer) mPacking.push_back(it->second);
      peer.mOpen = TakeBuffer();
      peer.mOpen.resize(header);
      peer.mOpen[0] = static_cast<uint8_t>(PacketType::Data);
      peer.mOpen[1] = peer.mEpoch;
    }
    const size_t room = mtu > peer.mOpen.size() + record ? mtu - peer.mOpen.size() - record : 0;
    const size_t left = size - offset;
    // A message that does not fit starts a datagram of its own rather than
    // leaving a sliver at the end of this one.
    if (room == 0 || (left > room && room < 64 && peer.mOpen.size() > header)) {
      Seal(peer);
      continue;
    }
    const size_t n = std::min(room, left);
    const bool last = n == left;
    const uint16_t mark = static_cast<uint16_t>(n | (last ? 0x8000u : 0u));
    const size_t at = peer.mOpen.size();
    peer.mOpen.resize(at + record + n);
    PutU16(peer.mOpen.data() + at, mark);
    if (n > 0) std::memcpy(peer.mOpen.data() + at + record, data + offset, n);
    offset += n;
    if (peer.mOpen.size() + record >= mtu) Seal(peer);
    if (last) break;
  } while (true);
}

// Counts the messages completed in a packed datagram by walking its marks. The number is stored on
// sending so that PassBase can use it after the datagram's buffer has gone back to the pool.
uint16_t NetManager::MessageEnds(const std::vector<uint8_t>& datagram) {
  uint16_t ends = 0;
  size_t at = NetConstants::DataHeaderSize;
  while (at + NetConstants::RecordHeaderSize <= datagram.size()) {
    const uint16_t mark = GetU16(datagram.data() + at);
    if ((mark & 0x8000u) != 0) ++ends;
    at += NetConstants::RecordHeaderSize + (mark & 0x7FFFu);
  }
  return ends;
}

// Advances the base one datagram at a time and settles the messages that end in each, zeroing the
// stored number so it is not subtracted twice. The new base must lie at or ahead of the current
// one within the window, since the loop runs until the two are equal.
void NetManager::PassBase(NetPeer& peer, uint16_t base) {
  while (peer.mAckBase != base) {
    uint16_t& ends = peer.mWindowEnds[peer.mAckBase % NetConstants::WindowSize];
    peer.mUnconfirmedMessages -= ends;
    ends = 0;
    ++peer.mAckBase;
  }
}

void NetManager::Seal(NetPeer& peer) {
  if (peer.mOpen.empty()) return;
  peer.mSendQueue.push_back(std::move(peer.mOpen));
  peer.mOpen = {};
}

void NetManager::FlushLocked(int64_t now) {
  for (const auto& peer : mPacking) {
    if (peer->mState != PeerState::Connected) continue;
    Seal(*peer);
    PumpSendQueue(*peer, now);
  }
  mPacking.clear();
}

// Moves queued datagrams into the send window while it has room; the rest wait until
// acknowledgements advance the base.
void NetManager::PumpSendQueue(NetPeer& peer, int64_t now) {
  if (peer.mWindow.empty()) return;
  const int64_t rto = RetransmitTimeout(peer);
  while (!peer.mSendQueue.empty() && InFlight(peer, peer.mNextSequence, peer.mAckBase) < NetConstants::WindowSize) {
    const uint16_t seq = peer.mNextSequence++;
    NetPeer::Pending& slot = peer.mWindow[seq % NetConstants::WindowSize];
    slot.Datagram = std::move(peer.mSendQueue.front());
    peer.mSendQueue.pop_front();
    // SendReliable left these two bytes open. The number is given on entering the window, and
    // resends repeat the stored bytes under the same number.
    PutU16(slot.Datagram.data() + 2, seq);
    peer.mWindowEnds[seq % NetConstants::WindowSize] = MessageEnds(slot.Datagram);
    slot.InUse = true;
    slot.Resends = 0;
    slot.SentAt = now;
    slot.NextResendAt = now + rto;
    Transmit(peer, slot.Datagram.data(), slot.Datagram.size(), now);
  }
}

// Reports the next sequence expected, which confirms those before it, plus 32 bits for datagrams
// held beyond it. Bit 0 stands for mExpected + 1, since mExpected itself is still missing. With 10
// expected and 11 and 13 held, the bits are 0b101.
void NetManager::SendAck(NetPeer& peer) {
  if (peer.mReceiveWindow.empty()) return;
  uint32_t bits = 0;
  for (uint16_t i = 0; i < 32; ++i) {
    const uint16_t seq = static_cast<uint16_t>(peer.mExpected + 1 + i);
    if (peer.mReceiveWindow[seq % NetConstants::WindowSize].Has) bits |= 1u << i;
  }
  uint8_t packet[8];
  packet[0] = static_cast<uint8_t>(PacketType::Ack);
  packet[1] = peer.mEpoch;
  PutU16(packet + 2, peer.mExpected);
  PutU32(packet + 4, bits);
  peer.mAckNeeded = false;
  Transmit(peer, packet, sizeof(packet), mClock());
}

// Does nothing unless this peer is still registered and waiting, because a timeout, Stop or a new
// request from the address may have come between event and answer. If the packet is lost,
// HandleConnectRequest repeats it when the client asks again.
void NetManager::AcceptLocked(const std::shared_ptr<NetPeer>& peer) {
  auto it = mPeers.find(peer->mAddress);
  if (it == mPeers.end() || it->second != peer || peer->mState != PeerState::Requested) return;
  const int64_t now = mClock();
  peer->mState = PeerState::Connected;
  peer->AllocateWindows();
  peer->mRequestData.clear();
  uint8_t packet[11];
  packet[0] = static_cast<uint8_t>(PacketType::ConnectAccept);
  PutU64(packet + 1, peer->mConnectId);
  PutU16(packet + 9, static_cast<uint16_t>(peer->mMtu.load()));
  Transmit(*peer, packet, sizeof(packet), now);
  Event e;
  e.Type = EventType::Connected;
  e.Peer = peer;
  mEvents.push_back(std::move(e));
}

// The peer leaves the map at once and no event is raised. Data that does not fit the peer's MTU is
// cut off.
void NetManager::RejectLocked(const std::shared_ptr<NetPeer>& peer, const uint8_t* data, size_t size) {
  auto it = mPeers.find(peer->mAddress);
  if (it == mPeers.end() || it->second != peer || peer->mState != PeerState::Requested) return;
  size = std::min(size, static_cast<size_t>(peer->mMtu.load() - NetConstants::ConnectRejectHeaderSize));
  std::vector<uint8_t> packet = ControlPacket(PacketType::ConnectReject, peer->mConnectId, data, size);
  TransmitTo(peer->mAddress, packet.data(), packet.size());
  // A repeated request (the client resends until it hears) gets the same answer.
  if (mRecentRejects.size() < MaxRecentRejects || mRecentRejects.count(peer->mAddress) > 0) {
    // Once the map is full, new addresses are no longer remembered, while known ones can still be
    // updated. The packet is moved, so this must follow its sending.
    mRecentRejects[peer->mAddress] = RecentReject{peer->mConnectId, std::move(packet), mClock() + DisconnectTimeout};
  }
  mPeers.erase(it);
  peer->mState = PeerState::Disconnected;
}

// Drops reliable data still open, queued or unacknowledged rather than flushing it. The peer stays
// in the map as ShuttingDown so that the far side's DisconnectAck can find it and the packet can
// be resent. The local event does not wait for that.
void NetManager::DisconnectLocked(const std::shared_ptr<NetPeer>& peer, const uint8_t* data, size_t size,
                                  bool notifyLocal) {
  if (peer->mState == PeerState::Requested) {
    RejectLocked(peer, data, size);
    return;
  }
  if (peer->mState != PeerState::Connected && peer->mState != PeerState::Connecting) return;
  const int64_t now = mClock();
  size = std::min(size, static_cast<size_t>(peer->mMtu.load() - NetConstants::DisconnectHeaderSize));
  peer->mDisconnectPacket = ControlPacket(PacketType::Disconnect, peer->mConnectId, data, size);
  Transmit(*peer, peer->mDisconnectPacket.data(), peer->mDisconnectPacket.size(), now);
  peer->mState = PeerState::ShuttingDown;
  peer->mDisconnectResends = 0;
  // Without an answer the packet goes out at about 0, 100, 200 and 300 ms, and UpdatePeer removes
  // the peer at about 400 ms.
  peer->mNextDisconnectResendAt = now + DisconnectResendDelay;
  for (auto& slot : peer->mWindow) {
    if (slot.InUse) GiveBuffer(std::move(slot.Datagram));
    slot = NetPeer::Pending{};
  }
  peer->mSendQueue.clear();
  if (!peer->mOpen.empty()) GiveBuffer(std::move(peer->mOpen));
  peer->mOpen = {};
  peer->mAckBase = peer->mNextSequence;
  std::fill(peer->mWindowEnds.begin(), peer->mWindowEnds.end(), uint16_t(0));
  peer->mUnconfirmedMessages = 0;
  if (notifyLocal) {
    Event e;
    e.Type = EventType::Disconnected;
    e.Peer = peer;
    e.Info.Reason = DisconnectReason::DisconnectPeerCalled;
    mEvents.push_back(std::move(e));
  }
}

// Ends a peer without sending anything and returns its outgoing buffers to the pool. Callers pass
// notify as false where the listener was not told of a connection or already knows of its end.
void NetManager::RemovePeer(const std::shared_ptr<NetPeer>& peer, DisconnectReason reason, SocketError error,
                            std::vector<uint8_t> data, bool notify) {
  auto it = mPeers.find(peer->mAddress);
  // The address may by now belong to a newer peer, which must stay.
  if (it != mPeers.end() && it->second == peer) mPeers.erase(it);
  peer->mState = PeerState::Disconnected;
  for (auto& slot : peer->mWindow) {
    if (slot.InUse) GiveBuffer(std::move(slot.Datagram));
    slot = NetPeer::Pending{};
  }
  for (auto& slot : peer->mReceiveWindow) slot = NetPeer::Incoming{};
  peer->mSendQueue.clear();
  if (!peer->mOpen.empty()) GiveBuffer(std::move(peer->mOpen));
  peer->mOpen = {};
  peer->mAssembly = {};
  peer->mAckBase = peer->mNextSequence;
  std::fill(peer->mWindowEnds.begin(), peer->mWindowEnds.end(), uint16_t(0));
  peer->mUnconfirmedMessages = 0;
  if (!notify) return;
  Event e;
  e.Type = EventType::Disconnected;
  e.Peer = peer;
  e.Info.Reason = reason;
  e.Info.SocketErrorCode = error;
  e.Info.AdditionalData = std::move(data);
  mEvents.push_back(std::move(e));
}

void NetManager::ReceiveDatagram(const SocketAddress& from, const uint8_t* data, size_t size) {
  std::lock_guard<std::mutex> guard(mLock);
  PacketView packet;
  if (!DecodePacket(data, size, packet)) {
    if (mUnreadable.Count++ == 0) mUnreadable.First = from;
    return;
  }
  HandlePacket(from, packet, mClock());
}

NetManager::UnreadableDatagrams NetManager::Unreadable() const {
  std::lock_guard<std::mutex> guard(mLock);
  return mUnreadable;
}

// Connection packets are matched by the 64-bit id, traffic packets by the Connected state and the
// one-byte epoch. A mismatch is dropped without an answer, except that Disconnect gets its ack in
// any case.
void NetManager::HandlePacket(const SocketAddress& from, const PacketView& packet, int64_t now) {
  if (packet.Type == PacketType::ConnectRequest) {
    HandleConnectRequest(from, packet, now);
    return;
  }
  auto it = mPeers.find(from);
  if (it == mPeers.end()) {
    // The far side still closes a connection this side forgot: let it stop resending.
    if (packet.Type == PacketType::Disconnect) {
      const std::vector<uint8_t> ack = ControlPacket(PacketType::DisconnectAck, packet.ConnectId, nullptr, 0);
      TransmitTo(from, ack.data(), ack.size());
    }
    return;
  }
  // Keeps the peer alive while RemovePeer erases the map's reference to it.
  std::shared_ptr<NetPeer> peer = it->second;
  switch (packet.Type) {
    case PacketType::ConnectAccept:
      if (peer->mState == PeerState::Connecting && packet.ConnectId == peer->mConnectId) {
        peer->mState = PeerState::Connected;
        peer->AllocateWindows();
        peer->mMtu = std::clamp<int32_t>(std::min<int32_t>(packet.Mtu, peer->mMtu.load()), NetConstants::MinMtu,
                                         NetConstants::MaxMtu);
        peer->mLastReceiveAt = now;
        peer->mConnectRequest.clear();
        Event e;
        e.Type = EventType::Connected;
        e.Peer = peer;
        mEvents.push_back(std::move(e));
      }
      return;
    case PacketType::ConnectReject:
      if (peer->mState == PeerState::Connecting && packet.ConnectId == peer->mConnectId) {
        RemovePeer(peer, DisconnectReason::ConnectionRejected, SocketError::Success,
                   std::vector<uint8_t>(packet.Payload, packet.Payload + packet.PayloadSize), true);
      }
      return;
    case PacketType::Disconnect: {
      const std::vector<uint8_t> ack = ControlPacket(PacketType::DisconnectAck, packet.ConnectId, nullptr, 0);
      TransmitTo(from, ack.data(), ack.size());
      if (packet.ConnectId != peer->mConnectId) return;
      const bool notify = peer->mState == PeerState::Connected || peer->mState == PeerState::Connecting;
      RemovePeer(peer, DisconnectReason::RemoteConnectionClose, SocketError::Success,
                 std::vector<uint8_t>(packet.Payload, packet.Payload + packet.PayloadSize), notify);
      return;
    }
    case PacketType::DisconnectAck:
      if (peer->mState == PeerState::ShuttingDown && packet.ConnectId == peer->mConnectId)
        RemovePeer(peer, DisconnectReason::DisconnectPeerCalled, SocketError::Success, {}, false);
      return;
    default:
      break;
  }
  // Data that overtakes the accept packet arrives while this side is still Connecting and is
  // dropped here; resends bring reliable data back.
  if (peer->mState != PeerState::Connected || packet.Epoch != peer->mEpoch) return;
  // Refreshed after the epoch check, so leftovers with another epoch do not hold off the timeout.
  peer->mLastReceiveAt = now;
  switch (packet.Type) {
    case PacketType::Data:
      HandleData(peer, packet);
      return;
    case PacketType::Ack:
      HandleAck(*peer, packet, now);
      return;
    case PacketType::Ping: {
      uint8_t pong[4];
      pong[0] = static_cast<uint8_t>(PacketType::Pong);
      pong[1] = peer->mEpoch;
      PutU16(pong + 2, packet.Sequence);
      Transmit(*peer, pong, sizeof(pong), now);
      return;
    }
    case PacketType::Pong:
      // Seeds the round trip while no sample exists; afterwards acknowledgements supply the
      // samples. An answer to an earlier ping has another number and is ignored.
      if (peer->mPingSentAt >= 0 && packet.Sequence == peer->mPingNumber) {
        const int64_t sample = now - peer->mPingSentAt;
        peer->mPingSentAt = -1;
        if (peer->mSmoothedRtt < 0) {
          peer->mSmoothedRtt = sample;
          peer->mRttVariance = sample / 2;
        }
      }
      return;
    case PacketType::Unreliable: {
      Event e;
      e.Type = EventType::Receive;
      e.Peer = peer;
      e.Method = DeliveryMethod::Unreliable;
      e.Data = TakeBuffer();
      // The payload points into a buffer that the next socket read overwrites, so the event needs
      // its own copy.
      e.Data.assign(packet.Payload, packet.Payload + packet.PayloadSize);
      mEvents.push_back(std::move(e));
      return;
    }
    default:
      return;
  }
}

// Registers a Requested peer and asks the listener through an event; the sender hears nothing
// until that is answered. A repeat with the same id is answered again if connected and otherwise
// ignored. Another id means a restart and replaces the old peer.
void NetManager::HandleConnectRequest(const SocketAddress& from, const PacketView& packet, int64_t now) {
  if (packet.ProtocolId != NetConstants::ProtocolId || packet.ConnectId == 0) return;
  auto it = mPeers.find(from);
  if (it != mPeers.end()) {
    std::shared_ptr<NetPeer> existing = it->second;
    if (existing->mConnectId == packet.ConnectId) {
      if (existing->mState == PeerState::Connected) {
        // Our accept was lost: say it again.
        uint8_t accept[11];
        accept[0] = static_cast<uint8_t>(PacketType::ConnectAccept);
        PutU64(accept + 1, existing->mConnectId);
        PutU16(accept + 9, static_cast<uint16_t>(existing->mMtu.load()));
        Transmit(*existing, accept, sizeof(accept), now);
      }
      return;
    }
    // The far side started over: the old connection is gone.
    const bool live = existing->mState == PeerState::Connected || existing->mState == PeerState::Connecting;
    RemovePeer(existing, DisconnectReason::Reconnect, SocketError::Success, {}, live);
  }
  auto rejected = mRecentRejects.find(from);
  if (rejected != mRecentRejects.end()) {
    // A repeat of a recently refused request gets the stored answer without asking the listener
    // again. A new id or an expired entry counts as a fresh attempt.
    if (rejected->second.ConnectId == packet.ConnectId && rejected->second.Until >= now) {
      TransmitTo(from, rejected->second.Packet.data(), rejected->second.Packet.size());
      return;
    }
    mRecentRejects.erase(rejected);
  }
  if (static_cast<int64_t>(mPeers.size()) >= MaxPeers) return;
  auto peer = std::shared_ptr<NetPeer>(new NetPeer(from, mNextPeerId++, packet.ConnectId, now));
  peer->mHostRef = mHostRef;
  peer->mState = PeerState::Requested;
  peer->mMtu = std::clamp<int32_t>(std::min<int32_t>(packet.Mtu, Mtu), NetConstants::MinMtu, NetConstants::MaxMtu);
  peer->mRequestData.assign(packet.Payload, packet.Payload + packet.PayloadSize);
  mPeers[from] = peer;
  Event e;
  e.Type = EventType::Request;
  e.Peer = peer;
  e.EndPoint = from;
  mEvents.push_back(std::move(e));
}

// Stores a datagram, then delivers the unbroken run starting at mExpected. With 5 expected,
// receiving 6 just fills a slot; receiving 5 then delivers both and 7 is expected.
void NetManager::HandleData(const std::shared_ptr<NetPeer>& self, const PacketView& packet) {
  NetPeer& peer = *self;
  if (peer.mReceiveWindow.empty()) return;
  // Set before the duplicate check: the earlier ack may have been lost, and without a new one the
  // sender would go on resending.
  peer.mAckNeeded = true;
  // With 65534 expected, sequence 1 is 3 ahead, while the old 65533 is 65535 away and fails the
  // window test.
  const uint16_t distance = static_cast<uint16_t>(packet.Sequence - peer.mExpected);
  if (distance >= NetConstants::WindowSize) return;  // a duplicate, or beyond the window
  if (packet.PayloadSize > static_cast<size_t>(peer.mMtu.load())) return;
  NetPeer::Incoming& slot = peer.mReceiveWindow[packet.Sequence % NetConstants::WindowSize];
  if (slot.Has) return;
  slot.Has = true;
  slot.Payload = TakeBuffer();
  slot.Payload.assign(packet.Payload, packet.Payload + packet.PayloadSize);
  while (true) {
    NetPeer::Incoming& next = peer.mReceiveWindow[peer.mExpected % NetConstants::WindowSize];
    if (!next.Has) break;
    const bool ok = DeliverRecords(self, next.Payload);
    GiveBuffer(std::move(next.Payload));
    next = NetPeer::Incoming{};
    ++peer.mExpected;
    // Later records depend on earlier ones, so a malformed stream cannot be resumed and the
    // connection ends. The loop must stop too, since RemovePeer has cleared the window.
    if (!ok) {
      const std::vector<uint8_t> bye = ControlPacket(PacketType::Disconnect, peer.mConnectId, nullptr, 0);
      TransmitTo(peer.mAddress, bye.data(), bye.size());
      RemovePeer(self, DisconnectReason::InvalidProtocol, SocketError::Success, {}, true);
      return;
    }
  }
}

// Splits a datagram into records and turns completed messages into Receive events. Pieces gather
// in mAssembly across calls, so payloads must come in sequence order. False means a cut record or
// a message over MaxMessageSize; events queued before that stay.
bool NetManager::DeliverRecords(const std::shared_ptr<NetPeer>& self, const std::vector<uint8_t>& payload) {
  NetPeer& peer = *self;
  size_t at = 0;
  while (at < payload.size()) {
    if (payload.size() - at < static_cast<size_t>(NetConstants::RecordHeaderSize)) return false;
    const uint16_t mark = GetU16(payload.data() + at);
    const size_t n = mark & 0x7FFFu;
    const bool last = (mark & 0x8000u) != 0;
    at += NetConstants::RecordHeaderSize;
    if (payload.size() - at < n) return false;
    const uint8_t* bytes = payload.data() + at;
    at += n;
    if (peer.mAssembly.size() + n > static_cast<size_t>(MaxMessageSize)) return false;
    if (last && peer.mAssembly.empty()) {
      Event e;
      e.Type = EventType::Receive;
      e.Peer = self;
      e.Data = TakeBuffer();
      e.Data.assign(bytes, bytes + n);
      mEvents.push_back(std::move(e));
      continue;
    }
    peer.mAssembly.insert(peer.mAssembly.end(), bytes, bytes + n);
    if (last) {
      Event e;
      e.Type = EventType::Receive;
      e.Peer = self;
      e.Data = std::move(peer.mAssembly);
      peer.mAssembly = {};
      mEvents.push_back(std::move(e));
    }
  }
  return true;
}

// Releases datagrams before the reported sequence, then those flagged in the bits. With base 10,
// next 15, sequence 12 and bits 0b10, it releases 10 and 11, moves the base to 12 and releases 14;
// 12 and 13 stay in flight.
void NetManager::HandleAck(NetPeer& peer, const PacketView& packet, int64_t now) {
  if (peer.mWindow.empty()) return;
  const uint16_t inFlight = InFlight(peer, peer.mNextSequence, peer.mAckBase);
  const uint16_t advance = static_cast<uint16_t>(packet.Sequence - peer.mAckBase);
  if (advance > inFlight) return;  // stale or forged
  auto acknowledge = [&](uint16_t seq) {
    NetPeer::Pending& slot = peer.mWindow[seq % NetConstants::WindowSize];
    if (!slot.InUse) return;
    // An ack for a resent datagram could belong to either sending, so just those sent once give a
    // round-trip sample.
    if (slot.Resends == 0) {
      const int64_t sample = std::max<int64_t>(now - slot.SentAt, 0);
      if (peer.mSmoothedRtt < 0) {
        peer.mSmoothedRtt = sample;
        peer.mRttVariance = sample / 2;
      } else {
        // The variation comes first because it uses the old average. With average 40, variation 20
        // and a sample of 80: (60 + 40) / 4 = 25, then (280 + 80) / 8 = 45.
        peer.mRttVariance = (3 * peer.mRttVariance + std::abs(peer.mSmoothedRtt - sample)) / 4;
        peer.mSmoothedRtt = (7 * peer.mSmoothedRtt + sample) / 8;
      }
    }
    GiveBuffer(std::move(slot.Datagram));
    slot = NetPeer::Pending{};
  };
  for (uint16_t i = 0; i < advance; ++i) acknowledge(static_cast<uint16_t>(peer.mAckBase + i));
  PassBase(peer, packet.Sequence);
  const uint16_t remaining = InFlight(peer, peer.mNextSequence, peer.mAckBase);
  for (uint16_t i = 0; i < 32; ++i) {
    if ((packet.AckBits & (1u << i)) == 0) continue;
    const uint16_t offset = static_cast<uint16_t>(1 + i);
    if (offset < remaining) acknowledge(static_cast<uint16_t>(peer.mAckBase + offset));
  }
  // Slots already released need no further ack, so the base moves past them until one is in use or
  // nothing is in flight.
  while (peer.mAckBase != peer.mNextSequence && !peer.mWindow[peer.mAckBase % NetConstants::WindowSize].InUse)
    PassBase(peer, static_cast<uint16_t>(peer.mAckBase + 1));
  PumpSendQueue(peer, now);
}

// Reads until the socket is drained, an error occurs or the limit is reached. MSG_TRUNC makes
// recvfrom return the datagram's real length, so one longer than the buffer can be recognised.
void NetManager::ReceiveFromSocket(int fd, int64_t now) {
  for (int32_t i = 0; i < MaxDatagramsPerUpdate; ++i) {
    sockaddr_storage sa{};
    socklen_t len = sizeof(sa);
    const ssize_t n = ::recvfrom(fd, mReceiveBuffer.data(), mReceiveBuffer.size(), MSG_DONTWAIT | MSG_TRUNC,
                                 reinterpret_cast<sockaddr*>(&sa), &len);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      // Unusual on an unconnected socket; report and go on.
      Event e;
      e.Type = EventType::Error;
      e.Error = Net::SocketErrorFromErrno(errno, true);
      mEvents.push_back(std::move(e));
      return;
    }
    const std::optional<SocketAddress> from = SocketAddress::FromNative(reinterpret_cast<const sockaddr*>(&sa), len);
    PacketView packet;
    // Truncated (longer than any of ours) or no packet of ours.
    if (static_cast<size_t>(n) > mReceiveBuffer.size() ||
        !DecodePacket(mReceiveBuffer.data(), static_cast<size_t>(n), packet)) {
      if (mUnreadable.Count++ == 0 && from) mUnreadable.First = *from;
      continue;
    }
    if (!from) continue;
    HandlePacket(*from, packet, now);
  }
}

void NetManager::UpdatePeer(const std::shared_ptr<NetPeer>& peer, int64_t now) {
  NetPeer& p = *peer;
  switch (p.mState) {
    case PeerState::Requested:
      if (now - p.mLastReceiveAt > DisconnectTimeout) RemovePeer(peer, DisconnectReason::Timeout, {}, {}, false);
      return;
    case PeerState::Connecting:
      if (p.mSendFailure != SocketError::Success) {
        RemovePeer(peer, DisconnectReason::SocketFailure, p.mSendFailure, {}, true);
        return;
      }
      if (now < p.mNextConnectAttemptAt) return;
      // The request sent by Connect counts as the first attempt. Failure is reported one
      // ReconnectDelay after the last, which leaves that one time to be answered.
      if (p.mConnectAttempts >= MaxConnectAttempts) {
        RemovePeer(peer, DisconnectReason::ConnectionFailed, SocketError::Success, {}, true);
        return;
      }
      ++p.mConnectAttempts;
      p.mNextConnectAttemptAt = now + ReconnectDelay;
      Transmit(p, p.mConnectRequest.data(), p.mConnectRequest.size(), now);
      return;
    case PeerState::ShuttingDown:
      if (now < p.mNextDisconnectResendAt) return;
      if (p.mDisconnectResends >= DisconnectResends) {
        RemovePeer(peer, DisconnectReason::DisconnectPeerCalled, SocketError::Success, {}, false);
        return;
      }
      ++p.mDisconnectResends;
      p.mNextDisconnectResendAt = now + DisconnectResendDelay;
      TransmitTo(p.mAddress, p.mDisconnectPacket.data(), p.mDisconnectPacket.size());
      return;
    case PeerState::Disconnected:
      return;
    case PeerState::Connected:
      break;
  }
  if (p.mSendFailure != SocketError::Success) {
    RemovePeer(peer, DisconnectReason::SocketFailure, p.mSendFailure, {}, true);
    return;
  }
  if (now - p.mLastReceiveAt > DisconnectTimeout) {
    RemovePeer(peer, DisconnectReason::Timeout, SocketError::Success, {}, true);
    return;
  }
  const uint16_t inFlight = InFlight(p, p.mNextSequence, p.mAckBase);
  if (inFlight > 0) {
    const int64_t rto = RetransmitTimeout(p);
    for (uint16_t i = 0; i < inFlight; ++i) {
      NetPeer::Pending& slot = p.mWindow[static_cast<uint16_t>(p.mAckBase + i) % NetConstants::WindowSize];
      if (!slot.InUse || now < slot.NextResendAt) continue;
      ++slot.Resends;
      // The wait doubles with each resend up to the maximum. At a timeout of 200 ms the first
      // resend comes after 200, and the next waits are 400, 800, 1600 and 2000.
      const int64_t backoff = std::min<int64_t>(rto << std::min(slot.Resends, 6), MaxRto);
      slot.NextResendAt = now + backoff;
      Transmit(p, slot.Datagram.data(), slot.Datagram.size(), now);
    }
  }
  PumpSendQueue(p, now);
  // One ack covers what arrived since the last Update, so a burst costs a single reply.
  if (p.mAckNeeded) SendAck(p);
  // Other sends, acks included, also refresh mLastSendAt, so pings fill quiet spells and keep the
  // far side's receive timeout from expiring.
  if (now - p.mLastSendAt >= PingInterval) {
    uint8_t ping[4];
    ping[0] = static_cast<uint8_t>(PacketType::Ping);
    ping[1] = p.mEpoch;
    PutU16(ping + 2, ++p.mPingNumber);
    p.mPingSentAt = now;
    Transmit(p, ping, sizeof(ping), now);
  }
}

// Incoming acks are handled first so that datagrams they confirm are not resent; then fresh data
// is flushed, and then the timers run.
void NetManager::Update() {
  std::lock_guard<std::mutex> guard(mLock);
  const int64_t now = mClock();
  if (mFd4 >= 0) ReceiveFromSocket(mFd4, now);
  if (mFd6 >= 0) ReceiveFromSocket(mFd6, now);
  mUpdateList.clear();
  // A list of its own is needed because UpdatePeer may erase entries from mPeers, which would
  // upset a loop over the map.
  for (const auto& entry : mPeers) mUpdateList.push_back(entry.second);
  FlushLocked(now);
  for (const auto& peer : mUpdateList) UpdatePeer(peer, now);
  mUpdateList.clear();
  for (auto it = mRecentRejects.begin(); it != mRecentRejects.end();) {
    if (it->second.Until < now)
      it = mRecentRejects.erase(it);
    else
      ++it;
  }
}

// Hands queued events to the listener with the lock released. Because the lists are swapped,
// events raised by callbacks, such as Connected after an accept, wait for the next call. A nested
// or parallel call finds mPolling set and returns at once.
void NetManager::PollEvents() {
  uint64_t stopCount = 0;
  {
    std::lock_guard<std::mutex> guard(mLock);
    if (mPolling) return;
    mPolling = true;
    std::swap(mEvents, mDispatching);
    stopCount = mStopCount;
  }
  // A listener that throws ends this poll; the events after it are dropped.
  struct Finish {
    NetManager* Self;
    // Runs on normal exit and on exceptions alike; if mPolling stayed set, later calls would
    // return without delivering anything.
    ~Finish() {
      std::lock_guard<std::mutex> guard(Self->mLock);
      for (Event& e : Self->mDispatching)
        if (e.Type == EventType::Receive) Self->GiveBuffer(std::move(e.Data));
      Self->mDispatching.clear();
      Self->mPolling = false;
      // What the listener sent in its events leaves now, not a tick later.
      Self->FlushLocked(Self->mClock());
    }
  } finish{this};
  for (Event& e : mDispatching) {
    {
      std::lock_guard<std::mutex> guard(mLock);
      if (mStopCount != stopCount) break;  // stopped from a listener: no further events
    }
    switch (e.Type) {
      case EventType::Connected:
        mListener->OnPeerConnected(e.Peer);
        break;
      case EventType::Disconnected:
        mListener->OnPeerDisconnected(e.Peer, e.Info);
        break;
      case EventType::Error:
        mListener->OnNetworkError(e.EndPoint, e.Error);
        break;
      case EventType::Receive: {
        // The reader covers the event's own buffer, which goes back to the pool after this poll,
        // so a listener must copy what it wants to keep.
        NetDataReader reader(e.Data.data(), e.Data.size());
        mListener->OnNetworkReceive(e.Peer, reader, e.Method);
        break;
      }
      case EventType::Request: {
        std::vector<uint8_t> data;
        {
          std::lock_guard<std::mutex> guard(mLock);
          // Copied under the lock because accepting clears the peer's stored request data while
          // the listener may still be reading.
          data = e.Peer->mRequestData;
        }
        ConnectionRequest request(this, e.Peer, data);
        mListener->OnConnectionRequest(request);
        // A listener that gives no answer during the callback rejects the request by default.
        if (!request.Answered()) request.Reject();
        break;
      }
    }
  }
}

}  // namespace Platform::RUdp
