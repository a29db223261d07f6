#pragma once

// Data sets that load themselves from a blob file, and the meta item
// databases among them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>


namespace Serializer {

class CommonDataContainer {
 public:
  virtual ~CommonDataContainer() = default;

  // The file of the data set under the folder `dataPath`.
  virtual std::string GetBlobPath(const std::string& dataPath) const = 0;
  // The file's bytes, taken over (no copy).
  virtual void InitFromRawData(std::vector<uint8_t> bytes) = 0;

  // Reads the whole file at GetBlobPath(dataPath); a missing file raises
  // std::runtime_error; an empty one is ignored.
  void Init(const std::string& dataPath);
  // Ignores empty bytes.
  void Init(std::vector<uint8_t> bytes);

 protected:
  static std::vector<uint8_t> GetBytes(const std::string& path);
};

class TolvaneFileDataConstants {
 public:
  static constexpr const char* SERVER_PATH = "../deploy/server/data/Assets/LogicResources/Runtime/Data/";
  static constexpr const char* ITEMS = "ItemsDb";
  static constexpr const char* ACCOUNT_SETTINGS = "AccountSettingsDb";
  static constexpr const char* STORE = "StoreDb";
  static constexpr const char* OFFERS = "OffersDb";
  static constexpr const char* PRICES = "PricesDb";
  static constexpr const char* SOFT_LAUNCH_COMPENSATION = "SoftLaunchCompensationDb";
  static constexpr const char* GAME_EVENTS = "GameEventsDb";
  static constexpr const char* OFFER_WALL = "OfferWallDb";
  static constexpr const char* MAIL_MESSAGES = "MailMessagesDb";

 private:
  static constexpr const char* DATA_PATH = "Assets/LogicResources/Runtime/Data/";
};

// The base of the meta item databases: "Assets/LogicResources/Runtime/Data/"
// + FileName() + ".bytes".
class TolvaneDataDescriptions : public CommonDataContainer {
 public:
  std::string DataPath() const { return DATA_PATH; }
  std::string ServerPath() const { return SERVER_PATH; }
  std::string BlobPath() const { return std::string(DATA_PATH) + FileName() + ".bytes"; }
  std::string GetBlobPath(const std::string& dataPath) const override;

 protected:
  virtual std::string FileName() const = 0;

 private:
  static constexpr const char* DATA_PATH = "Assets/LogicResources/Runtime/Data/";
  static constexpr const char* SERVER_PATH = "../deploy/server/data/Assets/LogicResources/Runtime/Data/";
};

}  // namespace Serializer
