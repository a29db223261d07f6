#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/MD5Helper.h"

using Shared::MD5Helper;

TEST(MD5HelperTest, KnownDigests) {
  struct Case {
    const char* text;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
  };
  for (const Case& c : cases) EXPECT_EQ(MD5Helper::GetMd5Hash(std::string_view(c.text)), c.digest) << c.text;
  const std::vector<uint8_t> bytes = {0x61, 0x62, 0x63};
  EXPECT_EQ(MD5Helper::GetMd5Hash(std::span<const uint8_t>(bytes)), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(MD5Helper::GetMd5Hash(std::span<const uint8_t>()), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(MD5HelperTest, NonAsciiBecomesQuestionMarks) {
  EXPECT_EQ(MD5Helper::StringToAscii("Ab\xC3\xA9z"), (std::vector<uint8_t>{'A', 'b', '?', 'z'}));
  // Outside the basic plane: two code units, two question marks.
  EXPECT_EQ(MD5Helper::StringToAscii("x\xF0\x9F\x98\x80"), (std::vector<uint8_t>{'x', '?', '?'}));
  EXPECT_EQ(MD5Helper::GetMd5Hash(std::string_view("caf\xC3\xA9")), MD5Helper::GetMd5Hash(std::string_view("caf?")));
  EXPECT_EQ(MD5Helper::StringToAscii(std::string_view("\x7F\x00", 2)), (std::vector<uint8_t>{0x7F, 0x00}));
}

TEST(MD5HelperTest, ConcurrentCallsAgree) {
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      for (int k = 0; k < 200; ++k) {
        if (MD5Helper::GetMd5Hash(std::string_view("abc")) != "900150983cd24fb0d6963f7d28e17f72") wrong.fetch_add(1);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}
