#pragma once

// The term check: every key the client shows is collected from where it is
// named, and each language's table must hold it.
//   - layouts (content/ui/*.xml): an element's `term`;
//   - window code (client/, app/, servers/ sources outside tests/): string
//     literals shaped like a key ("window/settings") whose namespace (the
//     part before the first '/') the tables or the content use, or that a
//     localizing call takes directly (Localize("..."), LocalizeCount,
//     Localized, SetTerm, SetCaptionTerm); element paths of the layouts are
//     no keys;
//   - content sources (content/**/*.xml: items, heroes, abilities, missions,
//     quests, mail, tutorial...): the values of the fields that hold texts
//     (Name, Description, DisplayName, ProgressMessage, TitleKey,
//     NameLocalizeTag, text, missclick..., see TEXT_FIELDS) shaped like a
//     key.
// Problems: a key used but missing from a language, a key in one language
// and not another, a counted term in one and a plain one in another, texts
// of one key with different "{N}" placeholders.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/terms/TermTables.h"

namespace Tools::Terms {

// Where a key is named: "file:line".
using Uses = std::map<std::string, std::string>;

// Keys of a layouts file's `term` values; element paths (every suffix of
// every path, "panel/title" of "IngameSettings/panel/title") go into
// `paths`. Throws TermError for a file that is no storage XML.
void CollectLayouts(const std::string& text, const std::string& file, Uses& uses, std::set<std::string>& paths);
// Keys of a content source's text fields.
void CollectContent(const std::string& text, const std::string& file, Uses& uses);
// Keys of a C++ source, as above. A literal that a '+' follows starts keys
// made in code ("rune_perk/" + index): it goes into `prefixes`, and some key
// of each language must start with it.
void CollectCode(const std::string& text, const std::string& file, const std::set<std::string>& namespaces,
                 const std::set<std::string>& paths, Uses& uses, Uses& prefixes);

// The key's namespace: the part before its first '/', or before its first
// '.' when it has no '/'.
std::string NamespaceOf(const std::string& key);

struct CheckResult {
  // One line per problem.
  std::vector<std::string> Problems;
  // Keys of the tables no collected source names (servers and offers may
  // still send them).
  size_t Unused = 0;
  size_t Used = 0;
};

CheckResult Check(const std::vector<LanguageTable>& tables, const Uses& uses, const Uses& prefixes = {});

// The whole check over a source tree: content/localization/, content/,
// client/, app/ and servers/ under `root`.
CheckResult CheckTree(const std::string& root);

}  // namespace Tools::Terms
