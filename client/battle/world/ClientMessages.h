#pragma once

// The client's forms of the trusted side's messages: each wrapper boxes a
// trusted message model (and travels as it on the wire) and knows what the
// message means for the client world. Blueprint wrappers hand themselves to
// the listener, and the view runs them again over its modules. The
// extensions put the wrappers into the model factory in place of the plain
// messages, so that reading a message yields its wrapper.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

#include "battle/common/debug/DebugChannel.h"
#include "battle/common/dispatches/DispatchData.h"
#include "battle/common/messages/BattleMessages.h"
#include "battle/common/messages/EntityMessages.h"
#include "battle/common/statistics/StatisticsSummary.h"
#include "battle/common/units/UnitData.h"
#include "client/battle/world/BattleEventListener.h"
#include "client/battle/world/UntrustedInterfaces.h"
#include "core/TypeName.h"
#include "core/diag/Diagnostics.h"
#include "serializer/factory/ModelBox.h"

namespace Client::Battle {

// The view modules blueprint messages act on.
class IUnitsBlueprintModule {
 public:
  virtual ~IUnitsBlueprintModule() = default;
  virtual void ShowFlyingChangeHp(const Common::HPChange& message) = 0;
};

class IHudBlueprintModule {
 public:
  virtual ~IHudBlueprintModule() = default;
  virtual void OnChangeHp(const Common::HPChange& message) = 0;
  virtual void ProcessTryCastResult(const Common::TryCastResult& message) = 0;
  virtual void EndBattleMessage() = 0;
};

class ICameraBlueprintModule {
 public:
  virtual ~ICameraBlueprintModule() = default;
  virtual void MoveToCinematicPositionWaitAndReturnToPlayer(Geom2d::Vector position, float distance,
                                                            float moveToTargetDuration, bool returnToPlayer,
                                                            float stayAtTargetDuration, float returnDuration) = 0;
  virtual void PlayAnimationClip(const std::string& clipPath, bool returnToPlayer, float stayAtTargetDuration,
                                 float returnDuration, float curtainsOpenDelay) = 0;
  virtual void ReturnToPlayer(float time) = 0;
};

// The developer's stats texts of GUI debug blueprints.
class IXDebugBlueprintModule {
 public:
  virtual ~IXDebugBlueprintModule() = default;
  virtual void InstantiatePrefab(const std::string& id, const std::string& path, Geom3d::Vector3 position,
                                 float duration) = 0;
  virtual void DestroyInstance(const std::string& id) = 0;
  virtual void SetText(const std::string& id, const std::string& path, const std::string& text) = 0;
};

class IBlueprintViewer {
 public:
  virtual ~IBlueprintViewer() = default;
  virtual IUnitsBlueprintModule& Units() = 0;
  virtual IHudBlueprintModule& HUD() = 0;
  virtual IXDebugBlueprintModule& XDebug() = 0;
  virtual ICameraBlueprintModule& Camera() = 0;
};

// Shows one kind of debug data.
class AbstractDebugBlueprintTypeExecutor {
 public:
  virtual ~AbstractDebugBlueprintTypeExecutor() = default;
  virtual void Execute(IBlueprintViewer& viewer) = 0;
};

// The outcome of a cheat, for a cheat console.
class ICheatResponseResultListener {
 public:
  virtual ~ICheatResponseResultListener() = default;
  virtual void SetCheatResult(const std::string& command, Common::CheatResponse::CHEAT_EXECUTION_STATUS status) = 0;
};

}  // namespace Client::Battle

namespace Client::Battle::Untrusted {

// The base of every wrapper: pooled, it gives its model back with itself.
template <class TLogicMessage>
class LogicMessage : public Serializer::PooledModelBox<TLogicMessage>, public ILogicMessage {
 public:
  LogicMessage() = default;
  ~LogicMessage() override {
    if (this->UseState() == Shared::Collectable::State::Initialized && this->Owner() != nullptr) {
      DBG::Diagnostics::Assert(false,
                               "Memory Warning: Potential memory leak detected. Instance of type {0} is not collected "
                               "properly",
                               Shared::TypeName<TLogicMessage>());
    }
  }

  TLogicMessage& Message() const { return *this->Data(); }
  LogicMessageGroup MessageGroup() const override { return LogicMessageGroup::Common; }
  std::string MessageTypeName() const override { return Shared::TypeName<TLogicMessage>(); }

  // The model goes back first. A wrapper that is already back in its pool
  // is reported and left there: freeing it again would give one object to
  // two owners.
  void Release() override {
    this->mData = nullptr;
    if (this->Owner() != nullptr && this->IsCollected()) {
      DBG::Diagnostics::Assert(false, "Wrong Pool use: Instance of type {0} released while not in pool",
                               Shared::TypeName<TLogicMessage>());
      return;
    }
    Serializer::PooledModelBox<TLogicMessage>::Release();
  }
};

template <class TBlueprint>
class BlueprintMessage : public LogicMessage<TBlueprint>, public IBluePrintMessageWrapper<TBlueprint> {
 public:
  // The hand-over to the listener.
  void Process(IUntrustedLogicHandler& logic) override { logic.ClientEventListener().ExecuteBlueprint(*this); }
  std::type_index BlueprintType() const override { return typeid(TBlueprint); }
  const Common::BlueprintMessage& BlueprintData() const override { return *this->Data(); }
  const TBlueprint& Blueprint() const override { return *this->Data(); }
  using IBluePrintMessageWrapperBase::Process;
};

#define CLIENT_LOGIC_MESSAGE(Name, Trusted, Group)                                         \
  class Name final : public LogicMessage<Common::Trusted> {                               \
   public:                                                                                 \
    void Process(IUntrustedLogicHandler& logic) override;                                  \
    LogicMessageGroup MessageGroup() const override { return LogicMessageGroup::Group; } \
  }

CLIENT_LOGIC_MESSAGE(UntrustedSyncTimeMessage, SyncTimeMessage, Common);
CLIENT_LOGIC_MESSAGE(UntrustedStatisticsMessage, StatisticsMessage, Common);
CLIENT_LOGIC_MESSAGE(UntrustedTimeScaleMessage, TimeScaleMessage, Common);
CLIENT_LOGIC_MESSAGE(UntrustedUnitCreateMessage, UnitCreateMessage, Common);
CLIENT_LOGIC_MESSAGE(UntrustedDispatchCreateMessage, DispatchCreateMessage, Common);
CLIENT_LOGIC_MESSAGE(UntrustedSpawnTimesMessage, SpawnTimesMessage, Common);
CLIENT_LOGIC_MESSAGE(UntrustedEntitiesUpdateMessage, EntitiesUpdateMessage, Common);
CLIENT_LOGIC_MESSAGE(UntrustedRefreshAIPolicyMessage, RefreshAIPolicyMessage, Common);
CLIENT_LOGIC_MESSAGE(UntrustedChangeControllableUnitSetMessage, ChangeControllableUnitSetMessage, Late);
CLIENT_LOGIC_MESSAGE(UntrustedSetAreaPassabilityMessage, SetAreaPassabilityMessage, Common);
CLIENT_LOGIC_MESSAGE(UntrustedDisconnectMessage, DisconnectMessage, Common);
CLIENT_LOGIC_MESSAGE(UntrustedTrustedUnitInfoMessage, TrustedUnitInfoMessage, Common);
CLIENT_LOGIC_MESSAGE(UntrustedInitialPassabilityMessage, InitialPassabilityMessage, Common);

#undef CLIENT_LOGIC_MESSAGE

#define CLIENT_BLUEPRINT_MESSAGE(Name, Trusted, Group)                                     \
  class Name final : public BlueprintMessage<Common::Trusted> {                           \
   public:                                                                                 \
    using BlueprintMessage::Process;                                                      \
    void Process(IBlueprintViewer& viewer) override;                                       \
    LogicMessageGroup MessageGroup() const override { return LogicMessageGroup::Group; } \
  }

CLIENT_BLUEPRINT_MESSAGE(UntrustedHPChange, HPChange, Common);
CLIENT_BLUEPRINT_MESSAGE(UntrustedTryCastResult, TryCastResult, Common);
CLIENT_BLUEPRINT_MESSAGE(UntrustedKillUnit, KillUnit, Common);
CLIENT_BLUEPRINT_MESSAGE(UntrustedMoveCameraToPoint, MoveCameraToPoint, Late);
CLIENT_BLUEPRINT_MESSAGE(UntrustedPlayAnimationOnCamera, PlayAnimationOnCamera, Common);
CLIENT_BLUEPRINT_MESSAGE(UntrustedReturnCameraToPlayer, ReturnCameraToPlayer, Late);
CLIENT_BLUEPRINT_MESSAGE(UntrustedEndBattle, EndBattle, Common);
CLIENT_BLUEPRINT_MESSAGE(UntrustedPlayerPing, PlayerPing, Common);
CLIENT_BLUEPRINT_MESSAGE(UntrustedSurrenderState, SurrenderState, Common);
CLIENT_BLUEPRINT_MESSAGE(UntrustedPlayerChatMessage, PlayerChatMessage, Common);
CLIENT_BLUEPRINT_MESSAGE(UntrustedChangeResource, ChangeResource, Common);
CLIENT_BLUEPRINT_MESSAGE(UntrustedDebugUniversalBlueprint, DebugUniversalBlueprint, Common);
CLIENT_BLUEPRINT_MESSAGE(UntrustedCheatResponseBluePrint, CheatResponse, Common);

#undef CLIENT_BLUEPRINT_MESSAGE

// The GUI debug executor over a debug blueprint's handler (null when the
// handler is of another class); the logic-shape view installs it.
using GuiDebugExecutorFactory =
    std::function<std::unique_ptr<AbstractDebugBlueprintTypeExecutor>(Common::GUIDebugDataHandler* handler)>;
void SetGuiDebugExecutorFactory(GuiDebugExecutorFactory factory);

struct ExtendProtoModelsHelper {
  // Every state message's wrapper in place of the message.
  static void ExtendProtoModels();
};

struct ExtendProtoModelsHelperBP {
  // Every blueprint's wrapper in place of the blueprint.
  static void ExtendProtoModelsBP();
};

}  // namespace Client::Battle::Untrusted
