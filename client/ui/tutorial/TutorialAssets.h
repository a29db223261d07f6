#pragma once

// Tutorial assets as storage-tree XML of our own (content/tutorial/): a
// step asset names its step class ("class") and holds the class's fields;
// the shared settings hold the five misclick keys. Reading is strict: a
// value that is not of its field's kind or range refuses the asset with one
// error line naming the file and the field; a missing field keeps its
// default.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/ui/tutorial/BaseTutorialStep.h"

namespace Shared::Storage {
class StorageFolder;
}

namespace Client::UI {

class TutorialAssetReader {
 public:
  explicit TutorialAssetReader(Shared::Storage::StorageFolder& folder) : mFolder(folder) {}

  bool Bool(const char* field, bool& out);
  bool Int16(const char* field, int16_t& out);
  bool Int32(const char* field, int32_t& out);
  bool Float(const char* field, float& out);
  bool String(const char* field, std::string& out);
  bool Dialog(const char* field, std::vector<DialogItem>& out);
  bool WindowIds(const char* field, std::vector<BaseTutorialStep::WindowIdWrapper>& out);

  // "<field>: <why>" of the first bad field.
  const std::string& Error() const { return mError; }

 private:
  bool Text(const char* field, std::string& out, bool& present);
  bool Refuse(const std::string& field, const std::string& why);
  Shared::Storage::StorageFolder& mFolder;
  std::string mError;
};

class TutorialAssets {
 public:
  using StepFactory = std::function<std::unique_ptr<BaseTutorialStep>()>;
  // Registers (or replaces) a step class under its name.
  static void Register(const std::string& className, StepFactory factory);
  // The step classes of client/ui/tutorial.
  static void RegisterSteps();

  // The step of an asset's text, or null after one error line naming
  // `file` and the field.
  static std::unique_ptr<BaseTutorialStep> LoadStep(std::string_view text, const std::string& file);
  // The shared settings; false (one error line) when the text is bad.
  static bool LoadConfig(std::string_view text, const std::string& file, GeneralTutorialConfig& out);
};

}  // namespace Client::UI
