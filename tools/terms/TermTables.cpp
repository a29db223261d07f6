/*
 * Reads a folder of JSON files per language into a LanguageTable and writes a table back as one
 * merged JSON text. Control runs from ReadLanguages to ReadLanguageFolder, which loads the files,
 * and on to ParseLanguage, which works on texts alone. The header goes first, because its plural
 * rule decides which forms a counted term must have; the term files then add to the same table one
 * after another. A fault in a file's content throws a TermError, so no half-filled table reaches
 * the caller.
 */
#include "tools/terms/TermTables.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "platform/json/Json.h"

namespace Tools::Terms {

namespace fs = std::filesystem;
namespace Json = Platform::Json;

namespace {

constexpr const char* HEADER = "language.json";

// `shown` serves the message alone. Binary mode keeps the bytes as they are, without newline
// translation.
std::string ReadText(const fs::path& path, const std::string& shown) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw TermError(shown, "", "can't be read");
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Whatever the parser throws becomes a TermError, so that the message names the file. The entry
// stays empty, as no key is known yet.
Json::Value ParseFile(const std::string& text, const std::string& file) {
  try {
    return Json::ParseObject(text);
  } catch (const std::exception& e) {
    throw TermError(file, "", std::string("is not a JSON object: ") + e.what());
  }
}

// Refuses unknown members, so a misspelt "plurals" is reported instead of leaving the default rule
// silently in force.
void OnlyMembers(const Json::Value& object, const std::set<std::string>& allowed, const std::string& file) {
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (allowed.count(it.key()) == 0) throw TermError(file, it.key(), "is no member a term file knows");
  }
}

// A missing optional member and an empty one both give an empty string; a caller that must tell
// them apart checks for the member first.
std::string Text(const Json::Value& object, const char* key, const std::string& file, bool required) {
  const auto it = object.find(key);
  if (it == object.end()) {
    if (required) throw TermError(file, key, "is missing");
    return {};
  }
  if (!it->is_string()) throw TermError(file, key, "is not a text");
  return it->get<std::string>();
}

// A key: letters, digits and "_./-" only, no space, not empty.
bool IsKey(const std::string& key) {
  if (key.empty()) return false;
  for (char c : key) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '.' || c == '/' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// Needs table.Code set beforehand, since the header's code is compared with it.
void ReadHeader(LanguageTable& table, const std::string& text, const std::string& file) {
  const Json::Value root = ParseFile(text, file);
  OnlyMembers(root, {"language", "code", "plural", "number", "assets"}, file);
  table.Name = Text(root, "language", file, true);
  const std::string code = Text(root, "code", file, true);
  if (table.Name.empty()) throw TermError(file, "language", "is empty");
  if (code != table.Code) throw TermError(file, "code", "is '" + code + "', not the folder's '" + table.Code + "'");
  // Read only when present, so a header without it keeps the table's default, "one_other".
  if (root.contains("plural")) table.Plural = Text(root, "plural", file, true);
  // Runs for the default too. Past this point the rule has at least one category, which ReadTerms
  // relies on.
  if (PluralCategories(table.Plural).empty()) throw TermError(file, "plural", "names no rule: '" + table.Plural + "'");
  if (const auto number = root.find("number"); number != root.end()) {
    if (!number->is_object()) throw TermError(file, "number", "is not an object");
    OnlyMembers(*number, {"group", "decimal"}, file);
    if (number->contains("group")) table.Group = Text(*number, "group", file, true);
    if (number->contains("decimal")) table.Decimal = Text(*number, "decimal", file, true);
    // An empty group mark is accepted; an empty decimal mark is not.
    if (table.Decimal.empty()) throw TermError(file, "number", "has an empty decimal mark");
  }
  if (const auto assets = root.find("assets"); assets != root.end()) {
    if (!assets->is_array()) throw TermError(file, "assets", "is not a list");
    for (const Json::Value& a : *assets) {
      if (!a.is_string()) throw TermError(file, "assets", "holds something that is not a text");
      table.Assets.push_back(a.get<std::string>());
    }
  }
}

// Adds one file's terms to the table. Terms of earlier files are already in it, which is how a key
// shared by two files is found.
void ReadTerms(LanguageTable& table, const std::string& text, const std::string& file) {
  const Json::Value root = ParseFile(text, file);
  OnlyMembers(root, {"terms"}, file);
  const auto terms = root.find("terms");
  if (terms == root.end() || !terms->is_object()) throw TermError(file, "terms", "is not an object");
  const std::vector<std::string> categories = table.Categories();
  for (auto it = terms->begin(); it != terms->end(); ++it) {
    const std::string& key = it.key();
    if (!IsKey(key)) throw TermError(file, key, "is no key (letters, digits and _ . / - only)");
    if (const auto known = table.Terms.find(key); known != table.Terms.end()) {
      throw TermError(file, key, "is already in " + known->second.File);
    }
    Term term;
    term.File = file;
    if (it->is_string()) {
      term.Text = it->get<std::string>();
    } else if (it->is_object()) {
      for (auto form = it->begin(); form != it->end(); ++form) {
        if (std::find(categories.begin(), categories.end(), form.key()) == categories.end()) {
          throw TermError(file, key, "has the form '" + form.key() + "', which the rule " + table.Plural + " does not use");
        }
        if (!form->is_string()) throw TermError(file, key, "has a form that is not a text");
        term.Forms[form.key()] = form->get<std::string>();
      }
      // With the loop above this makes the forms exactly the rule's categories: under "one_other",
      // a term with "other" alone is refused for lacking 'one'. ToSource counts on that.
      for (const std::string& c : categories) {
        if (term.Forms.count(c) == 0) throw TermError(file, key, "lacks the plural form '" + c + "'");
      }
      // Both known rules contain "other", so at() finds it here; a new rule would need that
      // category as well.
      term.Text = term.Forms.at("other");
    } else {
      throw TermError(file, key, "is neither a text nor plural forms");
    }
    table.Terms.emplace(key, std::move(term));
  }
}

}  // namespace

// The base class is initialised before the members, so the message is built while the three
// strings are still whole; only then are they moved. An empty entry drops out: "en/a.json: can't
// be read".
TermError::TermError(std::string file, std::string entry, std::string reason)
    : std::runtime_error(file + (entry.empty() ? std::string() : ": '" + entry + "'") + ": " + reason),
      mFile(std::move(file)),
      mEntry(std::move(entry)),
      mReason(std::move(reason)) {}

std::vector<std::string> PluralCategories(const std::string& rule) {
  if (rule == "one_other") return {"one", "other"};
  if (rule == "other") return {"other"};
  return {};
}

std::vector<std::string> LanguageTable::Categories() const { return PluralCategories(Plural); }

LanguageTable ParseLanguage(const std::string& code, const std::string& header,
                            const std::map<std::string, std::string>& termFiles, const std::string& shown) {
  LanguageTable table;
  table.Code = code;
  ReadHeader(table, header, shown + "/" + HEADER);
  for (const auto& [name, text] : termFiles) ReadTerms(table, text, shown + "/" + name);
  return table;
}

LanguageTable ReadLanguageFolder(const std::string& folder, const std::string& shown) {
  const fs::path root(folder);
  std::error_code error;
  // With an error_code the call returns false instead of throwing, so a path that can't be
  // examined also ends as a TermError.
  if (!fs::is_directory(root, error)) throw TermError(shown, "", "is no folder");
  const fs::path header = root / HEADER;
  if (!fs::is_regular_file(header, error)) throw TermError(shown, HEADER, "is missing");
  // Sorted by name, because directory order is unspecified. A key in both battle.json and
  // heroes.json is thus reported in heroes.json on every run.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(root)) {
    const std::string name = entry.path().filename().string();
    // The header is left out because ReadTerms would refuse its members. Subfolders and files with
    // other extensions are ignored.
    if (!entry.is_regular_file() || entry.path().extension() != ".json" || name == HEADER) continue;
    files[name] = ReadText(entry.path(), shown + "/" + name);
  }
  // The folder's last path part becomes the code, so `folder` must not end in a slash: filename()
  // would then be empty and not match a header's "en".
  return ParseLanguage(root.filename().string(), ReadText(header, shown + "/" + HEADER), files, shown);
}

std::vector<LanguageTable> ReadLanguages(const std::string& root, const std::string& shown) {
  std::error_code error;
  if (!fs::is_directory(root, error)) throw TermError(shown, "", "is no folder");
  std::vector<std::string> codes;
  for (const auto& entry : fs::directory_iterator(root)) {
    // Loose files beside the folders are skipped, but any folder counts as a language and fails
    // without a header.
    if (entry.is_directory()) codes.push_back(entry.path().filename().string());
  }
  std::sort(codes.begin(), codes.end());
  std::vector<LanguageTable> out;
  for (const std::string& code : codes) {
    out.push_back(ReadLanguageFolder((fs::path(root) / code).string(), shown + "/" + code));
  }
  if (out.empty()) throw TermError(shown, "", "holds no language folder");
  return out;
}

std::string ToSource(const LanguageTable& table) {
  Json::OrderedValue terms = Json::OrderedValue::object();
  for (const auto& [key, term] : table.Terms) {
    if (term.Forms.empty()) {
      terms[key] = term.Text;
    } else {
      Json::OrderedValue forms = Json::OrderedValue::object();
      // Written in the rule's order. at() throws if a form is absent, so a table built by hand
      // must hold every category.
      for (const std::string& c : table.Categories()) forms[c] = term.Forms.at(c);
      terms[key] = forms;
    }
  }
  Json::OrderedValue root = Json::OrderedValue::object();
  root["language"] = table.Name;
  root["code"] = table.Code;
  root["plural"] = table.Plural;
  root["number"] = Json::OrderedValue{{"group", table.Group}, {"decimal", table.Decimal}};
  root["assets"] = table.Assets;
  root["terms"] = terms;
  return root.dump(1);
}

std::vector<int32_t> Placeholders(const std::string& text) {
  std::set<int32_t> found;
  // Resumes one character after the last '{', so "{{0}" still yields 0, while "{}" and "{x}" yield
  // nothing.
  for (size_t at = text.find('{'); at != std::string::npos; at = text.find('{', at + 1)) {
    // At most three digits are read, so n can't overflow. In "{1234}" reading stops at the 4,
    // which is no '}', and nothing is added; "{07}" counts as 7.
    size_t end = at + 1;
    int32_t n = 0;
    while (end < text.size() && end - at <= 3 && text[end] >= '0' && text[end] <= '9') n = n * 10 + (text[end++] - '0');
    if (end > at + 1 && end < text.size() && text[end] == '}') found.insert(n);
  }
  return std::vector<int32_t>(found.begin(), found.end());
}

}  // namespace Tools::Terms
