#pragma once

// A step's routine: a list of operations run in order, as many as can go
// on in one frame; an operation that waits is asked again next frame. The
// runner advances it once per frame; stopping it ends it after the
// operation that is running. An operation may also leave the block it was
// appended with (Break): the routine goes on after that block.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "client/ui/framework/UITime.h"

namespace Client::UI {

class TutorialRoutine {
 public:
  enum class Status { Next, Wait, Break, Stop };
  using Op = std::function<Status()>;

  TutorialRoutine& Then(Op op) {
    mOps.push_back(std::move(op));
    mEnds.push_back(END);
    return *this;
  }
  TutorialRoutine& Do(std::function<void()> action) {
    return Then([action = std::move(action)] {
      action();
      return Status::Next;
    });
  }
  // Goes on in the first frame (this one included) `done` holds.
  TutorialRoutine& WaitUntil(std::function<bool()> done) {
    return Then([done = std::move(done)] { return done() ? Status::Next : Status::Wait; });
  }
  // Real (unscaled) time from the frame it starts.
  TutorialRoutine& WaitRealtime(float seconds) {
    auto start = std::make_shared<std::optional<float>>();
    return Then([start, seconds] {
      const float now = UITime::realtimeSinceStartup();
      if (!start->has_value()) *start = now;
      if (now - **start + 1e-5f < seconds) return Status::Wait;
      start->reset();
      return Status::Next;
    });
  }
  TutorialRoutine& Append(TutorialRoutine other) {
    const size_t base = mOps.size();
    for (size_t j = 0; j < other.mOps.size(); ++j) {
      mOps.push_back(std::move(other.mOps[j]));
      mEnds.push_back(base + (other.mEnds[j] == END ? other.mOps.size() : other.mEnds[j]));
    }
    return *this;
  }

  // Runs operations until one waits or the routine ends; false once ended.
  bool Run() {
    while (!mStopped && mAt < mOps.size()) {
      const Status s = mOps[mAt]();
      if (mStopped) return false;
      if (s == Status::Wait) return true;
      if (s == Status::Stop) {
        mStopped = true;
        return false;
      }
      mAt = s == Status::Break ? (mEnds[mAt] == END ? mOps.size() : mEnds[mAt]) : mAt + 1;
    }
    return false;
  }
  void Stop() { mStopped = true; }
  bool Finished() const { return mStopped || mAt >= mOps.size(); }

 private:
  static constexpr size_t END = static_cast<size_t>(-1);
  std::vector<Op> mOps;
  // Where a Break of each operation goes on.
  std::vector<size_t> mEnds;
  size_t mAt = 0;
  bool mStopped = false;
};

}  // namespace Client::UI
