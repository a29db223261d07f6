/*
 * Turns the results of atomic count changes into lifetime events and misuse reports. For a shared
 * object each change yields a number: zero after a release runs OnReleased, while a refused or
 * surplus call goes to OnRefCountError. The single-owner base does the same with a flag, judging
 * each call by the value it swapped out. Reporting only logs, so the caller carries on after
 * misuse.
 */
#include "core/refcount/RefCounting.h"

#include <typeinfo>

#include "core/TypeName.h"
#include "core/diag/LogFront.h"

namespace Shared {

std::string_view ToString(MultiRefImpl::ErrorType error) {
  switch (error) {
    case MultiRefImpl::ErrorType::AddRefOfReleasedObject: return "AddRefOfReleasedObject";
    case MultiRefImpl::ErrorType::ReleaseOfReleasedObject: return "ReleaseOfReleasedObject";
    case MultiRefImpl::ErrorType::WrongReviveUsage: return "WrongReviveUsage";
    case MultiRefImpl::ErrorType::Leak: return "Leak";
    case MultiRefImpl::ErrorType::NoUsageAssertionFail: return "NoUsageAssertionFail";
  }
  return "Unknown";
}

std::string_view ToString(SingleRefImpl::ErrorType error) {
  switch (error) {
    case SingleRefImpl::ErrorType::ReleaseOfReleasedObject: return "ReleaseOfReleasedObject";
    case SingleRefImpl::ErrorType::Leak: return "Leak";
    case SingleRefImpl::ErrorType::WrongReviveUsage: return "WrongReviveUsage";
  }
  return "Unknown";
}

MultiRefImpl::MultiRefImpl(bool noInit) {
  std::atomic_thread_fence(std::memory_order_seq_cst);
  mRefCounter.mRefCount.store(noInit ? 0 : 1, std::memory_order_seq_cst);
}

std::string MultiRefImpl::ToString() const { return "RefCount:" + std::to_string(mRefCounter.Value()); }

void MultiRefImpl::AddRef() {
  // A successful add returns at least 2, so 0 can only mean the count was refused and left
  // unchanged.
  if (mRefCounter.AddRef() == 0) OnRefCountError(ErrorType::AddRefOfReleasedObject);
}

void MultiRefImpl::Release() {
  // Decide on the value this decrement returned, not on a fresh read: when two threads release a
  // count of 2, one gets 1 and the other 0, so OnReleased runs once. A further release gives -1,
  // which stays, and Revive then fails because it accepts only 0.
  const int32_t r = mRefCounter.Release();
  if (r == 0) {
    OnReleased();
  } else if (r < 0) {
    OnRefCountError(ErrorType::ReleaseOfReleasedObject);
  }
}

bool MultiRefImpl::Revive() {
  if (mRefCounter.Revive()) return true;
  OnRefCountError(ErrorType::WrongReviveUsage);
  return false;
}

void MultiRefImpl::AssertNoUsage() {
  if (mRefCounter.Value() > 0) OnRefCountError(ErrorType::NoUsageAssertionFail);
}

void MultiRefImpl::OnRefCountError(ErrorType error) {
  try {
    const std::string text = "Invalid MultiRef object of type " + TypeFullNameOf(typeid(*this)) +
                             " usage. Error = " + std::string(Shared::ToString(error));
    LogFront::w("{0}", text);
  } catch (...) {
    // Reporting misuse never throws.
  }
}

SingleRefImpl::SingleRefImpl() {
  std::atomic_thread_fence(std::memory_order_seq_cst);
  mIsValid.store(1, std::memory_order_seq_cst);
}

SingleRefImpl::~SingleRefImpl() {
  // Calls ReportError directly; typeid there names SingleRefImpl, as the derived part is already
  // destroyed.
  if (mIsValid.load(std::memory_order_seq_cst) != 0) ReportError(ErrorType::Leak);
}

void SingleRefImpl::Release() {
  // The exchange lets just one of several racing releases see 1. The flag is 0 before OnReleased
  // runs, so that hook may already revive the object.
  if (mIsValid.exchange(0, std::memory_order_seq_cst) == 1) {
    OnReleased();
  } else {
    OnRefCountError(ErrorType::ReleaseOfReleasedObject);
  }
}

void SingleRefImpl::Revive() {
  // Reviving a valid object is reported, yet the flag stays 1.
  if (mIsValid.exchange(1, std::memory_order_seq_cst) != 0) OnRefCountError(ErrorType::WrongReviveUsage);
}

void SingleRefImpl::OnRefCountError(ErrorType error) { ReportError(error); }

void SingleRefImpl::ReportError(ErrorType error) {
  try {
    const std::string text = "Invalid SingleRef object of type " + TypeFullNameOf(typeid(*this)) +
                             " usage. Error = " + std::string(Shared::ToString(error));
    LogFront::w("{0}", text);
  } catch (...) {
  }
}

void RefCountingDetail::LogNotAlive(const std::string& text) {
  try {
    LogFront::e("Resource {0} is not alive", text);
  } catch (...) {
  }
}

}  // namespace Shared
