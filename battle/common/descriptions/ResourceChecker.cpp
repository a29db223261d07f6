/*
 * Builds one MD5 fingerprint from a fixed list of control files. RefreshHash hands the two static
 * lists to Compute and stores what comes back; Compute fetches each file through the provider,
 * hashes it, joins the digests and hashes the joined text. Text files pass through DecodeText
 * first, so that the encoding and the style of line ends do not change their digest. A single file
 * that cannot be had leaves no fingerprint at all.
 */
#include "battle/common/descriptions/ResourceChecker.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/MD5Helper.h"
#include "core/text/Utf16.h"

namespace Shared::Battle::Common {

std::optional<std::vector<uint8_t>> FileResourceProvider::GetResourceBytes(const std::string& resourceName) {
  // The name must be relative: joining an absolute path with / drops the folder.
  const std::filesystem::path path = std::filesystem::path(mDataSubFolder) / resourceName;
  std::error_code error;
  // The error_code overload reports a failed lookup as false instead of throwing; a directory is
  // turned away here too.
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  // An empty file gives an empty vector, not nullopt, so it still counts as present and is hashed.
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The digests are joined in list order, so adding, removing or moving an entry changes the
// fingerprint even when no file has changed.
const std::vector<std::string> ResourceChecker::mControlBytesFiles = {
    "Assets/LogicResources/Runtime/Logic/Blobs/algorithms.bytes",
    "Assets/LogicResources/Runtime/Logic/Blobs/resources.bytes",
    "Assets/LogicResources/Runtime/Logic/Blobs/Descriptions/Units/HeroDescriptions.bytes",
    "Assets/LogicResources/Runtime/Data/ItemsDb.bytes",
    "Assets/LogicResources/Runtime/Data/MissionsData.bytes",
    "Assets/LogicResources/Runtime/Data/PricesDb.bytes",
    "Assets/LogicResources/Runtime/Data/StoreDb.bytes",
};

const std::vector<std::string> ResourceChecker::mControlTextFiles;

bool ResourceChecker::RefreshHash() {
  mResourceHash = Compute(mControlBytesFiles, mControlTextFiles);
  return mResourceHash && !mResourceHash->empty();
}

namespace {

// One pass from left to right that does not look again at what it has written. `from` must not be
// empty, or find would hit at the same position forever.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  std::string out;
  size_t pos = 0;
  while (true) {
    const size_t hit = text.find(from, pos);
    if (hit == std::string::npos) break;
    out.append(text, pos, hit - pos);
    out += to;
    pos = hit + from.size();
  }
  out.append(text, pos, std::string::npos);
  text = std::move(out);
}

std::string FromUtf32(const std::vector<uint8_t>& bytes, size_t start, bool bigEndian) {
  std::string out;
  for (size_t i = start; i + 4 <= bytes.size(); i += 4) {
    // Widened to 32 unsigned bits first, so that shifting a byte of 0x80 or more by 24 cannot
    // overflow a signed int.
    const uint32_t b0 = bytes[i], b1 = bytes[i + 1], b2 = bytes[i + 2], b3 = bytes[i + 3];
    const uint32_t cp = bigEndian ? (b0 << 24 | b1 << 16 | b2 << 8 | b3) : (b3 << 24 | b2 << 16 | b1 << 8 | b0);
    Utf16::AppendUtf8(out, (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) ? char32_t(0xFFFD) : char32_t(cp));
  }
  // One to three bytes left over at the end become a single replacement character.
  if ((bytes.size() - start) % 4 != 0) Utf16::AppendUtf8(out, char32_t(0xFFFD));
  return out;
}

std::string FromUtf16(const std::vector<uint8_t>& bytes, size_t start, bool bigEndian) {
  std::u16string units;
  for (size_t i = start; i + 2 <= bytes.size(); i += 2) {
    units.push_back(bigEndian ? char16_t(bytes[i] << 8 | bytes[i + 1]) : char16_t(bytes[i + 1] << 8 | bytes[i]));
  }
  if ((bytes.size() - start) % 2 != 0) units.push_back(u'\uFFFD');
  return Utf16::ToUtf8(units);
}

}  // namespace

std::string ResourceChecker::DecodeText(const std::vector<uint8_t>& bytes) {
  std::string text;
  const auto starts = [&bytes](std::initializer_list<uint8_t> bom) {
    if (bytes.size() < bom.size()) return false;
    size_t i = 0;
    for (const uint8_t b : bom) {
      if (bytes[i++] != b) return false;
    }
    return true;
  };
  // Must come before the two-byte test: FF FE is also the start of this mark, and UTF-32 text
  // would otherwise be read as UTF-16.
  if (starts({0xFF, 0xFE, 0x00, 0x00})) {
    text = FromUtf32(bytes, 4, false);
  } else if (starts({0x00, 0x00, 0xFE, 0xFF})) {
    text = FromUtf32(bytes, 4, true);
  } else if (starts({0xFF, 0xFE})) {
    text = FromUtf16(bytes, 2, false);
  } else if (starts({0xFE, 0xFF})) {
    text = FromUtf16(bytes, 2, true);
  } else {
    const size_t start = starts({0xEF, 0xBB, 0xBF}) ? 3 : 0;
    // Through UTF-16 and back, so that malformed sequences become U+FFFD.
    text = Utf16::ToUtf8(Utf16::FromUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()) + start,
                                                          bytes.size() - start)));
  }
  // The second pass works on the result of the first: "a\r\n\rb" becomes "a\n\rb", then "a\nb". A
  // "\r" with no "\n" beside it stays.
  ReplaceAll(text, "\r\n", "\n");
  ReplaceAll(text, "\n\r", "\n");
  return text;
}

// Digests of the raw files come first, then those of the text files. With 32 hex digits each,
// seven files give 224 characters for the final hash.
std::optional<std::string> ResourceChecker::Compute(const std::vector<std::string>& bytesFiles,
                                                    const std::vector<std::string>& textFiles) {
  std::string concatenation;
  for (const std::string& path : bytesFiles) {
    std::optional<std::vector<uint8_t>> bytes = mProvider->GetResourceBytes(path);
    if (!bytes) return std::nullopt;
    concatenation += MD5Helper::GetMd5Hash(std::span<const uint8_t>(*bytes));
  }
  for (const std::string& path : textFiles) {
    std::optional<std::vector<uint8_t>> bytes = mProvider->GetResourceBytes(path);
    if (!bytes) return std::nullopt;
    concatenation += MD5Helper::GetMd5Hash(std::string_view(DecodeText(*bytes)));
  }
  // Two empty lists give no fingerprint rather than the digest of nothing.
  if (concatenation.empty()) return std::nullopt;
  return MD5Helper::GetMd5Hash(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(concatenation.data()),
                                                        concatenation.size()));
}

}  // namespace Shared::Battle::Common
