#pragma once

// The client's texts: a small translation package of ours (language
// sources with terms per language, a current language, translation of
// terms) and the game's static front over it. The built-in source
// "I2LanguagesCore" ships in the built-in resources and holds every
// language's "build_in" terms; the per-language source "I2ArvExternal"
// comes with the language's bundle ball "LOCALIZATION_<CODE>".
//
// A source is JSON: {"languages":[{"name":"English","code":"en",
// "terms":{"group/key":"text"}}], "assets":["Fonts/..."]}, or one language
// as {"language":"English","code":"en","terms":{...},"assets":[...]}. Its
// assets (the base fonts) lie where the source came from: the built-in
// resources, or the bundles. A language may name its plural rule
// ("plural": "one_other", the default, or "other") and its number marks
// ("number": {"group":",","decimal":"."}); a counted term holds its forms
// by category ("key": {"one":"{0} hero","other":"{0} heroes"}).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bundles/AssetBundle.h"

namespace Client::Localization {

struct NumberFormat {
  std::string Group = ",";
  std::string Decimal = ".";
};

struct LanguageData {
  std::string Name;
  std::string Code;
  // Every term's text; a counted term's "other" form.
  std::map<std::string, std::string, std::less<>> Terms;
  // Counted terms: their forms by plural category.
  std::map<std::string, std::map<std::string, std::string>, std::less<>> Plurals;
  // "one_other" (one for exactly 1) or "other" (one form for all).
  std::string Plural = "one_other";
  NumberFormat Number;
  // The plural category of a count under the language's rule.
  const char* Category(int64_t count) const;
};

class LanguageSource {
 public:
  // Throws Platform::Json::JsonError for a text that is not a source.
  static LanguageSource Parse(std::string_view json);
  std::vector<LanguageData> Languages;
  std::vector<std::string> Assets;
  // Read through a bundle loader (else from the built-in resources).
  bool FromBundles = false;
};

// Loads an asset of the package (a source, a font) by path from the
// bundles; null when they have none of that type.
class IBundleLoader {
 public:
  virtual ~IBundleLoader() = default;
  virtual std::shared_ptr<void> LoadFromBundle(const std::string& path, const Platform::Bundles::AssetType& type) = 0;
  template <class T>
  std::shared_ptr<T> LoadFromBundle(const std::string& path) {
    return std::static_pointer_cast<T>(LoadFromBundle(path, Platform::Bundles::AssetType::Of<T>()));
  }
};

// The translation package: global sources by name, loaded sources, the
// current language. Main thread only.
class LocalizationManager {
 public:
  static std::vector<std::string>& Sources();
  static std::vector<std::unique_ptr<IBundleLoader>>& BundleLoaders();
  // Loads every global source (built-in resources first, then the bundle
  // loaders); a source that is missing or does not read is skipped with an
  // ERROR line.
  static void UpdateSources();
  static void ClearLoadedSources();
  static const std::vector<LanguageSource>& LoadedSources();
  // Languages of the loaded sources, in order, each once.
  static std::vector<std::string> GetAllLanguages();
  static std::optional<std::string> GetLanguageCode(const std::string& language);
  static const std::string& CurrentLanguage();
  static const std::string& CurrentLanguageCode();
  static void SetCurrentLanguage(const std::string& language, const std::string& code);
  // The device's language as a language name ("English" for an unknown locale).
  static std::string DeviceLanguage();
  // The term's text in the current language, the later source winning; none
  // when no source has it.
  static std::optional<std::string> GetTranslation(std::string_view term);
  // The form of a counted term for `count` (a plain term's text for any
  // count); none when no source has it.
  static std::optional<std::string> GetPluralTranslation(std::string_view term, int64_t count);
  // A whole number with the current language's group mark every three
  // digits ("-12,500").
  static std::string FormatNumber(int64_t value);
  // Runs without bundles: these sources as the loaded ones (the global
  // source names are left as they are).
  static void UseSources(std::vector<LanguageSource> sources);
  // Texts are translated again: the components' LocalizeAll, then the
  // screens (Client::Hooks::LanguageChanged).
  static void LocalizeAll();
};

class LocalizationController {
 public:
  static constexpr const char* EXTERNAL_SOURCE = "I2ArvExternal";
  static constexpr const char* BUILTIN_SOURCE = "I2LanguagesCore";
  static constexpr const char* SOURCE_NAME_TEMPLATE = "Assets/_DATA/Localization/{0}/{1}.prefab";
  static constexpr const char* BASIC_FONT_TERM = "BasicFont";
  static constexpr const char* UNDEFINED_LANGUAGE = "Undefined";

  static const std::vector<std::string>& AllExternalSources();
  static const std::vector<std::string>& BASE_SOURCES();

  static std::string CurrentLanguage();
  // A change stores the language and raises the change action; when the
  // loaded sources hold it, its texts show at once (LocalizeAll).
  static void SetCurrentLanguage(const std::string& value);
  // The data root's language change action.
  static std::function<void()>& ChangeLanguage();

  static void InitLocalization();
  static void InitBundleLocalization();
  static std::string GetLocalizationBlobName();
  static std::vector<std::string> GetAllLanguages();
  static void ValidateCurrentLanguage();
  static std::vector<std::string> GetAllSorcesPath(const std::string& language);
  static void RefreshI2(const std::vector<std::string>& sources, bool isForceLocalize);
  static void FillCache();
  // The asset that the translation of "BasicFont" names among the assets of
  // the loaded sources, when it is a font; null otherwise.
  static std::shared_ptr<Platform::Bundles::FontAsset> GetBaseFontAssetForCurrentLanguage();
  static std::string GetLocalizeLanguageName(const std::string& language);
  // The term's text; "###term###" when none has it.
  static std::string Translate(std::string_view term);
  // The windows' texts (the hooks' lookups, installed by InstallTexts): the
  // term's text in the current language, else its untranslated form, each
  // missing term logged once; a counted term's form for the count with
  // "{0}" the count; numbers with the language's marks.
  static std::string Localize(std::string_view term);
  static std::string LocalizeCount(std::string_view term, int64_t count);
  static void InstallTexts();
  static void UninstallTexts();

  static const std::u16string& DaysSuffix();
  static const std::u16string& HoursSuffix();
  static const std::u16string& MinutesSuffix();
  static const std::u16string& SecondsSuffix();
  // Tests: the suffixes without a package.
  static void SetSuffixes(std::u16string days, std::u16string hours, std::u16string minutes, std::u16string seconds);
};

// Loads the package's assets from the bundles through the resource system;
// null while it is not ready.
class ResourceSystemLocalization final : public IBundleLoader {
 public:
  using IBundleLoader::LoadFromBundle;
  std::shared_ptr<void> LoadFromBundle(const std::string& path, const Platform::Bundles::AssetType& type) override;
};

}  // namespace Client::Localization

// The interface's localized text components.
namespace Oaken::Common::Localization {

// A text element of the interface.
class ITextElement {
 public:
  virtual ~ITextElement() = default;
  virtual void SetText(const std::string& text) = 0;
};

// Puts the text of a key on a text element, again whenever the language changes.
class LocalizedText {
 public:
  using Function = std::function<std::string(const std::string& key, const std::vector<std::string>* parameters)>;
  static Function& GetLocalization();
  static std::string GetLocalizationDefaultFunc(const std::string& key);
  static std::set<LocalizedText*>& LocalizedTextComponents();
  static void LocalizeAll();

  explicit LocalizedText(ITextElement* text);
  virtual ~LocalizedText();
  LocalizedText(const LocalizedText&) = delete;
  LocalizedText& operator=(const LocalizedText&) = delete;
  // The component starts: registers and localizes.
  void Start();
  void Localize();
  void SetKey(std::string key, std::optional<std::vector<std::string>> parameters);
  const std::string& CurrentKey() const { return _key; }

 protected:
  std::string _key;

 private:
  ITextElement* _text;
  std::optional<std::vector<std::string>> _parameters;
};

// The key by platform: the running platform's own key, else the first
// non-empty of the Android, iOS and stand-alone keys, else the default one.
class LocalizedTextByOs final : public LocalizedText {
 public:
  LocalizedTextByOs(ITextElement* text, std::string androidKey, std::string iosKey, std::string standaloneKey,
                    std::string defaultKey);
  std::string AndroidKey;
  std::string IosKey;
  std::string StandaloneKey;
  std::string DefaultKeyKey;
};

class LocalizationExtensions {
 public:
  // Finds or adds the element's component (kept in `components`) and shows the key's text.
  static LocalizedText* Localize(ITextElement* text, std::map<ITextElement*, std::unique_ptr<LocalizedText>>& components,
                                 const std::string& key, std::optional<std::vector<std::string>> parameters);
};

}  // namespace Oaken::Common::Localization

namespace Client::Localization {
using Oaken::Common::Localization::ITextElement;
using Oaken::Common::Localization::LocalizationExtensions;
using Oaken::Common::Localization::LocalizedText;
using Oaken::Common::Localization::LocalizedTextByOs;
}  // namespace Client::Localization
