// wrappergen <table.wrappers> <output directory> <include prefix>: writes
// one header per wrapper class of the table, <output directory>/<Class>.h,
// included as "<include prefix>/<Class>.h" (a header that already holds
// its text is left untouched).

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "tools/codegen/GeneratedFiles.h"
#include "tools/wrappergen/WrapperTable.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: wrappergen <table.wrappers> <output directory> <include prefix>\n");
    return 2;
  }
  try {
    using namespace Tools;
    std::string text;
    if (!CodeGen::ReadAll(argv[1], text)) {
      std::fprintf(stderr, "wrappergen: cannot read %s\n", argv[1]);
      return 1;
    }
    const WrapperGen::WrapperTable table = WrapperGen::WrapperTable::Parse(text, argv[1]);
    bool failed = false;
    const CodeGen::SynchronizerFactory factory(table.Declarations, [&](const std::string& line) {
      std::fprintf(stderr, "wrappergen: %s\n", line.c_str());
    });
    const std::vector<CodeGen::WrapperText> texts = factory.Build(table.Namespace, table.Roots);
    const std::string prefix = argv[3];
    std::filesystem::create_directories(argv[2]);
    for (const CodeGen::WrapperText& wrapper : texts) {
      const CodeGen::WrappedInterface* iface = table.Declarations.FindInterface(wrapper.Interface);
      const CodeGen::WrappedInterface* base = nullptr;
      if (!wrapper.BaseClass.empty()) {
        for (const CodeGen::WrapperText& other : texts) {
          if (other.ClassName == wrapper.BaseClass) base = table.Declarations.FindInterface(other.Interface);
        }
      }
      const std::string file = std::filesystem::path(argv[1]).filename().string();
      std::string source = "// Written by the wrapper generator from " + file + ": not to be edited.\n#pragma once\n\n";
      for (const char* header : {"functional", "memory", "string", "type_traits", "utility"}) {
        source += std::string("#include <") + header + ">\n";
      }
      source += "\n";
      for (const std::string& header : table.Usings) source += "#include \"" + header + "\"\n";
      if (!wrapper.BaseClass.empty()) source += "#include \"" + prefix + "/" + wrapper.BaseClass + ".h\"\n";
      source += wrapper.Text;
      source += factory.BuildChecks(*iface, base, table.Namespace, wrapper.IsRoot);
      if (wrapper.IsRoot) source += factory.BuildExtension(*iface, table.Namespace, wrapper.KeyType);
      const std::filesystem::path output = std::filesystem::path(argv[2]) / (wrapper.ClassName + ".h");
      if (!CodeGen::WriteIfChanged(output, source)) {
        std::fprintf(stderr, "wrappergen: cannot write %s\n", output.string().c_str());
        failed = true;
      }
    }
    return failed ? 1 : 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "wrappergen: %s\n", e.what());
    return 1;
  }
}
