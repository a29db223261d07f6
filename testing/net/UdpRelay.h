#pragma once

// Test support: a UDP relay on loopback between one client and a server,
// driven by the test's own pump (no thread, no clock of its own). It can cut
// the path both ways, drop and duplicate datagrams at seeded rates, hold
// datagrams for a number of pumps (which also reorders them), and rebind:
// from then on the server sees the client from a new source port. It keeps
// the bytes it forwarded.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

namespace Testing {

struct UdpRelaySettings {
  double Drop = 0;       // chance that a datagram is lost
  double Duplicate = 0;  // chance that it arrives twice
  int32_t MaxHold = 0;   // pumps a datagram may be held back (0..MaxHold, at random)
  uint64_t Seed = 1;
};

class UdpRelay {
 public:
  using Settings = UdpRelaySettings;
  struct Counters {
    int64_t Forwarded = 0;
    int64_t Dropped = 0;
    int64_t Duplicated = 0;
    int64_t Cut = 0;
  };

  // Listens on 127.0.0.1 (LocalPort) for the client and forwards to
  // 127.0.0.1:serverPort.
  explicit UdpRelay(int32_t serverPort, Settings settings = {})
      : mSettings(settings), mRandom(settings.Seed), mServer(Loopback(serverPort)) {
    mClientSide = Open();
    mServerSide = Open();
  }
  ~UdpRelay() {
    ::close(mClientSide);
    ::close(mServerSide);
  }
  UdpRelay(const UdpRelay&) = delete;
  UdpRelay& operator=(const UdpRelay&) = delete;

  int32_t LocalPort() const { return PortOf(mClientSide); }
  // While cut, every datagram either way is lost.
  void SetCut(bool cut) { mCut = cut; }
  void SetSettings(const Settings& settings) {
    mSettings = settings;
    mRandom = settings.Seed;
  }
  // The server sees the client from a new source port from now on.
  void Rebind() {
    const int old = mServerSide;
    mServerSide = Open();
    ::close(old);
  }
  const Counters& Count() const { return mCounters; }
  // Every datagram forwarded so far, both ways, end to end (what a peer in
  // the middle sees).
  const std::string& Seen() const { return mSeen; }

  // Waits up to `timeoutMs` for a datagram either way (a pump loop's bound
  // wait instead of a sleep); whether one came.
  bool WaitReadable(int timeoutMs) {
    pollfd fds[2] = {{mClientSide, POLLIN, 0}, {mServerSide, POLLIN, 0}};
    return ::poll(fds, 2, timeoutMs) > 0;
  }

  // Forwards what has arrived and what was held long enough; the datagrams
  // moved.
  int32_t Pump() {
    int32_t moved = 0;
    ++mPumps;
    uint8_t buffer[65536];
    for (;;) {
      sockaddr_in from{};
      socklen_t length = sizeof(from);
      const ssize_t n =
          ::recvfrom(mClientSide, buffer, sizeof(buffer), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &length);
      if (n < 0) break;
      mClient = from;
      mHasClient = true;
      Accept(Held{true, std::vector<uint8_t>(buffer, buffer + n), 0});
    }
    for (;;) {
      sockaddr_in from{};
      socklen_t length = sizeof(from);
      const ssize_t n =
          ::recvfrom(mServerSide, buffer, sizeof(buffer), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &length);
      if (n < 0) break;
      Accept(Held{false, std::vector<uint8_t>(buffer, buffer + n), 0});
    }
    for (auto it = mHeld.begin(); it != mHeld.end();) {
      if (it->Due <= mPumps) {
        Send(*it);
        ++moved;
        it = mHeld.erase(it);
      } else {
        ++it;
      }
    }
    return moved;
  }

 private:
  struct Held {
    bool ToServer;
    std::vector<uint8_t> Bytes;
    int64_t Due;
  };

  static sockaddr_in Loopback(int32_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
  }
  static int Open() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) throw std::runtime_error("relay socket");
    const sockaddr_in any = Loopback(0);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof(any)) != 0) {
      ::close(fd);
      throw std::runtime_error("relay bind");
    }
    return fd;
  }
  static int32_t PortOf(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
  }

  uint64_t Next() {
    uint64_t z = (mRandom += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  bool Chance(double p) { return p > 0 && double(Next() >> 11) * (1.0 / 9007199254740992.0) < p; }

  void Accept(Held datagram) {
    if (mCut) {
      ++mCounters.Cut;
      return;
    }
    if (Chance(mSettings.Drop)) {
      ++mCounters.Dropped;
      return;
    }
    const int copies = Chance(mSettings.Duplicate) ? 2 : 1;
    if (copies == 2) ++mCounters.Duplicated;
    for (int i = 0; i < copies; ++i) {
      Held copy = datagram;
      copy.Due = mPumps + (mSettings.MaxHold > 0 ? static_cast<int64_t>(Next() % static_cast<uint64_t>(mSettings.MaxHold + 1)) : 0);
      mHeld.push_back(std::move(copy));
    }
  }
  void Send(const Held& datagram) {
    if (datagram.ToServer) {
      ::sendto(mServerSide, datagram.Bytes.data(), datagram.Bytes.size(), 0, reinterpret_cast<const sockaddr*>(&mServer),
               sizeof(mServer));
    } else if (mHasClient) {
      ::sendto(mClientSide, datagram.Bytes.data(), datagram.Bytes.size(), 0, reinterpret_cast<const sockaddr*>(&mClient),
               sizeof(mClient));
    }
    mSeen.append(reinterpret_cast<const char*>(datagram.Bytes.data()), datagram.Bytes.size());
    ++mCounters.Forwarded;
  }

  Settings mSettings;
  uint64_t mRandom;
  sockaddr_in mServer;
  sockaddr_in mClient{};
  bool mHasClient = false;
  int mClientSide = -1;
  int mServerSide = -1;
  bool mCut = false;
  int64_t mPumps = 0;
  std::deque<Held> mHeld;
  Counters mCounters;
  std::string mSeen;
};

}  // namespace Testing
