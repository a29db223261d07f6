// The packager's language sources: a language's own file and the files
// that add terms to it ("<name>.<code>.json") become one source per
// language, whatever order they come in; a file that is no source is
// refused with its name.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/json/Json.h"
#include "tools/packager/Packager.h"

namespace {

const char* const OWN = R"({"language":"English","code":"en","terms":{"button/ok":"OK","a":"own"},"assets":["Fonts/X"]})";
const char* const EXTRA = R"({"language":"English","code":"en","terms":{"window/mail":"Mail","a":"extra"}})";

}  // namespace

TEST(PackagerLanguages, AddedTermsJoinTheLanguageInEitherOrder) {
  for (bool ownFirst : {true, false}) {
    Tools::Packager::PackageInput input;
    if (ownFirst) Tools::Packager::AddLanguageSource(input, "en.json", OWN);
    Tools::Packager::AddLanguageSource(input, "screens.en.json", EXTRA);
    if (!ownFirst) Tools::Packager::AddLanguageSource(input, "en.json", OWN);
    ASSERT_EQ(input.Languages.size(), 1u) << ownFirst;
    const auto merged = Platform::Json::ParseObject(input.Languages.at("en"));
    EXPECT_EQ(merged["language"], "English");
    EXPECT_EQ(merged["assets"].size(), 1u) << "the own file's assets stay";
    EXPECT_EQ(merged["terms"]["button/ok"], "OK");
    EXPECT_EQ(merged["terms"]["window/mail"], "Mail");
    // A term both name keeps the language's own text.
    EXPECT_EQ(merged["terms"]["a"], "own") << ownFirst;
  }
}

TEST(PackagerLanguages, ALanguageOfAddedTermsOnly) {
  Tools::Packager::PackageInput input;
  Tools::Packager::AddLanguageSource(input, "screens.de.json", R"({"language":"German","code":"de","terms":{"x":"y"}})");
  ASSERT_EQ(input.Languages.count("de"), 1u);
  EXPECT_EQ(Platform::Json::ParseObject(input.Languages.at("de"))["terms"]["x"], "y");
}

TEST(PackagerLanguages, NotASourceNamesTheFile) {
  const struct {
    const char* file;
    const char* text;
  } cases[] = {{"screens.en.json", "not json"}, {"screens.en.json", R"({"terms":[]})"}, {"en.txt", "{}"}};
  for (const auto& c : cases) {
    Tools::Packager::PackageInput input;
    try {
      Tools::Packager::AddLanguageSource(input, c.file, c.text);
      ADD_FAILURE() << c.text << " was taken";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.file), std::string::npos) << e.what();
    }
    EXPECT_TRUE(input.Languages.empty());
  }
}
