/*
 * Finds the text keys that layouts, content sources and C++ code use, and compares them with the
 * language tables. CheckTree runs the whole check: it reads the XML first, because the code scan
 * needs the layout paths and key namespaces found there to tell a key from any other string with
 * slashes. The Collect functions add to a shared set of uses, each key with a "file:line" place,
 * and code also yields prefixes of keys put together at run time. Check then turns uses, prefixes
 * and tables into a list of problems and two counts.
 */
#include "tools/terms/TermCheck.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/content/SourceTree.h"

namespace Tools::Terms {

namespace fs = std::filesystem;
using Tools::Content::SourceNode;

namespace {

// Fields of the content sources whose values are texts to show.
const std::set<std::string, std::less<>> TEXT_FIELDS = {
    "Name",          "Description",     "DisplayName",     "DisplayDescription", "ProgressMessage",
    "TitleKey",      "TextKey",         "NameLocalizeTag", "DescLocalizeTag",    "BattleDescLocalizeTag",
    "SetBonusDescription", "Text",      "text",            "name",               "Header",
    "Subtitle",      "InfoTitle",       "InfoText",        "BonusText",          "ShieldText",
    "LevelTitle",    "FreePassTitle",   "PaidPassTitle",   "ShopButtonText",     "RewardPreviewTitle",
    "RewardPreviewText"};

// Calls whose first text argument is a key whatever its namespace.
const char* const LOCALIZING_CALLS[] = {"Localize", "LocalizeCount", "Localized", "SetTerm", "SetCaptionTerm"};

// Plain ASCII ranges, so the result doesn't depend on the locale as islower would.
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsWordChar(char c) { return IsLower(c) || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

// "group/key", "group/sub/key" (letters, digits and '_' between slashes),
// the first letter lower case.
bool IsSlashKey(const std::string& s) {
  // "shop/title" passes; "shop" has no slash, "shop//title" has an empty part, "shop/" ends in a
  // slash and "Shop/title" starts with a capital, so these four fail.
  if (s.empty() || !IsLower(s[0])) return false;
  bool slash = false;
  char last = '/';
  for (char c : s) {
    if (c == '/') {
      if (last == '/') return false;
      slash = true;
    } else if (!IsWordChar(c)) {
      return false;
    }
    last = c;
  }
  return slash && last != '/';
}

// Content keys may also be dotted ("quest.break_the_tyrant.progress").
bool IsContentKey(const std::string& s) {
  // The dotted form is stricter, with no capitals, because ordinary text has dots too:
  // "quest.intro" passes, while "e.g." fails on its last dot and "3.5" on its first character. A
  // mix such as "ui/a.b" fits neither form.
  if (IsSlashKey(s)) return true;
  if (s.empty() || !IsLower(s[0]) || s.find('.') == std::string::npos) return false;
  char last = '.';
  for (char c : s) {
    if (c == '.') {
      if (last == '.') return false;
    } else if (!IsLower(c) && !(c >= '0' && c <= '9') && c != '_') {
      return false;
    }
    last = c;
  }
  return last != '.';
}

// emplace doesn't replace an entry that is there, so the place recorded first stays with its key.
void Use(Uses& uses, const std::string& key, const std::string& where) { uses.emplace(key, where); }

std::string At(const std::string& file, int32_t line) { return file + ":" + std::to_string(line); }

// Collects two things in one walk: the values of "term" entries as uses, and the path of each
// element folder. A folder "Title" inside "Top" gives the paths "Top" and "Top/Title".
void WalkLayout(const SourceNode& node, const std::string& path, const std::string& file, Uses& uses,
                std::set<std::string>& paths) {
  for (const SourceNode& child : node.children) {
    if (child.IsFolder()) {
      const std::string name(child.Name());
      if (name == "States" || name == "Row") {
        // A list's row template: its paths are from the row's root.
        if (name == "Row") WalkLayout(child, "", file, uses, paths);
        // Neither name becomes part of a path. Below "States" nothing is read at all, while a row
        // has just been walked with an empty path.
        continue;
      }
      const std::string sub = path.empty() ? name : path + "/" + name;
      paths.insert(sub);
      WalkLayout(child, sub, file, uses, paths);
    } else if (child.Name() == "term" && child.value && !child.value->empty()) {
      Use(uses, *child.value, At(file, child.line));
    }
  }
}

void WalkContent(const SourceNode& node, const std::string& file, Uses& uses) {
  for (const SourceNode& child : node.children) {
    if (child.IsFolder()) {
      WalkContent(child, file, uses);
      continue;
    }
    if (child.tag != "str" || !child.value) continue;
    const std::string_view field = child.Name();
    // rfind from position 0 can only match at the start, so this accepts any field that begins
    // with "missclick".
    const bool text = TEXT_FIELDS.count(field) != 0 || field.rfind("missclick", 0) == 0;
    // A text field may also hold plain wording; only a value shaped like a key is counted as a
    // use.
    if (text && IsContentKey(*child.value)) Use(uses, *child.value, At(file, child.line));
  }
}

// Turns whatever the parser throws into a TermError that carries the file, so callers deal with
// one kind of failure for bad XML.
SourceNode ParseXml(const std::string& text, const std::string& file) {
  try {
    return Tools::Content::SourceTree::Parse(text, file);
  } catch (const std::exception& e) {
    throw TermError(file, "", e.what());
  }
}

// True when the text before a literal ends in a localizing call's open
// parenthesis, perhaps after other arguments ("Localized(label, ").
bool AfterLocalizingCall(std::string_view before) {
  // The caller passes only the part of the line before the literal, so a call whose parenthesis is
  // on an earlier line isn't recognised.
  size_t open = before.rfind('(');
  if (open == std::string_view::npos) return false;
  for (size_t i = open + 1; i < before.size(); ++i) {
    // Any of these between the parenthesis and the literal means it isn't the call's first text
    // argument: in Localized("a", "b") the quotes of "a" rule out "b".
    if (before[i] == '(' || before[i] == ')' || before[i] == ';' || before[i] == '"') return false;
  }
  size_t end = open;
  while (end > 0 && before[end - 1] == ' ') --end;
  size_t start = end;
  while (start > 0 && IsWordChar(before[start - 1])) --start;
  // The whole word is compared, so a longer name ending in "Localize" doesn't match, while a
  // member call such as texts.Localize does, as the word stops at the dot.
  const std::string_view name = before.substr(start, end - start);
  for (const char* call : LOCALIZING_CALLS) {
    if (name == call) return true;
  }
  return false;
}

// A storage tree: its first element, after the prolog and comments, is a folder.
bool RootIsFolder(const std::string& text) {
  // Looks only at the start of the text and doesn't parse it, so XML of other kinds can be passed
  // over. A comment or prolog that never closes counts as no folder.
  size_t at = 0;
  while ((at = text.find('<', at)) != std::string::npos) {
    if (text.compare(at, 4, "<!--") == 0) {
      at = text.find("-->", at);
      if (at == std::string::npos) return false;
    } else if (text.compare(at, 2, "<?") == 0) {
      at = text.find("?>", at);
      if (at == std::string::npos) return false;
    } else {
      return text.compare(at, 7, "<folder") == 0;
    }
  }
  return false;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Forward slashes on every platform, which the "/tests/" filter in CheckTree relies on.
std::string Relative(const fs::path& path, const fs::path& root) { return fs::relative(path, root).generic_string(); }

}  // namespace

// A slash wins over a dot: "shop/title" gives "shop" and "quest.intro.text" gives "quest". A key
// with neither is returned whole, since substr up to npos takes everything.
std::string NamespaceOf(const std::string& key) {
  const size_t slash = key.find('/');
  if (slash != std::string::npos) return key.substr(0, slash);
  return key.substr(0, key.find('.'));
}

void CollectLayouts(const std::string& text, const std::string& file, Uses& uses, std::set<std::string>& paths) {
  const SourceNode root = ParseXml(text, file);
  for (const SourceNode& section : root.children) {
    if (!section.IsFolder() || section.Name() != "Layouts") continue;
    for (const SourceNode& window : section.children) {
      if (!window.IsFolder()) continue;
      // Paths are relative to the window, whose own name isn't part of them. They are gathered per
      // window and then merged into the set that covers all layouts.
      std::set<std::string> windowPaths;
      WalkLayout(window, "", file, uses, windowPaths);
      // Windows bind their elements by a path from the root, widgets by a
      // path from their own element: every tail of a path names one.
      for (const std::string& p : windowPaths) {
        paths.insert(p);
        // "Top/Bar/Title" also adds "Bar/Title" and "Title". CollectCode uses the set to keep such
        // element paths from being taken for text keys.
        for (size_t at = p.find('/'); at != std::string::npos; at = p.find('/', at + 1)) paths.insert(p.substr(at + 1));
      }
    }
  }
}

void CollectContent(const std::string& text, const std::string& file, Uses& uses) {
  WalkContent(ParseXml(text, file), file, uses);
}

// A small scanner, not a C++ parser: it steps over comments, preprocessor lines, character and raw
// literals and looks at ordinary strings. Each branch must leave i on the last character it
// consumed, since the loop adds one more.
void CollectCode(const std::string& text, const std::string& file, const std::set<std::string>& namespaces,
                 const std::set<std::string>& paths, Uses& uses, Uses& prefixes) {
  int32_t line = 1;
  size_t lineStart = 0;
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (c == '\n') {
      ++line;
      lineStart = i + 1;
    } else if (c == '/' && i + 1 < n && text[i + 1] == '/') {
      while (i < n && text[i] != '\n') ++i;
      // Steps back so that the loop lands on the line end itself and the newline branch counts it.
      --i;
    } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      i += 2;
      while (i + 1 < n && !(text[i] == '*' && text[i + 1] == '/')) {
        if (text[i] == '\n') {
          ++line;
          lineStart = i + 1;
        }
        ++i;
      }
      ++i;
    } else if (c == '#' && text.find_first_not_of(" \t", lineStart) == i) {
      // Preprocessor lines (the includes' paths) name no terms.
      while (i < n && text[i] != '\n') ++i;
      --i;
    } else if (c == '\'') {
      // Character literals are skipped because a '"' in one would otherwise open a string and turn
      // the rest of the line inside out. A backslash skips two characters, so an escaped quote
      // doesn't end the literal.
      ++i;
      while (i < n && text[i] != '\'') i += text[i] == '\\' ? 2 : 1;
    } else if (c == 'R' && i + 1 < n && text[i + 1] == '"' && (i == 0 || !IsWordChar(text[i - 1]))) {
      // A raw literal: skipped whole (tests' and fixtures' texts).
      const size_t open = text.find('(', i);
      if (open == std::string::npos) return;
      // The closing mark repeats the delimiter: for R"xy( the text between quote and parenthesis
      // is "xy", and the literal ends at )xy". If no end is found, the scan of this file stops.
      const std::string close = ")" + text.substr(i + 2, open - i - 2) + "\"";
      const size_t end = text.find(close, open);
      if (end == std::string::npos) return;
      // The jump below passes over these line ends, so they are counted here to keep later line
      // numbers right.
      line += static_cast<int32_t>(std::count(text.begin() + static_cast<std::ptrdiff_t>(i),
                                              text.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
      i = end + close.size() - 1;
    } else if (c == '"') {
      std::string value;
      size_t j = i + 1;
      while (j < n && text[j] != '"' && text[j] != '\n') {
        if (text[j] == '\\' && j + 1 < n) {
          // Keeps the character after a backslash as it stands; the point is that an escaped quote
          // doesn't end the string.
          value += text[j + 1];
          j += 2;
        } else {
          value += text[j++];
        }
      }
      const std::string_view before(text.data() + lineStart, i - lineStart);
      const size_t next = text.find_first_not_of(" \t", j + 1);
      // A literal followed by '+' is the start of a key completed at run time, as in "shop/tab/" +
      // id, so it is checked as a prefix and not as a whole key.
      Uses& into = next != std::string::npos && text[next] == '+' ? prefixes : uses;
      // A prefix may end in a slash, which IsSlashKey refuses. Adding a letter tests the rest of
      // its form: "shop/tab/" is tried as "shop/tab/x".
      const bool slashKey = IsSlashKey(value) || (value.size() > 1 && value.back() == '/' && IsSlashKey(value + "x"));
      // With no localizing call before it, a literal counts only if its first part is a known
      // namespace and it is no element path, which leaves out file paths and the like.
      if (slashKey && paths.count(value) == 0 &&
          (namespaces.count(NamespaceOf(value)) != 0 || AfterLocalizingCall(before))) {
        // Goes to the prefixes or the uses, as chosen by what follows the literal.
        Use(into, value, At(file, line));
      } else if (IsContentKey(value) && AfterLocalizingCall(before)) {
        // Reached by dotted keys and by slash keys that are also element paths; for both, only the
        // localizing call shows that a text is meant.
        Use(into, value, At(file, line));
      }
      i = j;
    }
  }
}

// Reports a missing text once per language, so a used key absent from two tables gives two
// problems. Unused keys are counted but aren't problems in themselves.
CheckResult Check(const std::vector<LanguageTable>& tables, const Uses& uses, const Uses& prefixes) {
  CheckResult result;
  result.Used = uses.size();
  for (const auto& [prefix, where] : prefixes) {
    for (const LanguageTable& t : tables) {
      // The terms are sorted, so the first one not below the prefix is the only one to test: if
      // "shop/tab/" leads to "shop/title", no term starts with it.
      const auto it = t.Terms.lower_bound(prefix);
      if (it == t.Terms.end() || it->first.compare(0, prefix.size(), prefix) != 0) {
        result.Problems.push_back(where + ": no term of " + t.Name + " starts with '" + prefix + "'");
      }
    }
  }
  for (const auto& [key, where] : uses) {
    for (const LanguageTable& t : tables) {
      if (t.Terms.count(key) == 0) result.Problems.push_back(where + ": '" + key + "' has no text in " + t.Name);
    }
  }
  // The union of all tables, so a term that only one language has is still compared with the
  // others.
  std::set<std::string> all;
  for (const LanguageTable& t : tables) {
    for (const auto& [key, term] : t.Terms) all.insert(key);
  }
  for (const std::string& key : all) {
    // A key made from a prefix counts as used.
    bool made = false;
    for (const auto& [prefix, where] : prefixes) made = made || key.compare(0, prefix.size(), prefix) == 0;
    if (uses.count(key) == 0 && !made) ++result.Unused;
    const LanguageTable* first = nullptr;
    const Term* firstTerm = nullptr;
    for (const LanguageTable& t : tables) {
      const auto it = t.Terms.find(key);
      if (it == t.Terms.end()) {
        // A used key is told above already.
        if (uses.count(key) == 0) {
          // No use gives a place to point at here, so the problem is placed in the file of the
          // first language that has the key. One always does, as the key came from the tables.
          for (const LanguageTable& other : tables) {
            const auto has = other.Terms.find(key);
            if (has == other.Terms.end()) continue;
            result.Problems.push_back(has->second.File + ": '" + key + "' has no text in " + t.Name);
            break;
          }
        }
        continue;
      }
      if (first == nullptr) {
        // The first table that has the key becomes the measure for the rest, so each later
        // language is compared once with it and not with every other.
        first = &t;
        firstTerm = &it->second;
        continue;
      }
      const Term& term = it->second;
      // A term with forms is a counted text, one without is plain. The languages may differ in
      // which forms they have, but not in whether there are any.
      if (term.Forms.empty() != firstTerm->Forms.empty()) {
        result.Problems.push_back(term.File + ": '" + key + "' is " + (term.Forms.empty() ? "a plain" : "a counted") +
                                  " text in " + t.Name + " but not in " + first->Name);
      }
      // Compares which numbers occur, not their order or how often: "{0} of {1}" matches "{1}:
      // {0}". The forms are taken together, so a singular may leave out {0} when another form has
      // it.
      auto placeholders = [](const Term& x) {
        std::set<int32_t> found;
        for (int32_t p : Placeholders(x.Text)) found.insert(p);
        for (const auto& [category, form] : x.Forms) {
          for (int32_t p : Placeholders(form)) found.insert(p);
        }
        return found;
      };
      if (placeholders(term) != placeholders(*firstTerm)) {
        result.Problems.push_back(term.File + ": '" + key + "' has other {N} placeholders in " + t.Name + " than in " +
                                  first->Name);
      }
    }
  }
  return result;
}

CheckResult CheckTree(const std::string& rootText) {
  const fs::path root(rootText);
  const std::vector<LanguageTable> tables =
      ReadLanguages((root / "content" / "localization").string(), "content/localization");
  Uses uses;
  std::set<std::string> paths;
  std::vector<fs::path> xml;
  for (const auto& entry : fs::recursive_directory_iterator(root / "content")) {
    if (entry.is_regular_file() && entry.path().extension() == ".xml") xml.push_back(entry.path());
  }
  // Directory order isn't fixed. Sorting makes the place kept for a key used in several files the
  // same on every run.
  std::sort(xml.begin(), xml.end());
  for (const fs::path& file : xml) {
    const std::string text = ReadFile(file);
    const std::string shown = Relative(file, root);
    // A layouts file holds a "Layouts" section; others are content sources.
    if (text.find("<folder name=\"Layouts\">") != std::string::npos) {
      CollectLayouts(text, shown, uses, paths);
    } else if (RootIsFolder(text)) {
      // Other XML (the balance room lists, test presets) holds no texts.
      CollectContent(text, shown, uses);
    }
  }
  // Filled after all XML is read and before any code is. Only slash keys matter, since CollectCode
  // asks for a namespace only for that form.
  std::set<std::string> namespaces;
  for (const LanguageTable& t : tables) {
    for (const auto& [key, term] : t.Terms) {
      if (key.find('/') != std::string::npos) namespaces.insert(NamespaceOf(key));
    }
  }
  for (const auto& [key, where] : uses) {
    // Uses count as well as terms, so code keys are still found in a namespace that has no text in
    // any language yet.
    if (key.find('/') != std::string::npos) namespaces.insert(NamespaceOf(key));
  }
  std::vector<fs::path> code;
  for (const char* folder : {"client", "app", "servers"}) {
    std::error_code error;
    // A tree without one of these folders is accepted; the folder is passed over.
    if (!fs::is_directory(root / folder, error)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      const fs::path& p = entry.path();
      if (!entry.is_regular_file() || (p.extension() != ".cpp" && p.extension() != ".h")) continue;
      const std::string rel = Relative(p, root);
      // The path starts with the folder name, so "client/tests/a.cpp" is left out as well as tests
      // deeper down.
      if (rel.find("/tests/") != std::string::npos) continue;
      code.push_back(p);
    }
  }
  std::sort(code.begin(), code.end());
  Uses prefixes;
  // The namespaces stay fixed while uses grows, so what is found in one file doesn't depend on the
  // files scanned before it.
  for (const fs::path& file : code) CollectCode(ReadFile(file), Relative(file, root), namespaces, paths, uses, prefixes);
  return Check(tables, uses, prefixes);
}

}  // namespace Tools::Terms
