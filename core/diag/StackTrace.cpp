#include "core/diag/StackTrace.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/diag/FunctionName.h"

namespace Shared {

namespace {

bool IsIdentChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

// Length of the operator symbol after "operator" at `pos` (pointing past the
// keyword), so that "<<", "()" or "<=>" are not taken for brackets.
size_t OperatorSymbolLength(std::string_view s, size_t pos) {
  static constexpr std::string_view kSymbols[] = {
      "<=>", "->*", "<<=", ">>=", "()", "[]", "->", "<<", ">>", "<=", ">=", "==", "!=", "&&", "||", "++", "--",
      "+=",  "-=",  "*=",  "/=",  "%=", "&=", "|=", "^=", "<",  ">",  "+",  "-",  "*",  "/",  "%",  "^",  "&",
      "|",   "~",   "!",   "=",   ",",
  };
  for (std::string_view sym : kSymbols) {
    if (s.substr(pos, sym.size()) == sym) return sym.size();
  }
  return 0;
}

bool IsOperatorKeywordAt(std::string_view s, size_t i) {
  constexpr std::string_view kw = "operator";
  if (s.substr(i, kw.size()) != kw) return false;
  if (i > 0 && IsIdentChar(s[i - 1])) return false;
  const size_t after = i + kw.size();
  return after >= s.size() || !IsIdentChar(s[after]);
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

FunctionName FunctionName::Parse(std::string_view text) {
  FunctionName result;
  text = Trim(text);
  // GCC's and clang's pretty names end with the template arguments: " [with T = int]".
  if (!text.empty() && text.back() == ']') {
    size_t open = text.rfind(" [");
    if (open != std::string_view::npos) text = Trim(text.substr(0, open));
  }

  // Walk the text once at bracket depth 0, remembering where the last
  // top-level parameter list starts, the scope separators and the spaces that
  // end a return type.
  size_t paramsStart = std::string_view::npos;
  size_t lastSpace = std::string_view::npos;  // top-level space before the name
  int depth = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (depth == 0 && IsOperatorKeywordAt(text, i)) {
      size_t j = i + 8;
      const size_t symLen = OperatorSymbolLength(text, j);
      if (symLen > 0) {
        i = j + symLen - 1;
        continue;
      }
      // "operator new", "operator delete[]", conversion "operator int*": runs to the '('.
      while (j < text.size() && text[j] != '(') ++j;
      i = j - 1;
      continue;
    }
    switch (c) {
      case '(':
        if (depth == 0) {
          // "(anonymous namespace)" is part of a scope, not a parameter list.
          if (text.substr(i, 21) == "(anonymous namespace)") {
            i += 20;
            continue;
          }
          paramsStart = i;
        }
        ++depth;
        break;
      case '<':
      case '[':
      case '{':
        ++depth;
        break;
      case ')':
      case '>':
      case ']':
      case '}':
        if (depth > 0) --depth;
        break;
      case ' ':
        // A space at depth 0 before any parameter list ends a return type
        // ("void Foo::Bar()", "static int Foo::Baz()").
        if (depth == 0 && paramsStart == std::string_view::npos) lastSpace = i;
        break;
      default:
        break;
    }
  }

  std::string_view name = text;
  if (paramsStart != std::string_view::npos) {
    result.Params = std::string(text.substr(paramsStart));
    name = text.substr(0, paramsStart);
  }
  if (lastSpace != std::string_view::npos && lastSpace < name.size()) name = name.substr(lastSpace + 1);
  while (!name.empty() && (name.front() == '*' || name.front() == '&')) name.remove_prefix(1);
  name = Trim(name);

  // Split the qualified name at its last two top-level "::".
  size_t lastSep = std::string_view::npos;
  size_t prevSep = std::string_view::npos;
  depth = 0;
  for (size_t i = 0; i + 1 < name.size(); ++i) {
    const char c = name[i];
    if (depth == 0 && IsOperatorKeywordAt(name, i)) break;  // the rest is the operator's own name
    if (c == '(' || c == '<' || c == '[' || c == '{') {
      ++depth;
    } else if (c == ')' || c == '>' || c == ']' || c == '}') {
      if (depth > 0) --depth;
    } else if (depth == 0 && c == ':' && name[i + 1] == ':') {
      prevSep = lastSep;
      lastSep = i;
      ++i;
    }
  }
  if (lastSep == std::string_view::npos) {
    result.Name = std::string(name);
  } else {
    result.Name = std::string(name.substr(lastSep + 2));
    const size_t classStart = prevSep == std::string_view::npos ? 0 : prevSep + 2;
    result.Class = std::string(name.substr(classStart, lastSep - classStart));
  }
  return result;
}

__attribute__((noinline)) std::vector<StackFrame> CaptureStackTrace(int skipFrames) {
  std::vector<StackFrame> frames;
  try {
    constexpr int kMaxFrames = 128;
    void* addresses[kMaxFrames];
    const int count = backtrace(addresses, kMaxFrames);
    // Find this function's own frame: interceptors (sanitizers) may add frames
    // of their own below it.
    int own = 0;
    for (int i = 0; i < count && i < 4; ++i) {
      Dl_info info{};
      if (dladdr(static_cast<const char*>(addresses[i]) - 1, &info) != 0 &&
          info.dli_saddr == reinterpret_cast<void*>(&CaptureStackTrace)) {
        own = i;
        break;
      }
    }
    const int first = own + 1 + (skipFrames > 0 ? skipFrames : 0);
    if (first >= count) return frames;
    frames.reserve(static_cast<size_t>(count - first));
    for (int i = first; i < count; ++i) {
      StackFrame frame;
      // A return address points past the call; look up the call itself.
      const char* pc = static_cast<const char*>(addresses[i]) - 1;
      Dl_info info{};
      if (dladdr(pc, &info) != 0 && info.dli_sname != nullptr) {
        int status = 0;
        char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
        const FunctionName fn = FunctionName::Parse(status == 0 && demangled ? demangled : info.dli_sname);
        std::free(demangled);
        frame.Class = fn.Class;
        frame.Method = fn.Name + fn.Params;
      } else {
        // Not exported (static or internal): the module and offset at least.
        const char* module = info.dli_fname ? std::strrchr(info.dli_fname, '/') : nullptr;
        module = module ? module + 1 : (info.dli_fname ? info.dli_fname : "?");
        const auto offset = static_cast<unsigned long long>(pc - static_cast<const char*>(info.dli_fbase));
        char buf[64];
        std::snprintf(buf, sizeof buf, "+0x%llx", info.dli_fbase ? offset : reinterpret_cast<unsigned long long>(pc));
        frame.Method = std::string(module) + buf;
      }
      frames.push_back(std::move(frame));
    }
  } catch (...) {
    // Out of memory while describing a stack: give what was gathered.
  }
  return frames;
}

std::string StackTraceText(const std::vector<StackFrame>& frames) {
  std::string out;
  for (size_t i = 0; i < frames.size(); ++i) {
    const StackFrame& f = frames[i];
    if (i > 0) out += '\n';
    out += "  at ";
    if (!f.Class.empty()) {
      out += f.Class;
      out += '.';
    }
    out += f.Method;
    if (!f.File.empty()) {
      out += " (";
      out += f.File;
      out += ':';
      out += std::to_string(f.Line);
      out += ')';
    }
  }
  return out;
}

}  // namespace Shared
