/*
 * Forwards transport events to a wrapped handler, either checking their order or containing the
 * exceptions they raise. The two checking wrappers move a small state machine along with the
 * events and report a wrong state through Fail, with the state's name as the text. The client's
 * machine ends in Stopped, the server's in Disconnected. The safe wrapper keeps no state and
 * guards only the two calls defined here.
 */
#include "net/transport/HandlerUtils.h"

#include <stdexcept>
#include <typeinfo>

#include "core/TypeName.h"
#include "core/diag/PositionalFormat.h"

namespace Transport {

namespace {

// typeid on a reference to a polymorphic object gives its dynamic type, so the text names the
// wrapped handler's class and not the interface or the decorator.
template <class THandler>
std::string DecoratorText(const THandler& core) {
  const std::string name = Shared::TypeNameOfObject(core);
  const std::string type = Shared::TypeFullNameOf(typeid(core));
  const Shared::LogArg args[] = {Shared::LogArg(name), Shared::LogArg(type)};
  return Shared::FormatPositional("'{0}' - '{1}'", args);
}

}  // namespace

std::string_view ToString(ClientHandlerState state) {
  switch (state) {
    case ClientHandlerState::Constructed: return "Constructed";
    case ClientHandlerState::Connected: return "Connected";
    case ClientHandlerState::Disconnected: return "Disconnected";
    case ClientHandlerState::Stopped: return "Stopped";
  }
  // Reached only by a value outside the enumerators, such as 7 cast to the enum. The switch has no
  // default, so a compiler can warn when a new state lacks its case.
  return "Unknown";
}

std::string_view ToString(ServerHandlerState state) {
  switch (state) {
    case ServerHandlerState::Constructed: return "Constructed";
    case ServerHandlerState::Connected: return "Connected";
    case ServerHandlerState::Disconnected: return "Disconnected";
  }
  return "Unknown";
}

// ---------------------------------------------------------------- client order check

using ClientState = ClientHandlerState;

// The core is kept as a raw pointer and never deleted here: it must outlive the wrapper.
AckRawClientHandler::Wrapper::Wrapper(IAckRawClientHandler* core, OnFail onFail)
    : InvariantChecker(ClientState::Constructed, std::move(onFail)), mCore(core) {
  if (core == nullptr) throw std::invalid_argument("core");
}

std::string AckRawClientHandler::Wrapper::ToString() const { return DecoratorText(*mCore); }

void AckRawClientHandler::Wrapper::OnConnected(IAckRawServerEndpoint* endPoint, const ByteArraySegment& ackResponse) {
  // OnConnected and OnReceived pass the same counter, so the section spans both: data arriving
  // while OnConnected still runs counts as an overlap, not only two receives at once.
  BeginCriticalSection(mReceiveDepth);
  ChangeState(ClientState::Constructed, ClientState::Connected);
  mCore->OnConnected(endPoint, ackResponse);
  EndCriticalSection(mReceiveDepth);
}

void AckRawClientHandler::Wrapper::OnReceived(IMemoryBufferHolder* receivedBuffer) {
  BeginCriticalSection(mReceiveDepth);
  const ClientState state = State();
  // Constructed is the one state refused here; data that comes in Connected, Disconnected or
  // Stopped is forwarded with no report.
  if (state == ClientState::Constructed) Fail(Transport::ToString(state));
  mCore->OnReceived(receivedBuffer);
  EndCriticalSection(mReceiveDepth);
}

void AckRawClientHandler::Wrapper::OnDisconnected(const StopReasonPtr& reason) {
  ChangeState(ClientState::Connected, ClientState::Disconnected);
  mCore->OnDisconnected(reason);
}

void AckRawClientHandler::Wrapper::OnStopped(const StopReasonPtr& reason) {
  // The new state is set whatever the old one was, and the old one is judged afterwards. A stop is
  // in order from Constructed (never connected) or Disconnected; from Connected it is reported as
  // "Connected", and a second stop as "Stopped".
  const ClientState previous = SetState(ClientState::Stopped);
  if (previous != ClientState::Constructed && previous != ClientState::Disconnected) Fail(Transport::ToString(previous));
  mCore->OnStopped(reason);
}

// ---------------------------------------------------------------- server order check

using ServerState = ServerHandlerState;

AckRawServerHandler::TestWrapper::TestWrapper(Ptr core, OnFail onFail)
    : InvariantChecker(ServerState::Constructed, std::move(onFail)), mCore(std::move(core)) {
  // Tests the member, because the parameter was moved from and is empty by now.
  if (!mCore) throw std::invalid_argument("core");
}

std::string AckRawServerHandler::TestWrapper::ToString() const { return DecoratorText(*mCore); }

void AckRawServerHandler::TestWrapper::OnConnected(IAckRawClientEndpoint* endPoint) {
  BeginCriticalSection(mReceiveDepth);
  ChangeState(ServerState::Constructed, ServerState::Connected);
  mCore->OnConnected(endPoint);
  EndCriticalSection(mReceiveDepth);
}

void AckRawServerHandler::TestWrapper::OnReceived(IMemoryBufferHolder* receivedBuffer) {
  BeginCriticalSection(mReceiveDepth);
  const ServerState state = State();
  if (state == ServerState::Constructed) Fail(Transport::ToString(state));
  mCore->OnReceived(receivedBuffer);
  EndCriticalSection(mReceiveDepth);
}

void AckRawServerHandler::TestWrapper::OnDisconnected(const StopReasonPtr& reason) {
  // Disconnected is the server's last state: there is no stop event to follow it.
  ChangeState(ServerState::Connected, ServerState::Disconnected);
  mCore->OnDisconnected(reason);
}

// ---------------------------------------------------------------- safe wrapper

void AckRawServerHandler::SafeWrapper::OnDisconnected(const StopReasonPtr& reason) {
  try {
    _handler->OnDisconnected(reason);
  } catch (const std::exception& e) {
    // Without a callback the exception is dropped silently. What the callback itself throws, or
    // anything not derived from std::exception, still reaches the caller.
    if (_onException) _onException(e);
  }
}

void AckRawServerHandler::SafeWrapper::OnReceived(IMemoryBufferHolder* receivedBuffer) {
  try {
    _handler->OnReceived(receivedBuffer);
  } catch (const std::exception& e) {
    if (_onException) _onException(e);
  }
}

}  // namespace Transport
