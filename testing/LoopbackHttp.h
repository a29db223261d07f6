#pragma once

// A test double's cpp-httplib server on 127.0.0.1 at an OS-chosen port, its
// loop on a thread of its own.

#include <httplib.h>

#include <chrono>
#include <thread>

namespace Testing {

// Starts the loop of `server` (its handlers set) on `thread`; the port.
// Returns once the loop runs (bounded): a stop issued before it would be
// lost and the join would never return. Connections made before the loop
// accepts wait in the listen queue.
inline int StartLoopbackHttp(httplib::Server& server, std::thread& thread) {
  // One request per connection: a stop never waits for idle keep-alives.
  server.set_keep_alive_max_count(1);
  const int port = server.bind_to_any_port("127.0.0.1");
  thread = std::thread([&server] { server.listen_after_bind(); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!server.is_running() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  return port;
}

inline void StopLoopbackHttp(httplib::Server& server, std::thread& thread) {
  server.stop();
  if (thread.joinable()) thread.join();
}

}  // namespace Testing
