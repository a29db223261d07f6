/*
 * Runs either a lone relay or the whole set of offline servers in the foreground until SIGINT or
 * SIGTERM arrives. Both paths have the same shape: start, write a file that tells others how to
 * connect, print a ready line, wait for the signal, then remove the file, stop and print a
 * summary. Start-up failures go to stderr and end in a non-zero exit code. The signal mask is set
 * before either path begins and restored after it returns.
 */
#include "app/ServeMode.h"

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <string>

#include "app/ServersConnection.h"
#include "log/Log.h"
#include "servers/OfflineServers.h"
#include "servers/control/RelayControl.h"
#include "servers/relay/RelayServer.h"

namespace ClientApp {

namespace {

constexpr int EXIT_STOPPED = 0;
constexpr int EXIT_NOT_STARTED = 1;

// SIGTERM and SIGINT wait for the main thread alone: blocked before any
// server's thread starts (threads take the mask they are made with).
class StopSignals {
 public:
  // A blocked signal stays pending, so one that arrives during start-up is not lost: the later
  // wait returns with it at once. The former mask is kept for the destructor.
  StopSignals() {
    sigemptyset(&mSet);
    sigaddset(&mSet, SIGTERM);
    sigaddset(&mSet, SIGINT);
    pthread_sigmask(SIG_BLOCK, &mSet, &mBefore);
  }
  ~StopSignals() { pthread_sigmask(SIG_SETMASK, &mBefore, nullptr); }
  // The signal that came.
  int Wait() {
    int signal = 0;
    // sigwait returns an error number rather than setting errno; anything but 0 means no signal
    // was taken, so the wait is repeated.
    while (sigwait(&mSet, &signal) != 0) {
    }
    return signal;
  }

 private:
  sigset_t mSet;
  sigset_t mBefore;
};

// Only two signals are in the waited set, so whatever is not SIGINT is SIGTERM.
const char* SignalName(int signal) { return signal == SIGINT ? "SIGINT" : "SIGTERM"; }

int ServeRelay(const ServeOptions& options, StopSignals& signals) {
  const std::optional<std::string> chain = Servers::Relay::RelayChainTemplate(options.Transport, options.Host);
  // An unknown transport gives no chain and ends with 2, apart from the 1 of a relay that could
  // not start.
  if (!chain) {
    std::fprintf(stderr, "client: the relay serves tls, seal, rudp3, tcp or udp, not '%s'\n", options.Transport.c_str());
    return 2;
  }
  // A key of its own for this run: its encrypted chains and its control
  // channel; the control file hands its certificate to the servers.
  std::string error;
  const auto identity = Servers::MakeServerIdentity(options.Host, error);
  if (!identity) {
    std::fprintf(stderr, "client: the relay's certificate cannot be made: %s\n", error.c_str());
    return EXIT_NOT_STARTED;
  }
  Servers::Relay::RelayServer relay(*chain, identity);
  if (!relay.Start(options.Port)) {
    std::fprintf(stderr, "client: the relay does not start\n");
    return EXIT_NOT_STARTED;
  }
  // A taken port is no failure: the relay runs on another one, so the port has to be read back
  // from it rather than from the options.
  if (relay.AskedPortTaken()) {
    std::fprintf(stderr, "client: the relay server: port %d is in use; it listens on %d\n", options.Port, relay.Port());
  }
  Servers::Control::RelayControlServer control(relay, identity);
  control.SetListenHost(options.Host);
  if (!control.Start()) {
    std::fprintf(stderr, "client: the relay's control channel does not start\n");
    return EXIT_NOT_STARTED;
  }
  // Written only once the relay and its control channel both run, so a reader of the file finds
  // something to connect to.
  const std::filesystem::path file = options.DataDir / "relay.json";
  if (!control.Point().Write(file, error)) {
    std::fprintf(stderr, "client: the relay's control file '%s' cannot be written: %s\n", file.string().c_str(),
                 error.c_str());
    return EXIT_NOT_STARTED;
  }
  std::printf("relay: listening at %s (control file %s)\n", relay.ClientAddress().c_str(), file.string().c_str());
  // Piped stdout is buffered in full; without the flush a parent process waiting for the ready
  // line would not see it during the wait.
  std::fflush(stdout);
  const int signal = signals.Wait();
  // The control channel closes first, so that orders stop coming in before the held battles are
  // counted; the count is taken while the relay still runs.
  control.Stop();
  const size_t held = relay.BattleCount();
  relay.Stop();
  // A file that is already gone or cannot be removed does not change the exit code.
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  std::printf("relay: stopped by %s, %d battles ordered, %d still held\n", SignalName(signal), control.Ordered(),
              int32_t(held));
  std::fflush(stdout);
  return EXIT_STOPPED;
}

int ServeServers(const ServeOptions& options, StopSignals& signals) {
  Servers::OfflineServersOptions set;
  set.BundlesFolder = options.BuildFolder / "bundles-server";
  set.ContentFolder = options.BuildFolder / "content";
  set.StateFolder = options.DataDir / "servers";
  set.RelayControlFile = options.RelayControl;
  set.CoopPlayers = options.CoopPlayers;
  set.Host = options.Host;
  set.SyncBattleSeconds = options.BattleSeconds;
  set.SyncCheck = options.SyncCheck;
  set.Say = [](const std::string& text) { std::fprintf(stderr, "client: %s\n", text.c_str()); };
  Servers::OfflineServers servers;
  std::string error;
  if (!servers.Start(set, error)) {
    std::fprintf(stderr, "client: the offline servers do not start: %s\n", error.c_str());
    return EXIT_NOT_STARTED;
  }
  // The file follows a successful start because it is filled from the running servers.
  if (!ServersConnection::Write(servers, options.DataDir, error)) {
    std::fprintf(stderr, "client: the servers' connection file cannot be written: %s\n", error.c_str());
    return EXIT_NOT_STARTED;
  }
  std::printf("servers: ready, meta at %s, relay at %s%s; clients connect with --servers %s\n",
              servers.MetaService()->ClientAddress().c_str(), servers.RelayAddress().c_str(),
              options.RelayControl ? " (a process of its own)" : "", options.DataDir.string().c_str());
  std::fflush(stdout);
  const int signal = signals.Wait();
  // The connection file goes before the servers stop, so that new clients no longer find them
  // through it.
  std::error_code ignored;
  std::filesystem::remove(options.DataDir / ServersConnection::FILE_NAME, ignored);
  // The relay is asked before the ended battles are read, and both happen before the stop. The map
  // is a copy, so its size can still be printed afterwards.
  servers.AskRelayForEnds();
  const std::map<int64_t, int64_t> ended = servers.Matchmaker()->Ended();
  servers.Stop();
  std::printf("servers: stopped by %s, %d battles ended\n", SignalName(signal), int32_t(ended.size()));
  std::fflush(stdout);
  return EXIT_STOPPED;
}

}  // namespace

int RunServe(const ServeOptions& options) {
  // Must stay ahead of both calls: threads started earlier would leave the two signals unblocked
  // and could take them with the default action, ending the process without the clean-up.
  StopSignals signals;
  // Any value other than "relay" runs the full set of servers.
  if (options.What == "relay") return ServeRelay(options, signals);
  return ServeServers(options, signals);
}

}  // namespace ClientApp
