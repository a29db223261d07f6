#include "core/diag/StackTrace.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "core/diag/FunctionName.h"

namespace Shared {

namespace {

bool IsIdentChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

// Length of the operator symbol after "operator" at `pos` (pointing past the
// keyword), so that "<<", "()" or "<=>" are not taken for brackets.
size_t OperatorSymbolLength(std::string_view s, size_t pos) {
  static constexpr std::string_view SYMBOLS[] = {
      "<=>", "->*", "<<=", ">>=", "()", "[]", "->", "<<", ">>", "<=", ">=", "==", "!=", "&&", "||", "++", "--",
      "+=",  "-=",  "*=",  "/=",  "%=", "&=", "|=", "^=", "<",  ">",  "+",  "-",  "*",  "/",  "%",  "^",  "&",
      "|",   "~",   "!",   "=",   ",",
  };
  for (std::string_view sym : SYMBOLS) {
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

namespace {

// The executable's own symbol table, for the frames of the executable that
// dladdr cannot name: executables export no symbols (a dynamic symbol table
// of every function would cost each start its relocation and lookups). Read
// on the first capture that needs it from the mapped file of /proc/self/exe,
// which stays mapped; without a table (a stripped build) frames keep the
// module and offset.
class OwnSymbols {
 public:
  static const OwnSymbols& Get() {
    static std::once_flag once;
    static OwnSymbols* symbols = nullptr;
    std::call_once(once, [] { symbols = new OwnSymbols(); });
    return *symbols;
  }

  // The function around `address` of the executable: its name and start.
  bool Find(const void* address, const char*& name, const void*& start) const {
    if (mEntries.empty()) return false;
    const uintptr_t at = reinterpret_cast<uintptr_t>(address) - mBias;
    // Only the executable's own code: a library's is another table.
    bool inside = false;
    for (const auto& [from, to] : mCode) inside = inside || (at >= from && at < to);
    if (!inside) return false;
    auto it = std::upper_bound(mEntries.begin(), mEntries.end(), at,
                               [](uintptr_t a, const Entry& e) { return a < e.start; });
    if (it == mEntries.begin()) return false;
    --it;
    if (it->size != 0 && at >= it->start + it->size) return false;
    name = mStrings + it->name;
    start = reinterpret_cast<const void*>(it->start + mBias);
    return true;
  }

 private:
  struct Entry {
    uintptr_t start;
    uintptr_t size;
    size_t name;
  };

  OwnSymbols() {
    // The main program is the first object dl_iterate_phdr reports; its
    // bias turns the table's addresses into this run's.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
          auto* self = static_cast<OwnSymbols*>(data);
          self->mBias = info->dlpi_addr;
          for (int i = 0; i < info->dlpi_phnum; ++i) {
            const ElfW(Phdr)& segment = info->dlpi_phdr[i];
            if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X) != 0) {
              self->mCode.emplace_back(uintptr_t(segment.p_vaddr), uintptr_t(segment.p_vaddr + segment.p_memsz));
            }
          }
          return 1;
        },
        this);
    const int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    void* map = MAP_FAILED;
    if (::fstat(fd, &st) == 0 && st.st_size > 0) map = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED) return;
    Read(static_cast<const uint8_t*>(map), size_t(st.st_size));
  }

  // Every function symbol of the file's symbol table, sorted by address;
  // anything that does not fit the file leaves the table empty.
  void Read(const uint8_t* file, size_t size) {
    if (size < sizeof(Elf64_Ehdr)) return;
    Elf64_Ehdr header;
    std::memcpy(&header, file, sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) return;
    if (header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shoff > size ||
        uint64_t(header.e_shnum) * sizeof(Elf64_Shdr) > size - header.e_shoff) {
      return;
    }
    auto section = [&](size_t i) {
      Elf64_Shdr s;
      std::memcpy(&s, file + header.e_shoff + i * sizeof(Elf64_Shdr), sizeof s);
      return s;
    };
    for (size_t i = 0; i < header.e_shnum; ++i) {
      const Elf64_Shdr symtab = section(i);
      if (symtab.sh_type != SHT_SYMTAB || symtab.sh_link >= header.e_shnum) continue;
      const Elf64_Shdr strtab = section(symtab.sh_link);
      if (symtab.sh_offset > size || symtab.sh_size > size - symtab.sh_offset || strtab.sh_offset > size ||
          strtab.sh_size > size - strtab.sh_offset || strtab.sh_size == 0 ||
          file[strtab.sh_offset + strtab.sh_size - 1] != 0) {
        return;
      }
      mStrings = reinterpret_cast<const char*>(file + strtab.sh_offset);
      const size_t count = symtab.sh_size / sizeof(Elf64_Sym);
      mEntries.reserve(count / 2);
      for (size_t k = 0; k < count; ++k) {
        Elf64_Sym sym;
        std::memcpy(&sym, file + symtab.sh_offset + k * sizeof(Elf64_Sym), sizeof sym);
        if (ELF64_ST_TYPE(sym.st_info) != STT_FUNC || sym.st_shndx == SHN_UNDEF || sym.st_value == 0) continue;
        if (sym.st_name >= strtab.sh_size) continue;
        mEntries.push_back(Entry{uintptr_t(sym.st_value), uintptr_t(sym.st_size), size_t(sym.st_name)});
      }
      std::sort(mEntries.begin(), mEntries.end(), [](const Entry& a, const Entry& b) { return a.start < b.start; });
      return;
    }
  }

  uintptr_t mBias = 0;
  // The executable's code segments, as addresses of its table.
  std::vector<std::pair<uintptr_t, uintptr_t>> mCode;
  const char* mStrings = nullptr;
  std::vector<Entry> mEntries;
};

// The name and start of the function around `pc`: the dynamic symbol
// dladdr finds, else the executable's own table.
bool SymbolAt(const void* pc, Dl_info& info, const char*& name, const void*& start) {
  if (dladdr(pc, &info) == 0) return false;
  if (info.dli_sname != nullptr) {
    name = info.dli_sname;
    start = info.dli_saddr;
    return true;
  }
  return OwnSymbols::Get().Find(pc, name, start);
}

}  // namespace

__attribute__((noinline)) std::vector<StackFrame> CaptureStackTrace(int skipFrames) {
  std::vector<StackFrame> frames;
  try {
    constexpr int MAX_FRAMES = 128;
    void* addresses[MAX_FRAMES];
    const int count = backtrace(addresses, MAX_FRAMES);
    // Find this function's own frame: interceptors (sanitizers) may add frames
    // of their own below it.
    int own = 0;
    for (int i = 0; i < count && i < 4; ++i) {
      Dl_info info{};
      const char* name = nullptr;
      const void* start = nullptr;
      if (SymbolAt(static_cast<const char*>(addresses[i]) - 1, info, name, start) &&
          start == reinterpret_cast<const void*>(&CaptureStackTrace)) {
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
      const char* name = nullptr;
      const void* start = nullptr;
      if (SymbolAt(pc, info, name, start)) {
        int status = 0;
        char* demangled = abi::__cxa_demangle(name, nullptr, nullptr, &status);
        const FunctionName fn = FunctionName::Parse(status == 0 && demangled ? demangled : name);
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

// The slot of a pure virtual function in a vtable. Defined here rather than
// taken from the C++ runtime, so that the many vtables that hold it point
// inside the executable and need no symbol looked up when it starts; a call
// (a virtual call during construction or destruction) stops the program as
// the runtime's does.
extern "C" void __cxa_pure_virtual() {
  static constexpr char MESSAGE[] = "pure virtual method called\n";
  (void)!::write(STDERR_FILENO, MESSAGE, sizeof MESSAGE - 1);
  std::abort();
}
