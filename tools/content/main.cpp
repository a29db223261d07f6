// content_compiler <content folder> <output folder>: compiles the sample
// content into the data files the client loads. A fault in a source prints
// "file:line: record: reason" and exits 1.

#include <cstdio>
#include <exception>
#include <string>

#include "tools/content/ContentCompiler.h"
#include "tools/content/SourceTree.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: content_compiler <content folder> <output folder>\n");
    return 2;
  }
  try {
    const Tools::Content::CompiledContent content = Tools::Content::ContentCompiler::Compile(argv[1]);
    for (const std::string& warning : content.Warnings) std::fprintf(stderr, "%s\n", warning.c_str());
    std::string error;
    if (!Tools::Content::ContentCompiler::Write(content, argv[2], error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
  } catch (const Tools::Content::ContentError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "content: %s\n", error.what());
    return 1;
  }
  return 0;
}
