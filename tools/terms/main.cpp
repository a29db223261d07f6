// term_check <source root>
// Checks that every term the layouts, the window code and the content name
// has a text in every language of content/localization/ (tools/terms/
// TermCheck.h); prints one line per problem and exits 1 when there is one,
// 3 when a term file does not read.
#include <cstdio>
#include <exception>

#include "tools/terms/TermCheck.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: term_check <source root>\n");
    return 2;
  }
  try {
    const Tools::Terms::CheckResult result = Tools::Terms::CheckTree(argv[1]);
    for (const std::string& problem : result.Problems) std::fprintf(stderr, "%s\n", problem.c_str());
    std::printf("term_check: %zu terms used, %zu in the tables unused, %zu problems\n", result.Used, result.Unused,
                result.Problems.size());
    return result.Problems.empty() ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "term_check: %s\n", e.what());
    return 3;
  }
}
