#include "shell/core/failure_bound.hpp"

#include <gtest/gtest.h>

namespace {

using quenlor::shell::FailureBound;
using std::chrono::seconds;

TEST(FailureBound, TheThirdFailureWithinAMinuteEndsTheRecovery) {
  FailureBound bound(3, seconds(60));
  const FailureBound::Clock::time_point start{};
  EXPECT_TRUE(bound.record(start));
  EXPECT_TRUE(bound.record(start + seconds(20)));
  EXPECT_FALSE(bound.record(start + seconds(59)));
  EXPECT_TRUE(bound.exhausted());
  // Once given up, a failure long after is not recovered from either.
  EXPECT_FALSE(bound.record(start + seconds(3600)));
}

TEST(FailureBound, FailuresFarApartAreEachRecoveredFrom) {
  FailureBound bound(3, seconds(60));
  FailureBound::Clock::time_point at{};
  for (int i = 0; i < 10; ++i, at += seconds(31)) {
    EXPECT_TRUE(bound.record(at)) << "failure " << i;
  }
  // Two within the last minute and a third now: the bound is reached.
  EXPECT_FALSE(bound.record(at - seconds(30)));
}

}  // namespace
