/*
 * Checks that the shared I/O thread has stopped before static objects are destroyed at process
 * exit. The single test plays two roles: the parent spawns its own executable again with an extra
 * environment variable and a filter naming this test, and the child, seeing the variable, exits
 * while an accept handler is still running. The exit status is the only result that comes back, so
 * each outcome has its own number.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/AsyncTcp.h"
#include "platform/net/Sockets.h"


using namespace Platform::Net;

namespace {

constexpr const char* CHILD_MODE = "CLIENT_IOSERVICE_EXIT_CHILD";
constexpr int TORN_DOWN_UNDER_THE_HANDLER = 3;

struct TeardownProbe {
  std::atomic<bool> Gone{false};
  ~TeardownProbe() { Gone = true; }
};

TeardownProbe& Probe() {
  static TeardownProbe probe;
  return probe;
}

// Runs in a fresh process: a completion is still running on the shared
// thread when the process exits. The probe was made before the shared
// service, so it is torn down after the service's exit hook.
[[noreturn]] void RunChild() {
  TeardownProbe& probe = Probe();
  std::unique_ptr<AsyncTcpListener> listener = AsyncTcpListener::Create(IoService::Shared(), AddressFamily::InterNetwork);
  listener->Bind(SocketAddress(IpAddress::Loopback(AddressFamily::InterNetwork), 0));
  listener->Listen(4);
  std::atomic<bool> running{false};
  // The handler spins for 300 ms to outlast the main thread's way into std::exit. It leaves with
  // _exit, which runs no further exit handlers, so the status 3 reaches the parent unchanged.
  listener->AsyncAccept([&probe, &running](const SocketResult&, std::shared_ptr<AsyncTcpSocket>) {
    running = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < deadline) {
      if (probe.Gone) _exit(TORN_DOWN_UNDER_THE_HANDLER);
      std::this_thread::yield();
    }
  });
  auto client = TcpStream::Connect("127.0.0.1", listener->LocalAddress()->Port());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!running && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  // Giving up ownership skips both destructors, so the process exits with the listener and the
  // connection still open.
  listener.release();
  client.release();
  // std::exit does not unwind this frame, so `running`, captured by reference, outlives the
  // handler that uses it.
  std::exit(running ? 0 : 4);
}

}  // namespace

TEST(IoServiceExit, TheSharedThreadStopsBeforeStaticsAreTornDown) {
  if (std::getenv(CHILD_MODE) != nullptr) RunChild();

  std::vector<std::string> env;
  bool asanOptions = false;
  for (char** e = ::environ; *e != nullptr; ++e) {
    env.emplace_back(*e);
    // The child leaves its listener and client to the process's end.
    if (env.back().rfind("ASAN_OPTIONS=", 0) == 0) {
      env.back() += ":detect_leaks=0";
      asanOptions = true;
    }
  }
  if (!asanOptions) env.emplace_back("ASAN_OPTIONS=detect_leaks=0");
  env.emplace_back(std::string(CHILD_MODE) + "=1");
  std::vector<char*> envp;
  // Pointers are taken once `env` is complete, since growing the vector could move the strings.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string exe = "/proc/self/exe";
  std::string filter = "--gtest_filter=IoServiceExit.TheSharedThreadStopsBeforeStaticsAreTornDown";
  char* argv[] = {exe.data(), filter.data(), nullptr};

  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, envp.data()), 0);
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  pid_t done = 0;
  // With WNOHANG a running child gives 0, so `done` is still 0 after the loop only on a timeout.
  while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (done == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "the child did not exit";
  }
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: a completion ran while the statics were torn down; 4: no completion";
}
