#pragma once

#include <string>

namespace App::View {

// The texts of the windows in a run without the bundles: every language
// source of the compiled content ("Localization/<code>.json") loaded into
// the localization as the process's texts for as long as it lives, in
// `language` (empty: the stored one, else the device's; English when the
// sources lack it). The settings window switches among them at once.
// Without the folder the terms show untranslated; a file that does not
// read is told in Fault() and left out.
class ContentTexts {
 public:
  explicit ContentTexts(const std::string& contentDir, const std::string& language = {});
  ~ContentTexts();
  ContentTexts(const ContentTexts&) = delete;
  ContentTexts& operator=(const ContentTexts&) = delete;
  // Empty when every source read.
  const std::string& Fault() const { return mFault; }
  bool Loaded() const { return mLoaded; }

 private:
  std::string mFault;
  bool mLoaded = false;
};

}  // namespace App::View
