// The client's main job for now: run the built-in self tests of every layer
// and report them on the console. Exits 1 when any self test failed, 2 on a
// command line it does not understand.

#include <cstdio>
#include <exception>
#include <string_view>

#include "battle/common/model/BattleModelIds.h"
#include "core/ut/UnitTest.h"
#include "log/Log.h"
#include "log/consumers/ConsoleConsumers.h"
#include "meta/database/MetaRecordRegistration.h"
#include "meta/models/CoopModels.h"
#include "net/models/NetModels.h"
#include "net/transport/layers/MessageProtocol.h"

namespace {
constexpr const char* USAGE =
    "Usage: client [-h | --help]\n"
    "\n"
    "Runs the built-in self tests of every layer and prints their results on\n"
    "the console.\n"
    "\n"
    "Options:\n"
    "  -h, --help  print this help and exit\n"
    "\n"
    "Exit status: 0 when every self test passed, 1 when one failed, 2 on an\n"
    "unknown argument.\n";

constexpr int EXIT_USAGE = 2;
}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::fputs(USAGE, stdout);
      return 0;
    }
    std::fprintf(stderr, "client: unknown argument '%s'; see 'client --help'\n", argv[i]);
    return EXIT_USAGE;
  }

  LogConsumers::ConsoleConsumer console(stdout);
  Shared::Log::SetLogFor(Shared::Log::Severity::INFO);
  Shared::Log::AddConsumer(&console, true);

  int exitCode = 0;
  // Data-file records of the layers above the battle descriptions join the
  // process-wide list before anything reads a data file.
  if (!Shared::CommonData::Yal::RegisterMetaRecords()) exitCode = 1;
  // The protocol models: the network stack's rows of the battle model
  // table, the table into the model factory, then the older protocol's
  // Message; and their printed names.
  Shared::Protocol::RegisterNetModelNames();
  Shared::Protocol::RegisterNetBattleModels();
  Shared::Battle::Common::RegistrateProtoModelsHelper::RegistrateProtoModels();
  Shared::Battle::Common::RegistrateProtoModelsHelperExt::RegistrateProtoModels();
  Transport::Protocols::MessageProtocol::BinaryModels::Registrate();
  // The co-op battle models of the meta layer come last, under their fixed ids.
  Shared::Meta::Common::RegistrateProtoModelsHelperExt::RegistrateProtoModels();
  try {
    const int32_t failed = UT::UnitTest::RunUT(UT::UTModule::All());
    if (failed > 0) exitCode = 1;
  } catch (const std::exception& e) {
    // The runner's own failure (not a test's): report it and fail the run.
    Shared::Log::wtf(e);
    exitCode = 1;
  }

  Shared::Log::RemoveConsumer(&console);
  std::fflush(stdout);
  return exitCode;
}
