// The social sign-ins against the account service double and the headless
// SDK stand-ins: restore through Google Play (found, not signed in, a record
// without its key), the silent bind (free identity, identity of another
// account with the left account's key kept), the token refresh after a
// refused token, the Facebook bind of a used identity, the ready flags and
// a token that arrives after the meta connection was lost. The double
// serves on a thread of its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/app/account/HttpClient.h"
#include "client/app/core/CoreLoopData.h"
#include "client/app/loop/AuthorizationState.h"
#include "client/app/loop/CoreLoopStateMachine.h"
#include "client/app/loop/SocialNetworks.h"
#include "client/app/config/YALGameConfig.h"
#include "platform/prefs/CredentialStore.h"
#include "platform/resources/BuiltInResources.h"
#include "platform/social/SocialSdks.h"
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
using Client::Social::SocialNetworks;
using Testing::App::AccountServiceDouble;
using Gp = Platform::Social::GooglePlayGames;

// Every test builds one of these: a state machine with its authorization state and social
// sign-ins, wired to an account double whose address is written into a config file. The SDK
// scripts, the built-in root, the loaded config and the current loop data outlive a single
// fixture, so the constructor sets them up and the destructor puts them back. Without that, one
// test's scripted sign-in would leak into the next.
struct SocialFixture {
  Testing::App::AppRig app;
  Testing::App::TermLocalizer terms;
  Testing::App::LoopWindowsRecorder windows;
  AccountServiceDouble account;
  Client::CoreLoop::CoreLoopData data;
  // Member order matters here: data already exists when it is made current, and the machine
  // declared further down is built with it in place. The returned pointer is what the destructor
  // puts back.
  Client::CoreLoop::CoreLoopData* previous = Client::CoreLoop::CoreLoopData::SetCurrent(&data);
  Testing::LogCapture log;
  std::unique_ptr<CoreLoopStateMachine> machine = std::make_unique<CoreLoopStateMachine>();
  std::unique_ptr<SocialNetworks> social;
  AuthorizationState* auth = nullptr;

  SocialFixture() {
    Gp::Reset();
    Platform::Social::FacebookSdk::Reset();
    const std::filesystem::path builtIn = app.Dir() / "builtin";
    std::filesystem::create_directories(builtIn / "YALConfig");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before LoadConfig can read it.
    std::ofstream(builtIn / "YALConfig" / "config.json")
        << R"({"authServerAddress":")" << account.BaseUrl() << R"(","buildVersion":"1.2.3"})";
    Platform::Resources::BuiltInResources::SetRoot(builtIn.string());
    Client::YALGameConfig::ForgetBuiltInText();
    Client::YALGameConfig::LoadConfig({}, false);
    auth = Testing::App::AddAuthorization(*machine);
    // The social object holds raw pointers into the machine, and the machine gets a raw pointer
    // back, so neither side keeps the other alive. The destructor has to undo the link by hand.
    social = std::make_unique<SocialNetworks>(machine.get(), &machine->PlayerData());
    machine->SetSocialNetworks(social.get());
  }
  ~SocialFixture() {
    // Outstanding requests and SDK callbacks go first, while the objects they may call into still
    // exist. Then the machine's pointer is cleared, and social is destroyed before the machine it
    // points into. The explicit resets are needed because members would otherwise die only after
    // this body, when the loop data and config have already been switched back.
    HttpClient::HttpClient::DestroyInstances();
    Platform::Social::DropPending();
    machine->SetSocialNetworks(nullptr);
    social.reset();
    machine.reset();
    Client::CoreLoop::CoreLoopData::SetCurrent(previous);
    Platform::Resources::BuiltInResources::SetRoot(std::nullopt);
    Client::YALGameConfig::ForgetBuiltInText();
    Client::YALGameConfig::LoadConfig({}, false);
    Gp::Reset();
    Platform::Social::FacebookSdk::Reset();
  }
  void SignInGooglePlay(const std::string& userId, std::vector<std::string> codes) {
    Gp::Scripted().SignedIn = true;
    Gp::Scripted().SignInSucceeds = true;
    Gp::Scripted().UserId = userId;
    Gp::Scripted().Codes = std::move(codes);
  }
  // Puts the same account in three places: the double, the machine's player data and the saved
  // record, so the authorization state starts as on a device that has played before. GooglePlayID
  // is filled only when ids has a "googleplay" entry; callers that want a silent bind leave it
  // out.
  std::string StoreAccount(int64_t playerId, const std::map<std::string, std::string>& ids = {}) {
    Client::Auth::PlayerInfo info;
    info.PlayerID = playerId;
    info.AccountKey = account.AddAccount(playerId, ids);
    auto it = ids.find("googleplay");
    if (it != ids.end()) info.GooglePlayID = it->second;
    machine->PlayerData().ChangePlayerInfo(info);
    info.Save();
    return info.AccountKey;
  }
  // The double replies from its own thread, so the frame on which an answer lands varies. Tests
  // wait for a condition and assert the result, which stops them before they check a half-finished
  // sign-in.
  bool RunUntil(const std::function<bool()>& done) { return app.RunUntil(done, 30, 0.05); }
  // Also true before Authorization is entered, so it says something only after SwitchState.
  bool Left() { return machine->CurrentStateType() != CoreLoopState::Authorization; }
  bool Logged(const std::string& text) {
    for (const auto& line : log.Texts()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
  // Checks both the captured log and the journal of requests. The secret must not be empty, since
  // an empty string is found at position 0 of any line and each check would fail.
  void ExpectHidden(const std::string& secret) {
    for (const auto& line : log.Texts()) EXPECT_EQ(line.find(secret), std::string::npos) << line;
    for (const auto& r : account.Journal()) EXPECT_EQ(r.MaskedBody.find(secret), std::string::npos) << r.MaskedBody;
  }
};

TEST(SocialNetworksTests, RestoreOnANewDeviceFindsTheBoundAccountOrCreatesOne) {
  struct Case {
    std::string name;
    bool signedIn;
    bool bound;
    bool recordWithoutKey;
    // True when the getorcreate answer is used, whether it found an account or made a new one.
    // Free identity therefore counts as restored and expects no create call.
    bool restored;
  };
  const Case cases[] = {
      {"bound identity", true, true, false, true},
      {"free identity", true, false, false, true},
      {"not signed in", false, false, false, false},
      {"record without key", true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh fixture per case starts the request counts at zero.
    SocialFixture f;
    std::string key;
    if (c.bound) key = f.account.AddAccount(500, {{"googleplay", "gp-user"}});
    if (c.signedIn) f.SignInGooglePlay("gp-user", {"code-1"});
    f.account.AddSocialToken("googleplay", "code-1", "gp-user");
    if (c.recordWithoutKey) f.account.SetScript("getorcreate", {AccountServiceDouble::Fault::NoKey, 200, "", 1});
    f.machine->SwitchState(CoreLoopState::Authorization);
    // An alert ends the wait too, so an unexpected error shows up in the state check below instead
    // of using up the whole wait.
    ASSERT_TRUE(f.RunUntil([&] { return f.Left() || !f.windows.Alerts().empty(); }));
    EXPECT_EQ(f.machine->CurrentStateType(), CoreLoopState::MetaServerConnect);
    // Depends on the sign-in, not on the outcome: the record without a key still costs one
    // getorcreate, followed by one create for the guest.
    EXPECT_EQ(f.account.Count("getorcreate"), c.signedIn ? 1 : 0);
    // Without a restore the guest account is created instead.
    EXPECT_EQ(f.account.Count("create"), c.restored ? 0 : 1);
    const auto& info = f.machine->PlayerData().PlayerInfo;
    // Only a bound account has a key known beforehand; for the free identity the double makes one
    // during the request.
    if (c.bound && c.restored) {
      EXPECT_EQ(info.AccountKey, key);
      EXPECT_EQ(info.PlayerID, 500);
    }
    if (c.restored) {
      EXPECT_EQ(info.GooglePlayID, "gp-user");
    }
    if (c.recordWithoutKey) {
      EXPECT_TRUE(f.Logged("OnGetOrCreateResponse: the account record has no account key"));
    }
    f.ExpectHidden(info.AccountKey);
  }
}

TEST(SocialNetworksTests, SilentBindBindsAFreeIdentityAndLogsIn) {
  SocialFixture f;
  const std::string key = f.StoreAccount(21);
  f.SignInGooglePlay("gp-free", {"code-free"});
  f.account.AddSocialToken("googleplay", "code-free", "gp-free");
  f.machine->SwitchState(CoreLoopState::Authorization);
  ASSERT_TRUE(f.RunUntil([&] { return f.Left() || !f.windows.Alerts().empty(); }));
  EXPECT_EQ(f.machine->CurrentStateType(), CoreLoopState::MetaServerConnect);
  EXPECT_EQ(f.account.Count("bind"), 1);
  EXPECT_EQ(f.machine->PlayerData().PlayerInfo.GooglePlayID, "gp-free");
  EXPECT_EQ(f.machine->PlayerData().PlayerInfo.AccountKey, key);
  // Looks at the double's side as well, so a bind noted only in the local player data would not
  // pass.
  EXPECT_EQ(f.account.AccountOf(key)->SocialIds.at("googleplay"), "gp-free");
  f.ExpectHidden(key);
}

TEST(SocialNetworksTests, SilentBindToAnotherAccountSwitchesAndKeepsTheLeftKey) {
  SocialFixture f;
  const std::string guest = f.StoreAccount(31);
  const std::string other = f.account.AddAccount(32, {{"googleplay", "gp-taken"}});
  f.SignInGooglePlay("gp-taken", {"code-taken"});
  f.account.AddSocialToken("googleplay", "code-taken", "gp-taken");
  f.machine->SwitchState(CoreLoopState::Authorization);
  ASSERT_TRUE(f.RunUntil([&] { return f.Left() || !f.windows.Alerts().empty(); }));
  // The other account with a reload, the guest's key in the second entry.
  EXPECT_EQ(f.machine->CurrentStateType(), CoreLoopState::Loading);
  EXPECT_EQ(f.machine->PlayerData().PlayerInfo.AccountKey, other);
  EXPECT_EQ(Client::Auth::PlayerInfo::Load().AccountKey, other);
  // Account 31 has no social identity to restore it by, so its key must survive the switch. An
  // absent entry compares unequal and fails.
  EXPECT_EQ(Platform::Prefs::CredentialStore().Read(SocialNetworks::REPLACED_ACCOUNT_KEY), guest);
  EXPECT_TRUE(f.Logged("SocialNetworks: switching from player 31 to player 32; the key of player 31 is kept"));
  f.ExpectHidden(guest);
  f.ExpectHidden(other);
}

TEST(SocialNetworksTests, RefusedTokenIsRetriedOncePerHalfHour) {
  SocialFixture f;
  // Neither code is registered with the double, so stale-1 is refused, one new code is fetched,
  // and stale-2 is refused as well. That gives two requests and two codes, with no third attempt.
  f.SignInGooglePlay("gp-x", {"stale-1", "stale-2"});
  f.machine->SwitchState(CoreLoopState::Authorization);
  ASSERT_TRUE(f.RunUntil([&] { return f.Left() || !f.windows.Alerts().empty(); }));
  // Both codes refused (-7): one refresh, then a restore failure and a guest.
  EXPECT_EQ(f.account.Count("getorcreate"), 2);
  EXPECT_EQ(Gp::CodesHandedOut(), 2);
  EXPECT_EQ(f.account.Count("create"), 1);
  EXPECT_TRUE(f.Logged("AUTHORIZATION: ERROR#-7 DURING RESTORE. CREATING NEW USER"));
  EXPECT_EQ(f.machine->CurrentStateType(), CoreLoopState::MetaServerConnect);
}

TEST(SocialNetworksTests, FacebookBindOfAUsedIdentityAlertsAndKeepsTheAccount) {
  SocialFixture f;
  const std::string key = f.StoreAccount(41);
  f.account.AddAccount(42, {{"facebook", "fb-taken"}});
  f.account.AddSocialToken("facebook", "fb-token", "fb-taken");
  Platform::Social::FacebookSdk::Scripted().Token = "fb-token";
  Platform::Social::FacebookSdk::Scripted().Name = "Ann";
  // Called directly, without entering Authorization, so the wait below can only end on an alert.
  f.social->BindFacebook();
  ASSERT_TRUE(f.RunUntil([&] { return !f.windows.Alerts().empty(); }));
  EXPECT_EQ(f.windows.Alerts(),
            (std::vector<std::string>{"alert window/social_already_used_by_another_account_header | "
                                      "<window/social_already_used_by_another_account_text> | <button/close>"}));
  EXPECT_EQ(f.machine->PlayerData().PlayerInfo.AccountKey, key);
  EXPECT_EQ(SocialNetworks::FacebookUsername(), "Ann");
  // Unlike the silent Google Play bind, a taken Facebook identity does not switch accounts, so no
  // replaced key may be stored.
  EXPECT_FALSE(Platform::Prefs::CredentialStore().Read(SocialNetworks::REPLACED_ACCOUNT_KEY));
  f.ExpectHidden("fb-token");
}

TEST(SocialNetworksTests, ReadyAfterAllThreeWrappersReportedAndLateTokensAreIgnored) {
  SocialFixture f;
  f.social->Init();
  // Game Center answers at once (unsupported); the others a frame later.
  EXPECT_FALSE(f.social->Ready());
  f.app.Loop().Frame(0.05);
  EXPECT_TRUE(f.social->Ready());
  EXPECT_EQ(Platform::Social::FacebookSdk::Activations(), 1);

  f.SignInGooglePlay("gp-late", {"code-late"});
  f.social->RestoreAccount();
  // Shows that the restore is really waiting for its token; otherwise the zero count below would
  // prove nothing.
  EXPECT_EQ(f.social->GooglePlay(), SocialNetworks::GooglePlayState::RestoreRequestShouldStart);
  // Has to come before the next frame, which is when the token is delivered.
  f.social->OnMetaDisconnected();
  f.app.Loop().Frame(0.05);
  // Leaves time for a wrongly sent request to reach the double's thread before the count is read.
  f.app.Run(0.5, 0.05);
  EXPECT_EQ(f.account.Count("getorcreate"), 0);
  // A number without a platform name comes back as its decimal text.
  EXPECT_EQ(SocialNetworks::PlatformName(7), "7");
  EXPECT_EQ(f.social->VendorName(), "Google Play");
}

}  // namespace
