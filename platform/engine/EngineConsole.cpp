#include "platform/engine/EngineConsole.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace Platform::Engine {

namespace {

HeadlessEngineConsole& Headless() {
  static HeadlessEngineConsole* console = new HeadlessEngineConsole();
  return *console;
}

std::atomic<IEngineConsole*> gConsole{nullptr};

void WriteEntry(std::FILE* out, std::string_view prefix, std::string_view text) {
  // One locked stream write per entry keeps entries of different threads apart.
  flockfile(out);
  if (!prefix.empty()) std::fwrite(prefix.data(), 1, prefix.size(), out);
  if (!text.empty()) std::fwrite(text.data(), 1, text.size(), out);
  if (text.empty() || text.back() != '\n') std::fputc('\n', out);
  funlockfile(out);
}

}  // namespace

void HeadlessEngineConsole::Log(std::string_view text) { WriteEntry(stdout, {}, text); }

void HeadlessEngineConsole::LogWarning(std::string_view text) { WriteEntry(stderr, "Warning: ", text); }

void HeadlessEngineConsole::LogError(std::string_view text) { WriteEntry(stderr, "Error: ", text); }

IEngineConsole& EngineConsole() {
  IEngineConsole* c = gConsole.load(std::memory_order_acquire);
  return c ? *c : Headless();
}

IEngineConsole* SetEngineConsole(IEngineConsole* console) {
  IEngineConsole* previous = gConsole.exchange(console, std::memory_order_acq_rel);
  return previous ? previous : &Headless();
}

}  // namespace Platform::Engine
