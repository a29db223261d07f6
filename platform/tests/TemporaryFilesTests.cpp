// The registry of temporary files a signal removes: what is registered goes,
// what was unregistered stays, and the registry holds its fixed slots only.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files/TemporaryFiles.h"
#include "testing/TempFolder.h"

namespace {

using Platform::Files::TemporaryFileGuard;
using Platform::Files::TemporaryFiles;

// The stream is a temporary, so the file is written and closed by the end of the statement.
void Touch(const std::filesystem::path& path) { std::ofstream(path) << "part"; }

TEST(TemporaryFilesTests, RemovesWhatIsRegisteredAndNothingElse) {
  Testing::TempFolder folder;
  const std::filesystem::path kept = folder.Root() / ".kept.part";
  const std::filesystem::path removed = folder.Root() / ".removed.part";
  Touch(kept);
  Touch(removed);
  // The registry is shared by the whole process, so counts are compared with this start value and
  // not with 0.
  const int32_t before = TemporaryFiles::Count();
  {
    // The guards must be gone before RemoveAll below, or the kept file would still be registered
    // and deleted too.
    TemporaryFileGuard keptGuard(kept.string());
    TemporaryFileGuard removedGuard(removed.string());
    EXPECT_EQ(TemporaryFiles::Count(), before + 2);
  }
  EXPECT_EQ(TemporaryFiles::Count(), before) << "the guards gave their slots back";
  const int32_t slot = TemporaryFiles::Register(removed.string());
  ASSERT_GE(slot, 0);
  TemporaryFiles::RemoveAll();
  EXPECT_TRUE(std::filesystem::exists(kept));
  EXPECT_FALSE(std::filesystem::exists(removed));
  // Giving back a slot twice, or -1, changes nothing; the count must not fall below its start.
  TemporaryFiles::Unregister(slot);
  TemporaryFiles::Unregister(slot);
  TemporaryFiles::Unregister(-1);
  EXPECT_EQ(TemporaryFiles::Count(), before);
}

TEST(TemporaryFilesTests, APathTooLongOrASlotTooManyIsNotRegistered) {
  // A path of exactly MAX_PATH_BYTES is already too long.
  EXPECT_EQ(TemporaryFiles::Register(std::string(size_t(TemporaryFiles::MAX_PATH_BYTES), 'a')), -1);
  EXPECT_EQ(TemporaryFiles::Register(""), -1);
  std::vector<int32_t> slots;
  // One more than there are slots, so the last must fail even if all were free at the start.
  for (int32_t i = 0; i < TemporaryFiles::SLOTS + 1; ++i) slots.push_back(TemporaryFiles::Register("/nowhere/x.part"));
  EXPECT_EQ(slots.back(), -1) << "every slot is taken";
  // Frees the slots for other users in the process; the -1 among them is ignored.
  for (int32_t slot : slots) TemporaryFiles::Unregister(slot);
}

}  // namespace
