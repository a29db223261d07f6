/*
 * Loads language sources from JSON, translates terms from them, and keeps the chosen language in
 * step between the saved config, the manager and the texts on screen. The manager works on one
 * process-wide state: source names, bundle loaders, parsed sources, current language and time
 * suffixes. The controller drives it: InitLocalization loads the built-in source, and
 * InitBundleLocalization later adds the external ones, whose paths need the language code the
 * first step made known. InstallTexts connects the lookups to the hooks the rest of the client
 * calls. Text components register themselves in a set of their own and are redrawn together when
 * the language or the sources change.
 */
#include "client/app/localization/LocalizationController.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "client/app/hooks/Texts.h"
#include "client/app/resources/ResourceSystem.h"
#include "core/text/Utf16.h"
#include "log/Log.h"
#include "client/app/config/YALGameConfig.h"
#include "platform/device/Application.h"
#include "platform/json/Json.h"
#include "platform/resources/BuiltInResources.h"

namespace Client::Localization {

namespace Json = Platform::Json;
using Shared::Log;

// --- Sources -------------------------------------------------------------------------------

namespace {

// Reads one language and throws JsonError at the first thing it cannot accept. The name key is a
// parameter because a list item keeps its name under "name" and a single-language source under
// "language".
LanguageData ReadLanguage(const Json::Value& item, const char* nameKey) {
  LanguageData language;
  Json::Read(item, nameKey, language.Name);
  Json::Read(item, "code", language.Code);
  Json::Read(item, "plural", language.Plural);
  // LanguageData::Category knows just these two rules, so an unknown one is refused at load time
  // instead of giving wrong forms later.
  if (language.Plural != "one_other" && language.Plural != "other") {
    throw Json::JsonError("the plural rule \"" + language.Plural + "\" is not known");
  }
  if (const Json::Value* number = Json::ReadObject(item, "number")) {
    Json::Read(*number, "group", language.Number.Group);
    Json::Read(*number, "decimal", language.Number.Decimal);
  }
  if (const Json::Value* terms = Json::ReadObject(item, "terms")) {
    for (auto it = terms->begin(); it != terms->end(); ++it) {
      if (it->is_object()) {
        // A counted term: its forms by category; "other" is its plain text.
        auto& forms = language.Plurals[it.key()];
        for (auto form = it->begin(); form != it->end(); ++form) {
          if (!form->is_string()) throw Json::JsonError("a form of term \"" + it.key() + "\" is not a text");
          forms[form.key()] = form->get<std::string>();
        }
        const auto other = forms.find("other");
        // GetPluralTranslation falls back to at("other"), which would throw during a lookup if
        // this form could be missing.
        if (other == forms.end()) throw Json::JsonError("term \"" + it.key() + "\" has no \"other\" form");
        language.Terms[it.key()] = other->second;
        continue;
      }
      if (!it->is_string()) throw Json::JsonError("term \"" + it.key() + "\" is not a text");
      language.Terms[it.key()] = it->get<std::string>();
    }
  }
  if (language.Name.empty()) throw Json::JsonError("a language without a name");
  return language;
}

// Loaded holds the parsed sources in the order of Sources, and later ones override earlier ones in
// lookups. The four suffixes are copies made by FillCache and do not follow a language change by
// themselves.
struct PackageState {
  std::vector<std::string> Sources;
  std::vector<std::unique_ptr<IBundleLoader>> Loaders;
  std::vector<LanguageSource> Loaded;
  std::string Language;
  std::string Code;
  std::u16string Days, Hours, Minutes, Seconds;
  std::function<void()> ChangeLanguage;
};

PackageState& Package() {
  // Allocated once and never freed, so that code running during static destruction at exit can
  // still use it.
  static PackageState* state = new PackageState();
  return *state;
}

}  // namespace

// Under "one_other" only 1 is "one"; 0, 2, 21 and -1 are all "other". Under "other" the count
// makes no difference.
const char* LanguageData::Category(int64_t count) const {
  if (Plural == "one_other" && count == 1) return "one";
  return "other";
}

// Accepts two layouts: a "languages" array, or one language written directly in the root object.
// The array wins when both are there, and with neither the source has no languages. Assets are
// read in either case.
LanguageSource LanguageSource::Parse(std::string_view json) {
  const Json::Value root = Json::ParseObject(json);
  LanguageSource source;
  if (const Json::Value* list = Json::ReadArray(root, "languages")) {
    for (const Json::Value& item : *list) {
      if (!item.is_object()) throw Json::JsonError("a language is not an object");
      source.Languages.push_back(ReadLanguage(item, "name"));
    }
  } else if (root.contains("language")) {
    source.Languages.push_back(ReadLanguage(root, "language"));
  }
  Json::ReadStrings(root, "assets", source.Assets);
  return source;
}

std::vector<std::string>& LocalizationManager::Sources() { return Package().Sources; }
std::vector<std::unique_ptr<IBundleLoader>>& LocalizationManager::BundleLoaders() { return Package().Loaders; }
void LocalizationManager::ClearLoadedSources() { Package().Loaded.clear(); }
const std::vector<LanguageSource>& LocalizationManager::LoadedSources() { return Package().Loaded; }

// Rebuilds the loaded sources from the list of names. A name is looked for in the built-in
// resources first and then in the bundle loaders in their order. A source that is not found or
// does not parse is logged and left out, and the others still load.
void LocalizationManager::UpdateSources() {
  PackageState& p = Package();
  p.Loaded.clear();
  for (const std::string& name : p.Sources) {
    std::optional<std::string> text = Platform::Resources::BuiltInResources::LoadText(name);
    // Must be taken before the loop: afterwards the text is set whichever way it came. The font
    // lookup uses the flag to load the font from the same place.
    const bool fromBundles = !text;
    for (size_t i = 0; !text && i < p.Loaders.size(); ++i) {
      if (auto asset = p.Loaders[i]->LoadFromBundle<Platform::Bundles::TextAsset>(name)) text = asset->text();
    }
    if (!text) {
      Log::e("LocalizationManager: the source {0} can't be found", name);
      continue;
    }
    try {
      // Parse throws before anything is added, so a broken source leaves no half-read entry, and
      // back() on the next line is the source just added.
      p.Loaded.push_back(LanguageSource::Parse(*text));
      p.Loaded.back().FromBundles = fromBundles;
    } catch (const std::exception& e) {
      Log::e("LocalizationManager: the source {0} does not read: {1}", name, std::string(e.what()));
    }
  }
}

// Each name appears once, at the place of its first source. ValidateCurrentLanguage takes the
// front one as its fallback, so the order of the sources decides that fallback.
std::vector<std::string> LocalizationManager::GetAllLanguages() {
  std::vector<std::string> out;
  for (const LanguageSource& s : Package().Loaded) {
    for (const LanguageData& l : s.Languages) {
      if (std::find(out.begin(), out.end(), l.Name) == out.end()) out.push_back(l.Name);
    }
  }
  return out;
}

// The first source with the language gives the code. No value means that the language is not
// loaded, and the controller's SetCurrentLanguage relies on that.
std::optional<std::string> LocalizationManager::GetLanguageCode(const std::string& language) {
  for (const LanguageSource& s : Package().Loaded) {
    for (const LanguageData& l : s.Languages) {
      if (l.Name == language) return l.Code;
    }
  }
  return std::nullopt;
}

const std::string& LocalizationManager::CurrentLanguage() { return Package().Language; }
const std::string& LocalizationManager::CurrentLanguageCode() { return Package().Code; }

// Only stores the pair; it neither checks the language nor redraws a text.
void LocalizationManager::SetCurrentLanguage(const std::string& language, const std::string& code) {
  Package().Language = language;
  Package().Code = code;
}

std::string LocalizationManager::DeviceLanguage() {
  static const std::pair<const char*, const char*> CODES[] = {
      {"de", "German"}, {"en", "English"}, {"ru", "Russian"}, {"fr", "French"}, {"ja", "Japanese"}, {"ko", "Korean"},
      {"es", "Spanish"}, {"tr", "Turkish"}, {"pt", "Portuguese"}, {"it", "Italian"}, {"zh", "Chinese (Simplified)"}};
  // The usual POSIX precedence. "de_DE.UTF-8" is cut to "de" and gives German, "C" is too short
  // and is skipped, and a value with an unknown code lets the next variable decide.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || std::strlen(value) < 2) continue;
    std::string code(value, 2);
    // The cast is needed because tolower is undefined for negative char values.
    for (char& c : code) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& [c, language] : CODES) {
      if (code == c) return language;
    }
  }
  return "English";
}

// The loops do not stop at the first match: the last loaded source with the term wins, which lets
// an external source replace a built-in text. An empty text still counts as found.
std::optional<std::string> LocalizationManager::GetTranslation(std::string_view term) {
  std::optional<std::string> found;
  for (const LanguageSource& s : Package().Loaded) {
    for (const LanguageData& l : s.Languages) {
      if (l.Name != Package().Language) continue;
      auto it = l.Terms.find(term);
      if (it != l.Terms.end()) found = it->second;
    }
  }
  return found;
}

// Within one language the counted forms come before the plain text, but across sources the last
// one with the term wins, even if it has only a plain text.
std::optional<std::string> LocalizationManager::GetPluralTranslation(std::string_view term, int64_t count) {
  std::optional<std::string> found;
  for (const LanguageSource& s : Package().Loaded) {
    for (const LanguageData& l : s.Languages) {
      if (l.Name != Package().Language) continue;
      if (auto plural = l.Plurals.find(term); plural != l.Plurals.end()) {
        const auto form = plural->second.find(l.Category(count));
        // When the count's category has no form, "other" steps in; ReadLanguage made sure that it
        // exists. A term with only "other" therefore works for a count of 1 as well.
        found = form != plural->second.end() ? form->second : plural->second.at("other");
      } else if (auto it = l.Terms.find(term); it != l.Terms.end()) {
        found = it->second;
      }
    }
  }
  return found;
}

std::string LocalizationManager::FormatNumber(int64_t value) {
  // Stays at its defaults when the current language is not loaded; otherwise the last source with
  // the language sets it.
  NumberFormat format;
  for (const LanguageSource& s : Package().Loaded) {
    for (const LanguageData& l : s.Languages) {
      if (l.Name == Package().Language) format = l.Number;
    }
  }
  // Digits of the magnitude as unsigned, so that the lowest value has one.
  const bool negative = value < 0;
  // Unsigned subtraction wraps instead of overflowing: -5 converts to 2^64 - 5, and 0 minus that
  // is 5.
  uint64_t magnitude = negative ? 0u - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::string digits;
  // The body runs at least once, so zero becomes "0" and not an empty text.
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  std::string out = negative ? "-" : "";
  for (size_t i = 0; i < digits.size(); ++i) {
    // A separator goes in wherever a multiple of three digits remains: 1234567 gets one before the
    // 2 (six left) and one before the 5 (three left). The test on i keeps 123456 from starting
    // with a separator.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += format.Group;
    out += digits[i];
  }
  return out;
}

// Replaces the parsed sources without touching the list of names, so the next UpdateSources throws
// these away.
void LocalizationManager::UseSources(std::vector<LanguageSource> sources) { Package().Loaded = std::move(sources); }

void LocalizationManager::LocalizeAll() {
  LocalizedText::LocalizeAll();
  Client::Hooks::RaiseLanguageChanged();
}

// --- Controller ----------------------------------------------------------------------------

const std::vector<std::string>& LocalizationController::AllExternalSources() {
  static const std::vector<std::string> sources = {EXTERNAL_SOURCE};
  return sources;
}

const std::vector<std::string>& LocalizationController::BASE_SOURCES() {
  static const std::vector<std::string> sources = {BUILTIN_SOURCE};
  return sources;
}

std::function<void()>& LocalizationController::ChangeLanguage() { return Package().ChangeLanguage; }

// The saved config is what counts here, not the manager's copy, and the two can differ until
// RefreshI2 brings them together.
std::string LocalizationController::CurrentLanguage() {
  const std::string stored = YALGameConfig::Data().currentLanguage.Value();
  return stored.empty() ? std::string(UNDEFINED_LANGUAGE) : stored;
}

// Does nothing when the value is already the saved one. ValidateCurrentLanguage also comes through
// here, so the ChangeLanguage callback can run in the middle of a RefreshI2.
void LocalizationController::SetCurrentLanguage(const std::string& value) {
  if (value == CurrentLanguage()) return;
  Log::i("LocalizationController. Set current language to - '{0}'", value);
  const std::optional<std::string> code = LocalizationManager::GetLanguageCode(value);
  // An unloaded language is stored with an empty code; RefreshI2 sets the code once its source is
  // there.
  LocalizationManager::SetCurrentLanguage(value, code.value_or(""));
  YALGameConfig::Data().currentLanguage.SetValue(value);
  // Loaded already: every text shows in it at once; otherwise its source
  // comes with its ball and the refresh then translates again.
  if (code.has_value()) {
    // Before the redraw, so that a text built during it already finds the suffixes of the new
    // language.
    FillCache();
    LocalizationManager::LocalizeAll();
  }
  // Runs last, with the manager and the config both updated, and whether or not the language is
  // loaded.
  if (Package().ChangeLanguage) Package().ChangeLanguage();
}

void LocalizationController::InitLocalization() {
  // The download messages of the resources speak the player's language.
  Resources::ManagerTexts::SetLocalizer([](std::string_view term) { return Translate(term); });
  if (CurrentLanguage() == UNDEFINED_LANGUAGE) {
    Log::i("LocalizationController. Language not saved in playerPrefs, get device locale thru LocalizationManager");
    const bool editor = Platform::Device::Application::Info().IsEditor;
    // The undefined language has to be replaced before RefreshI2, whose validation would otherwise
    // reset it to the first loaded language instead of the device's.
    SetCurrentLanguage(editor ? std::string("English") : LocalizationManager::DeviceLanguage());
  }
  RefreshI2(BASE_SOURCES(), false);
}

// Needs a ready resource system and the built-in source loaded before it. The paths are worked out
// from the sources still in place, before RefreshI2 clears them.
void LocalizationController::InitBundleLocalization() {
  // Cleared first, so that a repeated call leaves one loader and not several.
  LocalizationManager::BundleLoaders().clear();
  LocalizationManager::BundleLoaders().push_back(std::make_unique<ResourceSystemLocalization>());
  RefreshI2(GetAllSorcesPath(CurrentLanguage()), true);
  // The suffixes may come from the sources just loaded, so they are read again.
  FillCache();
}

std::string LocalizationController::GetLocalizationBlobName() {
  // Validation may switch the language, so it has to come before the code is read. The code "en"
  // gives "LOCALIZATION_EN"; with no language loaded the name ends at the underscore.
  ValidateCurrentLanguage();
  std::string code = LocalizationManager::GetLanguageCode(CurrentLanguage()).value_or("");
  for (char& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return "LOCALIZATION_" + code;
}

std::vector<std::string> LocalizationController::GetAllLanguages() { return LocalizationManager::GetAllLanguages(); }

void LocalizationController::ValidateCurrentLanguage() {
  const std::vector<std::string> languages = GetAllLanguages();
  const std::string current = CurrentLanguage();
  // With nothing loaded there is nothing to judge the saved language by, so it is kept.
  if (languages.empty() || std::find(languages.begin(), languages.end(), current) != languages.end()) return;
  Log::e("LocalizationController. Unexpected saved language '{0}', reset to '{1}'", current, languages.front());
  SetCurrentLanguage(languages.front());
}

std::vector<std::string> LocalizationController::GetAllSorcesPath(const std::string& language) {
  // The built-in source stands first because later sources override earlier ones. For the code
  // "de" the external paths lie under "Assets/_DATA/Localization/DE/".
  std::vector<std::string> paths = {BUILTIN_SOURCE};
  std::string code = LocalizationManager::GetLanguageCode(language).value_or("");
  for (char& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const std::string& source : AllExternalSources()) {
    paths.push_back("Assets/_DATA/Localization/" + code + "/" + source + ".prefab");
  }
  return paths;
}

void LocalizationController::RefreshI2(const std::vector<std::string>& sources, bool isForceLocalize) {
  // Read before anything else, since the validation below can already change the manager's
  // language and the comparison at the end would then miss it.
  const std::string before = LocalizationManager::CurrentLanguage();
  LocalizationManager::Sources() = sources;
  LocalizationManager::ClearLoadedSources();
  LocalizationManager::UpdateSources();
  ValidateCurrentLanguage();
  const std::string current = CurrentLanguage();
  // Set again even when the name is unchanged: the code may have become known only with the
  // sources just loaded.
  LocalizationManager::SetCurrentLanguage(current, LocalizationManager::GetLanguageCode(current).value_or(""));
  if (isForceLocalize || before != current) LocalizationManager::LocalizeAll();
}

// Must be called again after a change of language or sources. A missing suffix becomes an empty
// text, not a marker, as it is put behind numbers.
void LocalizationController::FillCache() {
  auto suffix = [](const char* term) { return Shared::Utf16::FromUtf8(LocalizationManager::GetTranslation(term).value_or("")); };
  Package().Days = suffix("date_suffix/day");
  Package().Hours = suffix("date_suffix/hour");
  Package().Minutes = suffix("date_suffix/minute");
  Package().Seconds = suffix("date_suffix/second");
}

// The language names its font through a term, and the first loaded source that lists this name
// among its assets decides where it is loaded from. Null when there is no name, no source lists it
// or the load fails; later sources are not tried.
std::shared_ptr<Platform::Bundles::FontAsset> LocalizationController::GetBaseFontAssetForCurrentLanguage() {
  const std::optional<std::string> name = LocalizationManager::GetTranslation(BASIC_FONT_TERM);
  if (!name || name->empty()) return nullptr;
  for (const LanguageSource& s : LocalizationManager::LoadedSources()) {
    if (std::find(s.Assets.begin(), s.Assets.end(), *name) == s.Assets.end()) continue;
    // The asset lies where its source came from; one that is not a font gives none.
    if (!s.FromBundles) return Platform::Resources::BuiltInResources::Load<Platform::Bundles::FontAsset>(*name);
    for (const auto& loader : LocalizationManager::BundleLoaders()) {
      if (auto font = loader->LoadFromBundle<Platform::Bundles::FontAsset>(*name)) return font;
    }
    return nullptr;
  }
  return nullptr;
}

// Gives the name of a language as written in the current language. A language outside the table
// gets the fixed text at the end.
std::string LocalizationController::GetLocalizeLanguageName(const std::string& language) {
  static const std::pair<const char*, const char*> TERMS[] = {
      {"German", "language/german"},
      {"English", "language/english"},
      {"Russian", "language/russian"},
      {"Chinese (Traditional)", "language/chinese_traditional"},
      {"French", "language/french"},
      {"Japanese", "language/japanese"},
      {"Korean", "language/korean"},
      {"Spanish", "language/spanish"},
      {"Turkish", "language/turkish"},
      {"Chinese (Simplified)", "language/chinese_simplified"},
      {"Portuguese", "language/portuguese"},
      {"Italian", "language/italian"}};
  for (const auto& [name, term] : TERMS) {
    if (language == name) return Translate(term);
  }
  return "O_o !?";
}

// A missing term shows as "###term###". Localize differs only there, leaving the missing term to
// the hooks.
std::string LocalizationController::Translate(std::string_view term) {
  return LocalizationManager::GetTranslation(term).value_or("###" + std::string(term) + "###");
}

std::string LocalizationController::Localize(std::string_view term) {
  if (std::optional<std::string> text = LocalizationManager::GetTranslation(term)) return *std::move(text);
  return Client::Hooks::Untranslated(term, LocalizationManager::CurrentLanguage());
}

// The form is chosen by the raw count, and the formatted number replaces argument 0. With "," as
// the group, 1200 picks "other" and is written as "1,200".
std::string LocalizationController::LocalizeCount(std::string_view term, int64_t count) {
  std::optional<std::string> text = LocalizationManager::GetPluralTranslation(term, count);
  if (!text) return Client::Hooks::Untranslated(term, LocalizationManager::CurrentLanguage());
  return Client::Hooks::ReplaceArgument(*std::move(text), 0, LocalizationManager::FormatNumber(count));
}

// The lambdas capture nothing and look the state up at each call, so a change of language needs no
// new installation. UninstallTexts has to clear the same four hooks.
void LocalizationController::InstallTexts() {
  Client::Hooks::SetLocalizer([](std::string_view term) { return Localize(term); });
  Client::Hooks::SetCountLocalizer([](std::string_view term, int64_t count) { return LocalizeCount(term, count); });
  Client::Hooks::SetNumberFormatter([](int64_t value) { return LocalizationManager::FormatNumber(value); });
  Client::Hooks::SetTermKnown([](std::string_view term) { return LocalizationManager::GetTranslation(term).has_value(); });
}

void LocalizationController::UninstallTexts() {
  Client::Hooks::SetLocalizer({});
  Client::Hooks::SetCountLocalizer({});
  Client::Hooks::SetNumberFormatter({});
  Client::Hooks::SetTermKnown({});
}

const std::u16string& LocalizationController::DaysSuffix() { return Package().Days; }
const std::u16string& LocalizationController::HoursSuffix() { return Package().Hours; }
const std::u16string& LocalizationController::MinutesSuffix() { return Package().Minutes; }
const std::u16string& LocalizationController::SecondsSuffix() { return Package().Seconds; }

// Sets the suffixes directly; they last until the next FillCache.
void LocalizationController::SetSuffixes(std::u16string days, std::u16string hours, std::u16string minutes, std::u16string seconds) {
  Package().Days = std::move(days);
  Package().Hours = std::move(hours);
  Package().Minutes = std::move(minutes);
  Package().Seconds = std::move(seconds);
}

// Gives null until the resource system exists and is ready. UpdateSources then logs the source as
// not found and does not try again by itself.
std::shared_ptr<void> ResourceSystemLocalization::LoadFromBundle(const std::string& path, const Platform::Bundles::AssetType& type) {
  if (!Resources::ResourceSystem::Exists()) return nullptr;
  Resources::ResourceSystem* system = Resources::ResourceSystem::Instance();
  if (system == nullptr || !system->IsReady()) return nullptr;
  return system->LoadAsset(path, type);
}

}  // namespace Client::Localization

// --- Components ----------------------------------------------------------------------------

namespace Oaken::Common::Localization {

// Empty until someone assigns it; Localize then falls back to the marked key.
LocalizedText::Function& LocalizedText::GetLocalization() {
  static Function* f = new Function();
  return *f;
}

std::string LocalizedText::GetLocalizationDefaultFunc(const std::string& key) { return "###" + key + "###"; }

std::set<LocalizedText*>& LocalizedText::LocalizedTextComponents() {
  // Never freed, so that a component destroyed during exit can still take itself out of the set.
  static std::set<LocalizedText*>* set = new std::set<LocalizedText*>();
  return *set;
}

void LocalizedText::LocalizeAll() {
  // A copy, because setting a text may register or remove components, which would upset a loop
  // over the set itself. A component must not be destroyed while the pass runs, as the copy still
  // holds its pointer.
  const auto components = LocalizedTextComponents();
  for (LocalizedText* c : components) c->Localize();
}

// Does not register the component; until Start or LocalizationExtensions::Localize does,
// LocalizeAll passes it by. The text element is not owned and must outlive the component.
LocalizedText::LocalizedText(ITextElement* text) : _text(text) {}

LocalizedText::~LocalizedText() { LocalizedTextComponents().erase(this); }

void LocalizedText::Start() {
  LocalizedTextComponents().insert(this);
  Localize();
}

void LocalizedText::Localize() {
  if (_text == nullptr) return;
  const Function& f = GetLocalization();
  _text->SetText(f ? f(_key, _parameters ? &*_parameters : nullptr) : GetLocalizationDefaultFunc(_key));
}

// Replaces the parameters as well, so leaving them out drops the earlier ones. The text is redrawn
// at once, registered or not.
void LocalizedText::SetKey(std::string key, std::optional<std::vector<std::string>> parameters) {
  _key = std::move(key);
  _parameters = std::move(parameters);
  Localize();
}

LocalizedTextByOs::LocalizedTextByOs(ITextElement* text, std::string androidKey, std::string iosKey, std::string standaloneKey,
                                     std::string defaultKey)
    : LocalizedText(text),
      AndroidKey(std::move(androidKey)),
      IosKey(std::move(iosKey)),
      StandaloneKey(std::move(standaloneKey)),
      DefaultKeyKey(std::move(defaultKey)) {
  // This build runs stand-alone: its own key first.
  if (!StandaloneKey.empty()) {
    _key = StandaloneKey;
  } else if (!AndroidKey.empty()) {
    _key = AndroidKey;
  } else if (!IosKey.empty()) {
    _key = IosKey;
  } else {
    _key = DefaultKeyKey;
  }
}

// Keeps one component per text element, owned by the caller's map, so the returned pointer is good
// only while its entry stays there. A second call for the same element only changes the key and
// parameters.
LocalizedText* LocalizationExtensions::Localize(ITextElement* text, std::map<ITextElement*, std::unique_ptr<LocalizedText>>& components,
                                               const std::string& key, std::optional<std::vector<std::string>> parameters) {
  if (text == nullptr) return nullptr;
  auto it = components.find(text);
  if (it == components.end()) {
    it = components.emplace(text, std::make_unique<LocalizedText>(text)).first;
    // Registered by hand instead of through Start, which would first draw the still empty key;
    // SetKey below does the first draw.
    LocalizedText::LocalizedTextComponents().insert(it->second.get());
  }
  it->second->SetKey(key, std::move(parameters));
  return it->second.get();
}

}  // namespace Oaken::Common::Localization
