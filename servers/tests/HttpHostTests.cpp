// The servers' HTTP host over a slow link: a connection whose request
// arrives seconds after it was made (its segments waiting out TCP's
// retransmissions) is still answered. The host serves on a thread of its
// own; the test's plain socket talks to it from the test's thread.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "servers/http/HttpHost.h"
#include "testing/Deadline.h"

namespace {

using Servers::Http::HttpHost;

// A plain TCP connection to 127.0.0.1:port; -1 when it cannot be made.
int Connect(int32_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(uint16_t(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Whether the peer closed (or wrote to) the connection within `wait`.
bool HeardWithin(int fd, std::chrono::milliseconds wait) {
  pollfd one{fd, POLLIN, 0};
  return ::poll(&one, 1, int(wait.count())) > 0;
}

// Everything the server sends until it closes, at most `wait` in all.
std::string ReadAll(int fd, std::chrono::milliseconds wait) {
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  char chunk[512];
  while (std::chrono::steady_clock::now() < deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (!HeardWithin(fd, left)) break;
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got <= 0) break;
    text.append(chunk, size_t(got));
  }
  return text;
}

TEST(HttpHost, AnswersARequestThatArrivesSecondsAfterItsConnection) {
  Testing::Deadline deadline("a late request to the HTTP host");
  HttpHost host([](const httplib::Request&, httplib::Response& response) { response.set_content("late but here", "text/plain"); });
  ASSERT_TRUE(host.Start());
  const int fd = Connect(host.Port());
  ASSERT_GE(fd, 0);
  // Past the library's own 5 s wait for a connection's first byte: the
  // host must neither close nor answer the silent connection meanwhile.
  EXPECT_FALSE(HeardWithin(fd, std::chrono::milliseconds(6500)));
  const std::string request = "GET /config HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  ASSERT_EQ(::write(fd, request.data(), request.size()), ssize_t(request.size()));
  const std::string answer = ReadAll(fd, std::chrono::seconds(10));
  ::close(fd);
  EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
  EXPECT_NE(answer.find("late but here"), std::string::npos) << answer;
  host.Stop();
}

}  // namespace
