// From the login to the lobby over both doubles on loopback: the account
// service hands out the meta double's address and a session key, the meta
// connection state connects with it, the meta services come up on
// Connected and Active moves the machine to the lobby; a connection that
// stops while connecting ends in the disconnect alert. No log line shows
// the session key. The doubles and transports run threads of their own.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "client/app/account/HttpClient.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/loop/AuthorizationState.h"
#include "client/app/loop/CoreLoopStateMachine.h"
#include "client/app/loop/MetaServerConnectionState.h"
#include "client/app/network/MetaProtocol.h"
#include "client/app/network/TransportTrust.h"
#include "client/app/config/YALGameConfig.h"
#include "net/transport/layers/TlsLayer.h"
#include "platform/resources/BuiltInResources.h"
#include "testing/LogCapture.h"
#include "testing/app/AccountServiceDouble.h"
#include "testing/app/LoopWindowsRecorder.h"
#include "testing/app/MetaRig.h"
#include "testing/app/MetaServerDouble.h"

namespace {

using Client::CoreLoop::CoreLoopState;
using Client::CoreLoop::CoreLoopStateMachine;

// Stands in for the states these tests only need to arrive in; it adds no behaviour to the base
// state.
class Landing final : public Client::CoreLoop::CoreLoopBaseState {
 public:
  using Client::CoreLoop::CoreLoopBaseState::CoreLoopBaseState;
};

// Holds both doubles, the recorders and the state machine for one login. Construction points the
// process-wide configuration and transport trust at the doubles, and destruction puts them back.
struct LoginRig {
  Testing::App::MetaRig rig;
  Testing::App::LoopWindowsRecorder windows;
  Testing::App::AccountServiceDouble account;
  // Over TLS, as the login answer's address says; the built-in
  // configuration pins the server's key.
  Testing::App::MetaServerDouble meta{Testing::App::MetaServerDouble::Options{"tls|tcp"}};
  Testing::LogCapture log;
  // Read as a member initializer, so it holds the trust as it was before the constructor body
  // replaces it.
  Transport::Transports::Tls::ClientTrust trustBefore = Transport::Transports::Tls::CurrentClientTrust();
  // Keys in the order they were handed out; the tests read them after Start has returned.
  std::vector<std::string> keys;
  std::unique_ptr<CoreLoopStateMachine> machine;

  LoginRig() {
    const std::filesystem::path builtIn = std::filesystem::path(rig.App().Dir() / "builtin");
    std::filesystem::create_directories(builtIn / "YALConfig");
    // The stream is a temporary, closed at the end of this statement, so the whole file is on disk
    // before LoadConfig reads it. It carries the account double's address and the pin of the
    // loopback TLS identity.
    std::ofstream(builtIn / "YALConfig" / "config.json")
        << R"({"authServerAddress":")" << account.BaseUrl() << R"(","buildVersion":"1.2.3","tlsPinnedKeys":")"
        << Transport::Transports::Tls::PinText(Transport::Transports::Tls::TlsServerIdentity::Loopback()->Pin())
        << R"("})";
    Platform::Resources::BuiltInResources::SetRoot(builtIn.string());
    // The order matters: the root is set first, then the remembered text is dropped, then the load
    // reads this rig's config.json.
    Client::YALGameConfig::ForgetBuiltInText();
    Client::YALGameConfig::LoadConfig({}, false);
    // Without the pinned key in force, the TLS connection to the meta double would have no trust
    // to rest on. EXPECT is used because gtest's ASSERT macros cannot return from a constructor.
    EXPECT_TRUE(Client::Network::ApplyTransportTrust(Client::YALGameConfig::Data()));
    Client::CoreLoop::AuthorizationState::SetIsFirstAuth(false);
    // The machine must exist before the states are made, since they take its raw pointer.
    machine = std::make_unique<CoreLoopStateMachine>();
    machine->AddState(CoreLoopState::Authorization, std::make_unique<Client::CoreLoop::AuthorizationState>(machine.get()));
    machine->AddState(CoreLoopState::MetaServerConnect,
                      std::make_unique<Client::CoreLoop::MetaServerConnectionState>(machine.get()));
    // ArvLobby is where the successful login ends and LoadExtraData where the alert button leads.
    for (CoreLoopState key : {CoreLoopState::Start, CoreLoopState::Loading, CoreLoopState::ArvLobby,
                              CoreLoopState::LoadExtraData}) {
      machine->AddState(key, std::make_unique<Landing>(machine.get()));
    }
    machine->SetStartState(CoreLoopState::Start);
  }
  // The connection and the HTTP instances go first, while the machine and its states still exist
  // for anything they call back. Only then are the root, the configuration and the trust restored.
  ~LoginRig() {
    Client::Network::MetaProtocol::Shutdown();
    HttpClient::HttpClient::DestroyInstances();
    machine.reset();
    Platform::Resources::BuiltInResources::SetRoot(std::nullopt);
    Client::YALGameConfig::ForgetBuiltInText();
    Client::YALGameConfig::LoadConfig({}, false);
    Transport::Transports::Tls::SetClientTrust(trustBefore);
  }
  // Returns once the login has brought the machine to MetaServerConnect; false means that the meta
  // double did not start or that the state was not reached while pumping.
  bool Start() {
    if (!meta.Start()) return false;
    // The key is issued when the callback runs, not here, and is recorded on the way. This has to
    // be in place before the switch to Authorization starts the login.
    account.SetMeta(meta.ClientAddress(), [this] {
      keys.push_back(meta.IssueKey());
      return keys.back();
    });
    machine->SwitchState(CoreLoopState::Authorization);
    return rig.PumpUntil([&] { return machine->CurrentStateType() == CoreLoopState::MetaServerConnect; });
  }
};

TEST(LoginToLobbyTests, LoginConnectsWithTheIssuedKeyAndActiveEntersTheLobby) {
  LoginRig r;
  ASSERT_TRUE(r.Start());
  // A single login must ask for exactly one key.
  ASSERT_EQ(r.keys.size(), 1u);
  ASSERT_TRUE(r.rig.PumpUntil([&] { return Client::Network::MetaProtocol::IsConnected(); }));
  // Connected: the inventory follows the connection.
  ASSERT_TRUE(r.rig.PumpUntil([&] { return r.rig.Inventory().IsActive(); }));
  // Being connected is not enough to leave this state; the move to the lobby comes after
  // EnterPlayer.
  EXPECT_EQ(r.machine->CurrentStateType(), CoreLoopState::MetaServerConnect);
  ASSERT_TRUE(r.meta.WaitConnected(0));
  ASSERT_TRUE(r.meta.EnterPlayer(0));
  ASSERT_TRUE(r.rig.PumpUntil([&] { return r.machine->CurrentStateType() == CoreLoopState::ArvLobby; }));
  // A single line also shows that no alert came up on the way.
  EXPECT_EQ(r.windows.Lines, (std::vector<std::string>{"open 6"}));
  EXPECT_EQ(r.meta.RefusedConnections(), 0u);
  bool exited = false;
  for (const auto& line : r.log.Texts()) {
    // rfind with position 0 matches only at the start of the line, so this is a prefix test; the
    // text after "after " is left open.
    exited |= line.rfind("Exiting state <Client.CoreLoop.MetaServerConnectionState> after ", 0) == 0;
    EXPECT_EQ(line.find(r.keys[0]), std::string::npos) << line;
  }
  EXPECT_TRUE(exited);
}

TEST(LoginToLobbyTests, ConnectionLostWhileConnectingShowsTheDisconnectAlert) {
  LoginRig r;
  ASSERT_TRUE(r.Start());
  ASSERT_TRUE(r.meta.WaitConnected(0));
  // Waiting for the active inventory first makes the later check a real change from active to
  // inactive.
  ASSERT_TRUE(r.rig.PumpUntil([&] { return r.rig.Inventory().IsActive(); }));
  // EnterPlayer was not called, so the machine is still in MetaServerConnect when the connection
  // goes.
  ASSERT_TRUE(r.meta.DropConnection(0));
  ASSERT_TRUE(r.rig.PumpUntil([&] { return !r.windows.Alerts().empty(); }));
  EXPECT_EQ(r.windows.Alerts(), (std::vector<std::string>{"alert errors/server_connection_failed_title | "
                                                         "<errors/server_connection_failed_text> | <errors/reconnect>"}));
  EXPECT_FALSE(r.rig.Inventory().IsActive());
  // Its button reconnects from scratch.
  ASSERT_TRUE(r.windows.PressAlert());
  // Checked without pumping: pressing the button switches the state within the call.
  EXPECT_EQ(r.machine->CurrentStateType(), CoreLoopState::LoadExtraData);
}

}  // namespace
