#pragma once

// Table-driven checks of logic records: each case builds a record in code
// and names its stored form in hand-written hex; the checks compare the
// written bytes, read them back and write them again, and read every cut
// of them.

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "battle/common/tests/AbilityDataSupport.h"

namespace AbilityDataTest {

struct RecordCase {
  std::string Name;
  std::string ExpectedHex;
  // The bytes of the built record.
  std::function<std::vector<uint8_t>()> Bytes;
  // Reads bytes as the record: false when the read fails; else whether
  // every byte was read, and the record's bytes written again.
  std::function<bool(const std::vector<uint8_t>&, bool&, std::vector<uint8_t>&)> ReadBack;
};

// Hex in single-spaced upper-case tokens.
inline std::string NormalHex(const std::string& hex) {
  std::istringstream in(hex);
  std::string token, out;
  while (in >> token) {
    for (char& c : token) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (!out.empty()) out += ' ';
    out += token;
  }
  return out;
}

// Bytes from hex tokens.
inline std::vector<uint8_t> Parse(const std::string& hex) {
  std::istringstream in(hex);
  std::string token;
  std::vector<uint8_t> out;
  while (in >> token) out.push_back(uint8_t(std::stoul(token, nullptr, 16)));
  return out;
}

template <class T>
RecordCase Case(std::string name, std::function<void(T&)> fill, std::string hex) {
  RecordCase c;
  c.Name = std::move(name);
  c.ExpectedHex = NormalHex(hex);
  c.Bytes = [fill] {
    T record;
    fill(record);
    return RecordBytes(record);
  };
  c.ReadBack = [](const std::vector<uint8_t>& bytes, bool& atEnd, std::vector<uint8_t>& rewritten) {
    Reader reader(bytes);
    std::unique_ptr<T> record = ReadRecord<T>(*reader);
    if (!record) return false;
    atEnd = reader.AtEnd();
    rewritten = RecordBytes(*record);
    return true;
  };
  return c;
}

// The read raises or reports failure.
template <class T>
bool ReadFails(const std::vector<uint8_t>& bytes) {
  try {
    return ReadBack<T>(bytes) == nullptr;
  } catch (const std::exception&) {
    return true;
  }
}

inline void CheckStoredForms(const std::vector<RecordCase>& cases) {
  for (const RecordCase& c : cases) EXPECT_EQ(Hex(c.Bytes()), c.ExpectedHex) << c.Name;
}

inline void CheckRoundTrips(const std::vector<RecordCase>& cases) {
  for (const RecordCase& c : cases) {
    const std::vector<uint8_t> bytes = c.Bytes();
    bool atEnd = false;
    std::vector<uint8_t> rewritten;
    ASSERT_TRUE(c.ReadBack(bytes, atEnd, rewritten)) << c.Name;
    EXPECT_TRUE(atEnd) << c.Name;
    EXPECT_EQ(Hex(rewritten), Hex(bytes)) << c.Name;
  }
}

// Every strict prefix of a record's bytes fails: its read raises or
// reports failure, never a record.
inline void CheckCuts(const std::vector<RecordCase>& cases) {
  for (const RecordCase& c : cases) {
    const std::vector<uint8_t> bytes = c.Bytes();
    for (size_t n = 0; n < bytes.size(); ++n) {
      const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(n));
      bool atEnd = false;
      std::vector<uint8_t> rewritten;
      bool read = false;
      try {
        read = c.ReadBack(cut, atEnd, rewritten);
      } catch (const std::exception&) {
        read = false;
      }
      EXPECT_FALSE(read) << c.Name << " cut at " << n;
    }
  }
}

}  // namespace AbilityDataTest
