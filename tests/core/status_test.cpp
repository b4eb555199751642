// Expected<T>: a value or a failure, never a success without a value.
#include "support/status.h"

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

namespace spc {
namespace {

// These three compile-time checks fix the rule that success alone never yields an Expected, yet
// still works as a Status.
static_assert(!std::is_constructible_v<Expected<int>, Success>, "an Expected is never made from success");
static_assert(!std::is_convertible_v<Success, Expected<std::unique_ptr<int>>>, "not even implicitly");
static_assert(std::is_convertible_v<Success, Status>, "success is still a status to return");

TEST(ExpectedTest, HoldsAValueOrAFailure) {
  // A move-only value is held; ** goes through the Expected, then the unique_ptr.
  Expected<std::unique_ptr<int>> value = std::make_unique<int>(7);
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(value.status(), kOk);
  EXPECT_EQ(**value, 7);

  const Expected<int> failure = Status(code::kClassNotRegistered);
  EXPECT_FALSE(failure.ok());
  EXPECT_EQ(failure.status().code(), code::kClassNotRegistered);
}

#ifndef NDEBUG
// EXPECT_DEATH runs each statement in a child process, so the abort is observed while the test
// survives.
TEST(ExpectedDeathTest, TheValueOfAFailureIsAnAssertion) {
  const Expected<int> failure = Status(code::kFail);
  EXPECT_DEATH((void)*failure, "the value of a failed Expected");
  // Wrapping an ok Status is rejected at run time, matching the compile-time ban on Success.
  EXPECT_DEATH((void)Expected<int>(Status(code::kOk)), "made from a value or a failure");
}
#endif

}  // namespace
}  // namespace spc
