#pragma once

// The term tables of content/localization/: a folder per language, named by
// its code ("en", "de"), holding "language.json" (the language's name, code,
// plural rule, number format and the assets it names) and any number of
// term files ("heroes.json", "battle.json"...), each {"terms":{"key":
// "text", "key2":{"one":"{0} hero","other":"{0} heroes"}}}. The files of a
// language are merged into one language source, the form the client reads:
//   {"language":"English","code":"en","plural":"one_other",
//    "number":{"group":",","decimal":"."},"assets":[...],"terms":{...}}
// A key is in one file of its language only, so that several people add
// terms to files of their own without touching each other's.

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace Tools::Terms {

// A fault in a term file: "file: entry: reason".
class TermError : public std::runtime_error {
 public:
  TermError(std::string file, std::string entry, std::string reason);
  const std::string& File() const { return mFile; }
  const std::string& Entry() const { return mEntry; }
  const std::string& Reason() const { return mReason; }

 private:
  std::string mFile;
  std::string mEntry;
  std::string mReason;
};

struct Term {
  // A plain text, or the forms of a counted text by plural category
  // ("one", "other"); the text is then the "other" form.
  std::string Text;
  std::map<std::string, std::string> Forms;
  // The file it came from (for messages), as given to the reader.
  std::string File;
};

struct LanguageTable {
  std::string Name;
  std::string Code;
  // "one_other" (one for exactly 1, other for every other count) or
  // "other" (one form for every count).
  std::string Plural = "one_other";
  std::string Group = ",";
  std::string Decimal = ".";
  std::vector<std::string> Assets;
  std::map<std::string, Term> Terms;
  // The plural categories the rule uses, in order.
  std::vector<std::string> Categories() const;
};

// The plural categories of a rule; empty for an unknown rule.
std::vector<std::string> PluralCategories(const std::string& rule);

// Reads one language's folder. `shown` is how files are named in messages
// ("content/localization/en"). Throws TermError for a file that is no term
// file, a key twice, a plural term whose forms are not the rule's, ...
LanguageTable ReadLanguageFolder(const std::string& folder, const std::string& shown);
// Every language folder under `root` (sorted by code); a root without any
// is refused.
std::vector<LanguageTable> ReadLanguages(const std::string& root, const std::string& shown);

// The parts of a language folder read from texts (tests, fuzzing): the
// header's text and the term files' texts by file name.
LanguageTable ParseLanguage(const std::string& code, const std::string& header,
                            const std::map<std::string, std::string>& termFiles, const std::string& shown);

// The merged language source of a table (keys sorted).
std::string ToSource(const LanguageTable& table);

// The "{N}" placeholders a text uses, sorted, each once.
std::vector<int32_t> Placeholders(const std::string& text);

}  // namespace Tools::Terms
