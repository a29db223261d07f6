// The authorization state against the account service double on loopback:
// a first start creating a guest account and logging in, a stored account
// logging in, every row of the failure table (error codes, ban, 502, no
// answer, cut bodies), maintenance with its notice, the offline test, the
// developer start menu, restore failures, and that no key reaches a log
// line or the double's journal. The double serves on a thread of its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "client/app/account/HttpClient.h"
#include "client/app/auth/AccountRestModels.h"
#include "client/app/core/CoreLoopData.h"
#include "client/app/loop/AuthorizationState.h"
#include "client/app/loop/CoreLoopStateMachine.h"
#include "core/time/UnixTime.h"
#include "client/app/config/YALGameConfig.h"
#include "platform/json/Json.h"
#include "platform/resources/BuiltInResources.h"
#include "testing/LogCapture.h"
#include "testing/app/AccountServiceDouble.h"
#include "testing/app/AppRig.h"
#include "testing/app/LoopStates.h"
#include "testing/app/LoopWindowsRecorder.h"
#include "testing/app/MetaScreensRecorder.h"

namespace {

using Client::CoreLoop::AuthorizationState;
using Client::CoreLoop::CoreLoopState;
using Client::CoreLoop::CoreLoopStateMachine;
using Stage = AuthorizationState::AuthorizationStage;
using Testing::App::AccountServiceDouble;

// One authorization run with its own application rig, server double, player data and log. The
// order of the members matters: they are built from top to bottom and destroyed in reverse. The
// data becomes the current one before the machine is made, and the log capture exists before the
// machine, so lines written while it is built can be captured too.
struct AuthFixture {
  Testing::App::AppRig app;
  Testing::App::TermLocalizer terms;
  Testing::App::LoopWindowsRecorder windows;
  AccountServiceDouble account;
  Client::CoreLoop::CoreLoopData data;
  // The initializer does two things: it makes this fixture's data the current one and keeps the
  // earlier pointer for the destructor. It has to stand below data, whose address it passes on.
  Client::CoreLoop::CoreLoopData* previous = Client::CoreLoop::CoreLoopData::SetCurrent(&data);
  Testing::LogCapture log;
  std::unique_ptr<CoreLoopStateMachine> machine = std::make_unique<CoreLoopStateMachine>();
  // A plain pointer that the fixture never deletes. The constructor sets it to the state that
  // AddAuthorization returns for the machine.
  AuthorizationState* auth = nullptr;

  // The steps build on each other: the file is written, the resource root is pointed at it, the
  // remembered text is dropped, and only then is the configuration loaded. Loaded any earlier, it
  // would not name this fixture's double, whose address is known only at run time.
  explicit AuthFixture(bool developersBuild = false) {
    // The built-in configuration names the double, so that a reload from
    // the defaults (a wiped account) still reaches it.
    const std::filesystem::path builtIn = app.Dir() / "builtin";
    std::filesystem::create_directories(builtIn / "YALConfig");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before LoadConfig reads it. A named stream would still be open at that point, perhaps with
    // the text in its buffer.
    std::ofstream(builtIn / "YALConfig" / "config.json")
        << R"({"authServerAddress":")" << account.BaseUrl() << R"(","buildVersion":"1.2.3","developersBuild":)"
        << (developersBuild ? "true" : "false") << "}";
    Platform::Resources::BuiltInResources::SetRoot(builtIn.string());
    Client::YALGameConfig::ForgetBuiltInText();
    Client::YALGameConfig::LoadConfig({}, false);
    // The flag is static and outlives a fixture. Setting it here gives each test the same start,
    // which the developer menu test needs because its menu shows once per run.
    AuthorizationState::SetIsFirstAuth(false);
    auth = Testing::App::AddAuthorization(*machine);
  }
  // HTTP instances go first, while the machine and the double still exist, so no request is left
  // behind for objects that are gone. The machine goes next, while its data is still current.
  // After that the earlier data pointer, the default resource root and a freshly loaded
  // configuration are put back for the next test.
  ~AuthFixture() {
    HttpClient::HttpClient::DestroyInstances();
    machine.reset();
    Client::CoreLoop::CoreLoopData::SetCurrent(previous);
    Platform::Resources::BuiltInResources::SetRoot(std::nullopt);
    Client::YALGameConfig::ForgetBuiltInText();
    Client::YALGameConfig::LoadConfig({}, false);
  }
  // A stored account the double knows.
  std::string StoreAccount(int64_t playerId) {
    Client::Auth::PlayerInfo info;
    info.PlayerID = playerId;
    // The double makes the key and remembers the account, and the same key goes into the machine's
    // player data, so both sides agree. This does not count as a "create" request, which the
    // counts below rely on. The key is returned for comparing and for ExpectHidden.
    info.AccountKey = account.AddAccount(playerId);
    machine->PlayerData().ChangePlayerInfo(info);
    return info.AccountKey;
  }
  // Every caller asserts the result, so a flow that does not reach its end fails at the wait and
  // not at some later check.
  bool RunUntil(const std::function<bool()>& done) { return app.RunUntil(done, 30, 0.05); }
  // Mostly waited for together with AlertShown: a flow that goes wrong then ends the wait with its
  // alert, and the check of the state that follows names the problem.
  bool Left() { return machine->CurrentStateType() != CoreLoopState::Authorization; }
  bool AlertShown() { return !windows.Alerts().empty(); }
  // Looks for a part of a line in everything captured so far. A test that wants to know about a
  // later step has to clear the log before it, as the restore test does.
  bool Logged(const std::string& text) {
    for (const auto& line : log.Texts()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
  // Neither a log line nor the double's journal shows `secret`.
  void ExpectHidden(const std::string& secret) {
    // An empty text is found at position 0 of any line, so each comparison below would fail for
    // the wrong reason. The assertion leaves just this helper; the calling test goes on.
    ASSERT_FALSE(secret.empty());
    for (const auto& line : log.Texts()) EXPECT_EQ(line.find(secret), std::string::npos) << line;
    for (const auto& r : account.Journal()) EXPECT_EQ(r.MaskedBody.find(secret), std::string::npos) << r.MaskedBody;
  }
};

// With nothing stored, the flow goes from a failed restore through Create to Login and on to the
// meta server. The test then compares three copies of the account: the one the double made, the
// one in the player data and the one that was saved.
TEST(AuthorizationTests, FirstStartCreatesAGuestAccountAndLogsIn) {
  AuthFixture f;
  // The address and the session key set here must arrive unchanged in MetaServerInfo. The key is
  // distinctive so that it can be searched for in the log at the end.
  f.account.SetMeta("127.0.0.1:4321", [] { return std::string("session-key-1"); });
  f.machine->SwitchState(CoreLoopState::Authorization);
  ASSERT_TRUE(f.RunUntil([&] { return f.Left() || f.AlertShown(); }));
  EXPECT_EQ(f.machine->CurrentStateType(), CoreLoopState::MetaServerConnect);
  EXPECT_EQ(f.auth->Stage(), Stage::Ready);
  EXPECT_FALSE(f.auth->IsNewAccount());
  const auto accounts = f.account.Accounts();
  ASSERT_EQ(accounts.size(), 1u);
  const auto& player = f.machine->PlayerData();
  EXPECT_EQ(player.PlayerInfo.AccountKey, accounts[0].AccountKey);
  EXPECT_EQ(player.PlayerInfo.PlayerID, accounts[0].PlayerId);
  EXPECT_EQ(player.MetaServerInfo.address, (std::vector<std::string>{"127.0.0.1:4321"}));
  EXPECT_EQ(player.MetaServerInfo.ServerKey, "session-key-1");
  // Load reads the stored copy, so this shows that the new account was saved and would be found at
  // the next start, not just held in memory.
  EXPECT_EQ(Client::Auth::PlayerInfo::Load().AccountKey, accounts[0].AccountKey);
  EXPECT_EQ(f.account.Count("create"), 1);
  EXPECT_EQ(f.account.Count("login"), 1);
  EXPECT_TRUE(f.Logged("AUTHORIZATION: NO PLAYER INFO"));
  // The number is the lowest 32-bit integer. It also appears in the failure table for a 400 that
  // has no error object, another failure that brings no code of its own.
  EXPECT_TRUE(f.Logged("AUTHORIZATION: ERROR#-2147483648 DURING RESTORE. CREATING NEW USER"));
  EXPECT_TRUE(f.Logged("AuthorizationState: Create -> Login"));
  // The bodies as the server saw them: JSON, the key masked in the journal.
  for (const auto& r : f.account.Journal()) {
    EXPECT_EQ(r.ContentType, "application/json");
    if (r.Path == "/login") {
      EXPECT_NE(r.MaskedBody.find(R"("accountKey":"***")"), std::string::npos);
    }
    if (r.Path == "/create") {
      // The version comes from the buildVersion that the fixture wrote into its configuration
      // file, so this also shows that the file was the one loaded.
      EXPECT_NE(r.MaskedBody.find(R"("client":"1.2.3")"), std::string::npos);
    }
  }
  f.ExpectHidden(accounts[0].AccountKey);
  f.ExpectHidden("session-key-1");
}

TEST(AuthorizationTests, StoredAccountLogsInWithoutCreating) {
  AuthFixture f;
  const std::string key = f.StoreAccount(42);
  f.machine->SwitchState(CoreLoopState::Authorization);
  ASSERT_TRUE(f.RunUntil([&] { return f.Left() || f.AlertShown(); }));
  EXPECT_EQ(f.machine->CurrentStateType(), CoreLoopState::MetaServerConnect);
  EXPECT_EQ(f.account.Count("create"), 0);
  EXPECT_EQ(f.machine->PlayerData().PlayerInfo.AccountKey, key);
  EXPECT_TRUE(f.Logged("Client version: 1.2.3, Meta server: 127.0.0.1:1, PlayerID: 42"));
  f.ExpectHidden(key);
}

// Each row: the login answer, the alert, and where its button leads.
TEST(AuthorizationTests, LoginFailuresShowTheirAlertAndButton) {
  // A row without a script must set deadServer, since the login would otherwise succeed and no
  // alert would come. An empty logged text means that the log is not checked.
  struct Case {
    std::string name;
    std::function<void(AccountServiceDouble&)> script;
    bool deadServer;
    std::string alert;
    CoreLoopState afterPress;
    std::string logged;
  };
  using Fault = AccountServiceDouble::Fault;
  // Two outcomes follow the button. Codes -9 and -1 drop the stored account and start again, and
  // their errors are scripted with a count of 1 so that the second login can succeed. The other
  // rows lead to Loading. Code -2 shows the ban alert only when ban data comes with it, and the
  // unexpected error otherwise.
  const std::vector<Case> cases = {
      {"tutorial migration", [](AccountServiceDouble& a) { a.ScriptError("login", -9, 1); }, false,
       "alert window/tutorial_migration_header | <window/tutorial_migration_text> | <button/ok>",
       CoreLoopState::MetaServerConnect, ""},
      {"protocol -5", [](AccountServiceDouble& a) { a.ScriptError("login", -5); }, false,
       "alert errors/old_version_title | <errors/old_version_text> | <button/download>", CoreLoopState::Loading, ""},
      {"resource -4", [](AccountServiceDouble& a) { a.ScriptError("login", -4); }, false,
       "alert errors/old_version_title | <errors/old_version_text> | <button/download>", CoreLoopState::Loading, ""},
      {"client -3", [](AccountServiceDouble& a) { a.ScriptError("login", -3); }, false,
       "alert errors/old_version_title | <errors/old_version_text> | <button/download>", CoreLoopState::Loading, ""},
      {"ban", [](AccountServiceDouble& a) { a.ScriptBan("login", true, 0, "cheat"); }, false,
       "alert errors/server_connection_failed_title | <errors/player_banned> | <button/close>", CoreLoopState::Loading,
       ""},
      {"ban without data", [](AccountServiceDouble& a) { a.ScriptError("login", -2); }, false,
       "alert errors/unexpected_error_title | <errors/unexpected_error_text> | <button/close>", CoreLoopState::Loading,
       "BanResponseData is null!"},
      {"player not found", [](AccountServiceDouble& a) { a.ScriptError("login", -1, 1); }, false,
       "alert errors/player_not_found_title | <errors/player_not_found_text> | <button/close>",
       CoreLoopState::MetaServerConnect, ""},
      {"unsupported code", [](AccountServiceDouble& a) { a.ScriptError("login", -8); }, false,
       "alert errors/unexpected_error_title | <errors/unexpected_error_text> | <button/close>", CoreLoopState::Loading,
       "AuthorizationState.OnFail() Unsupported error code=-8"},
      {"400 without error object",
       [](AccountServiceDouble& a) { a.SetScript("login", {Fault::Answer, 400, "oops", -1}); }, false,
       "alert errors/unexpected_error_title | <errors/unexpected_error_text> | <button/close>", CoreLoopState::Loading,
       "Unsupported error code=-2147483648"},
      {"502", [](AccountServiceDouble& a) { a.SetScript("login", {Fault::Answer, 502, "", -1}); }, false,
       "alert errors/server_offline_title | <errors/server_offline_text> | <button/close>", CoreLoopState::Loading, ""},
      {"500", [](AccountServiceDouble& a) { a.SetScript("login", {Fault::Answer, 500, "", -1}); }, false,
       "alert errors/unexpected_error_title | <errors/unexpected_error_text> | <button/close>", CoreLoopState::Loading,
       ""},
      {"200 not a login", [](AccountServiceDouble& a) { a.SetScript("login", {Fault::Answer, 200, "[1,2]", -1}); },
       false, "alert errors/unexpected_error_title | <errors/unexpected_error_text> | <button/close>",
       CoreLoopState::Loading, ""},
      {"cut body", [](AccountServiceDouble& a) { a.SetScript("login", {Fault::CutBody, 200, "", -1}); }, false,
       "alert errors/unexpected_error_title | <errors/unexpected_error_text> | <button/close>", CoreLoopState::Loading,
       ""},
      {"no answer", nullptr, true,
       "alert errors/server_connection_failed_title | <errors/server_connection_failed_text> | <button/close>",
       CoreLoopState::Loading, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AuthFixture f;
    const std::string key = f.StoreAccount(7);
    // The script has to be in place before the switch below, which sets the login going. The row
    // without an answer has a null function, and calling that would throw.
    if (c.script) c.script(f.account);
    // Only the loaded configuration is changed; the file still names the double. The address is
    // replaced after StoreAccount and before the login is sent.
    if (c.deadServer) Client::YALGameConfig::Data().authServerAddress = AccountServiceDouble::DeadUrl();
    f.machine->SwitchState(CoreLoopState::Authorization);
    ASSERT_TRUE(f.RunUntil([&] { return f.AlertShown(); }));
    ASSERT_EQ(f.windows.Alerts().size(), 1u);
    EXPECT_EQ(f.windows.Alerts()[0], c.alert);
    if (!c.logged.empty()) {
      EXPECT_TRUE(f.Logged(c.logged));
    }
    ASSERT_TRUE(f.windows.PressAlert());
    // Pressing does not remove the alert from the recording, so the count goes from 1 to 2 if
    // another alert follows. That ends the wait at once, and the state check below then fails.
    ASSERT_TRUE(f.RunUntil([&] { return f.Left() || f.windows.Alerts().size() > 1; }));
    EXPECT_EQ(f.machine->CurrentStateType(), c.afterPress);
    if (c.afterPress == CoreLoopState::MetaServerConnect) {
      // Deleted and tried again: a new guest account replaced the old one.
      EXPECT_NE(f.machine->PlayerData().PlayerInfo.AccountKey, key);
      // The first account was put straight into the double, so the one request counted here is the
      // one that made its replacement.
      EXPECT_EQ(f.account.Count("create"), 1);
    }
    f.ExpectHidden(key);
  }
}

// No account is stored, so the flow has to create one, and the scripted answer fails it there. The
// player must be left without a valid account and the state must stay in Authorization while the
// alert waits for its button.
TEST(AuthorizationTests, CreateFailuresReportTheRegistrationFailure) {
  using Fault = AccountServiceDouble::Fault;
  struct Case {
    std::string name;
    AccountServiceDouble::Script script;
    std::string alert;
  };
  // The last row is a proper 200 with a player id but no account key. An account without its key
  // could not log in later, so it counts as a failure.
  const Case cases[] = {
      {"502", {Fault::Answer, 502, "", -1},
       "alert errors/server_offline_title | <errors/server_offline_text> | <button/close>"},
      {"cut body", {Fault::CutBody, 200, "", -1},
       "alert errors/unexpected_error_title | <errors/unexpected_error_text> | <button/close>"},
      {"no key", {Fault::Answer, 200, R"({"playerId":5})", -1},
       "alert errors/unexpected_error_title | <errors/unexpected_error_text> | <button/close>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AuthFixture f;
    f.account.SetScript("create", c.script);
    f.machine->SwitchState(CoreLoopState::Authorization);
    ASSERT_TRUE(f.RunUntil([&] { return f.AlertShown(); }));
    EXPECT_EQ(f.windows.Alerts(), (std::vector<std::string>{c.alert}));
    // The log line is required for the 502 and the cut body. The row without a key is let through,
    // because its HTTP exchange itself succeeded.
    EXPECT_TRUE(f.Logged("HTTP Error occured") || c.name == "no key");
    EXPECT_FALSE(f.machine->PlayerData().PlayerInfo.IsValid());
    EXPECT_EQ(f.machine->CurrentStateType(), CoreLoopState::Authorization);
  }
}

// The maintenance answer makes the state ask for the notice with a second request, counted below,
// and show its text. Both calls that can meet maintenance are covered: login needs a stored
// account, create needs none.
TEST(AuthorizationTests, MaintenanceShowsTheNoticeAndLoadsThreeSecondsAfterItsButton) {
  // The list holds plain literals, but each one is turned into a string here, so the comparisons
  // with "login" and "create" compare text and not pointers.
  for (const std::string endpoint : {"login", "create"}) {
    SCOPED_TRACE(endpoint);
    AuthFixture f;
    if (endpoint == "login") f.StoreAccount(9);
    // Offline mode does not hide maintenance of the create call.
    Client::YALGameConfig::Data().offlineMode = endpoint == "create";
    f.account.ScriptMaintenance(endpoint);
    f.account.SetMaintenanceNotice(R"({"title":"T","message":"Back soon","button":"OK","tillTime":0})");
    f.machine->SwitchState(CoreLoopState::Authorization);
    ASSERT_TRUE(f.RunUntil([&] { return f.AlertShown(); }));
    // The recorded line has the message and the button. With a tillTime of 0 no end time is added
    // to the message.
    EXPECT_EQ(f.windows.Alerts(), (std::vector<std::string>{"maintenance Back soon | OK"}));
    EXPECT_EQ(f.account.Count("maintenance"), 1);
    ASSERT_TRUE(f.windows.PressAlert());
    // The two runs enclose the delay: after 2.9 seconds the state must still be waiting, and after
    // 0.3 more, at 3.2, it must have moved on. The count starts at the button, pressed just
    // before.
    f.app.Run(2.9, 0.1);
    EXPECT_EQ(f.machine->CurrentStateType(), CoreLoopState::Authorization);
    f.app.Run(0.3, 0.1);
    EXPECT_EQ(f.machine->CurrentStateType(), CoreLoopState::Loading);
  }
}

// Zero and negative end times both leave the message as it is. A positive one puts a line break
// before the message and the local time after it, with nothing in between, so the blank at the end
// of "Back soon " is what separates them.
TEST(AuthorizationTests, MaintenanceTextPutsTheEndTimeAfterTheMessage) {
  Client::NetworkModels::MaintenanceData notice;
  notice.message = "Back soon ";
  EXPECT_EQ(AuthorizationState::MaintenanceText(notice), "Back soon ");
  notice.tillTime = -5;
  EXPECT_EQ(AuthorizationState::MaintenanceText(notice), "Back soon ");
  notice.tillTime = 1800000000;
  // The expected time is worked out with the same conversion and not written as text, because the
  // local time differs with the time zone of the machine.
  EXPECT_EQ(AuthorizationState::MaintenanceText(notice),
            "\nBack soon " + Shared::UnixTime::UnixTimeToDateTime(1800000000).ToLocalTime().ToString("g"));
}

// Offline mode turns a missing answer or a 400 into a way to the lobby, but a 502 still shows its
// alert. In every row exactly one of the two happens, which the last check states by comparing the
// alert with the opposite of lobby.
TEST(AuthorizationTests, OfflineModeGoesToTheLobbyWhenTheServerDoesNotAnswer) {
  struct Case {
    std::string name;
    bool dead;
    int32_t status;
    bool lobby;
  };
  const Case cases[] = {{"no answer", true, 0, true}, {"400", false, 400, true}, {"502", false, 502, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AuthFixture f;
    f.StoreAccount(3);
    // Set after the fixture has loaded its configuration. It needs no reset here, because the
    // fixture's destructor loads the configuration again.
    Client::YALGameConfig::Data().offlineMode = true;
    if (c.dead) Client::YALGameConfig::Data().authServerAddress = AccountServiceDouble::DeadUrl();
    if (!c.dead) f.account.SetScript("login", {AccountServiceDouble::Fault::Answer, c.status, "{}", -1});
    f.machine->SwitchState(CoreLoopState::Authorization);
    ASSERT_TRUE(f.RunUntil([&] { return f.Left() || f.AlertShown(); }));
    EXPECT_EQ(f.machine->CurrentStateType(), c.lobby ? CoreLoopState::ArvLobby : CoreLoopState::Authorization);
    EXPECT_EQ(f.AlertShown(), !c.lobby);
  }
}

// The menu holds the flow at AuthCheats until its button is pressed. The login counts show what
// started a request: none while the menu waits, one after the direct start, still one after the
// late button, and two after the second entry.
TEST(AuthorizationTests, DeveloperStartMenuShowsOncePerRunAndStartsOnlyFromItsStage) {
  AuthFixture f(true);
  f.StoreAccount(11);
  f.machine->SwitchState(CoreLoopState::Authorization);
  EXPECT_EQ(f.auth->Stage(), Stage::AuthCheats);
  ASSERT_EQ(f.windows.Alerts(), (std::vector<std::string>{"alert Select custom settings | 3.. 2.. 1.. | OK"}));
  // The journal is empty at this point, so no request goes out before the player has answered the
  // menu.
  EXPECT_EQ(f.account.Journal().size(), 0u);
  // Something else started the flow meanwhile: the button does nothing more.
  f.auth->StartAuthorizationProcess();
  ASSERT_TRUE(f.RunUntil([&] { return f.Left(); }));
  ASSERT_TRUE(f.windows.PressAlert());
  // Gives a wrongly started second login time to reach the double; checking the count right after
  // the press could miss it.
  f.app.Run(0.5, 0.05);
  EXPECT_EQ(f.account.Count("login"), 1);
  // A second entry starts at once.
  f.windows.Lines.clear();
  f.machine->SwitchState(CoreLoopState::Authorization);
  EXPECT_TRUE(f.windows.Alerts().empty());
  ASSERT_TRUE(f.RunUntil([&] { return f.Left(); }));
  EXPECT_EQ(f.account.Count("login"), 2);
}

// Both blocks first let a normal start finish and then enter the state again, so that
// OnRestoreFailed is called on a state that is waiting. Each block has its own fixture, and the
// first is gone, with its data pointer and configuration put back, before the second is built.
TEST(AuthorizationTests, RestoreFailuresCreateAnAccountExceptInMaintenance) {
  {
    AuthFixture f;
    f.machine->SwitchState(CoreLoopState::Authorization);
    ASSERT_TRUE(f.RunUntil([&] { return f.Left(); }));
    // The first start has already logged the creation of a user, so the log is cleared to leave
    // only the lines of the second entry.
    f.log.Clear();
    f.machine->SwitchState(CoreLoopState::Authorization, true);
    f.machine->OnRestoreFailed(-1, nullptr);
    EXPECT_TRUE(f.Logged("AUTHORIZATION: NO SAVED ACCOUNT CONNECTED TO Google Play. CREATING NEW USER"));
    // Checked without running the application in between: the stage changes within the
    // OnRestoreFailed call itself.
    EXPECT_EQ(f.auth->Stage(), Stage::Create);
  }
  {
    AuthFixture f;
    f.machine->SwitchState(CoreLoopState::Authorization);
    ASSERT_TRUE(f.RunUntil([&] { return f.Left(); }));
    f.machine->SwitchState(CoreLoopState::Authorization, true);
    // Maintenance without an answer has no notice URL: the unexpected error.
    f.windows.Lines.clear();
    // Unlike -1, this code must not lead to a new account. The alert is also there right after the
    // call, with no waiting.
    f.machine->OnRestoreFailed(-10, nullptr);
    EXPECT_EQ(f.windows.Alerts(), (std::vector<std::string>{
                                      "alert errors/unexpected_error_title | <errors/unexpected_error_text> | <button/close>"}));
  }
}

// Reading is lenient about what is there and strict about its kind: the unknown member "more" is
// passed over and absent members are no error, but a number where a text belongs, or an array in
// place of the object, throws JsonError.
TEST(AuthorizationTests, AccountModelsReadTheirMembersAndRefuseOtherKinds) {
  namespace M = Client::NetworkModels;
  const auto login = M::LoginResponseData::FromJson(
      R"({"address":"a:1","key":"k","playerAuth":{"playerId":3,"accountKey":"x","gpId":"g","isNewAccount":true},"more":1})");
  EXPECT_EQ(login.address, "a:1");
  EXPECT_EQ(login.playerAuth.playerId, 3);
  EXPECT_EQ(login.playerAuth.gpId, "g");
  EXPECT_TRUE(login.playerAuth.isNewAccount);
  EXPECT_THROW(M::LoginResponseData::FromJson(R"({"address":5})"), Platform::Json::JsonError);
  EXPECT_THROW(M::MaintenanceData::FromJson("[]"), Platform::Json::JsonError);
  const auto ban = M::BanResponseData::FromJson(R"({"errorCode":-2,"data":{"permanent":true,"reason":"r"}})");
  ASSERT_TRUE(ban.data);
  EXPECT_TRUE(ban.data->permanent);
  // An answer without the data member leaves it empty, which is how a ban without details can be
  // told from one that has them.
  EXPECT_FALSE(M::BanResponseData::FromJson(R"({"errorCode":-2})").data);
  // Written in declaration order.
  M::LoginRequestData request;
  request.accountKey = "k";
  request.version = {"1", "2", "3"};
  request.languageCode = "English";
  EXPECT_EQ(request.ToJson(),
            R"({"accountKey":"k","version":{"client":"1","protocol":"2","resource":"3"},"languageCode":"English"})");
  // An empty body is refused even though the status is 200. The second argument of TryGetData only
  // decides whether that is logged: false gives one line, true gives none.
  HttpClient::Response empty("", "", 200);
  Testing::LogCapture log;
  EXPECT_FALSE(M::TryGetData<M::MaintenanceData>(empty, false));
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"ResponseNetworkModelsExtensions.TryGetData() Content is null or empty!"}));
  log.Clear();
  EXPECT_FALSE(M::TryGetData<M::MaintenanceData>(empty, true));
  EXPECT_EQ(log.Count(), 0u);
}

// Every model's text, member by member in declaration order (nested
// objects in place, an absent optional object left out), reads back the
// same; the first member of a wrong kind names itself in the error.
TEST(AuthorizationTests, AccountModelsWriteEveryMemberInOrderAndReadItBack) {
  namespace M = Client::NetworkModels;
  const M::VersionData version{"c", "p", "r"};
  const std::string v = R"({"client":"c","protocol":"p","resource":"r"})";
  M::BindResponseData bind;
  // The values are matched to the members by position. Two text members that changed places would
  // still compile, but the text expected below would no longer match, for example with "gp" under
  // gcId.
  bind.playerAuth = {7, "k", "gc", "gp", "fb", true};
  bind.anotherPlayerFound = true;
  bind.currentPlayerInfo = {1, "a", 2, 3};
  bind.anotherPlayerInfo = {4, "b", 5, 6};
  EXPECT_EQ(bind.ToJson(),
            R"({"playerAuth":{"playerId":7,"accountKey":"k","gcId":"gc","gpId":"gp","fbId":"fb","isNewAccount":true},)"
            R"("anotherPlayerFound":true,"currentPlayerInfo":{"playerId":1,"playerName":"a","level":2,"hardAmount":3},)"
            R"("anotherPlayerInfo":{"playerId":4,"playerName":"b","level":5,"hardAmount":6}})");
  const M::BindResponseData bindBack = M::BindResponseData::FromJson(bind.ToJson());
  // Comparing the two texts covers every member that ToJson writes, nested objects included.
  EXPECT_EQ(bindBack.ToJson(), bind.ToJson());
  M::BindGameCenterRequestData gameCenter;
  gameCenter.accountKey = "k";
  gameCenter.version = version;
  gameCenter.data = {"u", "s", 9, "salt", "pid"};
  EXPECT_EQ(gameCenter.ToJson(), R"({"accountKey":"k","version":)" + v +
                                     R"(,"data":{"publicKeyUrl":"u","signature":"s","timestamp":9,"salt":"salt","pid":"pid"}})");
  EXPECT_EQ(M::BindGameCenterRequestData::FromJson(gameCenter.ToJson()).ToJson(), gameCenter.ToJson());
  M::GetOrCreateGPGSRequestData gpgs;
  gpgs.version = version;
  gpgs.data.token = "t";
  EXPECT_EQ(gpgs.ToJson(), R"({"version":)" + v + R"(,"data":{"token":"t"}})");
  EXPECT_EQ(M::GetOrCreateGPGSRequestData::FromJson(gpgs.ToJson()).data.token, "t");
  M::BindFacebookRequestData facebook;
  facebook.accountKey = "k";
  facebook.data.token = "f";
  EXPECT_EQ(M::BindFacebookRequestData::FromJson(facebook.ToJson()).data.token, "f");
  M::BanResponseData ban;
  ban.errorCode = -2;
  ban.errorText = "banned";
  EXPECT_EQ(ban.ToJson(), R"({"errorCode":-2,"errorText":"banned"})");
  ban.data = M::BanResponseData::AdditionalData{true, 12, "why"};
  EXPECT_EQ(ban.ToJson(), R"({"errorCode":-2,"errorText":"banned","data":{"permanent":true,"unbanTime":12,"reason":"why"}})");
  EXPECT_EQ(M::BanResponseData::FromJson(ban.ToJson()).data->unbanTime, 12);
  M::ServerMaintenanceResponseData maintenance;
  maintenance.errorCode = -10;
  maintenance.data = M::ServerMaintenanceResponseData::MaintenanceData{"url"};
  // An empty errorText is still written. What gets left out is an optional object that is absent,
  // as the ban above shows before its data is set.
  EXPECT_EQ(maintenance.ToJson(), R"({"errorCode":-10,"errorText":"","data":{"maintenanceDataUrl":"url"}})");
  const M::MaintenanceData notice{"t", "m", "b", 5};
  EXPECT_EQ(notice.ToJson(), R"({"title":"t","message":"m","button":"b","tillTime":5})");
  EXPECT_EQ(M::CreateAccountData{version}.ToJson(), R"({"version":)" + v + "}");
  struct Bad {
    const char* text;
    const char* error;
  };
  // The third text has two wrong members, a number for the boolean and an array for the object,
  // and the error must name the first. In the last one 70000 is a proper integer and is refused
  // for its size alone. The errors name the inner member without its path, as with playerId inside
  // playerAuth.
  for (const Bad& c : {Bad{R"({"playerAuth":{"playerId":"x"}})", R"(member "playerId" is not an integer)"},
                       Bad{R"({"playerAuth":3})", R"(member "playerAuth" is not an object)"},
                       Bad{R"({"anotherPlayerFound":1,"currentPlayerInfo":[]})", R"(member "anotherPlayerFound" is not a boolean)"},
                       Bad{R"({"currentPlayerInfo":{"level":70000}})", R"(member "level" is not an integer in range)"}}) {
    try {
      M::BindResponseData::FromJson(c.text);
      // Reached only when the text was read without an error, which would otherwise pass
      // unnoticed.
      ADD_FAILURE() << c.text;
    } catch (const Platform::Json::JsonError& e) {
      EXPECT_STREQ(e.what(), c.error) << c.text;
    }
  }
}

}  // namespace

#include "fuzz/bodies/AccountAnswersFuzz.h"
#include "testing/FuzzCorpus.h"

namespace {

// Replays the saved inputs of each target and ignores what the bodies return, so the test is about
// getting through each input. Corpus files are also run cut short at every fifth byte, starting
// from an empty input: one of 12 bytes is cut at 0, 5 and 10.
TEST(AccountAnswersFuzzTests, CorporaAndRegressionsReplay) {
  struct Target {
    const char* name;
    void (*run)(const std::vector<uint8_t>&);
  };
  const Target targets[] = {
      {"account_answers", [](const std::vector<uint8_t>& b) { Client::Fuzz::AccountAnswerInput(b.data(), b.size()); }},
      {"meta_ban_data", [](const std::vector<uint8_t>& b) { Client::Fuzz::MetaBanDataInput(b.data(), b.size()); }},
      {"maintenance_data", [](const std::vector<uint8_t>& b) { Client::Fuzz::MaintenanceDataInput(b.data(), b.size()); }},
  };
  for (const Target& t : targets) {
    const auto corpus = Testing::ContentsOf(Testing::FuzzDir() / "corpus" / t.name);
    // Guards against a wrong name or folder, with which the loops would run nothing and still
    // pass.
    EXPECT_FALSE(corpus.empty()) << t.name;
    for (const auto& input : corpus) {
      t.run(input);
      // Cut bodies take the same paths.
      for (size_t cut = 0; cut < input.size(); cut += 5) t.run(std::vector<uint8_t>(input.begin(), input.begin() + cut));
    }
    // Regressions are run whole, without the cuts, and a target may have none.
    for (const auto& input : Testing::ContentsOf(Testing::FuzzDir() / "regressions" / t.name)) t.run(input);
  }
}

TEST(AccountAnswersFuzzTests, SeedsReadAsTheirKindSays) {
  auto bytes = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  // The length has to be given: taken as an ordinary C string, the literal would end at its zero
  // byte and be empty, and the input would begin with the brace instead.
  const auto login = bytes(std::string("\x00", 1) + R"({"address":"a","key":"k","playerAuth":{"playerId":5}})");
  // Every model takes an object with none of its members wrong.
  EXPECT_EQ(Client::Fuzz::AccountAnswerInput(login.data(), login.size()), 7);
  const auto wrong = bytes(std::string("\x00", 1) + R"({"playerId":"x"})");
  // One fewer than for the text above: a single model refuses a playerId that is a text, and the
  // others still accept the object.
  EXPECT_EQ(Client::Fuzz::AccountAnswerInput(wrong.data(), wrong.size()), 6);
  const auto ban = bytes(R"({"Reason":"r"})");
  EXPECT_TRUE(Client::Fuzz::MetaBanDataInput(ban.data(), ban.size()));
  // The text is valid JSON, so it is refused for being an array and not for its syntax.
  const auto notBan = bytes("[]");
  EXPECT_FALSE(Client::Fuzz::MetaBanDataInput(notBan.data(), notBan.size()));
  const auto notice = bytes(R"({"message":"m"})");
  EXPECT_TRUE(Client::Fuzz::MaintenanceDataInput(notice.data(), notice.size()));
}

}  // namespace
