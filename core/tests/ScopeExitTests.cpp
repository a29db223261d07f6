/*
 * Checks a guard that runs its action when its scope ends, whether by reaching the closing brace
 * or by an exception, unless Dismiss was called first.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/ScopeExit.h"

namespace {

using Shared::ScopeExit;

TEST(ScopeExit, RunsOnceAtTheEndOfTheScopeHoweverItEnds) {
  std::string trail;
  {
    ScopeExit first([&] { trail += "1"; });
    ScopeExit second([&] { trail += "2"; });
    trail += "body ";
  }
  // Guards end in reverse order, as the objects they guard would.
  EXPECT_EQ(trail, "body 21");

  trail.clear();
  EXPECT_THROW(
      {
        ScopeExit guard([&] { trail += "released"; });
        throw std::runtime_error("fails");
      },
      std::runtime_error);
  EXPECT_EQ(trail, "released");
}

TEST(ScopeExit, DismissedActionNeverRuns) {
  int runs = 0;
  {
    ScopeExit guard([&] { ++runs; });
    // Dismiss cancels the action for good, so the guard's destructor does nothing.
    guard.Dismiss();
  }
  EXPECT_EQ(runs, 0);
}

}  // namespace
