#pragma once

// The client end of the PvE script's own channel, beside the entity
// updates: the script's events (dialogs that may stop the world, HUD
// visibility and highlights, tooltips, quest progress, funnel steps, scene
// movies, window requests, the trigger report) go to the PvE listener, and
// the player's answers go back as script commands with the next logic
// tick. The wrapper services the channel around every logic tick and holds
// battle and visual time while a stopping dialog is open.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/trusted/scripts/PVEExtTransport.h"
#include "battle/trusted/scripts/ScenarioAction.h"
#include "battle/trusted/scripts/ScenarioInterfaces.h"
#include "client/battle/world/BattleEventListener.h"
#include "core/Event.h"

namespace Mixed {

namespace Trusted = Shared::Battle::Trusted;

class IPVEUserInputHandler {
 public:
  virtual ~IPVEUserInputHandler() = default;
  virtual void CloseDialog(const std::optional<std::string>& dialogId) = 0;
  virtual void StopHighlight(const std::string& highlightId) = 0;
  virtual void CloseBattleHelpWindow(const std::string& battleHelpId) = 0;
  virtual void WindowState(int32_t windowID, bool isOpen, int32_t param) = 0;
};

class IPVEDebugInputHandler {
 public:
  virtual ~IPVEDebugInputHandler() = default;
  virtual void SetDataSendEnabled(bool value) = 0;
  virtual void ForceCompleteTrigger(Shared::ID<Trusted::ScenarioTrigger> id) = 0;
};

class IPVEDebugEventListener {
 public:
  virtual ~IPVEDebugEventListener() = default;
  virtual void SetDebugHandler(IPVEDebugInputHandler* handler) = 0;
  virtual void SetTriggersInfo(const Trusted::PVEDebugTriggersInfo& info) = 0;
};

// The receiver of the script's events (the battle state machine).
class IPVEBattleEventListener {
 public:
  virtual ~IPVEBattleEventListener() = default;
  virtual void SetPVEUserInputHandler(IPVEUserInputHandler* pveUserInput) = 0;
  virtual void ShowDialog(const Trusted::PVEDialog& dialog) = 0;
  virtual void CloseDialog() = 0;
  virtual void ChangeHudElementVisibility(int32_t element, bool value) = 0;
  virtual void HighlightElement(int32_t element, const std::string& actionId) = 0;
  virtual void HighlightOffElement(int32_t element, const std::string& actionId) = 0;
  virtual void TooltipShow(const std::string& id, const std::string& text) = 0;
  virtual void TooltipHide(const std::string& id) = 0;
  virtual void CloseBattleHelpWindow() = 0;
  virtual void UpdatePVEQuest(const Trusted::QuestInfo& info) = 0;
  virtual void FireFunnelEvent(const std::string& funnelId) = 0;
  virtual void SetSceneMovie(int32_t movieId, int32_t state, bool isActive) = 0;
  virtual void ManageWindow(const Trusted::ManageWindowEvent& eventData) = 0;
  virtual IPVEDebugEventListener* DebugListener() = 0;
};

class PVEExtension : public IPVEUserInputHandler, public IPVEDebugInputHandler {
 public:
  PVEExtension(IPVEBattleEventListener& externalListener, Trusted::IPVEExtTransportUntrusted& pveExtTransportUntrusted);
  ~PVEExtension() override = default;

  // The queued commands go to the script, stamped `time`.
  void PreTick(Shared::Time time);
  // The script's events due at `time`, each dispatched.
  void PostTick(Shared::Time time);
  void Send(const Trusted::PVEBattleScriptEvent& evt);
  void SendCommand(std::unique_ptr<Trusted::PVEBattleScriptCommand> cmd) { mScriptCommands.push_back(std::move(cmd)); }
  bool StopTheWorld() const { return mStopTheWorld; }
  const std::optional<std::string>& CurrentDialogId() const { return mCurDialogID; }
  int32_t QueuedCommands() const { return int32_t(mScriptCommands.size()); }

  // IPVEUserInputHandler
  void CloseDialog(const std::optional<std::string>& dialogId) override { CloseDialogInternal(dialogId); }
  void StopHighlight(const std::string& highlightId) override { StopHighlightInternal(highlightId); }
  void CloseBattleHelpWindow(const std::string& battleHelpId) override { CloseBattleHelpWindowInternal(battleHelpId); }
  void WindowState(int32_t windowID, bool isOpen, int32_t param) override;

  // IPVEDebugInputHandler
  void SetDataSendEnabled(bool value) override;
  void ForceCompleteTrigger(Shared::ID<Trusted::ScenarioTrigger> id) override;

 protected:
  virtual void CloseDialogInternal(const std::optional<std::string>& dialogID);
  virtual void StopHighlightInternal(const std::string& highlightId);
  virtual void CloseBattleHelpWindowInternal(const std::string& battleHelpId);

 private:
  Trusted::IPVEExtTransportUntrusted& mPveTransport;
  IPVEBattleEventListener& mExternalListener;
  Trusted::PVECommandList mScriptCommands;
  bool mStopTheWorld = false;
  std::optional<std::string> mCurDialogID;
  bool mSendDebugEnabled = false;
};

// The client battle with the channel serviced around every logic tick.
class PVEBattleWrapper : public Shared::Battle::BattleWrapper {
 public:
  // The extension is not owned and outlives the wrapper.
  PVEBattleWrapper(PVEExtension& pveExtension, std::unique_ptr<Shared::Battle::IClientBattle> battle)
      : BattleWrapper(std::move(battle)), mPVE(pveExtension) {}

  // Commands go first, the tick runs unless a stopping dialog is open,
  // then the script's events are dispatched.
  void Tick(Shared::DeltaTime deltaTime) override;
  // Held with the world.
  void VisualTick(Shared::DeltaTime dTime) override;
  PVEExtension& Extension() const { return mPVE; }

 private:
  PVEExtension& mPVE;
};

// The development-time receiver of the script's trigger report.
class PVEDebugEventListener final : public IPVEDebugEventListener {
 public:
  using InstanceEvent = Shared::Event<PVEDebugEventListener*>;
  using TriggersEvent = Shared::Event<const Trusted::PVEDebugTriggersInfo&>;

  static PVEDebugEventListener* Instance();
  static void SetInstance(PVEDebugEventListener* instance);
  static InstanceEvent& OnInstanceChanged();

  bool DataSendEnabled() const { return mDataSendEnabled; }
  void SetDataSendEnabled(bool value);
  void TryForceCompleteTrigger(Shared::ID<Trusted::ScenarioTrigger> id);
  const Trusted::PVEDebugTriggersInfo* TriggersInfo() const { return mTriggersInfo.get(); }
  void SetTriggersInfoValue(const Trusted::PVEDebugTriggersInfo& info);

  void SetDebugHandler(IPVEDebugInputHandler* handler) override;
  void SetTriggersInfo(const Trusted::PVEDebugTriggersInfo& info) override { SetTriggersInfoValue(info); }

  TriggersEvent OnTriggersInfoChanged;

 private:
  bool mDataSendEnabled = false;
  std::unique_ptr<Trusted::PVEDebugTriggersInfo> mTriggersInfo;
  IPVEDebugInputHandler* mHandler = nullptr;
};

}  // namespace Mixed
