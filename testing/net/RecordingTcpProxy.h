#pragma once

// Test support: a TCP forwarder on loopback in front of a server at
// 127.0.0.1:port that keeps every byte it passed, both ways, of every
// connection it takes (what a peer in the middle sees). Its thread polls
// the listener and the open connections until it goes, or for at most
// thirty seconds.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Testing {

class RecordingTcpProxy {
 public:
  explicit RecordingTcpProxy(int32_t port) : mTarget(port) {
    mListener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    ::bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::listen(mListener, 16);
    socklen_t length = sizeof(address);
    ::getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &length);
    mPort = ntohs(address.sin_port);
    mThread = std::thread([this] { Run(); });
  }
  ~RecordingTcpProxy() {
    mStop.store(true);
    mThread.join();
    ::close(mListener);
  }
  RecordingTcpProxy(const RecordingTcpProxy&) = delete;
  RecordingTcpProxy& operator=(const RecordingTcpProxy&) = delete;

  int32_t Port() const { return mPort; }
  // Every byte passed so far, both ways, in the order they came.
  std::string Seen() {
    std::lock_guard<std::mutex> lock(mLock);
    return mSeen;
  }
  // Only what the server sent its clients, in the order it came.
  std::string FromServer() {
    std::lock_guard<std::mutex> lock(mLock);
    return mFromServer;
  }
  int32_t Connections() {
    std::lock_guard<std::mutex> lock(mLock);
    return mConnections;
  }

 private:
  static sockaddr_in Loopback(int32_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
  }

  void Run() {
    struct Pair {
      int Client;
      int Server;
    };
    std::vector<Pair> pairs;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    char chunk[4096];
    while (!mStop.load() && std::chrono::steady_clock::now() < deadline) {
      std::vector<pollfd> fds{{mListener, POLLIN, 0}};
      for (const Pair& p : pairs) {
        fds.push_back({p.Client, POLLIN, 0});
        fds.push_back({p.Server, POLLIN, 0});
      }
      if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
      if ((fds[0].revents & POLLIN) != 0) {
        const int client = ::accept(mListener, nullptr, nullptr);
        const int server = ::socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in target = Loopback(mTarget);
        if (client >= 0 && ::connect(server, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) == 0) {
          pairs.push_back({client, server});
          std::lock_guard<std::mutex> lock(mLock);
          ++mConnections;
        } else {
          if (client >= 0) ::close(client);
          ::close(server);
        }
      }
      std::vector<size_t> closed;
      for (size_t i = 0; i + 1 < fds.size(); ++i) {
        const pollfd& from = fds[i + 1];
        if ((from.revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        const Pair& p = pairs[i / 2];
        const int to = from.fd == p.Client ? p.Server : p.Client;
        const ssize_t n = ::recv(from.fd, chunk, sizeof(chunk), 0);
        if (n <= 0) {
          if (closed.empty() || closed.back() != i / 2) closed.push_back(i / 2);
          continue;
        }
        {
          std::lock_guard<std::mutex> lock(mLock);
          mSeen.append(chunk, static_cast<size_t>(n));
          if (from.fd == p.Server) mFromServer.append(chunk, static_cast<size_t>(n));
        }
        ::send(to, chunk, static_cast<size_t>(n), MSG_NOSIGNAL);
      }
      for (auto it = closed.rbegin(); it != closed.rend(); ++it) {
        ::close(pairs[*it].Client);
        ::close(pairs[*it].Server);
        pairs.erase(pairs.begin() + static_cast<std::ptrdiff_t>(*it));
      }
    }
    for (const Pair& p : pairs) {
      ::close(p.Client);
      ::close(p.Server);
    }
  }

  int32_t mTarget;
  int mListener = -1;
  int32_t mPort = 0;
  std::thread mThread;
  std::atomic<bool> mStop{false};
  std::mutex mLock;
  std::string mSeen;
  std::string mFromServer;
  int32_t mConnections = 0;
};

}  // namespace Testing
