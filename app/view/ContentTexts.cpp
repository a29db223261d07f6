/*
 * Loads the language files of the content folder into the process-wide localization, picks a
 * language and installs the texts; the destructor takes them out again. The sources must be in
 * place before the language is chosen, because the choice is checked against the languages they
 * bring. Since that state is shared by the process, two live instances would replace each other's
 * texts.
 */
#include "app/view/ContentTexts.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "battle/trusted/content/FolderResourcesProvider.h"
#include "client/app/config/YALGameConfig.h"
#include "client/app/localization/LocalizationController.h"

namespace App::View {

ContentTexts::ContentTexts(const std::string& contentDir, const std::string& language) {
  namespace fs = std::filesystem;
  namespace L = Client::Localization;
  const fs::path folder = fs::path(contentDir) / Shared::Battle::Trusted::Content::ContentPaths::LANGUAGES_FOLDER;
  std::error_code error;
  // An empty contentDir is refused by itself, as the joined path would otherwise be looked up from
  // the working directory.
  if (contentDir.empty() || !fs::is_directory(folder, error)) return;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
  }
  // Directory order is unspecified; sorting makes the order of the sources the same on every
  // machine.
  std::sort(files.begin(), files.end());
  std::vector<L::LanguageSource> sources;
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
      sources.push_back(L::LanguageSource::Parse(text));
    } catch (const std::exception& e) {
      // Only the first fault is kept, and the remaining files still load.
      if (mFault.empty()) mFault = "the texts of '" + file.string() + "' do not read: " + e.what();
    }
  }
  if (sources.empty()) return;
  L::LocalizationManager::UseSources(std::move(sources));
  // The asked language, else the stored one, else the device's; one the
  // sources lack gives English, else their first.
  std::string chosen = language.empty() ? L::LocalizationController::CurrentLanguage() : language;
  if (chosen == L::LocalizationController::UNDEFINED_LANGUAGE) chosen = L::LocalizationManager::DeviceLanguage();
  const std::vector<std::string> known = L::LocalizationManager::GetAllLanguages();
  if (std::find(known.begin(), known.end(), chosen) == known.end()) {
    chosen = std::find(known.begin(), known.end(), "English") != known.end() ? std::string("English") : known.front();
  }
  // This replaces the current language setting, fallback included, and the destructor does not put
  // the former value back.
  Client::YALGameConfig::Data().currentLanguage.SetValue(chosen);
  L::LocalizationManager::SetCurrentLanguage(chosen, L::LocalizationManager::GetLanguageCode(chosen).value_or(""));
  L::LocalizationController::FillCache();
  L::LocalizationController::InstallTexts();
  mLoaded = true;
}

ContentTexts::~ContentTexts() {
  if (!mLoaded) return;
  Client::Localization::LocalizationController::UninstallTexts();
  Client::Localization::LocalizationManager::UseSources({});
  Client::Localization::LocalizationManager::SetCurrentLanguage("", "");
}

}  // namespace App::View
