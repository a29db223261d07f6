#pragma once

// The link between battles of one process: messages offered to it and the
// handlers of messages coming in. This one links to nothing.

#include "core/Event.h"
#include "core/buffer/MemoryBuffer.h"

namespace Shared::Battle::Trusted {

class IBattleInterconnector {
 public:
  using IncomingMessageEvent = Shared::Event<Buffer::IMemoryBufferHolder*>;
  virtual ~IBattleInterconnector() = default;
  virtual IncomingMessageEvent& IncomingMessage() = 0;
  // Takes over the caller's reference to the message.
  virtual void Send(Buffer::IMemoryBufferHolder* message) = 0;
};

// Keeps its subscribers and never raises the event; a message sent is let
// go at once, so that no buffer waits for a link that never comes.
class BattleInterconnector final : public IBattleInterconnector {
 public:
  IncomingMessageEvent& IncomingMessage() override { return mIncomingMessage; }
  void Send(Buffer::IMemoryBufferHolder* message) override {
    if (message != nullptr) message->Release();
  }

 private:
  IncomingMessageEvent mIncomingMessage;
};

}  // namespace Shared::Battle::Trusted
