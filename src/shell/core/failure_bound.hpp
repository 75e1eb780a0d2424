#pragma once
// How often something may fail before the program stops recovering from it: a failure that comes
// back right after every recovery would otherwise be recovered from for ever (a window that
// flickers between a crash and a reload, and burns the processor doing so).

#include <chrono>
#include <cstddef>
#include <deque>

namespace quenlor::shell {

class FailureBound {
 public:
  using Clock = std::chrono::steady_clock;

  // `limit` failures within `span` are one too many.
  FailureBound(std::size_t limit, Clock::duration span) : limit_(limit), span_(span) {}

  // Records a failure at `now`: true while recovering from it is still worth a try, false once
  // this is the `limit`-th failure within `span` (and for every later one of that run).
  bool record(Clock::time_point now) {
    if (exhausted_) return false;
    while (!recent_.empty() && now - recent_.front() >= span_)
      recent_.pop_front();
    recent_.push_back(now);
    exhausted_ = recent_.size() >= limit_;
    return !exhausted_;
  }

  bool exhausted() const { return exhausted_; }

 private:
  std::size_t limit_;
  Clock::duration span_;
  std::deque<Clock::time_point> recent_;
  bool exhausted_ = false;
};

}  // namespace quenlor::shell
