/*
 * Subscribes to the log's exception event for as long as the object lives and keeps the text of
 * each report. One lock guards the list, and readers get a copy of it.
 */
#pragma once

#include <atomic>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

#include "log/Log.h"

// Collects the exceptions reported with Log::wtf while it lives.
class WtfCounter {
 public:
  WtfCounter() {
    mSub = Shared::Log::OnException().Add([this](const std::exception& e) {
      std::lock_guard<std::mutex> lock(mLock);
      mWhat.push_back(e.what());
    });
  }
  ~WtfCounter() { Shared::Log::OnException().Remove(mSub); }
  // The subscribed handler holds `this`, so the object must stay where it was built.
  WtfCounter(const WtfCounter&) = delete;
  WtfCounter& operator=(const WtfCounter&) = delete;

  std::vector<std::string> What() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mWhat;
  }
  size_t Count() const { return What().size(); }

 private:
  mutable std::mutex mLock;
  std::vector<std::string> mWhat;
  Shared::Event<const std::exception&>::Subscription mSub{};
};
