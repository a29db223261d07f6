/*
 * Parses the input twice and compares the results, then installs the parsed source in the static
 * localization manager and queries it language by language. That manager is state shared by the
 * whole process, so it is emptied again before the final return. Failed lookups are gathered in
 * one flag instead of returning at once, which keeps that reset reachable.
 */
#include "fuzz/bodies/ViewTextsFuzz.h"

#include <climits>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "client/app/localization/LocalizationController.h"

namespace App::View::Fuzz {

namespace L = Client::Localization;

bool ReadViewTexts(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  L::LanguageSource source;
  try {
    source = L::LanguageSource::Parse(text);
  } catch (const std::exception&) {
    // Refused with a reason: nothing else to check.
    return true;
  }
  // Outside the try on purpose: text accepted once must parse again, so an exception here escapes
  // to the caller.
  const L::LanguageSource again = L::LanguageSource::Parse(text);
  if (again.Languages.size() != source.Languages.size()) return false;
  for (size_t i = 0; i < source.Languages.size(); ++i) {
    if (again.Languages[i].Terms != source.Languages[i].Terms) return false;
    if (again.Languages[i].Plurals != source.Languages[i].Plurals) return false;
  }
  // Every lookup of a read source answers: each language's terms, counted
  // ones for any count, numbers at the ends of the range.
  std::vector<std::string> names;
  for (const L::LanguageData& l : source.Languages) names.push_back(l.Name);
  bool ok = true;
  L::LocalizationManager::UseSources({source});
  for (const L::LanguageData& l : source.Languages) {
    L::LocalizationManager::SetCurrentLanguage(l.Name, l.Code);
    for (const auto& [term, value] : l.Terms) ok = ok && L::LocalizationManager::GetTranslation(term).has_value();
    for (const auto& [term, forms] : l.Plurals) {
      // LLONG_MIN has no positive int64_t counterpart, so plural code that negates the count would
      // overflow.
      for (int64_t count : {int64_t{0}, int64_t{1}, int64_t{2}, int64_t{LLONG_MIN}}) {
        ok = ok && L::LocalizationManager::GetPluralTranslation(term, count).has_value();
      }
    }
    ok = ok && !L::LocalizationManager::FormatNumber(LLONG_MIN).empty();
  }
  L::LocalizationManager::UseSources({});
  L::LocalizationManager::SetCurrentLanguage("", "");
  return ok;
}

}  // namespace App::View::Fuzz
