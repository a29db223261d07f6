#pragma once

// While it lives, what the calling thread logs goes to it instead of the
// log: the ERROR texts are kept (a loader folds a decoder's reasons into
// its own one line), everything else is dropped. Other threads log as
// before. Nested holders each catch what is logged while they are on top.

#include <memory>
#include <string>
#include <vector>

#include "log/Log.h"

namespace Shared::Battle::Trusted::Content {

class CaughtLog {
 public:
  CaughtLog();
  ~CaughtLog();
  CaughtLog(const CaughtLog&) = delete;
  CaughtLog& operator=(const CaughtLog&) = delete;

  // The ERROR texts so far, in order, joined by "; " ("" when none).
  std::string Text() const;
  const std::vector<std::string>& Lines() const;

 private:
  class Keeper;
  std::unique_ptr<Keeper> mKeeper;
  std::unique_ptr<Log::Context> mContext;
};

}  // namespace Shared::Battle::Trusted::Content
