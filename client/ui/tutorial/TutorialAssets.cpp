/*
 * Parses asset text into a storage tree and pulls typed values out of it through
 * TutorialAssetReader. The reader keeps the first error and does no logging, so LoadStep and
 * LoadConfig write the log line when it refuses a field. LoadStep fills the map of step factories
 * through RegisterSteps, picks the factory named by the asset, and lets the new step's own Read
 * take the fields of its class. LoadConfig has no class to pick and fills a settings struct
 * directly.
 */
#include "client/ui/tutorial/TutorialAssets.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <limits>
#include <map>
#include <system_error>

#include "client/ui/framework/HelperExtension.h"
#include "core/storage/CStorageSerializer.h"
#include "core/storage/StorageFolder.h"
#include "core/storage/Xml.h"
#include "log/Log.h"

namespace Client::UI {

namespace {

// A function-local static is built at the first call, so Register also works when called from
// another file's static initialiser.
std::map<std::string, TutorialAssets::StepFactory>& Factories() {
  static std::map<std::string, TutorialAssets::StepFactory> factories;
  return factories;
}

// The tree of an XML text; false after one error line.
bool ReadTree(std::string_view text, const std::string& file, Shared::Storage::StorageFolder& root) {
  // The parse and the tree load share one try, so an exception from either becomes a log line and
  // a false result.
  try {
    std::unique_ptr<Shared::Storage::XmlDocument> doc = XMLExtensions::XDocumentFromBytes(text.data(), text.size());
    if (doc == nullptr || !Shared::Storage::CStorageSerializer::loadFromXDoc(doc.get(), root, false)) {
      Shared::Log::e("{0}: not a storage tree", file);
      return false;
    }
  } catch (const std::exception& e) {
    Shared::Log::e("{0}: {1}", file, e.what());
    return false;
  }
  return true;
}

template <class T>
bool ParseInteger(const std::string& text, T& out) {
  // The text goes into 64 bits first, so an int16_t field holding 40000 is read whole and refused
  // by the range check; a direct cast would turn it into -25536.
  int64_t v = 0;
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(begin, end, v);
  // from_chars skips no leading blanks and stops at the first character that does not fit, so
  // "12a" converts but leaves ptr short of end and is refused. out is not written on failure.
  if (ec != std::errc() || ptr != end || text.empty()) return false;
  if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) return false;
  out = static_cast<T>(v);
  return true;
}

}  // namespace

// ---- reader

bool TutorialAssetReader::Refuse(const std::string& field, const std::string& why) {
  // Keeps the first reason and drops later ones. The result is false in both cases, so a getter
  // can return the call directly.
  if (mError.empty()) mError = field + ": " + why;
  return false;
}

// The base of the scalar getters, with three outcomes: a missing field is true with present false
// and out untouched, a folder is false, a value is true with its text. Leaving out untouched is
// what preserves defaults.
bool TutorialAssetReader::Text(const char* field, std::string& out, bool& present) {
  const Shared::Storage::StorageItemPtr& item = mFolder.GetItem(field);
  present = item != nullptr;
  if (!present) return true;
  if (item->Is(Shared::Storage::eStags::eSTAG_FOLDER)) return Refuse(field, "a folder where a value belongs");
  out = item->asString();
  return true;
}

// Just the six spellings below are taken; "TRUE", "yes" and an empty value are refused.
bool TutorialAssetReader::Bool(const char* field, bool& out) {
  std::string t;
  bool present = false;
  if (!Text(field, t, present)) return false;
  if (!present) return true;
  if (t == "true" || t == "True" || t == "1") {
    out = true;
  } else if (t == "false" || t == "False" || t == "0") {
    out = false;
  } else {
    return Refuse(field, "'" + t + "' is not a flag");
  }
  return true;
}

// The type of out sets the range: 32767 passes, 32768 is refused. An empty value is refused too,
// unlike a missing field.
bool TutorialAssetReader::Int16(const char* field, int16_t& out) {
  std::string t;
  bool present = false;
  if (!Text(field, t, present)) return false;
  if (present && !ParseInteger(t, out)) return Refuse(field, "'" + t + "' is not a 16-bit number");
  return true;
}

bool TutorialAssetReader::Int32(const char* field, int32_t& out) {
  std::string t;
  bool present = false;
  if (!Text(field, t, present)) return false;
  if (present && !ParseInteger(t, out)) return Refuse(field, "'" + t + "' is not a 32-bit number");
  return true;
}

bool TutorialAssetReader::Float(const char* field, float& out) {
  std::string t;
  bool present = false;
  if (!Text(field, t, present)) return false;
  if (!present) return true;
  // Parsed into a local, so a refused value never reaches out. "1.5" passes, as do both 0 and
  // 3600; "1.5s" leaves the s unread and fails.
  float v = 0.0f;
  auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // A wait must end: no NaN, no infinity, nothing negative.
  if (t.empty() || ec != std::errc() || ptr != t.data() + t.size() || !std::isfinite(v) || v < 0.0f || v > 3600.0f) {
    return Refuse(field, "'" + t + "' is not a time of 0 to 3600 s");
  }
  out = v;
  return true;
}

bool TutorialAssetReader::String(const char* field, std::string& out) {
  bool present = false;
  return Text(field, out, present);
}

bool TutorialAssetReader::Dialog(const char* field, std::vector<DialogItem>& out) {
  // Cleared before the lookup, so a missing field gives an empty list and no lines remain from an
  // earlier read.
  out.clear();
  const Shared::Storage::StorageItemPtr& item = mFolder.GetItem(field);
  if (item == nullptr) return true;
  auto folder = std::dynamic_pointer_cast<Shared::Storage::StorageFolder>(item);
  if (!folder) return Refuse(field, "not a list of lines");
  for (int32_t i = 0; i < folder->Count(); ++i) {
    auto line = std::dynamic_pointer_cast<Shared::Storage::StorageFolder>(folder->GetItem(i));
    const std::string at = std::string(field) + "/" + std::to_string(i);
    if (!line) return Refuse(at, "not a dialog line");
    TutorialAssetReader r(*line);
    DialogItem d;
    // Stands when the line has no align field, since String leaves it alone then.
    std::string align = "Left";
    if (!r.String("name", d.name) || !r.String("text", d.text) || !r.String("imagePath", d.imagePath) ||
        !r.String("align", align)) {
      // The nested reader has its own error, so its text is joined to the line's path, as in
      // "introDialog/2/text: a folder where a value belongs".
      if (mError.empty()) mError = at + "/" + r.Error();
      return false;
    }
    if (align == "Left" || align == "0") {
      d.align = Shared::Battle::Trusted::PVEImageAlign::Left;
    } else if (align == "Right" || align == "1") {
      d.align = Shared::Battle::Trusted::PVEImageAlign::Right;
    } else {
      return Refuse(at + "/align", "'" + align + "' is neither Left nor Right");
    }
    out.push_back(std::move(d));
  }
  return true;
}

bool TutorialAssetReader::WindowIds(const char* field, std::vector<BaseTutorialStep::WindowIdWrapper>& out) {
  out.clear();
  const Shared::Storage::StorageItemPtr& item = mFolder.GetItem(field);
  if (item == nullptr) return true;
  auto folder = std::dynamic_pointer_cast<Shared::Storage::StorageFolder>(item);
  if (!folder) return Refuse(field, "not a list of window ids");
  for (int32_t i = 0; i < folder->Count(); ++i) {
    const Shared::Storage::StorageItemPtr& id = folder->GetItem(i);
    BaseTutorialStep::WindowIdWrapper w;
    // The range checked is that of windowId's own type. On a refusal, out still holds the ids
    // before the bad one.
    if (id == nullptr || id->Is(Shared::Storage::eStags::eSTAG_FOLDER) || !ParseInteger(id->asString(), w.windowId)) {
      return Refuse(std::string(field) + "/" + std::to_string(i), "not a window id");
    }
    out.push_back(w);
  }
  return true;
}

// ---- assets

void TutorialAssets::Register(const std::string& className, StepFactory factory) {
  Factories()[className] = std::move(factory);
}

std::unique_ptr<BaseTutorialStep> TutorialAssets::LoadStep(std::string_view text, const std::string& file) {
  RegisterSteps();
  Shared::Storage::StorageFolder root;
  if (!ReadTree(text, file, root)) return nullptr;
  TutorialAssetReader reader(root);
  std::string className;
  if (!reader.String("class", className)) {
    Shared::Log::e("{0}: {1}", file, reader.Error());
    return nullptr;
  }
  auto it = Factories().find(className);
  if (it == Factories().end()) {
    Shared::Log::e("{0}: class: no step class '{1}'", file, className);
    return nullptr;
  }
  // A factory must return a non-null step, because the fields are read straight into it.
  std::unique_ptr<BaseTutorialStep> step = it->second();
  // The two flags shared by the step classes are read here, so a class's Read handles just its own
  // fields. The first refusal stops the chain and the half-filled step is destroyed.
  if (!reader.Bool("skippable", step->skippable) || !reader.Bool("sendStatistics", step->sendStatistics) ||
      !step->Read(reader)) {
    Shared::Log::e("{0}: {1}", file, reader.Error());
    return nullptr;
  }
  return step;
}

bool TutorialAssets::LoadConfig(std::string_view text, const std::string& file, GeneralTutorialConfig& out) {
  Shared::Storage::StorageFolder root;
  if (!ReadTree(text, file, root)) return false;
  TutorialAssetReader reader(root);
  // Filled apart from out, so a refused field leaves the caller's settings as they were.
  GeneralTutorialConfig read;
  // The order must match GeneralTutorialConfig::FIELDS, because the loop pairs name and target by
  // index.
  std::string* fields[5] = {&read.missclickOnRoom, &read.missclickOnBuyRoom, &read.missclickOnSkipRoomGrade,
                            &read.missclickOnCollectRoomGrade, &read.missclickOnBackToLobby};
  for (int i = 0; i < 5; ++i) {
    if (!reader.String(GeneralTutorialConfig::FIELDS[i], *fields[i])) {
      Shared::Log::e("{0}: {1}", file, reader.Error());
      return false;
    }
  }
  out = std::move(read);
  return true;
}

}  // namespace Client::UI
