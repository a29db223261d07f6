// The client's main job for now: run the built-in self tests of every layer
// and report them on the console. Exits 1 when any self test failed.

#include <cstdio>
#include <exception>

#include "core/ut/UnitTest.h"
#include "log/Log.h"
#include "log/consumers/ConsoleConsumers.h"

int main() {
  LogConsumers::ConsoleConsumer console(stdout);
  Shared::Log::SetLogFor(Shared::Log::Severity::INFO);
  Shared::Log::AddConsumer(&console, true);

  int exitCode = 0;
  try {
    const int32_t failed = UT::UnitTest::RunUT(UT::UTModule::All());
    exitCode = failed > 0 ? 1 : 0;
  } catch (const std::exception& e) {
    // The runner's own failure (not a test's): report it and fail the run.
    Shared::Log::wtf(e);
    exitCode = 1;
  }

  Shared::Log::RemoveConsumer(&console);
  std::fflush(stdout);
  return exitCode;
}
