// The offline relay holding 100 battles of 4 peers at once, beside
// forwarders of the same frames written in their idiomatic fastest form.
// Each side runs in a child process of its own pinned to one core that this
// process leaves to them (this executable started again with
// --serve-child); this process plays the 400 peers. A tick: every peer
// sends one frame (30 values, as a replicated state's frame of positions,
// health and actions; the relay's peers pack it with the relay codec, as the
// client does), and the tick ends when every peer has the frames of its
// three others. Ticks are paced at the battle's 50 ms, and a tick's 400
// sends are due on one schedule on every side, spread over 20 ms (Spread,
// below: the child's cost depends on how its frames arrive). The time of an
// iteration is the CPU time the child spent in it (every thread of it, from
// /proc/<pid>/task/*/schedstat): its cost per tick, which over 50 ms is the
// share of its one core. "latency_ms" is the tick's last frame's arrival
// after the tick's first send (the worst frame of the tick), to set against
// 3 ticks (150 ms). Before timing, a tick's delivered frames are checked on
// both sides against the frames each peer must get.
//
// The relay rows: its default chain, tls over tcp, with a key the child
// makes and whose pin this process trusts (its peers' connections read by
// the process's one I/O thread); the sealed reliable datagrams ("seal");
// the same reliable datagrams over bare udp ("udp": the relay's protocol and
// reliable layer on top of the forwarder's own transport). The datagram
// peers' transports are stepped by the peers' loop: like the forwarders'
// peers, one thread reads every socket.
//
// The forwarders, one thread each: the plain UDP forwarder (recvmmsg /
// sendmmsg on one socket; every relay row is set against it); the sealed
// one (the same loop, each datagram opened with its sender's key and sealed
// again for each receiver with theirs: the sealed chain's data message and
// its ChaCha20-Poly1305 key per direction, the seal row's same-work peer);
// the TLS one (nonblocking OpenSSL over TCP on epoll, the relay's kind of
// identity and the same pin check by its peers; the tls row's same-work
// peer).

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "battle/common/protocol/BattleDescription.h"
#include "bench/BenchSupport.h"
#include "core/buffer/MemoryBufferPools.h"
#include "core/logic/PeriodicLogicManualDriver.h"
#include "core/time/DateTimeProviders.h"
#include "log/Log.h"
#include "net/models/EmptyModels.h"
#include "net/protocol/BattleYalProtocol.h"
#include "net/transport/TransportFactory.h"
#include "net/transport/layers/SealLayer.h"
#include "net/transport/layers/TlsLayer.h"
#include "servers/relay/RelayServer.h"
#include "testing/net/ManualRunner.h"
#include "testing/net/protocol/ProtocolModelsSupport.h"
#include "testing/net/protocol/ProtocolTestServer.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using BattleRelayServer::Protocol::BattleYalProtocol;
using BattleRelayServer::Protocol::RelaySyncCodec;
using Shared::Battle::Common::PlayerRole;

constexpr int32_t BATTLES = 100;
constexpr int32_t PEERS = 4;
constexpr int32_t VALUES = 30;
constexpr auto TICK = std::chrono::milliseconds(50);

std::string KeyOf(int32_t battle, int32_t peer) {
  return "bench-battle-" + std::to_string(battle) + "-peer-" + std::to_string(peer);
}
PlayerRole RoleOf(int32_t peer) { return PlayerRole(1, int8_t(peer)); }

// The frame peer `peer` of `battle` sends at `tick`.
std::array<int32_t, VALUES> FrameOf(int64_t tick, int32_t battle, int32_t peer) {
  std::array<int32_t, VALUES> v{};
  v[0] = int32_t(tick);
  v[1] = battle;
  v[2] = peer;
  uint32_t x = uint32_t(tick * 2654435761u) ^ uint32_t(battle * 40503 + peer * 977);
  for (int32_t i = 3; i < VALUES; ++i) {
    x = x * 1664525u + 1013904223u;
    // Positions and health change little from tick to tick.
    v[size_t(i)] = int32_t((x >> 20) & 0x3FF) + (i % 3 == 0 ? 1000 * int32_t(tick % 7) : 0);
  }
  return v;
}

// ---------------------------------------------------------------- the children

std::unique_ptr<Shared::Protocol::BattleDescription> DescriptionFor(PlayerRole role, int64_t battleId) {
  return std::make_unique<Shared::Protocol::BattleDescription>(
      std::make_unique<Shared::Battle::Common::BattleTopology>(), role, Shared::Battle::Common::ClientId(5), "mission",
      Shared::Battle::Common::BattleScriptType::Basic_1x1, Shared::Battle::Common::MatchMakerBasketType::BeginnerCoop,
      std::make_unique<Shared::Battle::Common::PlayerDataSet>(), battleId, Shared::Protocol::ResourcesList::Empty(),
      true);
}

// The first line of stdout is the parent's; the rest goes nowhere, so
// that no later line fills a pipe nobody reads.
void StopWriting() {
  std::fflush(stdout);
  const int null = ::open("/dev/null", O_WRONLY);
  if (null >= 0) {
    ::dup2(null, 1);
    ::close(null);
  }
}

// Until the parent closes our stdin.
void WaitForParent() {
  char c = 0;
  while (::read(0, &c, 1) > 0) {
  }
}

int ServeRelay(const std::string& transport) {
  ProtocolTesting::EnsureProtocolModels();
  const std::optional<std::string> chain = Servers::Relay::RelayChainTemplate(transport, "127.0.0.1");
  if (!chain) return 2;
  const auto made = Transport::Transports::Tls::TlsServerIdentity::MakeSelfSigned({"localhost"}, {"127.0.0.1"}, 2);
  std::string error;
  const auto identity = Transport::Transports::Tls::TlsServerIdentity::FromPem(made.CertificatePem, made.PrivateKeyPem,
                                                                               error);
  if (!identity) return 1;
  Servers::Relay::RelayServer relay(*chain, identity);
  for (int32_t b = 0; b < BATTLES; ++b) {
    std::vector<Servers::Relay::RelayParticipant> participants;
    for (int32_t p = 0; p < PEERS; ++p) participants.push_back({KeyOf(b, p), DescriptionFor(RoleOf(p), b)});
    if (!relay.AddBattle(std::move(participants))) return 1;
  }
  if (!relay.Start()) return 1;
  std::printf("%d %s\n", relay.Port(), Transport::Transports::Tls::PinText(identity->Pin()).c_str());
  StopWriting();
  WaitForParent();
  relay.Stop();
  return 0;
}

// The forwarder's datagram: u16 battle, u8 peer, then the frame's bytes.
constexpr size_t HEADER = 3;

// What one batch of a datagram forwarder sends: up to each received
// datagram's three others; the bytes stay where they are until it goes.
class Outbox {
 public:
  static constexpr size_t MAX = 2048;
  // A buffer of this batch for a datagram made here (the next Add's).
  uint8_t* Space() { return mBytes[mCount].data(); }
  void Add(const uint8_t* bytes, size_t size, sockaddr_in* to) {
    mVectors[mCount] = {const_cast<uint8_t*>(bytes), size};
    mSent[mCount].msg_hdr = {};
    mSent[mCount].msg_hdr.msg_iov = &mVectors[mCount];
    mSent[mCount].msg_hdr.msg_iovlen = 1;
    mSent[mCount].msg_hdr.msg_name = to;
    mSent[mCount].msg_hdr.msg_namelen = sizeof(sockaddr_in);
    ++mCount;
  }
  void Send(int fd) {
    for (size_t done = 0; done < mCount;) {
      const int m = ::sendmmsg(fd, mSent.data() + done, unsigned(mCount - done), 0);
      if (m <= 0) break;
      done += size_t(m);
    }
    mCount = 0;
  }

 private:
  static constexpr size_t CAPACITY = size_t(64 * (PEERS - 1));
  std::array<mmsghdr, CAPACITY> mSent{};
  std::array<iovec, CAPACITY> mVectors{};
  std::vector<std::array<uint8_t, MAX>> mBytes = std::vector<std::array<uint8_t, MAX>>(CAPACITY);
  size_t mCount = 0;
};

// A datagram forwarder on one socket: batches read with recvmmsg, each
// datagram handed to `forward(bytes, size, from, outbox)`, the batch's
// sends written with sendmmsg. Prints its port, and ends when the parent's
// end of stdin closes (a thread waits for it and wakes the socket with a
// datagram of its own).
template <typename Forward>
int ServeDatagrams(Forward forward) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) return 1;
  socklen_t length = sizeof(address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  const int buffer = 4 << 20;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof(buffer));
  ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof(buffer));
  std::printf("%d -\n", ntohs(address.sin_port));
  StopWriting();
  std::thread watcher([port = ntohs(address.sin_port)] {
    WaitForParent();
    const int self = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    const uint8_t stop = 0xFF;
    ::sendto(self, &stop, 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    ::close(self);
  });
  constexpr int BATCH = 64;
  std::array<std::array<uint8_t, Outbox::MAX>, BATCH> in{};
  std::array<mmsghdr, BATCH> received{};
  std::array<iovec, BATCH> inVectors{};
  std::array<sockaddr_in, BATCH> from{};
  auto outbox = std::make_unique<Outbox>();
  bool running = true;
  while (running) {
    for (int i = 0; i < BATCH; ++i) {
      inVectors[size_t(i)] = {in[size_t(i)].data(), in[size_t(i)].size()};
      received[size_t(i)].msg_hdr = {};
      received[size_t(i)].msg_hdr.msg_iov = &inVectors[size_t(i)];
      received[size_t(i)].msg_hdr.msg_iovlen = 1;
      received[size_t(i)].msg_hdr.msg_name = &from[size_t(i)];
      received[size_t(i)].msg_hdr.msg_namelen = sizeof(sockaddr_in);
    }
    const int n = ::recvmmsg(fd, received.data(), BATCH, MSG_WAITFORONE, nullptr);
    if (n <= 0) continue;
    for (int i = 0; i < n; ++i) {
      const uint8_t* bytes = in[size_t(i)].data();
      const size_t size = received[size_t(i)].msg_len;
      if (size == 1 && bytes[0] == 0xFF) {
        running = false;
        break;
      }
      forward(bytes, size, from[size_t(i)], *outbox);
    }
    outbox->Send(fd);
  }
  watcher.join();
  ::close(fd);
  return 0;
}

int ServeForwarder() {
  std::vector<sockaddr_in> peers(size_t(BATTLES * PEERS));
  std::vector<bool> known(peers.size(), false);
  return ServeDatagrams([&](const uint8_t* bytes, size_t size, const sockaddr_in& from, Outbox& out) {
    if (size < HEADER) return;
    const int32_t battle = bytes[0] | (bytes[1] << 8);
    const int32_t peer = bytes[2];
    if (battle >= BATTLES || peer >= PEERS) return;
    const size_t at = size_t(battle * PEERS + peer);
    peers[at] = from;
    known[at] = true;
    if (size == HEADER) return;  // a hello: where the peer is
    for (int32_t q = 0; q < PEERS; ++q) {
      const size_t to = size_t(battle * PEERS + q);
      if (q == peer || !known[to]) continue;
      out.Add(bytes, size, &peers[to]);
    }
  });
}

// ---------------------------------------------------------------- the sealed forwarder

// The sealed chain's data message, as SealLayer writes it: kind, session,
// counter, the ChaCha20-Poly1305 ciphertext and its tag; the nonce is the
// counter, the header and two ids (here 0) are authenticated beside it.
constexpr size_t SEAL_HEADER = 1 + 4 + 8;
constexpr size_t SEAL_TAG = 16;
constexpr size_t SEAL_AAD = SEAL_HEADER + 8;
constexpr uint8_t SEAL_DATA = 3;

// Peer i's session number, and its two keys (set up before any frame, as
// the chain's handshake does; made here from the peer's number so that
// both processes know them).
uint32_t SessionOf(size_t peer) { return uint32_t(peer + 1); }
std::array<uint8_t, 32> SealKeyOf(size_t peer, bool up) {
  const std::string label = std::string(up ? "bench seal up " : "bench seal down ") + std::to_string(peer);
  std::array<uint8_t, 32> key{};
  unsigned int length = 0;
  EVP_Digest(label.data(), label.size(), key.data(), &length, EVP_sha256(), nullptr);
  return key;
}

void PutLe(uint8_t* at, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = uint8_t(value >> (8 * i));
}
uint64_t GetLe(const uint8_t* at, int bytes) {
  uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | at[i];
  return value;
}

// One direction's cipher context, keyed once; each message only sets its
// nonce. Seal writes the whole message (SEAL_HEADER + size + SEAL_TAG).
class Aead {
 public:
  Aead() : mContext(EVP_CIPHER_CTX_new()) {}
  ~Aead() { EVP_CIPHER_CTX_free(mContext); }
  Aead(const Aead&) = delete;
  Aead& operator=(const Aead&) = delete;
  bool Key(const std::array<uint8_t, 32>& key, bool seal) {
    return (seal ? EVP_EncryptInit_ex(mContext, EVP_chacha20_poly1305(), nullptr, key.data(), nullptr)
                 : EVP_DecryptInit_ex(mContext, EVP_chacha20_poly1305(), nullptr, key.data(), nullptr)) == 1;
  }
  bool Seal(uint32_t session, uint64_t counter, const uint8_t* plain, size_t size, uint8_t* out) {
    out[0] = SEAL_DATA;
    PutLe(out + 1, session, 4);
    PutLe(out + 5, counter, 8);
    uint8_t nonce[12] = {};
    PutLe(nonce, counter, 8);
    uint8_t aad[SEAL_AAD] = {};
    std::memcpy(aad, out, SEAL_HEADER);
    int length = 0;
    return EVP_EncryptInit_ex(mContext, nullptr, nullptr, nullptr, nonce) == 1 &&
           EVP_EncryptUpdate(mContext, nullptr, &length, aad, int(sizeof(aad))) == 1 &&
           (size == 0 || EVP_EncryptUpdate(mContext, out + SEAL_HEADER, &length, plain, int(size)) == 1) &&
           EVP_EncryptFinal_ex(mContext, out + SEAL_HEADER + size, &length) == 1 &&
           EVP_CIPHER_CTX_ctrl(mContext, EVP_CTRL_AEAD_GET_TAG, int(SEAL_TAG), out + SEAL_HEADER + size) == 1;
  }
  // The plaintext of a whole message of `size` bytes into out.
  bool Open(const uint8_t* message, size_t size, uint8_t* out) {
    const size_t plain = size - SEAL_HEADER - SEAL_TAG;
    uint8_t nonce[12] = {};
    std::memcpy(nonce, message + 5, 8);
    uint8_t aad[SEAL_AAD] = {};
    std::memcpy(aad, message, SEAL_HEADER);
    uint8_t tag[SEAL_TAG];
    std::memcpy(tag, message + SEAL_HEADER + plain, SEAL_TAG);
    int length = 0;
    const bool ok = EVP_DecryptInit_ex(mContext, nullptr, nullptr, nullptr, nonce) == 1 &&
                    EVP_DecryptUpdate(mContext, nullptr, &length, aad, int(sizeof(aad))) == 1 &&
                    (plain == 0 || EVP_DecryptUpdate(mContext, out, &length, message + SEAL_HEADER, int(plain)) == 1) &&
                    EVP_CIPHER_CTX_ctrl(mContext, EVP_CTRL_AEAD_SET_TAG, int(SEAL_TAG), tag) == 1 &&
                    EVP_DecryptFinal_ex(mContext, out + plain, &length) == 1;
    if (!ok) ERR_clear_error();
    return ok;
  }

 private:
  EVP_CIPHER_CTX* mContext;
};

// Each counter once, within the 1,024 behind the newest (the chain's window).
class Window {
 public:
  bool Take(uint64_t counter) {
    if (counter > mNewest) {
      const uint64_t shift = counter - mNewest;
      for (uint64_t i = 1; i <= std::min<uint64_t>(shift, BITS); ++i) Clear(mNewest + i);
      mNewest = counter;
    } else if (mNewest - counter >= BITS || Seen(counter)) {
      return false;
    }
    mBits[(counter % BITS) / 64] |= uint64_t{1} << (counter % 64);
    return true;
  }

 private:
  static constexpr uint64_t BITS = 1024;
  bool Seen(uint64_t c) const { return (mBits[(c % BITS) / 64] >> (c % 64)) & 1; }
  void Clear(uint64_t c) { mBits[(c % BITS) / 64] &= ~(uint64_t{1} << (c % 64)); }
  uint64_t mNewest = 0;
  std::array<uint64_t, BITS / 64> mBits{};
};

// Opens each peer's datagram with its key and seals it again for each of
// its battle's others with theirs: the sealed chain's cipher work on the
// same frames, in the forwarder's form (recvmmsg / sendmmsg, one thread).
// A peer's address is where its last message that verified came from; an
// empty message is its hello.
int ServeSealForwarder() {
  const size_t count = size_t(BATTLES * PEERS);
  std::vector<std::unique_ptr<Aead>> up(count);
  std::vector<std::unique_ptr<Aead>> down(count);
  std::vector<uint64_t> counters(count, 1);
  std::vector<Window> windows(count);
  for (size_t i = 0; i < count; ++i) {
    up[i] = std::make_unique<Aead>();
    down[i] = std::make_unique<Aead>();
    if (!up[i]->Key(SealKeyOf(i, true), false) || !down[i]->Key(SealKeyOf(i, false), true)) return 1;
  }
  std::vector<sockaddr_in> peers(count);
  std::vector<bool> known(count, false);
  std::array<uint8_t, Outbox::MAX> plain{};
  return ServeDatagrams([&](const uint8_t* bytes, size_t size, const sockaddr_in& from, Outbox& out) {
    if (size < SEAL_HEADER + SEAL_TAG || size > Outbox::MAX || bytes[0] != SEAL_DATA) return;
    const uint32_t session = uint32_t(GetLe(bytes + 1, 4));
    if (session == 0 || session > count) return;
    const size_t at = session - 1;
    const uint64_t counter = GetLe(bytes + 5, 8);
    if (!up[at]->Open(bytes, size, plain.data()) || !windows[at].Take(counter)) return;
    peers[at] = from;
    known[at] = true;
    const size_t plainSize = size - SEAL_HEADER - SEAL_TAG;
    if (plainSize == 0) return;  // a hello
    const size_t battle = at / PEERS;
    for (size_t q = battle * PEERS; q < (battle + 1) * PEERS; ++q) {
      if (q == at || !known[q]) continue;
      uint8_t* sealed = out.Space();
      if (!down[q]->Seal(SessionOf(q), counters[q]++, plain.data(), plainSize, sealed)) continue;
      out.Add(sealed, SEAL_HEADER + plainSize + SEAL_TAG, &peers[q]);
    }
  });
}

// ---------------------------------------------------------------- the tls forwarder

// The tls forwarder's stream, both ways: records of a u16 length, then u16
// battle, u8 peer and the frame's bytes; a connection's first record is its
// hello (battle and peer alone).
constexpr size_t TLS_RECORD = 2 + HEADER + VALUES * 4;

void PutRecord(std::vector<uint8_t>& to, const uint8_t* body, size_t size) {
  to.push_back(uint8_t(size & 0xFF));
  to.push_back(uint8_t(size >> 8));
  to.insert(to.end(), body, body + size);
}

// The same frames over TLS on TCP, in the fastest form OpenSSL offers one
// thread: nonblocking sockets on a level-triggered epoll, each connection's
// TLS over memory so that one recv takes all its socket holds (a short read
// means it is drained; epoll says when more comes), every frame a wake-up
// read queued for its receivers and written, once the wake-up's
// connections are read, as one SSL_write and one send per receiver. The
// identity (key, certificate, SSL_CTX) is the relay's own kind.
int ServeTlsForwarder() {
  const auto made = Transport::Transports::Tls::TlsServerIdentity::MakeSelfSigned({"localhost"}, {"127.0.0.1"}, 2);
  std::string error;
  const auto identity = Transport::Transports::Tls::TlsServerIdentity::FromPem(made.CertificatePem, made.PrivateKeyPem,
                                                                               error);
  if (!identity) return 1;
  auto* context = static_cast<SSL_CTX*>(identity->Context());
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(listener, 1024) != 0) {
    return 1;
  }
  socklen_t length = sizeof(address);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  const int poller = ::epoll_create1(0);
  struct Connection {
    int Fd = -1;
    SSL* Ssl = nullptr;
    BIO* In = nullptr;
    BIO* Out = nullptr;
    int32_t Peer = -1;
    std::vector<uint8_t> Plain;    // read, not yet a whole record
    std::vector<uint8_t> Pending;  // to send, in the clear
    std::vector<uint8_t> Unsent;   // sealed, the socket's buffer full
    bool Queued = false;
    bool Writing = false;
  };
  std::vector<std::unique_ptr<Connection>> connections;
  std::vector<Connection*> byPeer(size_t(BATTLES * PEERS), nullptr);
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.ptr = nullptr;
  ::epoll_ctl(poller, EPOLL_CTL_ADD, listener, &event);
  // The parent's end of stdin closing ends the loop.
  Connection stdinMark;
  event.data.ptr = &stdinMark;
  ::epoll_ctl(poller, EPOLL_CTL_ADD, 0, &event);
  std::printf("%d %s\n", ntohs(address.sin_port), Transport::Transports::Tls::PinText(identity->Pin()).c_str());
  StopWriting();

  std::vector<Connection*> queued;
  auto watchWrites = [&](Connection& c, bool on) {
    if (c.Writing == on) return;
    c.Writing = on;
    epoll_event change{};
    change.events = EPOLLIN | (on ? EPOLLOUT : 0u);
    change.data.ptr = &c;
    ::epoll_ctl(poller, EPOLL_CTL_MOD, c.Fd, &change);
  };
  // Sends what TLS wrote: straight from its memory when nothing waits.
  auto flush = [&](Connection& c) {
    char* sealed = nullptr;
    const long size = BIO_get_mem_data(c.Out, &sealed);
    if (size > 0) {
      size_t at = 0;
      if (c.Unsent.empty()) {
        const ssize_t n = ::send(c.Fd, sealed, size_t(size), MSG_NOSIGNAL);
        at = n > 0 ? size_t(n) : 0;
      }
      c.Unsent.insert(c.Unsent.end(), sealed + at, sealed + size);
      (void)BIO_reset(c.Out);
    }
    while (!c.Unsent.empty()) {
      const ssize_t n = ::send(c.Fd, c.Unsent.data(), c.Unsent.size(), MSG_NOSIGNAL);
      if (n <= 0) break;
      c.Unsent.erase(c.Unsent.begin(), c.Unsent.begin() + n);
    }
    watchWrites(c, !c.Unsent.empty());
  };
  auto drop = [&](Connection& c) {
    ::epoll_ctl(poller, EPOLL_CTL_DEL, c.Fd, nullptr);
    ::close(c.Fd);
    c.Fd = -1;
    if (c.Peer >= 0 && byPeer[size_t(c.Peer)] == &c) byPeer[size_t(c.Peer)] = nullptr;
    c.Peer = -1;
  };
  std::vector<uint8_t> buffer(64 * 1024);
  std::vector<uint8_t> clear(16384);
  auto take = [&](Connection& c) {
    const ssize_t n = ::recv(c.Fd, buffer.data(), buffer.size(), 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
      drop(c);
      return;
    }
    if (n < 0) return;
    BIO_write(c.In, buffer.data(), int(n));
    if (!SSL_is_init_finished(c.Ssl)) {
      const int done = SSL_do_handshake(c.Ssl);
      flush(c);
      if (done != 1) {
        const int why = SSL_get_error(c.Ssl, done);
        if (why != SSL_ERROR_WANT_READ && why != SSL_ERROR_WANT_WRITE) drop(c);
        return;
      }
    }
    for (;;) {
      const int got = SSL_read(c.Ssl, clear.data(), int(clear.size()));
      if (got > 0) c.Plain.insert(c.Plain.end(), clear.data(), clear.data() + got);
      if (got <= 0) {
        const int why = SSL_get_error(c.Ssl, got);
        if (why != SSL_ERROR_WANT_READ) {
          drop(c);
          return;
        }
        break;
      }
    }
    size_t at = 0;
    while (c.Plain.size() - at >= 2) {
      const size_t size = size_t(c.Plain[at] | (c.Plain[at + 1] << 8));
      if (c.Plain.size() - at - 2 < size) break;
      const uint8_t* body = c.Plain.data() + at + 2;
      at += 2 + size;
      if (size < HEADER) continue;
      const int32_t battle = body[0] | (body[1] << 8);
      const int32_t peer = body[2];
      if (battle >= BATTLES || peer >= PEERS) continue;
      if (size == HEADER) {  // the hello
        c.Peer = battle * PEERS + peer;
        byPeer[size_t(c.Peer)] = &c;
        continue;
      }
      if (c.Peer != battle * PEERS + peer) continue;
      for (int32_t q = 0; q < PEERS; ++q) {
        Connection* to = byPeer[size_t(battle * PEERS + q)];
        if (q == peer || to == nullptr) continue;
        PutRecord(to->Pending, body, size);
        if (!to->Queued) {
          to->Queued = true;
          queued.push_back(to);
        }
      }
    }
    c.Plain.erase(c.Plain.begin(), c.Plain.begin() + at);
  };

  std::array<epoll_event, 256> events{};
  bool running = true;
  while (running) {
    const int n = ::epoll_wait(poller, events.data(), int(events.size()), -1);
    for (int i = 0; i < n; ++i) {
      auto* c = static_cast<Connection*>(events[size_t(i)].data.ptr);
      if (c == &stdinMark) {
        running = false;
      } else if (c == nullptr) {
        for (;;) {
          const int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK);
          if (fd < 0) break;
          const int on = 1;
          ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
          auto fresh = std::make_unique<Connection>();
          fresh->Fd = fd;
          fresh->Ssl = SSL_new(context);
          fresh->In = BIO_new(BIO_s_mem());
          fresh->Out = BIO_new(BIO_s_mem());
          SSL_set_bio(fresh->Ssl, fresh->In, fresh->Out);
          SSL_set_accept_state(fresh->Ssl);
          epoll_event add{};
          add.events = EPOLLIN;
          add.data.ptr = fresh.get();
          ::epoll_ctl(poller, EPOLL_CTL_ADD, fd, &add);
          connections.push_back(std::move(fresh));
        }
      } else if (c->Fd >= 0) {
        if ((events[size_t(i)].events & EPOLLOUT) != 0) flush(*c);
        if ((events[size_t(i)].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) != 0) take(*c);
      }
    }
    for (Connection* c : queued) {
      c->Queued = false;
      if (c->Fd >= 0 && !c->Pending.empty() &&
          SSL_write(c->Ssl, c->Pending.data(), int(c->Pending.size())) == int(c->Pending.size())) {
        flush(*c);
      }
      c->Pending.clear();
    }
    queued.clear();
  }
  for (auto& c : connections) {
    if (c->Fd >= 0) ::close(c->Fd);
    SSL_free(c->Ssl);
  }
  ::close(poller);
  ::close(listener);
  return 0;
}

// ---------------------------------------------------------------- a child from here

// The last core this process may use, taken at the start; -1 before.
int& ChildCore() {
  static int core = -1;
  return core;
}

// The children's core is theirs alone: the peers' threads (this process's)
// run on the other cores, so that they neither preempt a child nor have
// their wake-ups land on its core and its time. With one core, both share.
void KeepACoreForTheChildren() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0) return;
  for (int cpu = CPU_SETSIZE - 1; cpu >= 0; --cpu) {
    if (CPU_ISSET(cpu, &allowed)) {
      ChildCore() = cpu;
      break;
    }
  }
  if (ChildCore() < 0 || CPU_COUNT(&allowed) < 2) return;
  CPU_CLR(ChildCore(), &allowed);
  sched_setaffinity(0, sizeof(allowed), &allowed);
}

class Child {
 public:
  // Starts this executable with --serve-child `what`, pinned to one core.
  explicit Child(const std::string& what) {
    int in[2];
    int out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string self = "/proc/self/exe";
    std::string flag = "--serve-child";
    std::string arg = what;
    char* argv[] = {self.data(), flag.data(), arg.data(), nullptr};
    if (posix_spawn(&mPid, "/proc/self/exe", &actions, nullptr, argv, environ) != 0) mPid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    mToChild = in[1];
    mFromChild = out[0];
    if (mPid <= 0) return;
    // One core: the one kept for the children (main leaves it to them).
    if (ChildCore() >= 0) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(ChildCore(), &one);
      sched_setaffinity(mPid, sizeof(one), &one);
    }
    std::string line;
    char c = 0;
    while (::read(mFromChild, &c, 1) == 1 && c != '\n') line += c;
    const size_t space = line.find(' ');
    if (space == std::string::npos) return;
    mPort = std::atoi(line.substr(0, space).c_str());
    mPin = line.substr(space + 1);
  }
  ~Child() {
    if (mToChild >= 0) ::close(mToChild);
    if (mFromChild >= 0) ::close(mFromChild);
    if (mPid > 0) {
      int status = 0;
      ::waitpid(mPid, &status, 0);
    }
  }
  int32_t Port() const { return mPort; }
  const std::string& Pin() const { return mPin; }

  // The CPU time every thread of the child spent so far, in nanoseconds.
  int64_t CpuNs() const {
    int64_t total = 0;
    const std::string tasks = "/proc/" + std::to_string(mPid) + "/task";
    DIR* dir = ::opendir(tasks.c_str());
    if (dir == nullptr) return 0;
    while (dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
      int64_t ns = 0;
      if (stat >> ns) total += ns;
    }
    ::closedir(dir);
    return total;
  }

 private:
  pid_t mPid = -1;
  int mToChild = -1;
  int mFromChild = -1;
  int32_t mPort = 0;
  std::string mPin;
};

// ---------------------------------------------------------------- the peers

using Received = std::vector<std::array<int32_t, VALUES>>;

// What peer `peer` of `battle` must get at `tick`: its three others' frames.
Received Expected(int64_t tick, int32_t battle, int32_t peer) {
  Received frames;
  for (int32_t q = 0; q < PEERS; ++q) {
    if (q != peer) frames.push_back(FrameOf(tick, battle, q));
  }
  std::sort(frames.begin(), frames.end());
  return frames;
}

// A tick's 400 sends spread evenly over SPREAD (BENCH_RELAY_SPREAD_MS, 20 by
// default; 0 sends them in one burst), on every side alike, so that each
// child sees its frames arrive at the same pace whatever the cost of its
// peers' own send: the relay's tls peers take 30-40 us a send (12-16 ms a
// tick) where the forwarders' take 8 (3 ms), and a child whose frames come
// sparse sleeps and wakes between them, a cost on its core that a burst
// never puts there.
std::chrono::microseconds Spread() {
  static const std::chrono::microseconds spread = [] {
    const char* text = std::getenv("BENCH_RELAY_SPREAD_MS");
    return std::chrono::microseconds(text != nullptr ? std::max(0, std::atoi(text)) * 1000 : 20000);
  }();
  return spread;
}

class Pacer {
 public:
  // Until the tick's `index`th send is due, `idle` runs (the peers' steps,
  // or nothing: a spin on the peers' cores, never the child's).
  template <typename Idle>
  void Wait(int32_t index, Idle idle) const {
    const auto due = mStart + Spread() * index / (BATTLES * PEERS);
    while (Clock::now() < due) idle();
  }

 private:
  Clock::time_point mStart = Clock::now();
};

// A relay participant ticked by the benchmark's loop.
class RelayPeer final : public NewProtocol::AckRawClientProtocol {
 public:
  RelayPeer(const std::string& address, Shared::IPeriodicLogicRunner* runner, const NewProtocol::IModelsHashDB* table,
            int32_t battle, int32_t peer)
      : AckRawClientProtocol(Transport::ClientTransportFactory::Instance().ConstructAckRawClient(address, runner), table,
                             Shared::UtcNowDateTimeProvider::Instance(), true),
        mKey(KeyOf(battle, peer)),
        mCodec(RoleOf(peer)),
        mDriver(Shared::DeltaTime(0)) {}
  ~RelayPeer() override {
    if (mDriver.IsStarted()) mDriver.StopAndTick();
  }
  bool Begin() { return mDriver.Start(this, nullptr); }
  void Tick() { mDriver.Tick(Shared::DateTime::UtcNow()); }
  BattleYalProtocol* Declarations() const { return static_cast<BattleYalProtocol*>(GetProtocol()); }
  Transport::AckBytes GetAckData() override { return std::vector<uint8_t>(mKey.begin(), mKey.end()); }

  // The frame as the client packs it (the codec deflates it): made before
  // the tick's sends, so that a send's time is the send's alone.
  Shared::Buffer::IMemoryBufferHolder* Pack(const std::array<int32_t, VALUES>& values) {
    auto* frame = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
    for (int32_t v : values) frame->ShowBufferUnsafe()->PushInt32(v, false);
    if (!mCodec.PackOutgoing(*frame->ShowBufferUnsafe())) {
      frame->Release();
      Failed = true;
      return nullptr;
    }
    return frame;
  }
  void Send(Shared::Buffer::IMemoryBufferHolder* frame) {
    if (frame != nullptr) Declarations()->SyncMessage.Send(frame);
  }

  bool Prepared = false;
  bool Started = false;
  bool Failed = false;
  Received Got;
  Clock::time_point LastArrival;

 protected:
  std::unique_ptr<NewProtocol::Protocol> ConstructProtocol() override {
    auto protocol = std::make_unique<BattleYalProtocol>();
    protocol->PrepareToBattle.SetProcessor([this](auto) { Prepared = true; });
    protocol->StartBattle.SetProcessor([this](auto) { Started = true; });
    protocol->SyncMessageIncoming.SetProcessor([this](Shared::Buffer::IMemoryBufferHolder* payload) {
      Shared::Buffer::IMemoryBuffer& buffer = *payload->ShowBufferUnsafe();
      try {
        (void)mCodec.UnpackIncoming(buffer);
        std::array<int32_t, VALUES> values{};
        for (size_t i = 0; i < values.size() && buffer.Count() > 0; ++i) buffer.PopFirst().AsInt32(values[i]);
        Got.push_back(values);
        LastArrival = Clock::now();
      } catch (const std::exception&) {
        Failed = true;
      }
      payload->Release();
    });
    return protocol;
  }
  bool OnConnecting(bool valid, const Shared::ByteArraySegment&) override { return valid; }
  void OnProtocolStopped(const Transport::StopReasonPtr&) override { Failed = true; }

 private:
  std::string mKey;
  RelaySyncCodec mCodec;
  Shared::PeriodicLogicManualDriver mDriver;
};

// The peers of one side and their tick.
class Side {
 public:
  virtual ~Side() = default;
  // Sends every peer's frame of `tick`; then waits until every peer got
  // its three others'; false after 10 s.
  virtual bool PlayTick(int64_t tick, Clock::time_point& last) = 0;
  // Every peer got exactly its others' frames of `tick` (after PlayTick).
  bool Delivered(int64_t tick) const {
    for (int32_t b = 0; b < BATTLES; ++b) {
      for (int32_t p = 0; p < PEERS; ++p) {
        Received got = GotOf(size_t(b * PEERS + p));
        std::sort(got.begin(), got.end());
        if (got != Expected(tick, b, p)) return false;
      }
    }
    return true;
  }
  // When the last PlayTick's first send went.
  Clock::time_point FirstSend;

 protected:
  // What peer `peer` got of the last tick.
  virtual const Received& GotOf(size_t peer) const = 0;
};

// Peers of a datagram forwarder: a connected socket each, read in one
// poll loop; a side sends and reads its datagrams in its own form.
class DatagramSide : public Side {
 public:
  ~DatagramSide() override {
    for (int fd : mSockets) ::close(fd);
  }
  bool Connect(int32_t port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(uint16_t(port));
    for (size_t i = 0; i < size_t(BATTLES * PEERS); ++i) {
      const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
      if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0) return false;
      mSockets.push_back(fd);
      if (!Hello(i)) return false;
    }
    mGot.resize(mSockets.size());
    // The forwarder knows every peer once their hellos came: one tick that
    // every peer gets whole says so.
    for (int64_t tries = 0; tries < 50; ++tries) {
      Clock::time_point last;
      if (PlayTick(-1 - tries, last) && Delivered(-1 - tries)) return true;
    }
    return false;
  }
  bool PlayTick(int64_t tick, Clock::time_point& last) override {
    for (auto& got : mGot) got.clear();
    const Pacer pace;
    FirstSend = Clock::now();
    for (int32_t b = 0; b < BATTLES; ++b) {
      for (int32_t p = 0; p < PEERS; ++p) {
        pace.Wait(b * PEERS + p, [] {});
        SendFrame(size_t(b * PEERS + p), FrameOf(tick, b, p));
      }
    }
    size_t complete = 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(tick < 0 ? 200 : 10000);
    std::vector<pollfd> fds;
    for (int fd : mSockets) fds.push_back({fd, POLLIN, 0});
    std::array<uint8_t, 2048> in{};
    while (complete < mSockets.size() && Clock::now() < deadline) {
      if (::poll(fds.data(), fds.size(), 10) <= 0) continue;
      for (size_t i = 0; i < fds.size(); ++i) {
        if ((fds[i].revents & POLLIN) == 0) continue;
        for (;;) {
          const ssize_t n = ::recv(mSockets[i], in.data(), in.size(), 0);
          if (n < 0) break;
          std::array<int32_t, VALUES> values{};
          if (!Read(i, in.data(), size_t(n), values)) continue;
          if (values[0] != int32_t(tick)) continue;  // a late one of a warm-up tick
          mGot[i].push_back(values);
          last = Clock::now();
          if (mGot[i].size() == size_t(PEERS - 1)) ++complete;
        }
      }
    }
    return complete == mSockets.size() && !Failed;
  }
  // A datagram that did not read as its side's form came.
  bool Failed = false;

 protected:
  const Received& GotOf(size_t peer) const override { return mGot[peer]; }
  // Peer i's first datagram, which names it to the forwarder.
  virtual bool Hello(size_t peer) = 0;
  virtual void SendFrame(size_t peer, const std::array<int32_t, VALUES>& values) = 0;
  // The frame a datagram carries; false for one that is none.
  virtual bool Read(size_t peer, const uint8_t* bytes, size_t size, std::array<int32_t, VALUES>& values) = 0;
  int Socket(size_t peer) const { return mSockets[peer]; }

 private:
  std::vector<int> mSockets;
  std::vector<Received> mGot;
};

class RelaySide final : public Side {
 public:
  ~RelaySide() override {
    // The peers' reliable logics outlive their transports on the runner:
    // their last step ends them.
    mPeers.clear();
    for (auto& runner : mRunners) runner->StopAll();
  }
  bool Connect(int32_t port, const std::string& transport) {
    ProtocolTesting::EnsureProtocolModels();
    std::string address = *Servers::Relay::RelayChainTemplate(transport, "127.0.0.1");
    address.replace(address.find("{port}"), 6, std::to_string(port));
    for (int32_t b = 0; b < BATTLES; ++b) {
      for (int32_t p = 0; p < PEERS; ++p) {
        mRunners.push_back(std::make_unique<Testing::Net::ManualRunner>());
        mPeers.push_back(std::make_unique<RelayPeer>(address, transport == "tls" ? nullptr : mRunners.back().get(),
                                                     mProbe.HashTable(), b, p));
        if (!mPeers.back()->Begin()) return false;
      }
    }
    if (!TickUntil([&] {
          for (auto& peer : mPeers) {
            if (!peer->Prepared || peer->Failed) return false;
          }
          return true;
        })) {
      return false;
    }
    for (auto& peer : mPeers) peer->Declarations()->ReadyToStart.Send(Shared::ArvMeta::EmptyRequest::Instance());
    return TickUntil([&] {
      for (auto& peer : mPeers) {
        if (!peer->Started) return false;
      }
      return true;
    });
  }
  bool PlayTick(int64_t tick, Clock::time_point& last) override {
    for (auto& peer : mPeers) peer->Got.clear();
    // A datagram peer's send leaves when its runner steps it: stepped at
    // once; while none is due, the peers are stepped one by one in turn.
    std::vector<Shared::Buffer::IMemoryBufferHolder*> frames(mPeers.size());
    for (int32_t b = 0; b < BATTLES; ++b) {
      for (int32_t p = 0; p < PEERS; ++p) frames[size_t(b * PEERS + p)] = mPeers[size_t(b * PEERS + p)]->Pack(FrameOf(tick, b, p));
    }
    const Pacer pace;
    FirstSend = Clock::now();
    size_t turn = 0;
    for (size_t at = 0; at < mPeers.size(); ++at) {
      pace.Wait(int32_t(at), [&] { StepOne(turn++ % mPeers.size()); });
      mPeers[at]->Send(frames[at]);
      StepOne(at);
    }
    const bool done = TickUntil([&] {
      for (auto& peer : mPeers) {
        if (peer->Got.size() < size_t(PEERS - 1) || peer->Failed) return false;
      }
      return true;
    });
    last = Clock::time_point::min();
    for (auto& peer : mPeers) last = std::max(last, peer->LastArrival);
    return done;
  }

 private:
  const Received& GotOf(size_t peer) const override { return mPeers[peer]->Got; }
  template <typename Done>
  bool TickUntil(Done done) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
      Step();
      if (done()) return true;
    }
    return false;
  }
  void Step() {
    for (size_t i = 0; i < mPeers.size(); ++i) StepOne(i);
  }
  void StepOne(size_t peer) {
    mPeers[peer]->Tick();
    mRunners[peer]->Tick();
  }

  // Never started: the relay protocol's hash table, as the relay's.
  Servers::Relay::RelayServer mProbe{"tcp|127.0.0.1:{port}"};
  // The datagram peers' transports, read and ticked from the loop's one
  // thread, as the forwarder's peers read theirs (the tcp peers already
  // share the process's one I/O thread; only their keep-alive would go on
  // the runner, and every step of it would be due): 400 receiving threads
  // asleep on their sockets would make each datagram the child sends wake
  // one, a cost on the child's core that the forwarder's peers never put
  // there. One runner a peer, so that a peer's send can leave at its time
  // without a step of all 400. Before the peers: they outlive them.
  std::vector<std::unique_ptr<Testing::Net::ManualRunner>> mRunners;
  std::vector<std::unique_ptr<RelayPeer>> mPeers;
};

class ForwarderSide final : public DatagramSide {
 protected:
  bool Hello(size_t peer) override {
    const uint8_t hello[HEADER] = {uint8_t((peer / PEERS) & 0xFF), uint8_t((peer / PEERS) >> 8), uint8_t(peer % PEERS)};
    return ::send(Socket(peer), hello, sizeof(hello), 0) == ssize_t(sizeof(hello));
  }
  void SendFrame(size_t peer, const std::array<int32_t, VALUES>& values) override {
    std::array<uint8_t, HEADER + VALUES * 4> datagram{};
    datagram[0] = uint8_t((peer / PEERS) & 0xFF);
    datagram[1] = uint8_t((peer / PEERS) >> 8);
    datagram[2] = uint8_t(peer % PEERS);
    std::memcpy(datagram.data() + HEADER, values.data(), sizeof(values));
    ::send(Socket(peer), datagram.data(), datagram.size(), 0);
  }
  bool Read(size_t, const uint8_t* bytes, size_t size, std::array<int32_t, VALUES>& values) override {
    if (size != HEADER + VALUES * 4) return false;
    std::memcpy(values.data(), bytes + HEADER, sizeof(values));
    return true;
  }
};

// Peers of the sealed forwarder: each seals its frame with its up key and
// opens what comes with its down key, through the sealed chain's own
// SealKey (so the forwarder's messages are checked to be the chain's).
class SealForwarderSide final : public DatagramSide {
 protected:
  bool Hello(size_t peer) override {
    mUp.push_back(std::make_unique<Transport::Transports::Seal::SealKey>());
    mDown.push_back(std::make_unique<Transport::Transports::Seal::SealKey>());
    // Each end uses one direction of each key.
    if (!mUp.back()->Set(SealKeyOf(peer, true).data()) || !mDown.back()->Set(SealKeyOf(peer, false).data())) {
      return false;
    }
    return SendSealed(peer, nullptr, 0);
  }
  void SendFrame(size_t peer, const std::array<int32_t, VALUES>& values) override {
    SendSealed(peer, reinterpret_cast<const uint8_t*>(values.data()), sizeof(values));
  }
  bool Read(size_t peer, const uint8_t* bytes, size_t size, std::array<int32_t, VALUES>& values) override {
    Transport::Transports::Seal::SealedMessage sealed;
    if (!Transport::Transports::Seal::DecodeSealed(bytes, size, sealed) ||
        sealed.Kind != Transport::Transports::Seal::SealKind::Data || sealed.Session != SessionOf(peer) ||
        sealed.CiphertextSize != VALUES * 4 || !mDown[peer]->Open(sealed, 0, 0, mPlain.data())) {
      Failed = true;
      return false;
    }
    std::memcpy(values.data(), mPlain.data(), sizeof(values));
    return true;
  }

 private:
  bool SendSealed(size_t peer, const uint8_t* plain, size_t size) {
    std::array<uint8_t, SEAL_HEADER + VALUES * 4 + SEAL_TAG> datagram{};
    const size_t total = SEAL_HEADER + size + SEAL_TAG;
    if (!mUp[peer]->Seal(SessionOf(peer), mCounter++, 0, 0, plain, size, datagram.data())) return false;
    return ::send(Socket(peer), datagram.data(), total, 0) == ssize_t(total);
  }

  std::vector<std::unique_ptr<Transport::Transports::Seal::SealKey>> mUp;
  std::vector<std::unique_ptr<Transport::Transports::Seal::SealKey>> mDown;
  std::array<uint8_t, 2048> mPlain{};
  uint64_t mCounter = 1;
};

// The pin the tls forwarder's peers trust: its certificate's key, nothing
// else (no system store), the address its name, as the relay row's peers.
Transport::Transports::Tls::PublicKeyPin& TrustedPin() {
  static Transport::Transports::Tls::PublicKeyPin pin{};
  return pin;
}

int VerifyPinned(int ok, X509_STORE_CTX* store) {
  const int error = X509_STORE_CTX_get_error(store);
  const bool anchorOnly = error == X509_V_OK || error == X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT ||
                          error == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY ||
                          error == X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE;
  if (!ok && !anchorOnly) return 0;  // the name, the dates, the signature
  if (X509_STORE_CTX_get_error_depth(store) != 0) return 1;
  unsigned char* der = nullptr;
  const int size = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(X509_STORE_CTX_get_current_cert(store)), &der);
  Transport::Transports::Tls::PublicKeyPin pin{};
  unsigned int length = 0;
  const bool hashed = size > 0 && EVP_Digest(der, size_t(size), pin.data(), &length, EVP_sha256(), nullptr) == 1;
  OPENSSL_free(der);
  if (hashed && pin == TrustedPin()) {
    X509_STORE_CTX_set_error(store, X509_V_OK);
    return 1;
  }
  return 0;
}

class TlsForwarderSide final : public Side {
 public:
  ~TlsForwarderSide() override {
    for (auto& c : mConnections) {
      SSL_free(c.Ssl);
      ::close(c.Fd);
    }
    SSL_CTX_free(mContext);
  }
  bool Connect(int32_t port, const std::string& pinText) {
    std::vector<Transport::Transports::Tls::PublicKeyPin> pins;
    std::string error;
    if (!Transport::Transports::Tls::ParsePins(pinText, pins, error) || pins.size() != 1) return false;
    TrustedPin() = pins[0];
    mContext = SSL_CTX_new(TLS_client_method());
    if (mContext == nullptr) return false;
    SSL_CTX_set_min_proto_version(mContext, TLS1_2_VERSION);
    SSL_CTX_set_verify(mContext, SSL_VERIFY_PEER, &VerifyPinned);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(uint16_t(port));
    for (int32_t i = 0; i < BATTLES * PEERS; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      if (fd < 0) return false;
      if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0 && errno != EINPROGRESS) {
        ::close(fd);
        return false;
      }
      const int on = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
      SSL* ssl = SSL_new(mContext);
      SSL_set_fd(ssl, fd);
      SSL_set_connect_state(ssl);
      X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), "127.0.0.1");
      mConnections.push_back({fd, ssl, {}});
    }
    // Every handshake, then each connection's hello.
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    std::vector<bool> done(mConnections.size(), false);
    size_t finished = 0;
    std::vector<pollfd> fds(mConnections.size());
    while (finished < mConnections.size() && Clock::now() < deadline) {
      for (size_t i = 0; i < mConnections.size(); ++i) {
        fds[i] = {mConnections[i].Fd, 0, 0};
        if (done[i]) continue;
        const int r = SSL_do_handshake(mConnections[i].Ssl);
        if (r == 1) {
          done[i] = true;
          ++finished;
          const int32_t b = int32_t(i) / PEERS;
          const uint8_t hello[HEADER] = {uint8_t(b & 0xFF), uint8_t(b >> 8), uint8_t(int32_t(i) % PEERS)};
          std::vector<uint8_t> record;
          PutRecord(record, hello, sizeof(hello));
          if (!Write(i, record)) return false;
          continue;
        }
        const int why = SSL_get_error(mConnections[i].Ssl, r);
        if (why == SSL_ERROR_WANT_READ) {
          fds[i].events = POLLIN;
        } else if (why == SSL_ERROR_WANT_WRITE) {
          fds[i].events = POLLOUT;
        } else {
          return false;  // the pin or the name refused
        }
      }
      if (finished < mConnections.size()) ::poll(fds.data(), fds.size(), 10);
    }
    if (finished < mConnections.size()) return false;
    mGot.resize(mConnections.size());
    // The forwarder knows every peer once their hellos came.
    for (int64_t tries = 0; tries < 50; ++tries) {
      Clock::time_point last;
      if (PlayTick(-1 - tries, last) && Delivered(-1 - tries)) return true;
    }
    return false;
  }
  bool PlayTick(int64_t tick, Clock::time_point& last) override {
    for (auto& got : mGot) got.clear();
    std::array<uint8_t, HEADER + VALUES * 4> body{};
    std::vector<uint8_t> record;
    const Pacer pace;
    FirstSend = Clock::now();
    for (int32_t b = 0; b < BATTLES; ++b) {
      for (int32_t p = 0; p < PEERS; ++p) {
        pace.Wait(b * PEERS + p, [] {});
        body[0] = uint8_t(b & 0xFF);
        body[1] = uint8_t(b >> 8);
        body[2] = uint8_t(p);
        const auto values = FrameOf(tick, b, p);
        std::memcpy(body.data() + HEADER, values.data(), sizeof(values));
        record.clear();
        PutRecord(record, body.data(), body.size());
        if (!Write(size_t(b * PEERS + p), record)) return false;
      }
    }
    size_t complete = 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(tick < 0 ? 200 : 10000);
    std::vector<pollfd> fds;
    for (auto& c : mConnections) fds.push_back({c.Fd, POLLIN, 0});
    std::array<uint8_t, 16384> in{};
    while (complete < mConnections.size() && Clock::now() < deadline) {
      if (::poll(fds.data(), fds.size(), 10) <= 0) continue;
      for (size_t i = 0; i < fds.size(); ++i) {
        if ((fds[i].revents & POLLIN) == 0) continue;
        Connection& c = mConnections[i];
        int n = 0;
        while ((n = SSL_read(c.Ssl, in.data(), int(in.size()))) > 0) c.Plain.insert(c.Plain.end(), in.data(), in.data() + n);
        size_t at = 0;
        while (c.Plain.size() - at >= 2) {
          const size_t size = size_t(c.Plain[at] | (c.Plain[at + 1] << 8));
          if (c.Plain.size() - at - 2 < size) break;
          const uint8_t* bytes = c.Plain.data() + at + 2;
          at += 2 + size;
          if (size != HEADER + VALUES * 4) continue;
          std::array<int32_t, VALUES> values{};
          std::memcpy(values.data(), bytes + HEADER, sizeof(values));
          if (values[0] != int32_t(tick)) continue;  // a late one of a warm-up tick
          mGot[i].push_back(values);
          last = Clock::now();
          if (mGot[i].size() == size_t(PEERS - 1)) ++complete;
        }
        c.Plain.erase(c.Plain.begin(), c.Plain.begin() + at);
      }
    }
    return complete == mConnections.size();
  }

 protected:
  const Received& GotOf(size_t peer) const override { return mGot[peer]; }

 private:
  struct Connection {
    int Fd;
    SSL* Ssl;
    std::vector<uint8_t> Plain;
  };
  // The whole record, waiting for room when the socket is full.
  bool Write(size_t i, const std::vector<uint8_t>& record) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
      const int n = SSL_write(mConnections[i].Ssl, record.data(), int(record.size()));
      if (n == int(record.size())) return true;
      const int why = SSL_get_error(mConnections[i].Ssl, n);
      if (why != SSL_ERROR_WANT_WRITE && why != SSL_ERROR_WANT_READ) return false;
      pollfd fd{mConnections[i].Fd, short(why == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN), 0};
      ::poll(&fd, 1, 10);
    }
    return false;
  }

  SSL_CTX* mContext = nullptr;
  std::vector<Connection> mConnections;
  std::vector<Received> mGot;
};

// Ticks at the battle's pace; the iteration's time is the child's CPU.
void Run(benchmark::State& state, Child& child, Side& side) {
  int64_t tick = 1;
  Clock::time_point last;
  // Warm, and the delivered frames checked: the same on both sides.
  for (int32_t i = 0; i < 5; ++i) {
    if (!side.PlayTick(tick, last) || !side.Delivered(tick)) {
      BenchSupport::Check(state, false, "a peer did not get its others' frames");
      return;
    }
    ++tick;
  }
  double latencySum = 0;
  double latencyMax = 0;
  int64_t ticks = 0;
  auto next = Clock::now();
  for (auto _ : state) {
    std::this_thread::sleep_until(next);
    next += TICK;
    const int64_t before = child.CpuNs();
    if (!side.PlayTick(tick, last)) {
      state.SkipWithError("a tick did not complete");
      break;
    }
    const int64_t spent = child.CpuNs() - before;
    state.SetIterationTime(double(spent) * 1e-9);
    const double latency = std::chrono::duration<double, std::milli>(last - side.FirstSend).count();
    latencySum += latency;
    latencyMax = std::max(latencyMax, latency);
    ++ticks;
    ++tick;
    if (Clock::now() > next) next = Clock::now();
  }
  if (ticks == 0) return;
  state.counters["latency_ms"] = latencySum / double(ticks);
  state.counters["latency_max_ms"] = latencyMax;
  state.SetItemsProcessed(ticks * BATTLES * PEERS);
}

void RelayBattles(benchmark::State& state, const std::string& transport) {
  Child child(transport);
  if (child.Port() <= 0) {
    state.SkipWithError("the relay did not start");
    return;
  }
  std::vector<Transport::Transports::Tls::PublicKeyPin> pins;
  std::string error;
  Transport::Transports::Tls::ParsePins(child.Pin(), pins, error);
  Transport::Transports::Tls::SetClientTrust({false, pins});
  RelaySide side;
  if (!side.Connect(child.Port(), transport)) {
    state.SkipWithError("the peers did not join their battles");
    return;
  }
  Run(state, child, side);
}

void Battles100x4_RelayTls(benchmark::State& state) { RelayBattles(state, "tls"); }
void Battles100x4_RelaySeal(benchmark::State& state) { RelayBattles(state, "seal"); }
void Battles100x4_RelayUdp(benchmark::State& state) { RelayBattles(state, "udp"); }

// A forwarder's row: its child started, its peers connected, the ticks run.
template <class SideType, class Connect>
void ForwarderBattles(benchmark::State& state, const char* kind, const char* failure, Connect connect) {
  Child child(kind);
  SideType side;
  if (child.Port() <= 0 || !connect(side, child)) {
    state.SkipWithError(failure);
    return;
  }
  Run(state, child, side);
}

void Battles100x4_UdpForwarder(benchmark::State& state) {
  ForwarderBattles<ForwarderSide>(state, "forwarder", "the forwarder did not start",
                                  [](ForwarderSide& side, Child& child) { return side.Connect(child.Port()); });
}

void Battles100x4_SealForwarder(benchmark::State& state) {
  ForwarderBattles<SealForwarderSide>(state, "seal-forwarder", "the sealed forwarder did not start",
                                      [](SealForwarderSide& side, Child& child) { return side.Connect(child.Port()); });
}

void Battles100x4_TlsForwarder(benchmark::State& state) {
  ForwarderBattles<TlsForwarderSide>(
      state, "tls-forwarder", "the tls forwarder did not start",
      [](TlsForwarderSide& side, Child& child) { return side.Connect(child.Port(), child.Pin()); });
}

BENCHMARK(Battles100x4_RelayTls)->UseManualTime()->Iterations(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(Battles100x4_RelaySeal)->UseManualTime()->Iterations(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(Battles100x4_RelayUdp)->UseManualTime()->Iterations(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(Battles100x4_UdpForwarder)->UseManualTime()->Iterations(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(Battles100x4_SealForwarder)->UseManualTime()->Iterations(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(Battles100x4_TlsForwarder)->UseManualTime()->Iterations(100)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--serve-child") {
    Shared::Log::PushContext(nullptr);
    const std::string what = argv[2];
    if (what == "forwarder") return ServeForwarder();
    if (what == "seal-forwarder") return ServeSealForwarder();
    if (what == "tls-forwarder") return ServeTlsForwarder();
    return ServeRelay(what);
  }
  ::signal(SIGPIPE, SIG_IGN);
  KeepACoreForTheChildren();
  Shared::Log::PushContext(nullptr);
  // Tick at 50 ms, latency within 3 ticks.
  return BenchSupport::RunWithRatios(argc, argv, "Relay of 100 battles of 4 peers",
                                     {{"Battles100x4_RelayTls", "Battles100x4_UdpForwarder", 1.5},
                                      {"Battles100x4_RelaySeal", "Battles100x4_UdpForwarder", 1.5},
                                      {"Battles100x4_RelayUdp", "Battles100x4_UdpForwarder", 1.5},
                                      {"Battles100x4_RelayTls", "Battles100x4_TlsForwarder", 1.5},
                                      {"Battles100x4_RelaySeal", "Battles100x4_SealForwarder", 1.5}},
                                     {{"Battles100x4_Relay", "latency_max_ms", 150, false}});
}
