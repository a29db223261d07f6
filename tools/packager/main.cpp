// content_packager <content folder> <languages folder> <packaged out> <server out> [version]
//                  [--font <asset name>=<font file>]... [--sprites <sprites source>]
// Lays the compiled content, the language sources (<code>.json) and the
// fonts they name and the sprites the source describes out as the packaged resource folder and the bundles
// server's folder.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "tools/packager/Packager.h"

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr,
                 "usage: content_packager <content> <languages> <packaged out> <server out> [version] "
                 "[--font <asset name>=<font file>]... [--sprites <sprites source>]\n");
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
    for (int i = 5; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg == "--font" && i + 1 < argc) {
        const std::string spec = argv[++i];
        const size_t eq = spec.find('=');
        if (eq == std::string::npos || eq == 0) throw std::runtime_error("--font wants <asset name>=<font file>");
        std::ifstream in(spec.substr(eq + 1), std::ios::binary);
        if (!in) throw std::runtime_error("can't read the font " + spec.substr(eq + 1));
        input.Fonts[spec.substr(0, eq)] =
            std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      } else if (arg == "--sprites" && i + 1 < argc) {
        const std::string path = argv[++i];
        std::ifstream in(path, std::ios::binary);
        if (!in) throw std::runtime_error("can't read the sprites source " + path);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        try {
          input.Sprites = Tools::Packager::DrawSprites(Tools::Packager::ReadSprites(text));
        } catch (const std::exception& e) {
          throw std::runtime_error(path + ": " + e.what());
        }
      } else {
        input.Version = arg;
      }
    }
    // The atlas the compile packed the sprites into ships beside them.
    for (const char* file : {"UI/Sprites.atlas.png", "UI/Sprites.atlas.json"}) {
      std::ifstream in(std::filesystem::path(argv[1]) / file, std::ios::binary);
      if (!in || input.Sprites.empty()) continue;
      input.SpriteFiles[file] = std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    const Tools::Packager::PackageOutput out = Tools::Packager::Package(input);
    Tools::Packager::WriteTree(std::string(argv[3]) + "/ResourcesBuild", out.Packaged);
    Tools::Packager::WriteTree(argv[4], out.Server);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "content_packager: %s\n", e.what());
    return 3;
  }
  return 0;
}
