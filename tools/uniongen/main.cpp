// uniongen <declaration.union> <output.h>: writes the C++ source of the
// tagged union the declaration describes (the file is left untouched when
// it already holds that source).

#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "tools/uniongen/DeclarationFile.h"
#include "tools/uniongen/UnionFactory.h"

namespace {

bool ReadAll(const char* path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: uniongen <declaration.union> <output.h>\n");
    return 2;
  }
  try {
    std::string text;
    if (!ReadAll(argv[1], text)) {
      std::fprintf(stderr, "uniongen: cannot read %s\n", argv[1]);
      return 1;
    }
    using namespace Shared::Union;
    const DeclarationFile file = DeclarationFile::Parse(text, argv[1]);
    const UnionDeclFromPrototype<DeclarationFile> decl(file.Name, file);
    const std::string source = UnionFactory::Build(decl, file.Namespace, &file.Usings, file.Merge);
    std::string existing;
    if (ReadAll(argv[2], existing) && existing == source) return 0;
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << source;
    out.close();
    if (!out) {
      std::fprintf(stderr, "uniongen: cannot write %s\n", argv[2]);
      return 1;
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "uniongen: %s\n", e.what());
    return 1;
  }
}
