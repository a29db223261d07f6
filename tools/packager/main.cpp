// content_packager <content folder> <languages folder> <packaged out> <server out> [version]
// Lays the compiled content and the language sources (<code>.json) out as
// the packaged resource folder and the bundles server's folder.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/packager/Packager.h"

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: content_packager <content> <languages> <packaged out> <server out> [version]\n");
    return 2;
  }
  try {
    Tools::Packager::PackageInput input;
    Tools::Packager::ReadContentFolder(argv[1], input.Files);
    for (const auto& entry : std::filesystem::directory_iterator(argv[2])) {
      if (entry.path().extension() != ".json") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      input.Languages[entry.path().stem().string()] =
          std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    if (argc > 5) input.Version = argv[5];
    const Tools::Packager::PackageOutput out = Tools::Packager::Package(input);
    Tools::Packager::WriteTree(std::string(argv[3]) + "/ResourcesBuild", out.Packaged);
    Tools::Packager::WriteTree(argv[4], out.Server);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "content_packager: %s\n", e.what());
    return 3;
  }
  return 0;
}
