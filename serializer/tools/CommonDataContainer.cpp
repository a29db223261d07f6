/*
 * Turns a folder into a data set's bytes: the derived class names the path, the file is read
 * whole, and the bytes are moved on to its InitFromRawData.
 */
#include "serializer/tools/CommonDataContainer.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace Serializer {

std::vector<uint8_t> CommonDataContainer::GetBytes(const std::string& path) {
  // Binary mode matters on Windows, where text mode would turn 0D 0A into 0A and damage the
  // offsets.
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("Could not find file '" + path + "'.");
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void CommonDataContainer::Init(const std::string& dataPath) {
  std::vector<uint8_t> bytes = GetBytes(GetBlobPath(dataPath));
  Init(std::move(bytes));
}

void CommonDataContainer::Init(std::vector<uint8_t> bytes) {
  if (!bytes.empty()) InitFromRawData(std::move(bytes));
}

std::string TolvaneDataDescriptions::GetBlobPath(const std::string& dataPath) const {
  return (std::filesystem::path(dataPath) / BlobPath()).string();
}

}  // namespace Serializer
