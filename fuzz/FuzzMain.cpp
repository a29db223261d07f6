// libFuzzer's two entry points for every fuzz target: the target is the one
// the executable's name names (fuzz_<name>, a link to fuzz_targets), or the
// one CLIENT_FUZZ_TARGET names when it runs under its own name.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "fuzz/FuzzTarget.h"
#include "log/Log.h"

namespace FuzzTargets {
namespace {

std::map<std::string, Entry>& Targets() {
  static std::map<std::string, Entry> targets;
  return targets;
}

Entry gSelected = nullptr;

std::string TargetName(const char* program) {
  const char* slash = std::strrchr(program, '/');
  std::string name = slash != nullptr ? slash + 1 : program;
  if (name == "fuzz_targets") {
    const char* chosen = std::getenv("CLIENT_FUZZ_TARGET");
    return chosen != nullptr ? chosen : "";
  }
  return name.rfind("fuzz_", 0) == 0 ? name.substr(5) : name;
}

}  // namespace

bool Register(const char* name, Entry entry) { return Targets().emplace(name, entry).second; }

}  // namespace FuzzTargets

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  const std::string name = *argc > 0 ? FuzzTargets::TargetName((*argv)[0]) : "";
  const auto found = FuzzTargets::Targets().find(name);
  if (found == FuzzTargets::Targets().end()) {
    std::fprintf(stderr, "fuzz_targets: no fuzz target named '%s'; run it as fuzz_<name> or set CLIENT_FUZZ_TARGET to one of:",
                 name.c_str());
    for (const auto& [known, entry] : FuzzTargets::Targets()) std::fprintf(stderr, " %s", known.c_str());
    std::fprintf(stderr, "\n");
    std::exit(2);
  }
  FuzzTargets::gSelected = found->second;
  // Bad input is logged at error level; keep it off the console.
  Shared::Log::PushContext(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzTargets::gSelected(data, size); }
