// The term tables: a language's files merged into one source (a key in one
// file only, counted terms with the rule's forms), a fault naming its file
// and entry; the check finding every key the layouts, the window code and
// the content name, and the sample tree holding each in every language.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "client/app/localization/LocalizationController.h"
#include "testing/TreePaths.h"
#include "tools/terms/TermCheck.h"
#include "tools/terms/TermTables.h"

namespace {

using Tools::Terms::LanguageTable;
using Tools::Terms::TermError;

// The header of a language: its name, its code, which must match the folder's, the plural rule
// that decides which forms a counted term needs, and the number marks.
const char* const ENGLISH = R"({"language":"English","code":"en","plural":"one_other","number":{"group":",","decimal":"."}})";

// Parses as the language folder "en" and gives the refusal's text, or "(read)" when nothing is
// refused. The last argument is the path that messages put before a file's name.
std::string Fault(const std::string& header, const std::map<std::string, std::string>& files) {
  try {
    Tools::Terms::ParseLanguage("en", header, files, "loc/en");
  } catch (const TermError& e) {
    return e.what();
  }
  return "(read)";
}

// Builds a table without parsing, so its terms have no file. A problem that can be placed only by
// its term then starts with a bare ": ", as the check's test expects.
LanguageTable Table(const std::string& name, const std::map<std::string, std::string>& terms) {
  LanguageTable t;
  t.Name = name;
  for (const auto& [k, v] : terms) t.Terms[k].Text = v;
  return t;
}

}  // namespace

TEST(TermTables, TheFilesOfALanguageMergeIntoTheSourceTheClientReads) {
  const LanguageTable table = Tools::Terms::ParseLanguage(
      "en", ENGLISH,
      {{"heroes.json", R"({"terms":{"heroes/title":"Heroes","heroes/count":{"one":"{0} hero","other":"{0} heroes"}}})"},
       {"store.json", R"({"terms":{"store/buy":"Buy"}})"}},
      "loc/en");
  ASSERT_EQ(table.Terms.size(), 3u);
  // A merged term remembers the file it came from, so that a later fault can name it.
  EXPECT_EQ(table.Terms.at("heroes/title").File, "loc/en/heroes.json");
  EXPECT_EQ(table.Terms.at("store/buy").File, "loc/en/store.json");

  // What the client makes of the merged text: every term, the counted one
  // by its forms, the number marks.
  const auto source = Client::Localization::LanguageSource::Parse(Tools::Terms::ToSource(table));
  // The client's own parser reads the merged text, so a change of format on one side alone fails
  // here.
  ASSERT_EQ(source.Languages.size(), 1u);
  const auto& language = source.Languages[0];
  EXPECT_EQ(language.Name, "English");
  EXPECT_EQ(language.Code, "en");
  EXPECT_EQ(language.Terms.at("heroes/title"), "Heroes");
  // A counted term shows up twice: its "other" form serves as the plain text, and the forms are
  // kept by name in Plurals.
  EXPECT_EQ(language.Terms.at("heroes/count"), "{0} heroes");
  EXPECT_EQ(language.Plurals.at("heroes/count").at("one"), "{0} hero");
  // Under the rule one_other just the count 1 takes "one"; 0 goes with 2 to "other".
  EXPECT_STREQ(language.Category(1), "one");
  EXPECT_STREQ(language.Category(0), "other");
  EXPECT_STREQ(language.Category(2), "other");
  EXPECT_EQ(language.Number.Group, ",");
}

TEST(TermTables, AFaultNamesItsFileAndEntry) {
  // The map keeps the files in name order, so of two files that share a key b.json is the one
  // refused, and its message points back to a.json. The plural cases cover both directions: a form
  // the rule needs but the term lacks, and a form the rule does not use.
  const std::vector<std::pair<std::map<std::string, std::string>, std::string>> cases{
      {{{"a.json", "not json"}}, "loc/en/a.json: is not a JSON object"},
      {{{"a.json", R"({"terms":{"x/y":"X"}})"}, {"b.json", R"({"terms":{"x/y":"Y"}})"}},
       "loc/en/b.json: 'x/y': is already in loc/en/a.json"},
      {{{"a.json", R"({"terms":{"x y":"X"}})"}}, "loc/en/a.json: 'x y': is no key"},
      {{{"a.json", R"({"terms":{"x/y":7}})"}}, "loc/en/a.json: 'x/y': is neither a text nor plural forms"},
      {{{"a.json", R"({"terms":{"x/y":{"one":"1"}}})"}}, "loc/en/a.json: 'x/y': lacks the plural form 'other'"},
      {{{"a.json", R"({"terms":{"x/y":{"one":"1","few":"2","other":"3"}}})"}},
       "loc/en/a.json: 'x/y': has the form 'few', which the rule one_other does not use"},
      {{{"a.json", R"({"terms":{},"term":{}})"}}, "loc/en/a.json: 'term': is no member a term file knows"},
      {{{"a.json", R"({"words":{}})"}}, "loc/en/a.json: 'words': is no member"},
  };
  for (const auto& [files, expected] : cases) {
    const std::string message = Fault(ENGLISH, files);
    // Compares just the start, as some messages go on after the expected text.
    EXPECT_EQ(message.substr(0, expected.size()), expected) << message;
  }
  // Faults of the header are reported under language.json, although its text is passed in
  // directly. No term files are needed to reach them, and here the whole message must match.
  EXPECT_EQ(Fault(R"({"language":"English","code":"de"})", {}),
            "loc/en/language.json: 'code': is 'de', not the folder's 'en'");
  EXPECT_EQ(Fault(R"({"language":"English","code":"en","plural":"many"})", {}),
            "loc/en/language.json: 'plural': names no rule: 'many'");
  EXPECT_EQ(Fault(R"({"code":"en"})", {}), "loc/en/language.json: 'language': is missing");
}

TEST(TermTables, PlaceholdersAreTheBracedNumbers) {
  // The numbers come back sorted and without repeats, so two texts that place them in a different
  // order compare equal. {12} is one number, while {x} and {} do not count.
  EXPECT_EQ(Tools::Terms::Placeholders("{1} of {0}, {1} again, {x} and {} and {12}"), (std::vector<int32_t>{0, 1, 12}));
  EXPECT_EQ(Tools::Terms::Placeholders("none"), std::vector<int32_t>{});
}

TEST(TermCheck, KeysAreFoundWhereTheScreensNameThem) {
  Tools::Terms::Uses uses;
  std::set<std::string> paths;
  Tools::Terms::CollectLayouts(R"(<folder name="UI"><folder name="Layouts"><folder name="W">
  <folder name="panel"><folder name="title"><str name="term" value="window/title"/></folder>
    <folder name="Row"><folder name="label"/></folder></folder>
  </folder></folder></folder>)",
                               "Layouts.xml", uses, paths);
  EXPECT_EQ(uses.at("window/title"), "Layouts.xml:2");
  // The folders above the window and the window itself are left out. "title" is reachable both
  // through its parent and alone. Row lies inside panel but adds no path itself, and the label
  // below it starts a path of its own.
  EXPECT_EQ(paths, (std::set<std::string>{"panel", "panel/title", "title", "label"}));

  Tools::Terms::CollectContent(R"(<folder name="Items">
  <folder name="a"><str name="Name" value="item/a_name"/><str name="Icon" value="Icons/a"/></folder>
  <folder name="q"><str name="ProgressMessage" value="quest.q.progress"/><str name="MissionUid" value="mission.m"/></folder>
  <folder name="u"><str name="Name" value="Warden"/><str name="missclickOnRoom" value="tutorial/missclick_room"/></folder>
</folder>)",
                               "Items.xml", uses);
  // The message key has dots and the item's name a slash; both forms are taken as keys.
  EXPECT_EQ(uses.count("item/a_name"), 1u);
  EXPECT_EQ(uses.count("quest.q.progress"), 1u);
  EXPECT_EQ(uses.count("tutorial/missclick_room"), 1u);
  // Uids, assets and names that are no keys are not texts.
  EXPECT_EQ(uses.count("mission.m"), 0u);
  EXPECT_EQ(uses.count("Icons/a"), 0u);
  EXPECT_EQ(uses.count("Warden"), 0u);

  Tools::Terms::Uses code, prefixes;
  // The sample must not contain a closing parenthesis directly followed by a quote, since that
  // would end the outer literal early.
  Tools::Terms::CollectCode(R"(#include "window/not_a_term.h"
// "window/in_a_comment"
Bind(root, "panel/title");               // an element path
SetText(label, Localize("lobby/title"));  // a localizing call: any namespace
const char* kTerm = "window/known";       // a namespace the tables use
Find("wrapper/ability1");                 // an unknown namespace: no key
Localize("rune_perk/" + std::to_string(i));
auto s = R"x("window/raw")x";
)",
                            "W.cpp", {"window", "rune_perk"}, paths, code, prefixes);
  // The comparison is exact, so it also shows what is passed over: the include, the comment, the
  // element path, the unknown namespace and the raw string.
  EXPECT_EQ(code, (Tools::Terms::Uses{{"lobby/title", "W.cpp:4"}, {"window/known", "W.cpp:5"}}));
  // The key is finished at run time, so its fixed start is kept apart, to be checked against the
  // beginnings of terms.
  EXPECT_EQ(prefixes, (Tools::Terms::Uses{{"rune_perk/", "W.cpp:7"}}));
}

TEST(TermCheck, EveryLanguageMustHoldEveryKeyWithTheSamePlaceholders) {
  // English comes first and is what German is compared with. German lacks a/z and has another
  // placeholder in a/x; a/y becomes a counted text there in the next step.
  std::vector<LanguageTable> tables{Table("English", {{"a/x", "X {0}"}, {"a/y", "Y"}, {"a/z", "Z"}, {"p/1", "P"}}),
                                    Table("German", {{"a/x", "X {1}"}, {"a/y", "Y"}, {"p/1", "P"}})};
  tables[1].Terms["a/y"].Forms = {{"one", "Y"}, {"other", "Ys"}};
  // a/w is used but in neither table, so it is reported once per language at its place of use. p/
  // is satisfied by p/1, while nothing starts with q/. No code uses a/z, yet its absence from
  // German is still a problem.
  const Tools::Terms::CheckResult result =
      Tools::Terms::Check(tables, {{"a/x", "W.cpp:1"}, {"a/w", "W.cpp:2"}, {"a/y", "W.cpp:3"}},
                          {{"p/", "W.cpp:4"}, {"q/", "W.cpp:5"}});
  // A set, because the order in which problems are found is not part of the check.
  const std::set<std::string> problems(result.Problems.begin(), result.Problems.end());
  EXPECT_EQ(problems, (std::set<std::string>{
                          "W.cpp:2: 'a/w' has no text in English",
                          "W.cpp:2: 'a/w' has no text in German",
                          "W.cpp:5: no term of English starts with 'q/'",
                          "W.cpp:5: no term of German starts with 'q/'",
                          ": 'a/z' has no text in German",
                          ": 'a/x' has other {N} placeholders in German than in English",
                          ": 'a/y' is a counted text in German but not in English",
                      }));
  // Only a/z is left over: a/x and a/y are named directly, and p/1 counts as used through the
  // prefix p/.
  EXPECT_EQ(result.Unused, 1u);
}

// The sample tree: every term the screens, the content and the tutorial
// name has a text in English and German.
TEST(TermCheck, TheSourceTreeHasEveryTermInEveryLanguage) {
  const Tools::Terms::CheckResult result = Tools::Terms::CheckTree(CLIENT_SOURCE_DIR);
  // One failure per problem, so a single run lists all that is missing.
  for (const std::string& p : result.Problems) ADD_FAILURE() << p;
  // If the collectors stopped finding keys there would be nothing to miss and no problem to
  // report; this lower bound catches that.
  EXPECT_GT(result.Used, 700u);
}
