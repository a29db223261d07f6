// What the client's command-line tests need beside the client itself:
//
//   client_probe run [--term-on-part DIR] -- PROGRAM ARGS...
//     runs the program; with --term-on-part, sends it SIGTERM as soon as a
//     hidden "*.part" file appears in DIR (waiting on inotify, at most 120
//     s). Prints "peak_kib=N exit=E signal=S" (the child's peak resident
//     memory, its exit code or -1, the signal that ended it or 0) and exits
//     0, or 2 when the program could not be run.
//   client_probe bomb REPLAY OUT MIB
//     writes OUT: the inflated content of REPLAY followed by MIB mebibytes
//     of zero bytes, as one gzip stream (a small file that inflates far).

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "serializer/tools/GzipStream.h"
#include "serializer/tools/ZlibInflate.h"

namespace {

int Bomb(const char* replay, const char* out, long mib) {
  std::ifstream in(replay, std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (file.empty()) {
    std::fprintf(stderr, "client_probe: cannot read %s\n", replay);
    return 2;
  }
  const std::vector<uint8_t> content = Serializer::Tools::GzipInflate(file.data(), file.size(), size_t(1) << 30);
  std::FILE* target = std::fopen(out, "wb");
  if (target == nullptr) return 2;
  {
    Serializer::Tools::GzipStreamWriter gzip(9, [target](const uint8_t* data, size_t size) {
      std::fwrite(data, 1, size, target);
    });
    gzip.Write(content.data(), content.size(), false);
    const std::vector<uint8_t> zeros(size_t(1) << 20, 0);
    for (long i = 0; i < mib; ++i) gzip.Write(zeros.data(), zeros.size(), false);
    gzip.Finish();
  }
  return std::fclose(target) == 0 ? 0 : 2;
}

bool IsPart(const char* name) {
  const size_t length = std::strlen(name);
  return name[0] == '.' && length > 5 && std::strcmp(name + length - 5, ".part") == 0;
}

int Run(const char* termDir, char** program) {
  int watch = -1;
  if (termDir != nullptr) {
    watch = inotify_init1(IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, termDir, IN_CREATE) < 0) {
      std::fprintf(stderr, "client_probe: cannot watch %s\n", termDir);
      return 2;
    }
  }
  const pid_t child = fork();
  if (child < 0) return 2;
  if (child == 0) {
    execv(program[0], program);
    std::_Exit(127);
  }
  if (watch >= 0) {
    bool seen = false;
    while (!seen) {
      pollfd fd{watch, POLLIN, 0};
      if (poll(&fd, 1, 120000) <= 0) break;
      alignas(inotify_event) char events[4096];
      const ssize_t got = read(watch, events, sizeof events);
      for (ssize_t at = 0; got > 0 && at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        if (event->len > 0 && IsPart(event->name)) seen = true;
        at += ssize_t(sizeof(inotify_event) + event->len);
      }
    }
    if (seen) kill(child, SIGTERM);
    close(watch);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return 2;
  std::printf("peak_kib=%ld exit=%d signal=%d\n", usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1,
              WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "bomb") == 0) return Bomb(argv[2], argv[3], std::atol(argv[4]));
  if (argc >= 4 && std::strcmp(argv[1], "run") == 0) {
    int at = 2;
    const char* termDir = nullptr;
    if (std::strcmp(argv[at], "--term-on-part") == 0 && at + 1 < argc) {
      termDir = argv[at + 1];
      at += 2;
    }
    if (at < argc && std::strcmp(argv[at], "--") == 0 && at + 1 < argc) return Run(termDir, argv + at + 1);
  }
  std::fprintf(stderr, "usage: client_probe run [--term-on-part DIR] -- PROGRAM ARGS... | bomb REPLAY OUT MIB\n");
  return 2;
}
