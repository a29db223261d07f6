#pragma once

// The state that makes sure the client holds a valid account of the account
// server: it creates a guest account or restores the one bound to the
// device's social identity when it holds none, binds the account to the
// vendor network silently when it can, logs in, hands the meta server's
// address and session key to the machine and moves on to the meta
// connection. Every failure ends in an alert whose button restarts loading;
// maintenance shows the server's notice. Main thread only.

#include <cstdint>
#include <optional>
#include <string>

#include "client/app/auth/AccountRestModels.h"
#include "client/app/loop/CoreLoopStateMachine.h"

namespace HttpClient {
class IResponse;
}

namespace Client::CoreLoop {

class AuthorizationState final : public CoreLoopBaseState,
                                 public IMetaNetworkDisconnectHandler,
                                 public IPlayerInfoListener {
 public:
  enum class AuthorizationStage : int32_t {
    AuthCheats = 0,
    Init = 1,
    Restore = 2,
    Create = 3,
    SilentBinding = 4,
    Login = 5,
    Ready = 6,
    Error = 7,
    DisconnectFromMeta = 8,
  };

  AuthorizationState(CoreLoopStateMachine* stateMachine, CoreLoopStateMachine* theDelegate);
  explicit AuthorizationState(CoreLoopStateMachine* stateMachine) : AuthorizationState(stateMachine, stateMachine) {}

  void ReInit() override { SetStage(AuthorizationStage::Init); }
  void Enter() override;
  void Exit() override;

  void StartAuthorizationProcess();
  void PlayerInfoChanged() override;
  void OnBindFailed() override;
  void OnRestoreFailed(int32_t errorCode, const HttpClient::IResponse* response) override;
  bool OnMetaDisconnect() override;

  AuthorizationStage Stage() const { return _stage; }
  bool IsNewAccount() const { return _isNewAccount; }

  // The developer start menu's once-per-run mark (LobbyCheatsWindow.IsFirstAuth).
  static bool IsFirstAuth();
  static void SetIsFirstAuth(bool value);

  // The answers, reached by the tests and the fuzz bodies as the HTTP client
  // would call them.
  void OnRegisterAccountResponse(const HttpClient::IResponse& response);
  void OnLoginResponse(const HttpClient::IResponse& response);
  void OnFail(const HttpClient::IResponse& response);
  void ProcessMaintenanceErrorMessage(const std::string& url);

  // The maintenance notice's text: the message, or with a positive end time
  // a line break, the message and the local end time ("g").
  static std::string MaintenanceText(const Client::NetworkModels::MaintenanceData& notice);

 private:
  void SetStage(AuthorizationStage stage);
  void CheckPlayerInfoAndLogin();
  void RestoreOrCreatePlayerInfo();
  void CreateNewAccount();
  void Login();
  bool TryToConnectOffline(int64_t status);
  void DeleteAuthDataAndTryAgain();
  void ShowDefaultErrorMessage(std::string titleTerm, std::string errorInfoTerm, std::string confirmButtonTerm,
                               std::function<void()> confirmCallback, std::string errorInfoText = {});
  void OnMaintenanceNotice(const HttpClient::IResponse& response);
  std::string VendorName() const;
  // The maintenance URL of a maintenance answer, else empty.
  static std::string MaintenanceUrlOf(const HttpClient::IResponse& response);

  CoreLoopStateMachine* _delegate;
  AuthorizationStage _stage = AuthorizationStage::Init;
  bool _isNewAccount = false;
};

std::string_view ToString(AuthorizationState::AuthorizationStage stage);

}  // namespace Client::CoreLoop
