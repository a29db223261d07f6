// The offline relay holding 100 battles of 4 peers at once, beside a plain
// UDP forwarder of the same frames (recvmmsg / sendmmsg on one socket, the
// idiomatic fastest form). Each side runs in a child process of its own
// pinned to one core that this process leaves to them (this executable
// started again with --serve-child);
// this process plays the 400 peers. A tick: every peer sends one frame
// (30 values, as a replicated state's frame of positions, health and
// actions; the relay's peers pack it with the relay codec, as the client
// does), and the tick ends when every peer has the frames of its three
// others. Ticks are paced at the battle's 50 ms. The time of an iteration
// is the CPU time the child spent in it (every thread of it, from
// /proc/<pid>/task/*/schedstat): its cost per tick, which over 50 ms is
// the share of its one core. "latency_ms" is the tick's last frame's
// arrival after the tick's first send (the worst frame of the tick), to
// set against 3 ticks (150 ms). Before timing, a tick's delivered frames
// are checked on both sides against the frames each peer must get.
//
// The relay serves its default chain, tls over tcp, with a key the child
// makes and whose pin this process trusts (its peers' connections read by
// the process's one I/O thread); a second relay row runs the
// sealed reliable datagrams ("seal"), a third the same reliable datagrams
// over bare udp ("udp": the forwarder's own transport, the relay's
// protocol and reliable layer on top). The datagram peers' transports run
// on one runner that the peers' loop steps: like the forwarder's peers,
// one thread reads every socket.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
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

int ServeForwarder() {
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
  // The parent's end of stdin closing ends the loop: a thread waits for it
  // and wakes the socket with a datagram of its own.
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
  std::vector<sockaddr_in> peers(size_t(BATTLES * PEERS));
  std::vector<bool> known(peers.size(), false);
  constexpr int BATCH = 64;
  std::array<std::array<uint8_t, 2048>, BATCH> in{};
  std::array<mmsghdr, BATCH> received{};
  std::array<iovec, BATCH> inVectors{};
  std::array<sockaddr_in, BATCH> from{};
  std::array<mmsghdr, BATCH * (PEERS - 1)> sent{};
  std::array<iovec, BATCH * (PEERS - 1)> outVectors{};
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
    size_t out = 0;
    for (int i = 0; i < n; ++i) {
      const uint8_t* bytes = in[size_t(i)].data();
      const size_t size = received[size_t(i)].msg_len;
      if (size == 1 && bytes[0] == 0xFF) {
        running = false;
        break;
      }
      if (size < HEADER) continue;
      const int32_t battle = bytes[0] | (bytes[1] << 8);
      const int32_t peer = bytes[2];
      if (battle >= BATTLES || peer >= PEERS) continue;
      const size_t at = size_t(battle * PEERS + peer);
      peers[at] = from[size_t(i)];
      known[at] = true;
      if (size == HEADER) continue;  // a hello: where the peer is
      for (int32_t q = 0; q < PEERS; ++q) {
        const size_t to = size_t(battle * PEERS + q);
        if (q == peer || !known[to]) continue;
        outVectors[out] = {const_cast<uint8_t*>(bytes), size};
        sent[out].msg_hdr = {};
        sent[out].msg_hdr.msg_iov = &outVectors[out];
        sent[out].msg_hdr.msg_iovlen = 1;
        sent[out].msg_hdr.msg_name = &peers[to];
        sent[out].msg_hdr.msg_namelen = sizeof(sockaddr_in);
        ++out;
      }
    }
    for (size_t done = 0; done < out;) {
      const int m = ::sendmmsg(fd, sent.data() + done, unsigned(out - done), 0);
      if (m <= 0) break;
      done += size_t(m);
    }
  }
  watcher.join();
  ::close(fd);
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

  void Send(const std::array<int32_t, VALUES>& values) {
    auto* frame = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
    for (int32_t v : values) frame->ShowBufferUnsafe()->PushInt32(v, false);
    if (!mCodec.PackOutgoing(*frame->ShowBufferUnsafe())) {
      frame->Release();
      Failed = true;
      return;
    }
    Declarations()->SyncMessage.Send(frame);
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
  virtual bool Delivered(int64_t tick) = 0;
};

class RelaySide final : public Side {
 public:
  ~RelaySide() override {
    // The peers' reliable logics outlive their transports on the runner:
    // their last step ends them.
    mPeers.clear();
    mRunner.StopAll();
  }
  bool Connect(int32_t port, const std::string& transport) {
    ProtocolTesting::EnsureProtocolModels();
    std::string address = *Servers::Relay::RelayChainTemplate(transport, "127.0.0.1");
    address.replace(address.find("{port}"), 6, std::to_string(port));
    for (int32_t b = 0; b < BATTLES; ++b) {
      for (int32_t p = 0; p < PEERS; ++p) {
        mPeers.push_back(std::make_unique<RelayPeer>(address, transport == "tls" ? nullptr : &mRunner,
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
    for (int32_t b = 0; b < BATTLES; ++b) {
      for (int32_t p = 0; p < PEERS; ++p) mPeers[size_t(b * PEERS + p)]->Send(FrameOf(tick, b, p));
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
  bool Delivered(int64_t tick) override {
    for (int32_t b = 0; b < BATTLES; ++b) {
      for (int32_t p = 0; p < PEERS; ++p) {
        Received got = mPeers[size_t(b * PEERS + p)]->Got;
        std::sort(got.begin(), got.end());
        if (got != Expected(tick, b, p)) return false;
      }
    }
    return true;
  }

 private:
  template <typename Done>
  bool TickUntil(Done done) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
      mRunner.Tick();
      for (auto& peer : mPeers) peer->Tick();
      if (done()) return true;
    }
    return false;
  }

  // Never started: the relay protocol's hash table, as the relay's.
  Servers::Relay::RelayServer mProbe{"tcp|127.0.0.1:{port}"};
  // The datagram peers' transports, read and ticked from the loop's one
  // thread, as the forwarder's peers read theirs (the tcp peers already
  // share the process's one I/O thread; only their keep-alive would go on
  // the runner, and every step of it would be due): 400 receiving threads
  // asleep on their sockets would make each datagram the child sends wake
  // one, a cost on the child's core that the forwarder's peers never put
  // there. Before the peers: it outlives them.
  Testing::Net::ManualRunner mRunner;
  std::vector<std::unique_ptr<RelayPeer>> mPeers;
};

class ForwarderSide final : public Side {
 public:
  ~ForwarderSide() override {
    for (int fd : mSockets) ::close(fd);
  }
  bool Connect(int32_t port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(uint16_t(port));
    for (int32_t b = 0; b < BATTLES; ++b) {
      for (int32_t p = 0; p < PEERS; ++p) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0) return false;
        mSockets.push_back(fd);
        const uint8_t hello[HEADER] = {uint8_t(b & 0xFF), uint8_t(b >> 8), uint8_t(p)};
        if (::send(fd, hello, sizeof(hello), 0) != ssize_t(sizeof(hello))) return false;
      }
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
    std::array<uint8_t, HEADER + VALUES * 4> datagram{};
    for (int32_t b = 0; b < BATTLES; ++b) {
      for (int32_t p = 0; p < PEERS; ++p) {
        datagram[0] = uint8_t(b & 0xFF);
        datagram[1] = uint8_t(b >> 8);
        datagram[2] = uint8_t(p);
        const auto values = FrameOf(tick, b, p);
        std::memcpy(datagram.data() + HEADER, values.data(), sizeof(values));
        ::send(mSockets[size_t(b * PEERS + p)], datagram.data(), datagram.size(), 0);
      }
    }
    size_t complete = 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(tick < 0 ? 200 : 10000);
    std::vector<pollfd> fds;
    for (int fd : mSockets) fds.push_back({fd, POLLIN, 0});
    while (complete < mSockets.size() && Clock::now() < deadline) {
      if (::poll(fds.data(), fds.size(), 10) <= 0) continue;
      for (size_t i = 0; i < fds.size(); ++i) {
        if ((fds[i].revents & POLLIN) == 0) continue;
        std::array<uint8_t, 2048> in{};
        for (;;) {
          const ssize_t n = ::recv(mSockets[i], in.data(), in.size(), 0);
          if (n < 0) break;
          if (size_t(n) != HEADER + VALUES * 4) continue;
          std::array<int32_t, VALUES> values{};
          std::memcpy(values.data(), in.data() + HEADER, sizeof(values));
          if (values[0] != int32_t(tick)) continue;  // a late one of a warm-up tick
          mGot[i].push_back(values);
          last = Clock::now();
          if (mGot[i].size() == size_t(PEERS - 1)) ++complete;
        }
      }
    }
    return complete == mSockets.size();
  }
  bool Delivered(int64_t tick) override {
    for (int32_t b = 0; b < BATTLES; ++b) {
      for (int32_t p = 0; p < PEERS; ++p) {
        Received got = mGot[size_t(b * PEERS + p)];
        std::sort(got.begin(), got.end());
        if (got != Expected(tick, b, p)) return false;
      }
    }
    return true;
  }

 private:
  std::vector<int> mSockets;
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
    const auto start = Clock::now();
    if (!side.PlayTick(tick, last)) {
      state.SkipWithError("a tick did not complete");
      break;
    }
    const int64_t spent = child.CpuNs() - before;
    state.SetIterationTime(double(spent) * 1e-9);
    const double latency = std::chrono::duration<double, std::milli>(last - start).count();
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

void Battles100x4_UdpForwarder(benchmark::State& state) {
  Child child("forwarder");
  ForwarderSide side;
  if (child.Port() <= 0 || !side.Connect(child.Port())) {
    state.SkipWithError("the forwarder did not start");
    return;
  }
  Run(state, child, side);
}

BENCHMARK(Battles100x4_RelayTls)->UseManualTime()->Iterations(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(Battles100x4_RelaySeal)->UseManualTime()->Iterations(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(Battles100x4_RelayUdp)->UseManualTime()->Iterations(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(Battles100x4_UdpForwarder)->UseManualTime()->Iterations(100)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--serve-child") {
    Shared::Log::PushContext(nullptr);
    const std::string what = argv[2];
    return what == "forwarder" ? ServeForwarder() : ServeRelay(what);
  }
  ::signal(SIGPIPE, SIG_IGN);
  KeepACoreForTheChildren();
  Shared::Log::PushContext(nullptr);
  // Tick at 50 ms, latency within 3 ticks.
  return BenchSupport::RunWithRatios(argc, argv, "Relay of 100 battles of 4 peers",
                                     {{"Battles100x4_RelayTls", "Battles100x4_UdpForwarder", 1.5},
                                      {"Battles100x4_RelaySeal", "Battles100x4_UdpForwarder", 1.5},
                                      {"Battles100x4_RelayUdp", "Battles100x4_UdpForwarder", 1.5}},
                                     {{"Battles100x4_Relay", "latency_max_ms", 150, false}});
}
