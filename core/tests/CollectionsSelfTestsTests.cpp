// The collections' in-program self-tests are registered under "core" and pass.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/tests/CollectionsTestSupport.h"
#include "testing/LogCapture.h"
#include "core/ut/UnitTest.h"

namespace {

// Looks a self-test up by its registered name and gives null when there is none, so callers assert
// on the result before reading the entry.
const UT::UTEntry* Find(const std::string& name) {
  for (const UT::UTEntry& e : UT::UTModule::Get("core").Tests()) {
    if (e.Attribute.TestName() == name) return &e;
  }
  return nullptr;
}

TEST(CollectionsSelfTestsTest, RegisteredInOrder) {
  std::vector<std::string> names;
  for (const UT::UTEntry& e : UT::UTModule::Get("core").Tests()) names.push_back(e.Attribute.TestName());
  const auto cq = std::find(names.begin(), names.end(), "CycleQueue");
  const auto pq = std::find(names.begin(), names.end(), "PriorityQueue");
  const auto ex = std::find(names.begin(), names.end(), "Extremum List");
  // A missing name yields end(), which would compare as later than a found one and could let the
  // order checks pass.
  ASSERT_NE(cq, names.end());
  ASSERT_NE(pq, names.end());
  ASSERT_NE(ex, names.end());
  EXPECT_LT(cq, pq);
  EXPECT_LT(pq, ex);
}

TEST(CollectionsSelfTestsTest, CycleQueuePassesAndLogsBothWalks) {
  const UT::UTEntry* entry = Find("CycleQueue");
  ASSERT_NE(entry, nullptr);
  // Capture starts before the run so that it holds the whole output.
  Testing::LogCapture log;
  UT::UnitTest context;
  EXPECT_TRUE(context.RunUT(entry->Attribute, entry->Method));
  const std::vector<std::string> expected = {"DEBUG HEAD TO TAIL", "DEBUG 1", "DEBUG 2", "DEBUG 3",
                                             "DEBUG TAIL TO HEAD", "DEBUG 3", "DEBUG 2", "DEBUG 1",
                                             "INFO Testing 'CycleQueue'... OK"};
  // The full log is compared, so an extra or missing line fails, as does a wrong order in either
  // walk.
  EXPECT_EQ(log.Formatted(), expected);
}

TEST(CollectionsSelfTestsTest, PriorityQueueAndExtremumListPass) {
  for (const char* name : {"PriorityQueue", "Extremum List"}) {
    const UT::UTEntry* entry = Find(name);
    ASSERT_NE(entry, nullptr) << name;
    Testing::LogCapture log;
    UT::UnitTest context;
    EXPECT_TRUE(context.RunUT(entry->Attribute, entry->Method)) << name;
    // Calling back() on an empty vector is undefined, so the loop stops here if nothing was
    // logged. Only the closing line is checked for these two.
    ASSERT_FALSE(log.Formatted().empty());
    EXPECT_EQ(log.Formatted().back(), "INFO Testing '" + std::string(name) + "'... OK");
  }
}

}  // namespace
