// Rewrites or checks the checked-in model-hash lists of the protocols:
//   model_hashes [--write | --check] [--root DIR] [PROTOCOL ...]
// Without --check each named protocol's list (all when none is named) is
// written under DIR (the current directory by default); with --check nothing
// is written and the exit status is 1 when a list differs from the models as
// they are, each difference on its own line.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "client/app/network/MetaYalProtocol.h"
#include "meta/models/MetaYalProtocolVersion.h"
#include "net/protocol/HashLists.h"

int main(int argc, char** argv) {
  bool check = false;
  std::string root = ".";
  std::vector<std::string> wanted;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--check") {
      check = true;
    } else if (arg == "--write") {
      check = false;
    } else if (arg == "--root" && i + 1 < argc) {
      root = argv[++i];
    } else if (arg == "-h" || arg == "--help") {
      std::puts("Usage: model_hashes [--write | --check] [--root DIR] [PROTOCOL ...]");
      return 0;
    } else if (!arg.empty() && arg[0] == '-') {
      std::fprintf(stderr, "model_hashes: unknown option '%s'\n", arg.c_str());
      return 2;
    } else {
      wanted.push_back(arg);
    }
  }
  NewProtocol::RegisterNetHashLists();
  Network::Core::RegisterMetaHashLists();
  Client::Network::RegisterMetaYalProtocolHashList();
  int status = 0;
  bool any = false;
  for (const NewProtocol::HashListDescriptor& list : NewProtocol::HashLists::All()) {
    if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), list.Protocol) == wanted.end()) continue;
    any = true;
    try {
      if (check) {
        for (const std::string& line : NewProtocol::HashLists::Drift(list)) {
          std::printf("%s: %s\n", list.Protocol.c_str(), line.c_str());
          status = 1;
        }
        continue;
      }
      const auto entries = NewProtocol::HashLists::Compute(list);
      const std::string hash = NewProtocol::HashLists::ProtocolHashOf(list, entries);
      const std::string path = root + "/" + list.ListPath;
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << NewProtocol::HashLists::Render(list, entries, hash);
      if (!out) {
        std::fprintf(stderr, "model_hashes: cannot write %s\n", path.c_str());
        return 1;
      }
      std::printf("%s: %zu models, protocol hash %s -> %s\n", list.Protocol.c_str(), entries.size(), hash.c_str(),
                  path.c_str());
    } catch (const std::exception& e) {
      std::fprintf(stderr, "model_hashes: %s: %s\n", list.Protocol.c_str(), e.what());
      return 1;
    }
  }
  if (!any) {
    std::fprintf(stderr, "model_hashes: no such protocol\n");
    return 2;
  }
  return status;
}
