#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/storage/BoundedFile.h"
#include "testing/TempFolder.h"

namespace BoundedFileTestsLocal {

using Shared::Storage::BoundedRead;
using Shared::Storage::ReadBoundedFile;

// Bytes that are not text, long enough to take more than one read block
// (64 KiB) where the size asks for it.
std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = char((i * 131u + 7u) & 0xFFu);
  return bytes;
}

// A file at the bound reads whole, one byte past it is refused, also in a
// later block than the first; a missing file and a folder do not read.
TEST(BoundedFile, ReadsUpToItsBoundAndNoFurther) {
  Testing::TempFolder temp("bounded-file");
  struct Case {
    const char* name;
    size_t fileBytes;  // SIZE_MAX: no file; 0 with folder: a folder
    bool folder;
    size_t bound;
    BoundedRead expected;
  };
  const Case cases[] = {
      {"empty", 0, false, 16, BoundedRead::Read},
      {"at the bound", 100, false, 100, BoundedRead::Read},
      {"one past the bound", 101, false, 100, BoundedRead::TooLong},
      {"three blocks at the bound", 200000, false, 200000, BoundedRead::Read},
      {"three blocks, one past", 200001, false, 200000, BoundedRead::TooLong},
      {"a missing file", SIZE_MAX, false, 100, BoundedRead::Unreadable},
      {"a folder", 0, true, 100, BoundedRead::Unreadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string(c.name) + ".bin";
    std::string path = temp / name;
    const std::string bytes = c.fileBytes == SIZE_MAX || c.folder ? std::string() : Pattern(c.fileBytes);
    if (c.folder) {
      path = temp.MakeFolder(name);
    } else if (c.fileBytes != SIZE_MAX) {
      temp.WriteText(name, bytes);
    }
    std::string text = "left over";
    EXPECT_EQ(ReadBoundedFile(path, c.bound, text), c.expected);
    if (c.expected == BoundedRead::Read) {
      EXPECT_EQ(text, bytes);
    }
    if (c.expected == BoundedRead::TooLong) {
      // It stops at the block that passed the bound: never the whole of a huge file.
      EXPECT_GT(text.size(), c.bound);
      EXPECT_LE(text.size(), c.bound + 65536);
    }
  }
}

}  // namespace BoundedFileTestsLocal
