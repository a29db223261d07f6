// uniongen <declaration.union> <output.h>: writes the C++ source of the
// tagged union the declaration describes (the file is left untouched when
// it already holds that source).

#include <cstdio>
#include <exception>
#include <sstream>
#include <string>

#include "tools/codegen/GeneratedFiles.h"
#include "tools/uniongen/DeclarationFile.h"
#include "tools/uniongen/UnionFactory.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: uniongen <declaration.union> <output.h>\n");
    return 2;
  }
  try {
    std::string text;
    if (!Tools::CodeGen::ReadAll(argv[1], text)) {
      std::fprintf(stderr, "uniongen: cannot read %s\n", argv[1]);
      return 1;
    }
    using namespace Shared::Union;
    const DeclarationFile file = DeclarationFile::Parse(text, argv[1]);
    const UnionDeclFromPrototype<DeclarationFile> decl(file.Name, file);
    const std::string source = UnionFactory::Build(decl, file.Namespace, &file.Usings, file.Merge);
    if (!Tools::CodeGen::WriteIfChanged(argv[2], source)) {
      std::fprintf(stderr, "uniongen: cannot write %s\n", argv[2]);
      return 1;
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "uniongen: %s\n", e.what());
    return 1;
  }
}
