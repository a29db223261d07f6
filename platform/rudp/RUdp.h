#pragma once

// A small reliable-UDP library over one or two datagram sockets (IPv4 and,
// where the machine has it, IPv6):
// - a manager (`NetManager`) that owns the sockets and one `NetPeer` per
//   remote address;
// - connection requests that carry data and are accepted or rejected with
//   data by the owner;
// - reliable ordered messages of any size up to `MaxMessageSize`, cut into
//   datagrams of at most the peer's MTU, resent with a growing delay until
//   acknowledged, and handed over in order exactly once;
// - a disconnect that carries data, keep-alives and a silence time-out.
//
// Nothing runs on threads of its own: the owner calls `Update` (socket
// input, timers, resends, time-outs) and `PollEvents` (events to the
// listener) from its tick. Peers may send from any thread.
//
// Wire format (little-endian; every datagram starts with its packet type):
//   ConnectRequest  1 | u32 protocol id | u64 connect id | u16 mtu | data
//   ConnectAccept   2 | u64 connect id | u16 mtu
//   ConnectReject   3 | u64 connect id | data
//   Disconnect      4 | u64 connect id | data
//   DisconnectAck   5 | u64 connect id
//   Data            6 | u8 epoch | u16 sequence | records
//   Ack             8 | u8 epoch | u16 next expected sequence | u32 bits of the 32 after it
//   Ping            9 | u8 epoch | u16 number
//   Pong           10 | u8 epoch | u16 number
//   Unreliable     11 | u8 epoch | payload
// The epoch is the low byte of the connect id, so that stray datagrams of an
// earlier connection from the same address are not taken for this one's.
// A Data datagram holds one or more records, each a u16 (bit 15: the last
// piece of a message; bits 0-14: the byte count) and that many bytes: small
// messages share a datagram, a large one runs over several. Reliable sends
// are packed until the next Update or PollEvents, which send them.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/net/SocketAddress.h"

namespace Platform::RUdp {

using Net::SocketAddress;
using Net::SocketError;

// The packet types of the wire format above.
enum class PacketType : uint8_t {
  ConnectRequest = 1,
  ConnectAccept = 2,
  ConnectReject = 3,
  Disconnect = 4,
  DisconnectAck = 5,
  Data = 6,
  Ack = 8,
  Ping = 9,
  Pong = 10,
  Unreliable = 11,
};

enum class DeliveryMethod : uint8_t { Unreliable = 0, ReliableOrdered = 2 };
std::string DeliveryMethodName(DeliveryMethod method);

enum class DisconnectReason : int32_t {
  // The connect attempts ran out without an answer.
  ConnectionFailed = 0,
  // Nothing came from the peer within the disconnect time-out.
  Timeout = 1,
  // A send to the peer failed with a socket error.
  SocketFailure = 2,
  // The peer disconnected.
  RemoteConnectionClose = 3,
  // This side asked for the disconnect.
  DisconnectPeerCalled = 4,
  // The far side rejected the connection request.
  ConnectionRejected = 5,
  // The peer broke the protocol (an oversized message, say).
  InvalidProtocol = 6,
  // A new connection from the same address replaced this one.
  Reconnect = 7,
};
std::string DisconnectReasonName(DisconnectReason reason);

namespace NetConstants {
inline constexpr uint32_t ProtocolId = 0x33445552u;  // "RUD3"
inline constexpr int32_t DefaultMtu = 1400;
inline constexpr int32_t MinMtu = 576;
inline constexpr int32_t MaxMtu = 1432;
// Header bytes of the packets that carry data.
inline constexpr int32_t ConnectRequestHeaderSize = 15;
inline constexpr int32_t ConnectRejectHeaderSize = 9;
inline constexpr int32_t DisconnectHeaderSize = 9;
inline constexpr int32_t DataHeaderSize = 4;
inline constexpr int32_t RecordHeaderSize = 2;
inline constexpr int32_t UnreliableHeaderSize = 2;
// Sequences in flight per peer (and the receive window).
inline constexpr uint16_t WindowSize = 512;
}  // namespace NetConstants

// Builds the payloads the library carries: little-endian integers, bytes and
// strings (u16 byte count, then UTF-8).
class NetDataWriter {
 public:
  void Put(uint8_t value) { mData.push_back(value); }
  void Put(bool value) { mData.push_back(value ? 1 : 0); }
  void Put(int32_t value);
  void Put(uint16_t value);
  void PutBytes(const uint8_t* data, size_t size) { mData.insert(mData.end(), data, data + size); }
  // Texts longer than 65535 bytes are cut (on a character boundary).
  void Put(std::string_view text);
  void Reset() { mData.clear(); }

  const uint8_t* Data() const { return mData.data(); }
  size_t Length() const { return mData.size(); }
  const std::vector<uint8_t>& Bytes() const { return mData; }

 private:
  std::vector<uint8_t> mData;
};

// Reads a payload written by NetDataWriter; never reads past its end.
class NetDataReader {
 public:
  NetDataReader() = default;
  NetDataReader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}

  size_t AvailableBytes() const { return mSize - mPosition; }
  bool EndOfData() const { return mPosition >= mSize; }
  const uint8_t* RemainingData() const { return mData + mPosition; }
  std::vector<uint8_t> GetRemainingBytes();
  void SkipRemainingBytes() { mPosition = mSize; }

  bool TryGetByte(uint8_t& value);
  bool TryGetBool(bool& value);
  bool TryGetInt(int32_t& value);
  bool TryGetUShort(uint16_t& value);
  bool TryGetString(std::string& value);

 private:
  const uint8_t* mData = nullptr;
  size_t mSize = 0;
  size_t mPosition = 0;
};

// One decoded datagram; the data points into the datagram.
struct PacketView {
  PacketType Type = PacketType::Ping;
  uint32_t ProtocolId = 0;
  uint64_t ConnectId = 0;
  uint16_t Mtu = 0;
  uint8_t Epoch = 0;
  uint16_t Sequence = 0;
  uint32_t AckBits = 0;
  const uint8_t* Payload = nullptr;
  size_t PayloadSize = 0;
};

// Decodes one datagram; false for anything that is not a whole packet of the
// format above (unknown type, short header, a header-only packet that has
// more bytes).
bool DecodePacket(const uint8_t* data, size_t size, PacketView& out);

struct DisconnectInfo {
  DisconnectReason Reason = DisconnectReason::ConnectionFailed;
  SocketError SocketErrorCode = SocketError::Success;
  // Data of a rejection or a remote disconnect (may be empty).
  std::vector<uint8_t> AdditionalData;
};

enum class PeerState : uint8_t { Requested, Connecting, Connected, ShuttingDown, Disconnected };

class NetManager;

// A remote end. Owned by its manager while it is connected; the owner of a
// connection may keep it (shared) after that, when its calls do nothing.
class NetPeer {
 public:
  NetPeer(const NetPeer&) = delete;
  NetPeer& operator=(const NetPeer&) = delete;

  const SocketAddress& Address() const { return mAddress; }
  int32_t Id() const { return mId; }
  // Largest datagram to this peer.
  int32_t Mtu() const { return mMtu.load(std::memory_order_acquire); }
  PeerState State() const;
  // Last measured round trip in milliseconds.
  int32_t RoundTripTime() const;

  // Sends one message. Reliable ordered messages may be of any size up to
  // the manager's MaxMessageSize and leave at the manager's next Update or
  // PollEvents; unreliable ones must fit one datagram and leave at once.
  // Throws std::invalid_argument beyond those limits; does nothing on a peer
  // that is not connected.
  void Send(const uint8_t* data, size_t size, DeliveryMethod method);
  void Send(const NetDataWriter& writer, DeliveryMethod method) { Send(writer.Data(), writer.Length(), method); }
  // Disconnects with data (cut to MTU minus DisconnectHeaderSize).
  void Disconnect(const NetDataWriter& data);
  void Disconnect();
  // Reliable datagrams sent and not yet acknowledged, and those waiting for
  // room in the window or being packed.
  int32_t GetPacketsCountInReliableQueue() const;
  // Reliable messages sent whose last datagram the far side has not
  // acknowledged in order: those in the window (also ones acknowledged
  // ahead of a gap, which the far side drops if the connection ends), those
  // waiting for room and those being packed. Several small messages share a
  // datagram, so this may be many times the datagram count.
  int32_t GetMessagesCountInReliableQueue() const;

 private:
  friend class NetManager;
  friend class ConnectionRequest;
  struct Pending {
    std::vector<uint8_t> Datagram;
    int64_t SentAt = 0;
    int64_t NextResendAt = 0;
    int32_t Resends = 0;
    bool InUse = false;
  };
  struct Incoming {
    std::vector<uint8_t> Payload;
    bool Has = false;
  };

  NetPeer(SocketAddress address, int32_t id, uint64_t connectId, int64_t now);
  // The send and receive windows exist only once connected, so that a flood
  // of requests costs little memory.
  void AllocateWindows();

  std::shared_ptr<std::atomic<NetManager*>> mHostRef;  // null once the manager is gone
  const SocketAddress mAddress;
  const int32_t mId;
  const uint64_t mConnectId;
  const uint8_t mEpoch;
  std::atomic<int32_t> mMtu{NetConstants::DefaultMtu};
  PeerState mState = PeerState::Connecting;

  // Connecting (outgoing): the request resent every ReconnectDelay.
  std::vector<uint8_t> mConnectRequest;
  int32_t mConnectAttempts = 0;
  int64_t mNextConnectAttemptAt = 0;
  // Requested (incoming): the request's data until the owner answers.
  std::vector<uint8_t> mRequestData;
  // ShuttingDown: the disconnect packet, resent a few times.
  std::vector<uint8_t> mDisconnectPacket;
  int32_t mDisconnectResends = 0;
  int64_t mNextDisconnectResendAt = 0;

  // Sending side.
  uint16_t mNextSequence = 0;
  uint16_t mAckBase = 0;  // oldest sequence not yet acknowledged
  std::vector<Pending> mWindow;
  std::deque<std::vector<uint8_t>> mSendQueue;  // datagrams waiting for room in the window
  std::vector<uint8_t> mOpen;                    // the datagram being packed (empty: none)
  // Messages whose last record each window datagram holds, kept until the
  // window's base passes it; and the messages not yet passed in all.
  std::vector<uint16_t> mWindowEnds;
  int32_t mUnconfirmedMessages = 0;

  // Receiving side.
  uint16_t mExpected = 0;
  std::vector<Incoming> mReceiveWindow;
  std::vector<uint8_t> mAssembly;
  bool mAckNeeded = false;

  // Timing.
  int64_t mLastReceiveAt = 0;
  int64_t mLastSendAt = 0;
  int64_t mSmoothedRtt = -1;
  int64_t mRttVariance = 0;
  uint16_t mPingNumber = 0;
  int64_t mPingSentAt = -1;
  SocketError mSendFailure = SocketError::Success;
};

class NetManager;

// A connection request waiting for the owner's answer. Valid during the
// listener's OnConnectionRequest only; a request left unanswered there is
// rejected without data.
class ConnectionRequest {
 public:
  const SocketAddress& RemoteEndPoint() const { return mPeer->Address(); }
  // The request data.
  NetDataReader& Data() { return mReader; }
  // The peer the request comes from (not connected until accepted).
  const std::shared_ptr<NetPeer>& Peer() const { return mPeer; }
  // Accepts: the peer connects, PeerConnected follows. Returns the peer.
  std::shared_ptr<NetPeer> Accept();
  void Reject(const NetDataWriter& data);
  void Reject();
  bool Answered() const { return mAnswered; }

 private:
  friend class NetManager;
  ConnectionRequest(NetManager* host, std::shared_ptr<NetPeer> peer, const std::vector<uint8_t>& data)
      : mHost(host), mPeer(std::move(peer)), mReader(data.data(), data.size()) {}
  NetManager* mHost;
  std::shared_ptr<NetPeer> mPeer;
  NetDataReader mReader;
  bool mAnswered = false;
};

class INetEventListener {
 public:
  virtual ~INetEventListener() = default;
  virtual void OnPeerConnected(const std::shared_ptr<NetPeer>& peer) = 0;
  virtual void OnPeerDisconnected(const std::shared_ptr<NetPeer>& peer, const DisconnectInfo& info) = 0;
  virtual void OnNetworkError(const SocketAddress& endPoint, SocketError error) = 0;
  // The reader is valid during the call only.
  virtual void OnNetworkReceive(const std::shared_ptr<NetPeer>& peer, NetDataReader& reader,
                                DeliveryMethod method) = 0;
  virtual void OnConnectionRequest(ConnectionRequest& request) = 0;
};

class NetManager {
 public:
  using Clock = std::function<int64_t()>;  // milliseconds, monotonic
  // Outgoing datagrams pass the filter first; false drops one (loss tests).
  using PacketFilter = std::function<bool(const SocketAddress& to, const uint8_t* data, size_t size)>;

  // `listener` must outlive the manager. Without a clock, the steady clock.
  explicit NetManager(INetEventListener* listener, Clock clock = {});
  ~NetManager();
  NetManager(const NetManager&) = delete;
  NetManager& operator=(const NetManager&) = delete;

  // Settings, before Start.
  // Silence after which a peer is disconnected with Timeout.
  int32_t DisconnectTimeout = 5000;
  // Delay between two connect requests, and their number.
  int32_t ReconnectDelay = 500;
  int32_t MaxConnectAttempts = 10;
  // Keep-alive period of an otherwise quiet peer.
  int32_t PingInterval = 1000;
  // Largest reliable message; a peer that sends a longer one is disconnected.
  int32_t MaxMessageSize = 4 * 1024 * 1024;
  // Peers (connected and requesting) at most; requests beyond are dropped.
  int32_t MaxPeers = 25000;
  int32_t Mtu = NetConstants::DefaultMtu;
  // Kept for compatibility with the owners' settings: readers are always
  // recycled after their event.
  bool AutoRecycle = true;

  // Binds any free port (IPv4, and IPv6 on the same port where possible).
  bool Start();
  bool Start(int32_t port);
  // Binds `ipv4` and `ipv6` (either may be absent) on `port` (0: any).
  bool Start(const std::optional<Net::IpAddress>& ipv4, const std::optional<Net::IpAddress>& ipv6, int32_t port);
  // Closes the sockets; with `sendDisconnects` the connected peers are told.
  // No events follow.
  void Stop(bool sendDisconnects = true);
  bool IsRunning() const;
  int32_t LocalPort() const;

  // Starts connecting; PeerConnected or PeerDisconnected (ConnectionFailed,
  // ConnectionRejected) follows. A live peer of the same address is dropped
  // first (PeerDisconnected with Reconnect). Throws std::invalid_argument
  // for data beyond one datagram; returns null when not running.
  std::shared_ptr<NetPeer> Connect(const SocketAddress& address, const NetDataWriter& data);

  // Socket input, resends, acknowledgements, keep-alives and time-outs.
  void Update();
  // Hands the events gathered so far to the listener, on the caller's thread.
  void PollEvents();

  // Feeds one datagram as if the socket had received it (also the path of
  // real input).
  void ReceiveDatagram(const SocketAddress& from, const uint8_t* data, size_t size);

  void SetPacketFilter(PacketFilter filter);
  int32_t ConnectedPeersCount() const;
  // Datagrams dropped because they are no packet of this protocol, and
  // where the first came from (for its owner's one line about them).
  struct UnreadableDatagrams {
    int64_t Count = 0;
    SocketAddress First;
  };
  UnreadableDatagrams Unreadable() const;
  int64_t Now() const { return mClock(); }

 private:
  friend class NetPeer;
  friend class ConnectionRequest;

  enum class EventType : uint8_t { Connected, Disconnected, Receive, Error, Request };
  struct Event {
    EventType Type = EventType::Connected;
    std::shared_ptr<NetPeer> Peer;
    SocketAddress EndPoint;
    std::vector<uint8_t> Data;
    DisconnectInfo Info;
    SocketError Error = SocketError::Success;
    DeliveryMethod Method = DeliveryMethod::ReliableOrdered;
  };
  struct RecentReject {
    uint64_t ConnectId = 0;
    std::vector<uint8_t> Packet;
    int64_t Until = 0;
  };

  UnreadableDatagrams mUnreadable;  // under mLock

  // All under mLock.
  void HandlePacket(const SocketAddress& from, const PacketView& packet, int64_t now);
  void HandleConnectRequest(const SocketAddress& from, const PacketView& packet, int64_t now);
  void HandleData(const std::shared_ptr<NetPeer>& self, const PacketView& packet);
  void HandleAck(NetPeer& peer, const PacketView& packet, int64_t now);
  void UpdatePeer(const std::shared_ptr<NetPeer>& peer, int64_t now);
  void SendReliable(NetPeer& peer, const uint8_t* data, size_t size, int64_t now);
  void PumpSendQueue(NetPeer& peer, int64_t now);
  void Seal(NetPeer& peer);
  // The messages whose last record a data datagram holds.
  static uint16_t MessageEnds(const std::vector<uint8_t>& datagram);
  // Moves the window's base to `base`, counting the messages it passes as confirmed.
  void PassBase(NetPeer& peer, uint16_t base);
  void FlushLocked(int64_t now);
  bool DeliverRecords(const std::shared_ptr<NetPeer>& self, const std::vector<uint8_t>& payload);
  void SendAck(NetPeer& peer);
  void Transmit(NetPeer& peer, const uint8_t* data, size_t size, int64_t now);
  void TransmitTo(const SocketAddress& to, const uint8_t* data, size_t size);
  void DisconnectLocked(const std::shared_ptr<NetPeer>& peer, const uint8_t* data, size_t size, bool notifyLocal);
  void RemovePeer(const std::shared_ptr<NetPeer>& peer, DisconnectReason reason, SocketError error,
                  std::vector<uint8_t> data, bool notify);
  void AcceptLocked(const std::shared_ptr<NetPeer>& peer);
  void RejectLocked(const std::shared_ptr<NetPeer>& peer, const uint8_t* data, size_t size);
  void ReceiveFromSocket(int fd, int64_t now);
  int64_t RetransmitTimeout(const NetPeer& peer) const;
  std::vector<uint8_t> TakeBuffer();
  void GiveBuffer(std::vector<uint8_t>&& buffer);
  void CloseSockets();

  INetEventListener* mListener;
  Clock mClock;
  std::shared_ptr<std::atomic<NetManager*>> mHostRef;
  mutable std::mutex mLock;
  int mFd4 = -1;
  int mFd6 = -1;
  int32_t mLocalPort = 0;
  std::unordered_map<SocketAddress, std::shared_ptr<NetPeer>, Net::SocketAddressHash> mPeers;
  std::unordered_map<SocketAddress, RecentReject, Net::SocketAddressHash> mRecentRejects;
  std::vector<Event> mEvents;
  std::vector<Event> mDispatching;
  std::vector<std::vector<uint8_t>> mFreeBuffers;
  std::vector<std::shared_ptr<NetPeer>> mUpdateList;
  std::vector<std::shared_ptr<NetPeer>> mPacking;  // peers with an open datagram
  std::vector<uint8_t> mReceiveBuffer;
  PacketFilter mFilter;
  std::mt19937_64 mRandom;
  int32_t mNextPeerId = 0;
  uint64_t mStopCount = 0;
  bool mPolling = false;
};

}  // namespace Platform::RUdp
