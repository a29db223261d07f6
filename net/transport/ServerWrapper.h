#pragma once

// The base of wrappers of the byte-array server family: start and stop go to
// the wrapped server, which the wrapper owns.

#include <functional>
#include <memory>
#include <utility>

#include "net/transport/Abstractions.h"

namespace Transport::Transports::Core {

template <class THandler>
class ServerWrapper : public virtual IServer<THandler>, public virtual IServerWrapper {
 public:
  explicit ServerWrapper(std::unique_ptr<IServer<THandler>> coreTransport) : mCoreTransport(std::move(coreTransport)) {}

  bool Start(IAcknowledger<THandler>* acknowledger, std::function<void()> onStopped) override {
    return mCoreTransport->Start(acknowledger, std::move(onStopped));
  }
  bool Stop() override { return mCoreTransport->Stop(); }

  using IServerWrapper::FindFirstNested;
  IServerBase* FindFirstNested(bool (*test)(IServerBase*)) override {
    if (test(this)) return this;
    IServerBase* core = mCoreTransport.get();
    if (test(core)) return core;
    if (auto* wrapper = dynamic_cast<IServerWrapper*>(core)) return wrapper->FindFirstNested(test);
    return nullptr;
  }

 protected:
  std::unique_ptr<IServer<THandler>> mCoreTransport;
};

}  // namespace Transport::Transports::Core
